// The per-character update of each main-loop pass, the character's turn,
// the fight sequence with its pose, and the pose rule that places a
// character outside a fight.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// Reloaded after each gated pass; input and fight steps wait until the timer reads 0 again.
constexpr uint16_t GATE_PERIOD = 2;
constexpr uint8_t ACTION_MODE = 4, RUSH_MISSION = 27;
constexpr uint8_t CARRIED_POSE_ITEM = 4;
// Fight states in the order they are passed through. The numbers between them have no action and
// only take up time, so moving one of these values changes the length of the wait around it.
constexpr uint8_t BEGIN = 1, ACTION_START = 8, SOUND = 9, ATTACK = 10, END = 16;

void count_on(uint8_t i)
{
    melee_set_char8(MELEE_FIGHT_STATE, i, static_cast<uint8_t>(melee_char8(MELEE_FIGHT_STATE, i) + 1));
}

// The hero's fire input: his objective step, the mission's object, or the
// wish to engage.
void hero_fire()
{
    // The checks run in order of precedence and one press leads to a single action. The wish to
    // engage is the last resort, set only when no object or target is in reach.
    if (melee_call(melee_read_fire_buttons, 0x1290) == 0) {
        return;
    }
    if (melee_call(melee_hero_fire_check, 0x129A, {0}) != 0 ||
        melee_call(melee_hero_reaches_object_check, 0x12B0, {0}) != 0) {
        melee_call(melee_hero_objective_step, 0x12A6, {0});
    } else if (melee_call(melee_hero_reaches_target_check, 0x12C6, {0}) != 0) {
        melee_call(melee_pick_up_mission_object, 0x12D2, {0});
    } else {
        melee_call(melee_set_pending_flag, 0x12DC, {0});
    }
}

} // namespace

// A character that is down is only taken out; a fighting one is placed
// without a new pose.
void melee_update_character()
{
    melee_character_routine(melee_id(0x1230), [](uint8_t i) {
        if (melee_char8(MELEE_ACTIVE, i) == 0 || melee_call8(melee_is_frozen, 0x124C, {i}) != 0) {
            return;
        }
        // Run before the alert state is read, so a character that falls in this pass is taken out
        // at once and gets no turn.
        melee_call(melee_character_falls, 0x125C, {i});
        if (melee_char8(MELEE_ALERT_STATE, i) == ALERT_NONE) {
            melee_call(melee_take_out_fallen, 0x1272, {i});
            return;
        }
        if (melee_char16(MELEE_UPDATE_GATE_TIMER, i) == 0) {
            if (melee_char8(MELEE_FIGHT_AUX, i) == 0) {
                // The action timer is read again after the hero's input, because that input may
                // have started an action. If it is still 0, a wish set by hero_fire can be taken
                // up in this same pass.
                if (i == 0 && melee_char16(MELEE_ACTION_TIMER, 0) == 0) {
                    hero_fire();
                }
                if (melee_char16(MELEE_ACTION_TIMER, i) == 0) {
                    melee_call(melee_pending_engage, 0x12F4, {i});
                }
            } else {
                melee_call(melee_fight_sequence_step, 0x1306, {i});
            }
            melee_set_char16(MELEE_UPDATE_GATE_TIMER, i, GATE_PERIOD);
        }
        // A second, separate timer paces walking. While it runs, the character is neither moved
        // nor placed, though the fight steps above have already had their chance.
        if (melee_char16(MELEE_TICK_TIMERS, i) != 0) {
            return;
        }
        melee_set_char16(MELEE_TICK_TIMERS, i, melee_call8(melee_step_delay, 0x132A, {i}));
        if (melee_char8(MELEE_SUB_STEP, i) != 0) {
            melee_call(melee_walk_step, 0x1344, {i});
        }
        // Tested anew rather than as an else: when melee_walk_step finishes the current step, the
        // next turn is decided in the same pass, without a pause between steps.
        if (melee_char8(MELEE_SUB_STEP, i) == 0) {
            melee_call(melee_character_turn, 0x135A, {i});
        }
        // A fight that ended earlier in this pass has cleared the mark, so the character already
        // gets a normal pose here.
        if (melee_char8(MELEE_FIGHT_AUX, i) == 0) {
            melee_call(melee_update_view_slot, 0x1372, {i});
        } else {
            melee_call(melee_place_character, 0x1380, {i});
        }
    });
}

void melee_character_turn()
{
    melee_character_routine(melee_id(0x1392), [](uint8_t i) {
        if (i == 0) {
            melee_call(melee_hero_turn, 0x13A2, {0});
        } else {
            melee_call(melee_other_turn, 0x13AE, {i});
        }
    });
}

// ---- The fight sequence ------------------------------------------------------------

void melee_fight_sequence_step()
{
    melee_character_routine(melee_id(0x7A66), [](uint8_t i) {
        // A waiting character goes from 1 to 2, is counted up to 8, starts its action, sounds at
        // 9, attacks at 10 and is counted from 11 to 16, where the sequence ends. State 8 is not
        // advanced here, unlike 9 and 10.
        switch (melee_char8(MELEE_FIGHT_STATE, i)) {
        case 0:
            break;
        case BEGIN:
            melee_call(melee_fight_sequence_begin, 0x7A90, {i});
            break;
        case ACTION_START:
            melee_call(melee_start_action_by_mode, 0x7A9C, {i});
            break;
        case SOUND:
            melee_call(melee_play_step_sound, 0x7AA8, {i});
            count_on(i);
            break;
        case ATTACK:
            melee_call(melee_attack_step, 0x7ABC, {i});
            count_on(i);
            break;
        case END:
            melee_call(melee_fight_sequence_end, 0x7ACE, {i});
            break;
        default:
            count_on(i);
            break;
        }
    });
}

// The hero and a character turned to him strike at once; the others wait.
void melee_fight_sequence_begin()
{
    melee_character_routine(melee_id(0x7AE0), [](uint8_t i) {
        melee_set_char8(MELEE_POSE, i, 2);
        if (melee_char8(MELEE_MODE, i) == ACTION_MODE) {
            melee_call(melee_set_action_delay, 0x7B04, {i});
        }
        if (i != 0 && melee_char8(MELEE_FACES_HERO, i) == 0) {
            count_on(i);
        } else {
            // The state jumps over the wait of 2 to 7. It is stored before the call, so a change
            // that the action start makes to it is not overwritten.
            melee_set_char8(MELEE_FIGHT_STATE, i, ACTION_START);
            melee_call(melee_start_action_by_mode, 0x7B2A, {i});
        }
    });
}

void melee_fight_sequence_end()
{
    melee_character_routine(melee_id(0x7BD4), [](uint8_t i) {
        melee_set_char8(MELEE_POSE, i, 0);
        // Cleared so that the next fight does not begin with an immediate strike left over from
        // this one.
        if (melee_char8(MELEE_FACES_HERO, i) != 0) {
            melee_set_char8(MELEE_FACES_HERO, i, 0);
        }
        // Clearing this mark sends the character back to the ordinary branch of
        // melee_update_character, where new engagements and poses are chosen.
        melee_set_char8(MELEE_FIGHT_AUX, i, 0);
        melee_set_char8(MELEE_FIGHT_STATE, i, 0);
        // The hero's mode falls back to 0 only in this mission kind and once its action count is
        // used up; otherwise he keeps it for the next fight.
        if (i == 0 && melee_ds8(MELEE_KIND27_ACTION_COUNT) == 0 &&
            melee_ds8(MELEE_MISSION_KIND) == RUSH_MISSION) {
            melee_set_char8(MELEE_MODE, 0, 0);
        }
    });
}

// ---- The pose --------------------------------------------------------------------

void melee_update_view_slot()
{
    melee_character_routine(melee_id(0x796A), [](uint8_t i) {
        // Stored before placing, so the character is not placed with the pose of the previous
        // pass.
        melee_set_char8(MELEE_POSE, i, melee_call8(melee_choose_pose, 0x7978, {i}));
        melee_call(melee_place_character, 0x7986, {i});
    });
}

// The first rule that applies gives the pose.
void melee_choose_pose()
{
    melee_character_routine(melee_id(0x7990), [](uint8_t i) {
        uint16_t pose = 0;
        // The carried item outranks everything, even a running action timer, which otherwise
        // forces pose 0.
        if (melee_char8(MELEE_ITEM, i) == CARRIED_POSE_ITEM) {
            pose = 5;
        } else if (melee_char16(MELEE_ACTION_TIMER, i) != 0) {
            pose = 0;
        } else if (i == 0) {
            pose = melee_call(melee_noticer_in_view, 0x79C0) != 0 ? 1 : 0;
        } else if (melee_char8(MELEE_NOTICED_HERO, i) == 0 ||
                   melee_char8(MELEE_ALERT_STATE, i) == ALERT_POSTED) {
            pose = 0;
        } else {
            // The answer is inverted: a character that has noticed the hero and is not posted
            // takes pose 1 only when melee_pursuer_near_trail returns 0.
            pose = melee_call(melee_pursuer_near_trail, 0x79E4, {i}) != 0 ? 0 : 1;
        }
        cpu.ax = pose;
    });
}
