// The others' turn: a character in a face-off turns to the hero, the
// target of mission kind 6 keeps its own rules, everyone else acts by its
// alert state (calm ones patrol along slot 2, hostile ones pursue, posted
// ones walk to their post until their patience runs out).
#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t CALM_SLOT = 2, POSTED_SLOT = 3;

uint16_t route_or_hero(uint8_t i, uint16_t ret)
{
    return melee_call(melee_hero_or_route_direction, ret, {i});
}

// The empty routine whose TraceId stands for "nothing else to do".
void report_nothing(uint16_t ret)
{
    melee_call(melee_noop_h, ret);
}

} // namespace

void melee_other_turn()
{
    melee_char_routine(melee_id(0x159E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_set_char16(MELEE_BEHAVIOUR_COUNTER, i,
                         static_cast<uint16_t>(melee_char16(MELEE_BEHAVIOUR_COUNTER, i) + 1));
        melee_call(melee_maybe_flip_turn_side, 0x15B6, {i});
        if (melee_char8(MELEE_FACES_HERO, i) != 0) {
            melee_call(melee_other_turn_to_hero, 0x15CC, {i});
        } else {
            melee_call(melee_other_choose_step, 0x15D8, {i});
        }
    });
}

void melee_other_choose_step()
{
    melee_char_routine(melee_id(0xA8B2), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_kind6_target_test_b, 0xA8BE, {i}) == 1) {
            melee_call(melee_kind6_target_step, 0xA8CE, {i});
        } else {
            melee_call(melee_other_step_by_alert, 0xA8DA, {i});
        }
    });
}

// A state above 4 is taken as calm.
void melee_other_step_by_alert()
{
    melee_char_routine(melee_id(0xA8E2), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        switch (melee_char8(MELEE_ALERT_STATE, i)) {
        case ALERT_NONE:
            melee_call(melee_take_out_fallen, 0xA904, {i});
            break;
        case ALERT_CALM:
            melee_call(melee_calm_step, 0xA914, {i});
            break;
        case ALERT_HOSTILE:
            melee_call(melee_hostile_step, 0xA924, {i});
            break;
        case ALERT_POSTED:
            melee_call(melee_posted_step, 0xA934, {i});
            break;
        case ALERT_GONE:
            melee_call(melee_noop_f, 0xA940);
            break;
        default:
            report_nothing(0xA950);
            melee_call(melee_calm_step, 0xA95C, {i});
            break;
        }
    });
}

void melee_kind6_target_step()
{
    melee_char_routine(melee_id(0xA970), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_kind6_target_test, 0xA97C, {i}) == 1) {
            melee_call(melee_kind6_target_move, 0xA98C, {i});
        } else {
            report_nothing(0xA994);
        }
    });
}

// Off the screen the target stands still.
void melee_kind6_target_move()
{
    melee_char_routine(melee_id(0xA998), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_character_in_view, 0xA9A4, {i}) == 0) {
            return;
        }
        if (melee_call(melee_hero_within_8, 0xA9B6, {0, i}) != 0) {
            melee_call(melee_hostile_step, 0xA9C2, {i});
        } else if (melee_call8(melee_route_slot_of, 0xA9D0, {i}) == POSTED_SLOT) {
            melee_call(melee_hero_or_route_step, 0xA9DE, {i});
        } else if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
            melee_call(melee_calm_step, 0xA9F2, {i});
        } else {
            melee_call(melee_set_route_slot, 0xAA04, {i, POSTED_SLOT});
        }
    });
}

void melee_other_turn_to_hero()
{
    melee_char_routine(melee_id(0x1D36), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t d = melee_call8(melee_direction_between, 0x1D48, {i, 0});
        melee_set_char8(MELEE_MOVE_DIR, i, d);
        melee_set_char8(MELEE_FACING, i, d);
        if (melee_call(melee_sees_character_1, 0x1D6A, {i, 0}) != 0) {
            melee_call(melee_set_pending_flag, 0x1D76, {i});
        } else if (melee_char8(MELEE_NOTICED_HERO, i) == 0) {
            melee_set_char8(MELEE_FACES_HERO, i, 0);
        } else {
            melee_call(melee_hero_or_route_step, 0x1D94, {i});
        }
    });
}

void melee_hero_or_route_step()
{
    melee_char_routine(melee_id(0xAE62), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_call(melee_walk_unless_vetoed, 0xAE7A, {i, route_or_hero(i, 0xAE6E)});
    });
}

// In a hall, once its hall timer has run out, a calm character follows its
// route; elsewhere it patrols.
void melee_calm_step()
{
    melee_char_routine(melee_id(0xAA36), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_call(melee_set_route_slot, 0xAA44, {i, CALM_SLOT});
        melee_call(melee_look_around, 0xAA56, {i, melee_char8(MELEE_ROOM, i)});
        if (melee_call8(melee_room_tag, 0xAA68, {melee_char8(MELEE_ROOM, i)}) != 0 &&
            melee_char16(MELEE_HALL_TIMER, i) == 0) {
            melee_call(melee_walk_unless_vetoed, 0xAA92, {i, route_or_hero(i, 0xAA86)});
        } else {
            melee_call(melee_patrol_step, 0xAAA4, {i});
        }
    });
}

// A posted character whose wait runs out on the way turns hostile facing a
// random straight direction and takes no step this turn.
void melee_posted_step()
{
    melee_char_routine(melee_id(0xB5EC), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_call(melee_route_target_reached, 0xB5F8, {i}) != 0) {
            melee_call(melee_head_for_way_out, 0xB606, {i});
        } else if (melee_call(melee_tick_wait_count, 0xB614, {i}) == 1) {
            melee_call(melee_set_route_slot, 0xB626, {i, 0});
            melee_call(melee_set_alert_state, 0xB634, {i, ALERT_HOSTILE});
            auto d = static_cast<uint8_t>(melee_call(melee_random_below, 0xB63C, {8}) & 6);
            melee_set_char8(MELEE_MOVE_DIR, i, d);
            melee_set_char8(MELEE_FACING, i, d);
        } else {
            melee_call(melee_walk_unless_vetoed, 0xB67E,
                       {i, melee_call(melee_posted_direction, 0xB670, {i})});
        }
    });
}
