// The battle's main flow: set-up, the field, the opening in which the
// player picks a formation, the paced passes over every unit until one
// side is gone, the results and the way out; and the small routines that
// carry every pass.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr uint16_t FIGURE_PASS = 0x49C8;
constexpr uint16_t RUN_UNIT_STATE = 0x017A;
constexpr uint16_t APPLY_LOSSES = 0x0A1C;
constexpr uint16_t RESET_MORALE = 0x2338;
constexpr uint16_t ADJUST_MORALE = 0x234A;
constexpr uint16_t CHECK_ROUT = 0x2424;

void for_each_unit(uint16_t routine, uint16_t count, uint16_t ret)
{
    battle_call(battle_for_each_unit, ret, {routine, count});
}

uint16_t ticks(uint16_t ret)
{
    return battle_call(battle_ticks, ret);
}

// A field the computer's army cannot be placed on is thrown away; after
// the last try the battle goes on with that field and the computer's
// group in its first formation, unmirrored.
void choose_field()
{
    for (uint16_t tries = 0; tries < BATTLE_FIELD_TRIES; ++tries) {
        battle_call(battle_new_field, 0x0062);
        if (battle_call(battle_choose_enemy_formation, 0x0065) != 0) {
            return;
        }
    }
    battle_set_ds16(BATTLE_ENEMY_FORMATION, battle_ds16(BATTLE_PLAYER_FORMATION) / 3 == 0 ? 3 : 0);
    battle_set_ds16(BATTLE_ENEMY_MIRROR, 0);
}

void opening()
{
    battle_set_ds16(BATTLE_PHASE, 0);
    uint16_t confirmed;
    do {
        battle_call(battle_deploy_armies, 0x0074);
        battle_call(battle_clear_pass, 0x0077);
        battle_call(battle_clear_figure_list, 0x007A);
        for_each_unit(FIGURE_PASS, battle_ds16(BATTLE_RECORDS_IN_USE), 0x0086);
        battle_call(battle_draw_frame, 0x008B);
        battle_call(battle_show_paths, 0x008E);
        confirmed = battle_call(battle_formation_keys, 0x0091);
    } while (confirmed == 0 && battle_ds16(BATTLE_END_FLAG) == 0);
}

void battle_phase()
{
    battle_set_ds16(BATTLE_PHASE, 1);
    for (;;) {
        if (battle_call(battle_check_outcome, 0x00A6) != 0) {
            return;
        }
        battle_call(battle_reset_ticks, 0x00AD);
        battle_call(battle_clear_pass, 0x00B0);
        battle_call(battle_clear_figure_list, 0x00B3);
        for_each_unit(FIGURE_PASS, battle_ds16(BATTLE_RECORDS_IN_USE), 0x00BF);
        battle_call(battle_draw_frame, 0x00C4);
        battle_call(battle_update_group_pace, 0x00C7);
        for_each_unit(RUN_UNIT_STATE, battle_ds16(BATTLE_RECORDS_IN_USE), 0x00D3);
        for_each_unit(APPLY_LOSSES, battle_ds16(BATTLE_RECORDS_IN_USE), 0x00DF);
        for_each_unit(RESET_MORALE, battle_ds16(BATTLE_UNIT_COUNT), 0x00EB);
        for_each_unit(ADJUST_MORALE, battle_ds16(BATTLE_UNIT_COUNT), 0x00F7);
        for_each_unit(CHECK_ROUT, battle_ds16(BATTLE_UNIT_COUNT), 0x0103);
        battle_call(battle_music_mood, 0x0108);
        while (ticks(0x010B) <= BATTLE_PASS_TICKS) {
            battle_call(battle_order_input, 0x0112);
        }
        while (battle_gate(BATTLE_CALL_KEY_READY, 0x0119) == 0) {
            battle_gate(BATTLE_CALL_READ_KEY, 0x0120);
        }
    }
}

} // namespace

void battle_main()
{
    battle_enter(battle_id(0x0012));
    BattleFrame f;
    battle_call(battle_install_divide_handler, 0x0015);
    battle_set_ds16(BATTLE_HAND_OVER_POINTER + 2, pc_battle_mem_read16(0x40, 0xF0));
    battle_set_ds16(BATTLE_HAND_OVER_POINTER, 0);
    // A battle that ends early hands on no earlier fight's result.
    for (uint16_t field : {hand_over::FIGHT_WON, hand_over::FIGHT_LOST, hand_over::ENEMY_TROOPS_LOST,
                           hand_over::PLAYER_TROOPS_LOST, hand_over::FIGHT_WITHDREW}) {
        battle_set_hand_over16(field, 0);
    }
    battle_call(battle_setup, 0x0030);
    battle_call(battle_link_drivers, 0x0033);
    battle_call(battle_sound_start, 0x0036);
    battle_call_far(battle_start_frame_timer, 0x003B);
    battle_call(battle_keys_reset, 0x003E);
    battle_call(battle_setup_screen, 0x0041);
    battle_call(battle_load_sigils_picture, 0x0044);
    choose_field();
    opening();
    battle_phase();
    battle_call(battle_music_ending, 0x012B);
    battle_call(battle_hand_over_results, 0x012E);
    battle_call(battle_reset_ticks, 0x0131);
    while (ticks(0x0134) < BATTLE_END_TICKS) {
    }
    battle_call(battle_shut_down, 0x0140, {1});
    // battle_shut_down does not return.
    f.leave();
    for (;;) {
    }
}

// (routine, count): the routine on every record 1..count that is on the
// field, then the player's orders (not after the figure pass).
void battle_for_each_unit()
{
    battle_enter(battle_id(0x0130));
    BattleFrame f(2);
    uint16_t routine = f.arg(0);
    int16_t count = f.sarg(1);
    for (int16_t i = 1; i <= count; ++i) {
        uint16_t unit = battle_unit(static_cast<uint16_t>(i));
        if (battle_unit16(unit, UNIT_STATE) != UNIT_OFF_FIELD) {
            battle_call_offset(routine, 0x015A, {unit});
        }
    }
    if (routine != FIGURE_PASS) {
        battle_call(battle_order_input, 0x0172);
    }
    f.leave();
    battle_return();
}

// (unit): the handler of its state from the table at DS:66.
void battle_run_unit_state()
{
    battle_enter(battle_id(0x017A));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    uint16_t state = battle_unit16(unit, UNIT_STATE);
    uint16_t handler = battle_ds16(static_cast<uint16_t>(BATTLE_STATE_HANDLERS + 2 * state));
    battle_call_offset(handler, 0x018E, {unit});
    f.leave();
    battle_return();
}

// (code): the screen cleared, the timer stopped, the strategic game's disk
// found (Alt+Q there ends the game), text mode and the exit.
void battle_shut_down()
{
    battle_enter(battle_id(0x0192));
    BattleFrame f;
    uint16_t code = f.arg(0);
    if (battle_gate(GFX_LOOKUP_WORD, 0x019D, {BATTLE_GFX_INFO_FLIPS_PAGES}) != 0) {
        battle_gate(GFX_SHOW_PAGE, 0x01AA, {0});
    }
    battle_gate(GFX_FILL_PAGE, 0x01B6, {0, 0});
    battle_gate(GFX_APPLY_PAGE_PALETTE, 0x01C1, {0});
    battle_call_far(battle_stop_frame_timer, 0x01C6);
    if (code != 0 && battle_call(battle_await_realm_disk, 0x01CF) == 0) {
        code = 0;
    }
    if (code == 0) {
        battle_gate(BATTLE_SDRV_STOP, 0x01DE);
    }
    battle_call(battle_bios_video_mode, 0x01E6, {3});
    battle_exit(static_cast<int16_t>(code));
}

void battle_clear_figure_list()
{
    battle_enter(battle_id(0x48E2));
    battle_set_ds16(BATTLE_FIGURE_COUNT, 0);
    battle_return();
}

// The figure picture cut into images; the view draws on page 1.
void battle_load_sigils_picture()
{
    battle_enter(battle_id(0x48CE));
    battle_call(battle_load_unit_images, 0x48D4, {BATTLE_SIGILS_NAME});
    battle_call(battle_clear_figure_list, 0x48D7);
    battle_set_ds16(BATTLE_VIEW_RECORD, 1);
    battle_return();
}
