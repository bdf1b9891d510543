// SDL keys to the game's two keyboards: BIOS key words in the key ring, and
// make and break codes of scan-code set 1 for the modules' own handlers.
#include <cstring>

#include "host/host.h"
#include "machine/pc/bios.h"

// Each SDL key event is translated twice: its physical position becomes a make or break code for
// bios_module_keyboard_scan, and its key symbol and modifiers become a BIOS word in the ring.
// Injected keys take the same two ways, with a release frame noted for their break codes. The ring
// is empty when both indexes are equal; words enter at key_ring_write and leave at key_ring_read.
uint16_t key_ring[KEY_RING_SLOTS];
int key_ring_read = 0;
int key_ring_write = 0;
// The first index is the extended flag, since two keys can share a code: Home and keypad 7 are
// both 0x47.
uint8_t key_pressed[2][128];
// The frame at which the injected key is due for release; negative when none is held.
int32_t injected_release_frame = -1;

namespace {

uint8_t injected_code = 0;
bool injected_extended = false;
bool injected_alt = false;
// Set only for an injected Alt, which bypasses key_pressed.
bool alt_down = false;

// Indexed by letter from A. The value serves as the scan code itself and as the high byte of the
// BIOS word.
const uint8_t LETTER_CODES[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                  0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                  0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// These masks match SDL's modifier bits, left and right keys together.
constexpr uint16_t MOD_SHIFT = 0x0003;
constexpr uint16_t MOD_CTRL = 0x00C0;
constexpr uint16_t MOD_ALT = 0x0300;
constexpr uint16_t MOD_CAPS = 0x2000;

// Repeated words at the head are one word for a module that reads its own
// keyboard: it would otherwise find a backlog of auto-repeats.
void head_collapse()
{
    if (host_key_ring_count() < 2 || !bios_module_keyboard_hooked())
        return;
    uint16_t oldest = key_ring[key_ring_read];
    int next = (key_ring_read + 1) % KEY_RING_SLOTS;
    if (key_ring[next] != oldest)
        return;
    // Moves the read index to the last word of the run, so one copy stays: A A A B becomes A B.
    while (next != key_ring_write && key_ring[next] == oldest) {
        key_ring_read = next;
        next = (next + 1) % KEY_RING_SLOTS;
    }
}

} // namespace

int host_key_ring_count()
{
    // Adding the slot count keeps the difference positive after the write index wraps: read 60 and
    // write 3 give 7.
    return (key_ring_write - key_ring_read + KEY_RING_SLOTS) % KEY_RING_SLOTS;
}

void host_key_ring_append(uint16_t word)
{
    // With 15 words waiting the new one is dropped. The limit is far below 64 slots, so the write
    // index cannot catch up with the read index and make a full ring look empty.
    if (host_key_ring_count() >= KEY_RING_FILL_LIMIT)
        return;
    key_ring[key_ring_write] = word;
    key_ring_write = (key_ring_write + 1) % KEY_RING_SLOTS;
}

uint16_t host_key_read(void*)
{
    // Zero means no key is waiting; the callers in this file keep zero words out of the ring.
    if (key_ring_read == key_ring_write)
        return 0;
    uint16_t word = key_ring[key_ring_read];
    key_ring_read = (key_ring_read + 1) % KEY_RING_SLOTS;
    return word;
}

// Returns 0 with extended false for a key that has no code here.
uint8_t host_scancode_to_set1(int scancode, bool* extended)
{
    *extended = false;
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return LETTER_CODES[scancode - SDL_SCANCODE_A];
    // SDL numbers 1 to 9 and then 0 in sequence from 30, so 1 gives 0x02 and 0 gives 0x0B.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)
        return static_cast<uint8_t>(scancode - 28);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return static_cast<uint8_t>(scancode + 1);
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
        static const uint8_t keypad[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
        return keypad[scancode - SDL_SCANCODE_KP_1];
    }
    switch (scancode) {
    case SDL_SCANCODE_RETURN:
        return 0x1C;
    case SDL_SCANCODE_ESCAPE:
        return 0x01;
    case SDL_SCANCODE_BACKSPACE:
        return 0x0E;
    case SDL_SCANCODE_TAB:
        return 0x0F;
    case SDL_SCANCODE_SPACE:
        return 0x39;
    case SDL_SCANCODE_MINUS:
        return 0x0C;
    case SDL_SCANCODE_EQUALS:
        return 0x0D;
    case SDL_SCANCODE_KP_MULTIPLY:
        return 0x37;
    case SDL_SCANCODE_KP_MINUS:
        return 0x4A;
    case SDL_SCANCODE_KP_PLUS:
        return 0x4E;
    case SDL_SCANCODE_LCTRL:
        return 0x1D;
    case SDL_SCANCODE_LSHIFT:
        return 0x2A;
    case SDL_SCANCODE_LALT:
        return 0x38;
    case SDL_SCANCODE_RSHIFT:
        return 0x36;
    default:
        break;
    }
    *extended = true;
    // These keys share their codes with the keypad or the main Return; only the extended flag
    // tells them apart.
    switch (scancode) {
    case SDL_SCANCODE_HOME:
        return 0x47;
    case SDL_SCANCODE_PAGEUP:
        return 0x49;
    case SDL_SCANCODE_END:
        return 0x4F;
    case SDL_SCANCODE_PAGEDOWN:
        return 0x51;
    case SDL_SCANCODE_RIGHT:
        return 0x4D;
    case SDL_SCANCODE_LEFT:
        return 0x4B;
    case SDL_SCANCODE_DOWN:
        return 0x50;
    case SDL_SCANCODE_UP:
        return 0x48;
    case SDL_SCANCODE_KP_ENTER:
        return 0x1C;
    default:
        break;
    }
    *extended = false;
    return 0;
}

// Works from the key symbol, which follows the keyboard layout, while host_scancode_to_set1
// follows the physical position; the two scan codes can differ on a non-US layout. The scan code
// goes in the high byte and the character in the low one; 0 means no word.
uint16_t host_bios_key_word(int32_t key_code, uint16_t modifiers)
{
    bool shift = (modifiers & MOD_SHIFT) != 0;
    bool ctrl = (modifiers & MOD_CTRL) != 0;
    bool alt = (modifiers & MOD_ALT) != 0;
    bool caps = (modifiers & MOD_CAPS) != 0;
    if (key_code >= SDLK_a && key_code <= SDLK_z) {
        uint16_t scan = LETTER_CODES[key_code - SDLK_a];
        // Alt wins over Ctrl, and Ctrl over Shift. For C, Alt gives 0x2E00 and Ctrl gives 0x2E03.
        if (alt)
            return static_cast<uint16_t>(scan << 8);
        if (ctrl)
            return static_cast<uint16_t>((scan << 8) | (key_code - 0x60));
        // Shift and Caps Lock cancel each other: A gives 0x1E41 with one of them, 0x1E61 with both
        // or neither.
        int letter = (shift != caps) ? key_code - 0x20 : key_code;
        return static_cast<uint16_t>((scan << 8) | letter);
    }
    if (key_code >= SDLK_1 && key_code <= SDLK_9) {
        if (shift)
            return 0;
        // Alt with 1 gives 0x7800 and with 9 gives 0x8000; the 0 key continues the row below with
        // 0x8100.
        if (alt)
            return static_cast<uint16_t>((key_code + 0x47) << 8);
        return static_cast<uint16_t>(((key_code - 0x2F) << 8) | key_code);
    }
    if (key_code >= SDLK_F1 && key_code <= SDLK_F10)
        return static_cast<uint16_t>((key_code - SDLK_F1 + 0x3B) << 8);
    // The keypad digits give the cursor keys' words whatever Num Lock says, as its modifier bit is
    // not looked at.
    if (key_code >= SDLK_KP_1 && key_code <= SDLK_KP_9) {
        static const uint16_t keypad[9] = {0x4F00, 0x5000, 0x5100, 0x4B00, 0x4C00,
                                           0x4D00, 0x4700, 0x4800, 0x4900};
        return keypad[key_code - SDLK_KP_1];
    }
    switch (key_code) {
    case SDLK_0:
        return shift ? 0 : (alt ? 0x8100 : 0x0B30);
    case SDLK_BACKSPACE:
        return 0x0E08;
    case SDLK_TAB:
        return 0x0F09;
    case SDLK_RETURN:
        return 0x1C0D;
    case SDLK_ESCAPE:
        return 0x011B;
    case SDLK_SPACE:
        return 0x3920;
    case SDLK_QUOTE:
        return shift ? 0x2822 : 0x2827;
    case SDLK_COMMA:
        return 0x332C;
    case SDLK_MINUS:
        return shift ? 0x0C5F : 0x0C2D;
    case SDLK_PERIOD:
        return 0x342E;
    case SDLK_EQUALS:
        return shift ? 0x0D2B : 0x0D3D;
    case SDLK_DELETE:
        return 0x5300;
    case SDLK_INSERT:
        return 0x5200;
    case SDLK_HOME:
        return 0x4700;
    case SDLK_PAGEUP:
        return 0x4900;
    case SDLK_END:
        return 0x4F00;
    case SDLK_PAGEDOWN:
        return 0x5100;
    case SDLK_RIGHT:
        return 0x4D00;
    case SDLK_LEFT:
        return 0x4B00;
    case SDLK_DOWN:
        return 0x5000;
    case SDLK_UP:
        return 0x4800;
    case SDLK_KP_MULTIPLY:
        return 0x372A;
    case SDLK_KP_MINUS:
        return 0x4A2D;
    case SDLK_KP_PLUS:
        return 0x4E2B;
    case SDLK_KP_ENTER:
        return 0x1C0D;
    case SDLK_KP_0:
        return 0x5200;
    case SDLK_KP_PERIOD:
        return 0x5300;
    default:
        return 0;
    }
}

void host_key_event(uint8_t code, bool extended, bool make)
{
    // Keeps the index within the 128 entries.
    int i = code & 0x7F;
    if (!make && !key_pressed[extended][i])
        return; // the game never saw the press
    key_pressed[extended][i] = make ? 1 : 0;
    bios_module_keyboard_scan(code, extended, make);
    head_collapse();
}

void host_sdl_key_event(const SDL_KeyboardEvent& event)
{
    bool extended = false;
    uint8_t code = host_scancode_to_set1(event.keysym.scancode, &extended);
    bool down = event.type == SDL_KEYDOWN;
    if (code != 0) {
        // An auto-repeat sends no second make code. Its word is still appended below, so the
        // backlog is collapsed first and a held key does not fill the ring of a hooked module.
        if (down && event.repeat)
            head_collapse();
        else
            host_key_event(code, extended, down);
    }
    if (down) {
        uint16_t word = host_bios_key_word(event.keysym.sym, event.keysym.mod);
        if (word != 0)
            host_key_ring_append(word);
    }
}

void host_inject_key(uint16_t word, uint8_t code, bool extended, bool alt)
{
    // Only one injected key is remembered, so the earlier one must be released before its record
    // is overwritten.
    if (injected_release_frame >= 0)
        host_release_injected_key();
    // Alt goes down before the key and comes up after it, so a module's handler sees the key while
    // Alt is held.
    if (alt) {
        alt_down = true;
        bios_module_keyboard_scan(0x38, false, true);
        head_collapse();
    }
    if (code != 0)
        host_key_event(code, extended, true);
    if (word != 0)
        host_key_ring_append(word);
    injected_code = code;
    injected_extended = extended;
    injected_alt = alt;
    // A key injected at frame 100 is due for release at 103.
    injected_release_frame = frame_count + 3;
}

void host_release_injected_key()
{
    // A zero code means that only a word was injected, so there is no key to let go.
    if (injected_code != 0)
        host_key_event(injected_code, injected_extended, false);
    if (injected_alt && alt_down) {
        alt_down = false;
        bios_module_keyboard_scan(0x38, false, false);
        head_collapse();
    }
    injected_release_frame = -1;
}

void host_keyboard_reset()
{
    std::memset(key_ring, 0, sizeof key_ring);
    key_ring_read = 0;
    key_ring_write = 0;
    std::memset(key_pressed, 0, sizeof key_pressed);
    // Zero would count as a pending release in host_inject_key.
    injected_release_frame = -1;
    injected_code = 0;
    injected_extended = false;
    injected_alt = false;
    alt_down = false;
}
