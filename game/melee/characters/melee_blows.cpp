// Blows: whom a striker hits, the parry, the landing with its sounds, and
// how many wounds a blow deals. A character with two wounds or more falls
// at its next update.
#include <algorithm>

#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t NOBODY = 7;
constexpr uint8_t STRIKE_EXTRA_REACH = 2;
constexpr uint8_t PARRY_SOUND = 16, HERO_HIT_SOUND = 24, HIT_SOUND = 20;
constexpr uint8_t PARRIED_STATE = 16, STRIKER_PARRIED_STATE = 15;
constexpr uint16_t HURT_TIME = 44;
constexpr uint8_t FULL_STRENGTH = 3;
// The draw below 8 - s needs s below 8, whatever level the data gives.
constexpr uint8_t STRONGEST_GUARD = 7;

} // namespace

// The attacker's own strength against b; for the hero and the mission's
// character always 3.
void melee_blow_strength()
{
    melee_char_routine(melee_id(0x1938), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        if (a == 0 || melee_call(melee_is_mission_character, 0x194E, {a}) != 0) {
            cpu.ax = FULL_STRENGTH;
            return;
        }
        uint16_t facing = melee_call(melee_is_facing_b, 0x1966, {a, b}) & 1;
        uint8_t entry = melee_ds8(static_cast<uint16_t>(MELEE_BLOW_TABLE + 5 * melee_char8(MELEE_MODE, a) +
                                                        melee_char8(MELEE_MODE, b)));
        cpu.ax = static_cast<uint16_t>((entry & facing) * melee_char8(MELEE_CHARACTER_LEVEL, a));
    });
}

// The one hit's guard narrows the draw to the first columns of its row.
void melee_wound_amount()
{
    melee_char_routine(melee_id(0x18C2), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        auto s = static_cast<uint8_t>(
            std::min<uint16_t>(melee_call(melee_blow_strength, 0x18D2, {a, b}), STRONGEST_GUARD));
        uint16_t r = melee_call(melee_random_below, 0x18E4, {static_cast<uint16_t>(8 - s)});
        cpu.ax = melee_ds8(
            static_cast<uint16_t>(MELEE_WOUND_TABLE + 8 * melee_char8(MELEE_CHARACTER_LEVEL, a) + r));
    });
}

void melee_blow_lands()
{
    melee_char_routine(melee_id(0xA7CC), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        melee_call(melee_play_sound, 0xA7E0, {a == 0 ? HERO_HIT_SOUND : HIT_SOUND});
        if (a != 0 || melee_ds8(MELEE_INVULNERABLE) == 0) {
            uint8_t more = melee_call8(melee_wound_amount, 0xA800, {a, b});
            melee_set_char8(MELEE_WOUNDS, a, static_cast<uint8_t>(melee_char8(MELEE_WOUNDS, a) + more));
        }
        if (melee_char8(MELEE_WOUNDS, a) < 2) {
            melee_set_char16(MELEE_HURT_TIMER, a, HURT_TIME);
        }
        if (melee_call(melee_kind6_target_test, 0xA82E, {a}) != 0 && melee_char8(MELEE_WOUNDS, a) >= 2) {
            melee_call(melee_freeze_everyone, 0xA840);
            melee_call(melee_unfreeze, 0xA848, {a});
        }
    });
}

// a the one attacked, b the striker. Two fighters of modes 0 and 1 facing
// each other parry; the hero's blow still gets through one time in three.
void melee_exchange_blows()
{
    melee_char_routine(melee_id(0xA730), [](MeleeFrame& f) {
        uint8_t a = f.arg8(0), b = f.arg8(1);
        if (melee_call(melee_character_fully_in_view, 0xA740, {a}) == 0) {
            return;
        }
        melee_set_char8(MELEE_LAST_ATTACKER_MODE, a, melee_char8(MELEE_MODE, b));
        if (melee_call(melee_is_facing, 0xA75E, {a, b}) != 0 && melee_char8(MELEE_FIGHT_STATE, a) != 0 &&
            melee_char8(MELEE_MODE, a) < 2 && melee_char8(MELEE_MODE, b) < 2) {
            melee_set_char8(MELEE_FIGHT_STATE, a, PARRIED_STATE);
            bool through = b == 0 && melee_call(melee_random_below, 0xA79A, {3}) == 0;
            if (!through) {
                melee_call(melee_play_sound, 0xA7AA, {PARRY_SOUND});
                melee_set_char8(MELEE_FIGHT_STATE, b, STRIKER_PARRIED_STATE);
                return;
            }
        }
        melee_call(melee_blow_lands, 0xA7C6, {a, b});
    });
}

// The hero strikes the highest-numbered other in reach; the others strike
// only the hero; the mission's character is never struck here.
void melee_attack_step()
{
    melee_char_routine(melee_id(0xA5C6), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        if (melee_char8(MELEE_MODE, i) > 1) {
            return;
        }
        uint8_t t = NOBODY;
        if (i == 0) {
            for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
                if (melee_char8(MELEE_ACTIVE, k) != 0 &&
                    melee_call(melee_sees_character, 0xA606, {0, k, STRIKE_EXTRA_REACH}) != 0) {
                    t = k;
                }
            }
        } else if (melee_call(melee_sees_character, 0xA62A, {i, 0, STRIKE_EXTRA_REACH}) != 0) {
            t = 0;
        }
        if (t < NOBODY && melee_call(melee_is_mission_character, 0xA642, {t}) == 0) {
            melee_call(melee_exchange_blows, 0xA654, {t, i});
        }
    });
}
