// Key translation to set-1 codes and BIOS key words, the ring's limit, the
// head collapse for modules with their own keyboard handler, and the keys
// injected from the menu.
#include <gtest/gtest.h>

#include "host/host.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/module_records.h"
#include "machine/programs/programs_reset.h"

namespace {

// The tests send keys in at three depths: bare translation calls, words appended straight to the
// ring, and whole SDL events or injected keys. They then look at what came out in the ring, in the
// key_pressed table and in the module's last-scan byte in PC memory. All of these outlive a test,
// so the fixture resets them before each one. A test about a module's own handler calls
// hook_duel_keyboard first, because the same event is treated differently once that handler is in
// place.
class HostKeyboard : public ::testing::Test {
  protected:
    void SetUp() override
    {
        pc_machine_reset();
        mod_programs_reset();
        host_keyboard_reset();
        host_automation_reset();
    }
};

TEST_F(HostKeyboard, SetOneCodes)
{
    struct Case {
        SDL_Scancode scancode;
        uint8_t code;
        bool extended;
    };
    // Code 0 with the flag false stands for a key that has no translation, such as F11 or the
    // right Alt. Return and keypad Enter share 0x1C, so the flag alone tells them apart.
    const Case cases[] = {
        {SDL_SCANCODE_A, 0x1E, false},      {SDL_SCANCODE_Q, 0x10, false},
        {SDL_SCANCODE_Z, 0x2C, false},      {SDL_SCANCODE_1, 0x02, false},
        {SDL_SCANCODE_0, 0x0B, false},      {SDL_SCANCODE_RETURN, 0x1C, false},
        {SDL_SCANCODE_ESCAPE, 0x01, false}, {SDL_SCANCODE_F1, 0x3B, false},
        {SDL_SCANCODE_F10, 0x44, false},    {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_HOME, 0x47, true},    {SDL_SCANCODE_KP_ENTER, 0x1C, true},
        {SDL_SCANCODE_KP_1, 0x4F, false},   {SDL_SCANCODE_KP_9, 0x49, false},
        {SDL_SCANCODE_LALT, 0x38, false},   {SDL_SCANCODE_RSHIFT, 0x36, false},
        {SDL_SCANCODE_F11, 0, false},       {SDL_SCANCODE_INSERT, 0, false},
        {SDL_SCANCODE_RALT, 0, false},      {SDL_SCANCODE_KP_PLUS, 0x4E, false},
    };
    for (const Case& c : cases) {
        // The flag starts as the opposite of the expected answer, so a translation that forgets to
        // write it fails, also for the keys that yield code 0.
        bool extended = !c.extended;
        EXPECT_EQ(host_scancode_to_set1(c.scancode, &extended), c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(extended, c.extended) << SDL_GetScancodeName(c.scancode);
    }
}

TEST_F(HostKeyboard, BiosKeyWords)
{
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        uint16_t word;
    };
    // The high byte is the scan code and the low byte the character: Shift+A is 0x1E and 0x41.
    // Shift and Caps Lock cancel out, Ctrl gives 0x01, and Alt empties the low byte even with Ctrl
    // held. Alt with a digit has its own high byte, 0x80 for 9 where the plain key has its scan
    // code. A word of 0 means that the key types nothing.
    const Case cases[] = {
        {SDLK_a, KMOD_LSHIFT, 0x1E41},
        {SDLK_a, KMOD_CAPS, 0x1E41},
        {SDLK_a, KMOD_RSHIFT | KMOD_CAPS, 0x1E61},
        {SDLK_a, KMOD_LCTRL, 0x1E01},
        {SDLK_a, KMOD_RALT, 0x1E00},
        {SDLK_a, KMOD_LCTRL | KMOD_LALT, 0x1E00},
        {SDLK_z, 0, 0x2C7A},
        {SDLK_1, 0, 0x0231},
        {SDLK_1, KMOD_LSHIFT, 0},
        {SDLK_9, KMOD_LALT, 0x8000},
        {SDLK_0, 0, 0x0B30},
        {SDLK_0, KMOD_LALT, 0x8100},
        {SDLK_RETURN, KMOD_LSHIFT, 0x1C0D},
        {SDLK_QUOTE, KMOD_LSHIFT, 0x2822},
        {SDLK_MINUS, KMOD_LSHIFT, 0x0C5F},
        {SDLK_EQUALS, 0, 0x0D3D},
        {SDLK_F1, KMOD_LALT, 0x3B00},
        {SDLK_F10, 0, 0x4400},
        {SDLK_UP, 0, 0x4800},
        {SDLK_KP_ENTER, 0, 0x1C0D},
        {SDLK_KP_5, 0, 0x4C00},
        {SDLK_KP_0, 0, 0x5200},
        {SDLK_F12, 0, 0},
        {SDLK_SEMICOLON, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host_bios_key_word(c.key, c.modifiers), c.word)
            << SDL_GetKeyName(c.key) << " " << c.modifiers;
}

TEST_F(HostKeyboard, TheRingHoldsFifteen)
{
    // The words start at 0x100 because a read of 0 means an empty ring. The sixteenth, 0x10F, is
    // refused and overwrites nothing: the reads below give 0x100 to 0x10E in order.
    for (int i = 0; i < 16; ++i)
        host_key_ring_append(static_cast<uint16_t>(0x100 + i));
    EXPECT_EQ(host_key_ring_count(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(host_key_read(nullptr), 0x100 + i);
    EXPECT_EQ(host_key_read(nullptr), 0);
    // Reading an empty ring again must not move the read index past the write index, which the
    // next line confirms.
    EXPECT_EQ(host_key_read(nullptr), 0);
    EXPECT_EQ(key_ring_read, key_ring_write);
    // Around the end of the 64 slots.
    for (int i = 0; i < 100; ++i) {
        // One word goes in and comes out per pass, so the limit of fifteen is never near, while
        // 100 passes carry both indices past the last slot wherever they started.
        host_key_ring_append(static_cast<uint16_t>(i));
        EXPECT_EQ(host_key_read(nullptr), i);
    }
}

// Makes the host see the duel's handler as installed. Both halves are set: the record with its
// data segment, and the interrupt vector in low memory that names the handler. The tests then read
// the module's bytes in segment 0x3000.
void hook_duel_keyboard()
{
    keyboard_record = &duel_keyboard_record;
    keyboard_data_segment = 0x3000;
    // Interrupt 9 is the PC's keyboard interrupt, and its vector lies at 9 * 4 = 0x24, the offset
    // word first and the segment word after it.
    pc_write16(0, 0x24, duel_keyboard_record.handler_offset);
    pc_write16(0, 0x26, duel_keyboard_record.handler_segment);
}

// The US layout's key codes, as SDL reports them with its video started.
SDL_KeyboardEvent key(Uint32 type, SDL_Scancode scancode, bool repeat = false)
{
    // Zeroed, so no modifier is held unless the test sets keysym.mod afterwards.
    SDL_KeyboardEvent event{};
    event.type = type;
    event.repeat = repeat ? 1 : 0;
    event.keysym.scancode = scancode;
    // SDL's key codes for letters and digits are their characters, which the macro in the default
    // branch does not produce. It suits keys without a character, such as Up; a further letter or
    // digit needs its own case here.
    switch (scancode) {
    case SDL_SCANCODE_A:
        event.keysym.sym = SDLK_a;
        break;
    case SDL_SCANCODE_B:
        event.keysym.sym = SDLK_b;
        break;
    case SDL_SCANCODE_S:
        event.keysym.sym = SDLK_s;
        break;
    case SDL_SCANCODE_1:
        event.keysym.sym = SDLK_1;
        break;
    default:
        event.keysym.sym = SDL_SCANCODE_TO_KEYCODE(scancode);
        break;
    }
    return event;
}

TEST_F(HostKeyboard, RepeatsCollapseForAModuleWithItsOwnHandler)
{
    // Without the module's handler the repeats pile up as on a PC.
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
    EXPECT_EQ(host_key_ring_count(), 3);
    // Empties the ring, so that the counts below start from 0.
    while (host_key_read(nullptr) != 0) {
    }

    hook_duel_keyboard();
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
    EXPECT_EQ(host_key_ring_count(), 2);
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
    EXPECT_EQ(host_key_ring_count(), 2); // the older copy went before the new one came
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_B));
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_B, true));
    // B's press collapsed the two A's at the head; the B's behind an A stay.
    EXPECT_EQ(host_key_read(nullptr), 0x1E61);
    EXPECT_EQ(host_key_read(nullptr), 0x3062);
    EXPECT_EQ(host_key_read(nullptr), 0x3062);
    EXPECT_EQ(host_key_read(nullptr), 0);
}

TEST_F(HostKeyboard, PressesAndReleasesReachTheModule)
{
    hook_duel_keyboard();
    const uint16_t last = duel_keyboard_record.last_scan_offset;
    host_sdl_key_event(key(SDL_KEYDOWN, SDL_SCANCODE_UP));
    EXPECT_EQ(pc_read8(0x3000, last), 0x48);
    // The first index is the extended flag, the second the code. Up is an extended key and so
    // lands in row 1.
    EXPECT_EQ(key_pressed[1][0x48], 1);
    host_sdl_key_event(key(SDL_KEYUP, SDL_SCANCODE_UP));
    // A release is the make code with the top bit set: 0x48 + 0x80 = 0xC8.
    EXPECT_EQ(pc_read8(0x3000, last), 0xC8);
    // A release the game never saw the press of is dropped.
    host_sdl_key_event(key(SDL_KEYUP, SDL_SCANCODE_S));
    // Had the release of S gone through, 0x9F would stand here.
    EXPECT_EQ(pc_read8(0x3000, last), 0xC8);
    // Shift+1 has no word but its make code still counts.
    SDL_KeyboardEvent one = key(SDL_KEYDOWN, SDL_SCANCODE_1);
    // Without the modifier the key would type 0x0231 and the ring would hold two words at the end.
    one.keysym.mod = KMOD_LSHIFT;
    host_sdl_key_event(one);
    EXPECT_EQ(pc_read8(0x3000, last), 0x02);
    EXPECT_EQ(host_key_ring_count(), 1); // only the Up arrow's word
}

TEST_F(HostKeyboard, InjectedKeysAreHeldThreeFrames)
{
    hook_duel_keyboard();
    const uint16_t last = duel_keyboard_record.last_scan_offset;
    // Set before the injection, since the release frame is counted from it: 10 + 3 = 13.
    frame_count = 10;
    host_inject_key(0x1000, 0x10, false, true); // Alt+Q
    EXPECT_EQ(injected_release_frame, 13);
    // The module's last byte is Q's own code, not the 0x38 of the Alt key that goes with it.
    EXPECT_EQ(pc_read8(0x3000, last), 0x10);
    EXPECT_EQ(host_key_read(nullptr), 0x1000);
    // A second injection releases the first at once.
    host_inject_key(0x3B00, 0x3B, false, false);
    // One injected key is held at a time: the flag of 0x10 is down again before its frame 13 has
    // come, and that of 0x3B is up.
    EXPECT_EQ(key_pressed[0][0x10], 0);
    EXPECT_EQ(key_pressed[0][0x3B], 1);
    // A direct call releases the key without waiting for the frame count, which still stands at
    // 10. The module gets 0x3B + 0x80 = 0xBB, and -1 marks that no injected key is held.
    host_release_injected_key();
    EXPECT_EQ(pc_read8(0x3000, last), 0xBB);
    EXPECT_EQ(injected_release_frame, -1);
}

} // namespace
