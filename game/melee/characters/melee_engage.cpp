// Engaging a fight: a character asked to fight starts its fight sequence
// once it is ready; the request waits until then. The hero's engage makes
// witnesses of the others that see him, ready or not.
#include "game/melee/characters/melee_characters_internal.h"

namespace {

// A pending flag drives the start of a fight: melee_pending_engage tests it, melee_engage_by_side
// sends the hero and the others to separate checks, and a check that passes calls melee_engage,
// which clears the flag. A check that fails leaves the flag set, so the same request is tried
// again on the next call.
constexpr uint16_t ENGAGE_TIME = 15;
constexpr uint8_t MISSION_CHARACTER = 6;

} // namespace

void melee_engage()
{
    melee_char_routine(melee_id(0xA4D0), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_call(melee_set_action_delay, 0xA4DC, {i});
        melee_set_char16(MELEE_ENGAGE_TIMER, i, ENGAGE_TIME);
        // One byte serves the whole melee, so a later engage replaces the earlier character.
        melee_set_ds8(MELEE_ENGAGED_CHARACTER, i);
        melee_set_char8(MELEE_IN_FIGHT, i, 1);
        melee_set_char8(MELEE_FIGHT_STATE, i, 1);
        melee_set_char8(MELEE_PENDING_FLAG, i, 0);
    });
}

void melee_hero_engage()
{
    melee_char_routine(melee_id(0xA50E), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        melee_set_ds8(MELEE_HERO_MODE, melee_char8(MELEE_MODE, 0));
        for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
            uint8_t alert = melee_char8(MELEE_ALERT_STATE, k);
            // The noticed test stands last, so it is called only for active characters in one of
            // these two states.
            if (melee_char8(MELEE_ACTIVE, k) != 0 && (alert == ALERT_HOSTILE || alert == ALERT_CALM) &&
                melee_call(melee_hero_noticed, 0xA548, {k}) != 0) {
                melee_set_char8(MELEE_WITNESS, k, 1);
            }
        }
        if (melee_char16(MELEE_ACTION_TIMER, i) == 0 && melee_call(melee_action_phase, 0xA572, {i}) == 0) {
            melee_call(melee_engage, 0xA57E, {i});
        }
    });
}

// Character 6 also fights while the mission's target is alerted.
void melee_other_engage_check()
{
    melee_char_routine(melee_id(0xA476), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        // The others wait on MELEE_ALARM_DELAY as well, which the hero's check does not read; any
        // one of the three being nonzero puts the fight off.
        if (melee_char16(MELEE_ACTION_TIMER, i) != 0 || melee_call(melee_action_phase, 0xA48A, {i}) != 0 ||
            melee_char16(MELEE_ALARM_DELAY, i) != 0) {
            return;
        }
        // An unwilling character keeps its pending flag and can still start once it turns hostile.
        bool willing = melee_char8(MELEE_ALERT_STATE, i) == ALERT_HOSTILE ||
                       (i == MISSION_CHARACTER && melee_call(melee_mission_target_alerted, 0xA4B6) != 0);
        if (willing) {
            melee_call(melee_engage, 0xA4CA, {i});
        }
    });
}

void melee_engage_by_side()
{
    melee_char_routine(melee_id(0xA450), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (i == 0) {
            melee_call(melee_hero_engage, 0xA460, {i});
        } else {
            melee_call(melee_other_engage_check, 0xA46E, {i});
        }
    });
}

void melee_pending_engage()
{
    melee_char_routine(melee_id(0xA424), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_PENDING_FLAG, i) != 0) {
            melee_call(melee_engage_by_side, 0xA43A, {i});
        }
    });
}
