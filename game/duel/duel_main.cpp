// The duel's main flow: the opponent's skill from the hand-over, the
// drivers, pages, archive, backdrop and scene, the timer and keyboard,
// bouts until one has an outcome, the results back into the hand-over,
// the game disk and the exit.
#include <cstdio>

#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_duel.h"

namespace {

int16_t hand_over_signed(uint16_t field)
{
    return static_cast<int16_t>(duel_hand_over16(field));
}

int16_t clamp(int16_t v, int16_t lo, int16_t hi, uint16_t ret)
{
    duel_call(duel_clamp, ret,
              {static_cast<uint16_t>(v), static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)});
    return static_cast<int16_t>(cpu.ax);
}

// Text mode and a line naming the page, then 255: without the page the
// duel has nowhere to draw.
[[noreturn]] void page_failure(uint16_t page)
{
    duel_call(duel_set_video_mode, 0x0102, {3});
    std::fprintf(stderr, "clash: no memory for page %u\n", page);
    duel_exit(MODULE_EXIT_FAILURE);
}

} // namespace

// The start-up calls main through this entry; main shares its TraceId and
// asks the override hook once, here.
void duel_main_entry()
{
    if (duel_enter(duel_id(0x0010))) {
        return;
    }
    duel_main();
}

void duel_main()
{
    cpu.cs = DUEL_CODE_SEGMENT;
    DuelFrame f(6);
    duel_set_ds16(DUEL_FIGHTER_WOUNDS + 2, 0);
    duel_set_ds16(DUEL_FIGHTER_WOUNDS, 0);
    duel_set_ds16(DUEL_HAND_OVER_POINTER + 2, pc_duel_mem_read16(0, 0x04F0));
    duel_set_ds16(DUEL_HAND_OVER_POINTER, 0);
    // A duel that ends before its results hands on no earlier fight's.
    duel_set_hand_over16(hand_over::FIGHT_WON, 0);
    duel_set_hand_over16(hand_over::FIGHT_LOST, 0);
    duel_set_hand_over16(hand_over::FIGHT_WITHDREW, 0);

    // The opponent's skill: twice the difficulty, moved by the significant
    // bits of the swordsmanship difference / 16.
    auto skill = static_cast<int16_t>(static_cast<uint16_t>(duel_hand_over16(hand_over::DIFFICULTY) << 1));
    auto n = static_cast<int16_t>(static_cast<int16_t>(hand_over_signed(hand_over::OPPONENT_SWORDSMANSHIP) -
                                                       hand_over_signed(hand_over::PLAYER_SWORDSMANSHIP)) >>
                                  4);
    while (n != 0) {
        duel_call(duel_sign, 0x0047, {static_cast<uint16_t>(n)});
        skill = static_cast<int16_t>(skill + static_cast<int16_t>(cpu.ax));
        n = static_cast<int16_t>(n / 2);
    }
    skill = clamp(skill, 0, 7, 0x006A);
    duel_set_ds16(DUEL_OPPONENT_SKILL, static_cast<uint16_t>(skill));
    auto bias = static_cast<int16_t>(hand_over_signed(hand_over::OPPONENT_PERSON_WORD) + skill / 2 - 1);
    duel_set_ds16(DUEL_OPPONENT_PLAN_BIAS, static_cast<uint16_t>(clamp(bias, -1, 0, 0x0091)));

    uint16_t scene = duel_hand_over16(hand_over::DUEL_SCENE);
    duel_set_ds16(DUEL_FIGHTER_WOUNDS, duel_hand_over16(hand_over::PLAYER_WOUNDED));
    duel_set_ds16(DUEL_JOYSTICK_ON, duel_hand_over16(hand_over::JOYSTICK_PRESENT));

    duel_call_far(duel_fill_driver_table, 0x00BE, {duel_hand_over16(hand_over::GRAPHICS_SEGMENT)});
    duel_call_far(duel_fill_driver_table, 0x00CD, {duel_hand_over16(hand_over::SERVICES_SEGMENT)});
    duel_call_far(duel_fill_driver_table, 0x00DC, {duel_hand_over16(hand_over::SOUND_SEGMENT)});
    duel_set_record_word(DUEL_DRAW_PAGE_RECORD, DUEL_RECORD_FONT, 3);
    duel_gate(GFX_SET_MODE_13H, 0x00EB, {0});
    for (uint16_t page = 0; page <= 3; ++page) {
        uint16_t segment = duel_gate(GFX_ALLOC_PAGE, 0x00F5, {page});
        if (segment == 0) {
            page_failure(page);
        }
        duel_gate(GFX_SET_PAGE_SEGMENT, 0x00FD, {page, segment});
    }
    duel_call(duel_open_archive, 0x011B, {DUEL_ARCHIVE_NAME});
    if (scene <= 2) {
        duel_call(duel_load_picture, 0x0134, {DUEL_BACKDROP_NAMES[scene], 3});
    } else {
        // No backdrop of its own: a clean page, not what memory held.
        duel_gate(GFX_FILL_PAGE, 0x0160, {3, 0});
    }
    duel_call(duel_setup_scene, 0x0163);
    duel_call(duel_seed_random, 0x0166);
    duel_gate(GFX_SET_PAGE_PALETTE, 0x0174, {3, DUEL_PAGE3_COLOURS});
    duel_gate(GFX_SET_PAGE_PALETTE, 0x0182, {2, DUEL_PAGE2_COLOURS});
    duel_gate(GFX_APPLY_PAGE_PALETTE, 0x018C, {3});
    duel_call_far(duel_start_frame_timer, 0x0193);
    duel_gate(SDRV_INIT, 0x0198);
    duel_call_far(duel_hook_keyboard, 0x019D);
    do {
        duel_call(duel_bout, 0x01A0);
    } while (duel_ds16(DUEL_OUTCOME) == DUEL_RUNNING);
    duel_call_far(duel_unhook_keyboard, 0x01AF);
    duel_call_far(duel_stop_frame_timer, 0x01B4);
    duel_call(duel_close_archive, 0x01B7);

    uint16_t outcome = duel_ds16(DUEL_OUTCOME);
    duel_set_hand_over16(hand_over::FIGHT_WON, outcome == DUEL_OPPONENT_FELLED ? 1 : 0);
    duel_set_hand_over16(hand_over::FIGHT_WITHDREW, outcome == DUEL_PLAYER_WITHDREW ? 1 : 0);
    duel_set_hand_over16(hand_over::FIGHT_LOST, outcome == DUEL_PLAYER_FELLED ? 1 : 0);
    duel_set_hand_over16(hand_over::PLAYER_WOUNDED, duel_ds16(DUEL_FIGHTER_WOUNDS) != 0 ? 1 : 0);

    duel_call(find_game_disk, 0x0213);
    duel_gate(GFX_SCREEN_OFF, 0x0218);
    duel_gate(GFX_APPLY_PAGE_PALETTE, 0x0222, {0});
    duel_exit(static_cast<int16_t>(duel_ds16(DUEL_EXIT_CODE)));
}

// The run-time's time(), its low 15 bits through the host's random word.
void duel_seed_random()
{
    if (duel_enter(duel_id(0x200A))) {
        return;
    }
    DuelFrame f;
    duel_call(rtl_duel_current_time, 0x2013, {0});
    uint16_t seed = mod_duel_random_word(static_cast<uint16_t>(cpu.ax & 0x7FFF));
    duel_call(rtl_duel_random_seed, 0x2027, {seed});
    f.leave();
    duel_return();
}
