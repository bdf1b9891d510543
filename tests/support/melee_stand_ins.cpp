// The melee's stand-ins.
#include "tests/support/melee_stand_ins.h"

#include <algorithm>
#include <iterator>

#include "game/common/program_calls.h"

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"

MeleeStandIns* MeleeStandIns::current = nullptr;

namespace {

constexpr uint16_t ENDING_PERIOD = 60;

uint16_t arg(int i)
{
    // The hook runs before the routine's frame is built, so the return offset is still at SP and
    // argument 0 at SP + 2, argument 1 at SP + 4. Read arguments before done() or answer() pops.
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * i));
}

void begin_ending()
{
    // Both the pass limit and routine 0xA864 come here; a second start would refill a countdown
    // already under way.
    if (melee_ds8(MELEE_ENDING_STARTED) != 0) {
        return;
    }
    melee_set_ds8(MELEE_ENDING_STARTED, 1);
    // With a result there are two countdowns: for steps of 1, sixty calls take stage 2 to 1, sixty
    // more take it to 0, and the call after that sets the end flag. Without a result, stage 0
    // makes the next ending_step() set it at once.
    bool ended_by_fight = melee_ds16(MELEE_RESULT_WORD) != 0;
    melee_set_ds8(MELEE_ENDING_STAGE, ended_by_fight ? 2 : 0);
    melee_set_ds8(MELEE_ENDING_COUNTER, ended_by_fight ? ENDING_PERIOD : 0);
}

void ending_step(uint8_t n)
{
    if (melee_ds8(MELEE_ENDING_STAGE) == 0) {
        melee_set_ds8(MELEE_END_FLAG, 5);
        return;
    }
    uint8_t c = melee_ds8(MELEE_ENDING_COUNTER);
    // A step as large as the counter or larger refills it instead of wrapping the byte below 0. A
    // step of 0 leaves a running counter alone.
    if (c > n && n > 0) {
        melee_set_ds8(MELEE_ENDING_COUNTER, static_cast<uint8_t>(c - n));
    } else if (!(n == 0 && c > 0)) {
        melee_set_ds8(MELEE_ENDING_COUNTER, ENDING_PERIOD);
        // Before the ending has started the counter only goes round, and the stage stays where the
        // scene set-up left it.
        if (melee_ds8(MELEE_ENDING_STARTED) != 0) {
            melee_set_ds8(MELEE_ENDING_STAGE, static_cast<uint8_t>(melee_ds8(MELEE_ENDING_STAGE) - 1));
        }
    }
}

// The near routine's answer; its return offset popped.
int answer(uint16_t ax)
{
    cpu.ax = ax;
    // SP now stands as after the routine's near return; the arguments stay on the stack.
    pc_pop();
    return 1;
}
int done()
{
    pc_pop();
    return 1;
}

// The characters' services of the view, as their summaries give them.
int view_service(uint16_t offset)
{
    switch (offset) {
    case 0x8BB2: {
        uint16_t i = arg(0) & 0xFF;
        if (melee_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0 &&
            melee_ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i)) == MELEE_ALERT_GONE) {
            melee_set_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i), 0);
        }
        return done();
    }
    default:
        return 0;
    }
}

// The scene: a striped building on page 4, copied to pages 2 and 0, and
// seven characters that walk to and fro off column 0 and row 0, three of
// them with missiles in phases 2 to 4.
void set_up_scene()
{
    program_gate(mod_melee_driver_gate, 6, 0x4380, {4, 1});
    melee_set_ds16(MELEE_COPY_DEST_WINDOW, 4);
    // Fifty lines, 8 apart. The last argument runs from 2 to 7 and round again: y = 40 gives 7, y
    // = 48 gives 2.
    for (uint16_t y = 0; y < 400; y = static_cast<uint16_t>(y + 8)) {
        program_call_far(
            [] {
                cpu.cs = 0x37B3;
                melee_draw_line();
            },
            0x27CC, 0x4390, {MELEE_COPY_DEST_WINDOW, 0, y, 319, y, static_cast<uint16_t>(2 + (y / 8) % 6)});
    }
    // Page 4 is the source of both copies, so its lines have to be drawn before this.
    for (uint16_t page : {2, 0}) {
        program_call(melee_copy_rect_unclipped, 0x43A0, {4, 0, 0, 320, 400, page, 0, 0});
    }
    melee_set_ds8(MELEE_ROOM_RECORDS, 1); // room 0 present on floor 0
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i), 1);
        melee_set_ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i), 0);
        melee_set_ds8(static_cast<uint16_t>(MELEE_MODE + i), static_cast<uint8_t>(i == 0 ? 0 : (i % 4)));
        melee_set_ds8(static_cast<uint16_t>(MELEE_POSE + i), static_cast<uint8_t>(i % 3));
        melee_set_ds8(static_cast<uint16_t>(MELEE_FACING + i), static_cast<uint8_t>(i));
        // Character 6 starts at 252, 164, so the whole row begins inside the 8 to 280 where walk()
        // keeps them.
        melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_X + 2 * i), static_cast<uint16_t>(12 + 40 * i));
        melee_set_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * i), static_cast<uint16_t>(20 + 24 * i));
    }
    // The start-up turned the screen off; the set-up ends by turning it on.
    program_gate(mod_melee_driver_gate, 22, 0x43B0, {});
}

void walk(uint16_t i, uint32_t pass)
{
    auto at = static_cast<uint16_t>(MELEE_PIXEL_X + 2 * i);
    auto x = static_cast<int16_t>(melee_ds16(at));
    uint8_t facing = melee_ds8(static_cast<uint16_t>(MELEE_FACING + i));
    bool right = facing < 4;
    // Facings 0 to 3 go right and 4 to 7 left; odd characters move 2 pixels a pass, even ones 1.
    x = static_cast<int16_t>(x + (right ? 1 + i % 2 : -1 - static_cast<int>(i % 2)));
    // The turn comes after the limit is crossed, by 2 pixels at most. The next step back is as
    // long, so 282 becomes 280 and the character isn't turned a second time.
    if (x > 280 || x < 8) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_FACING + i), static_cast<uint8_t>((facing + 4) % 8));
    }
    melee_set_ds16(at, static_cast<uint16_t>(x));
    if (pass % 4 == 0) {
        melee_set_ds8(static_cast<uint16_t>(MELEE_WALK_FRAME + i),
                      static_cast<uint8_t>(melee_ds8(static_cast<uint16_t>(MELEE_WALK_FRAME + i)) + 1));
    }
    if (i >= 1 && i <= 3) {
        // The three are in different phases on any pass: at pass 10, characters 1, 2 and 3 have 4,
        // 2 and 3.
        melee_set_ds8(static_cast<uint16_t>(MELEE_ACTION_PHASE + i),
                      static_cast<uint8_t>(2 + (pass / 10 + i) % 3));
        melee_set_ds16(static_cast<uint16_t>(MELEE_WAYPOINT_X + 2 * i),
                       static_cast<uint16_t>(x + 10 + pass % 20));
        melee_set_ds16(static_cast<uint16_t>(MELEE_WAYPOINT_Y + 2 * i),
                       static_cast<uint16_t>(melee_ds16(static_cast<uint16_t>(MELEE_PIXEL_Y + 2 * i)) + 6));
        melee_set_ds8(static_cast<uint16_t>(MELEE_WAYPOINT_FACING + i), static_cast<uint8_t>(pass % 8));
    }
}

// The native scene's routines.
constexpr uint16_t NATIVE_SCENE_ROUTINES[] = {0x435E, 0x4E3E, 0x4D14, 0x3B7C, 0xA864,
                                              0xD782, 0x4D4E, 0x4DC0, 0x4E32, 0x8BB2};

bool native_scene_routine(uint16_t offset)
{
    return std::find(std::begin(NATIVE_SCENE_ROUTINES), std::end(NATIVE_SCENE_ROUTINES), offset) !=
           std::end(NATIVE_SCENE_ROUTINES);
}

int stand_in(TraceId id)
{
    MeleeStandIns& s = *MeleeStandIns::current;
    if (s.before) {
        // The callback sees ids of every segment, since it comes before the segment check.
        int taken = s.before(id);
        if (taken != 0) {
            return taken;
        }
    }
    if ((id >> 16) != 0x1000) {
        return 0;
    }
    if (s.native_scene && native_scene_routine(static_cast<uint16_t>(id))) {
        return 0;
    }
    switch (static_cast<uint16_t>(id)) {
    case 0x1230: // the hero's and the others' update
        // The count goes up before the comparison, so the first pass is 1 and a limit of 0 isn't
        // met. This stands ahead of the native check so that a run with native characters ends by
        // the limit too.
        if (arg(0) == 0 && ++s.passes == s.end_after_passes) {
            begin_ending();
        }
        if (s.native_characters) {
            return 0;
        }
        if (s.scene) {
            walk(static_cast<uint16_t>(arg(0) & 0xFF), s.passes);
        }
        break;
    case 0x435E: // the scene set-up: the ending's first stage waits
        // Stage 0 would make the first ending_step() end the melee at once.
        melee_set_ds8(MELEE_ENDING_STAGE, 1);
        melee_set_ds8(MELEE_ENDING_COUNTER, ENDING_PERIOD);
        if (s.scene) {
            set_up_scene();
        }
        break;
    case 0x4E3E: // the arrival delay
    case 0x4D14: // an arrival
        break;
    case 0x0A62: // the walking scene's missiles are its own
        if (!s.scene || s.native_characters) {
            return 0;
        }
        break;
    case 0x39B4: // the view's redraw
    case 0x8D3C: // a figure
    case 0x902E: // a rectangle copy
    case 0xD766: // the view's top band
    case 0xD770: // the view's bottom band
        if (s.native_view) {
            return 0;
        }
        break;
    case 0x998A: // the start-up pictures
        if (s.native_pictures) {
            return 0;
        }
        break;
    case 0xD87E: // the closing screen
        if (s.native_prompt) {
            return 0;
        }
        break;
    case 0x3B7C:
        ending_step(static_cast<uint8_t>(arg(0)));
        break;
    case 0xA864:
        begin_ending();
        break;
    case 0xD782:
        return answer(melee_ds8(MELEE_OBJECTIVE_REACHED));
    case 0x4D4E:
        return answer(0);
    case 0x4DC0: {
        uint16_t n = 0;
        // Starts at 1 to leave out the hero.
        for (uint16_t i = 1; i < MELEE_CHARACTER_COUNT; ++i) {
            n = static_cast<uint16_t>(n + (melee_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i)) != 0 ? 1 : 0));
        }
        return answer(n);
    }
    case 0x4E32:
        // The delay stops at 0 rather than wrapping to 0xFFFF.
        if (melee_ds16(MELEE_ARRIVAL_DELAY) != 0) {
            melee_set_ds16(MELEE_ARRIVAL_DELAY, static_cast<uint16_t>(melee_ds16(MELEE_ARRIVAL_DELAY) - 1));
        }
        break;
    default:
        return view_service(static_cast<uint16_t>(id));
    }
    return done();
}

} // namespace

MeleeStandIns::MeleeStandIns()
{
    current = this;
}

MeleeStandIns::~MeleeStandIns()
{
    // A slot that has since been given another function is left as it is.
    if (entry_points.melee_cheat_override == stand_in) {
        entry_points.melee_cheat_override = nullptr;
    }
    if (runtime_hooks.melee_override_hook == stand_in) {
        runtime_hooks.melee_override_hook = nullptr;
    }
    current = nullptr;
}

void MeleeStandIns::install_as_cheat_slot()
{
    entry_points.melee_cheat_override = stand_in;
}

void MeleeStandIns::install_as_override()
{
    runtime_hooks.melee_override_hook = stand_in;
}
