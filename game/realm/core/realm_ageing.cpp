// Time: each pass ages the first five persons of the kept area by a tenth
// of a year (the old decline, slot 4 grows, the player grows old), ages
// every family member, runs the wedding candidate's countdown and, at the
// first two stages, the period clock with its warnings and the stage
// change.
#include "game/realm/core/realm_steps.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

// Moves time on by a tenth of a year per call. yearly_ageing raises the ages in the kept area,
// runs birthday when a whole year is complete, then clamps the skills and ages the family slots.
// After the persons it steps two countdowns: one gives the rivals a chance at the wedding
// candidate, the other drives realm_period_check, which warns twice and then calls the succession.
// Rules that work on the live values stand between load_kept and store_kept, so that their changes
// reach the kept area.
constexpr uint16_t AGED = 5;
constexpr uint16_t SLOT_STEP = 8192; // a tenth of a year in a FamilySlot
constexpr uint16_t PERIOD_STEPS = 15;
// An expired countdown goes on falling; at -1001 it is put back to -10, so it cannot wrap round
// and reach zero a second time.
constexpr int16_t COUNTDOWN_FLOOR = -1000, COUNTDOWN_RESTART = -10;

void clamp_kept(int k, uint16_t field, uint16_t ret)
{
    set_kept(k, field, clamp(kept(k, field), 1, 128, ret));
}

void birthday(uint16_t k, uint16_t years)
{
    load_kept(0x0190);
    if (k == 4) {
        change_by(realm_change_honor, 4, 1, 0x01A0);
        change_by(realm_change_generalship, 4, 1, 0x01AC);
        change_by(realm_change_troops, 4, 2, 0x01B8);
        // Troops grown past the land are cut back to it, so 52 on land 51 become 51.
        set_live(4, REALM_PERSON_TROOPS,
                 clamp(live(4, REALM_PERSON_TROOPS), 1, live_s(4, REALM_PERSON_LAND), 0x01CC));
        change_by(realm_change_swordsmanship, 4, 1, 0x01D8);
    }
    // The losses repeat at every birthday from the threshold on; from 75 both apply.
    if (years >= 60) {
        change_by(realm_change_swordsmanship, k, -4, 0x01EC);
    }
    if (years >= 75) {
        change_by(realm_change_generalship, k, -4, 0x0200);
    }
    if (years >= 90 && k == 0) {
        realm_set_ds16(REALM_PLAYER_OLD_AGE, 1);
    }
    store_kept(0x0220);
}

// The rivals' one chance at the candidate the player was offered.
void rivals_wedding_chance()
{
    for (uint16_t k = 1; k < person_count(); ++k) {
        if (!is_none(call(realm_find_family_flag1000, 0x02A0, {k})) || active_flag(k) != 1) {
            continue;
        }
        auto y = static_cast<int16_t>(live_s(k, REALM_PERSON_AGE) / 10);
        // A candidate's honor of 60 against a rival's 70 at age 30 gives 60 - 70 + 64 + 0 = 54, so
        // draws of 0 to 54 succeed. Each further year adds 2; a negative result rules the wedding
        // out.
        auto t = static_cast<int16_t>(realm_ds16(REALM_CANDIDATE_HONOR) - live(k, REALM_PERSON_HONOR) + 64 +
                                      static_cast<uint16_t>(2 * y - 60));
        auto r = s16(random_below(128, 0x02D0));
        if (r <= t) {
            load_kept(0x02E0);
            uint16_t wed = call(realm_wedding, 0x02EA, {k});
            store_kept(0x02F4);
            // A person whose family is full weds nobody: the candidate
            // stays for the next rival.
            if (wed == 1) {
                realm_set_ds16(REALM_CANDIDATE_NAME, 0);
                return;
            }
        }
    }
}

} // namespace

void yearly_ageing()
{
    realm_enter(realm_trace_id(0x1568, 0x013E));
    RealmFrame f(8);
    for (uint16_t k = 0; k < AGED; ++k) {
        auto age = static_cast<uint16_t>(kept(k, REALM_PERSON_AGE) + 1);
        set_kept(k, REALM_PERSON_AGE, age);
        if (age % 10 == 0) {
            birthday(k, static_cast<uint16_t>(age / 10));
        }
        // Clamped on every pass, and after birthday, whose changes may have left the range.
        clamp_kept(k, REALM_PERSON_SWORDSMANSHIP, 0x0240);
        clamp_kept(k, REALM_PERSON_GENERALSHIP, 0x0254);
        auto members = s16(call(realm_count_family, 0x0260, {k}));
        for (int j = 0; j < members && j < 4; ++j) {
            uint16_t at = realm_kept_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * j));
            uint32_t slot = realm_ds16(at) | static_cast<uint32_t>(realm_ds16(static_cast<uint16_t>(at + 2)))
                                                 << 16;
            // The age starts at bit 13, so the step leaves the 13 bits below it alone. A low word
            // of E000h becomes 0000h with a carry, which is why both words are joined first.
            slot += SLOT_STEP;
            realm_set_ds16(at, static_cast<uint16_t>(slot));
            realm_set_ds16(static_cast<uint16_t>(at + 2), static_cast<uint16_t>(slot >> 16));
        }
    }
    auto countdown = static_cast<int16_t>(realm_ds16s(REALM_CANDIDATE_COUNTDOWN) - 1);
    realm_set_ds16(REALM_CANDIDATE_COUNTDOWN, static_cast<uint16_t>(countdown));
    if (countdown == 0) {
        rivals_wedding_chance();
    }
    if (realm_ds16s(REALM_CANDIDATE_COUNTDOWN) < COUNTDOWN_FLOOR) {
        realm_set_ds16(REALM_CANDIDATE_COUNTDOWN, static_cast<uint16_t>(COUNTDOWN_RESTART));
    }
    if (static_cast<int16_t>(stage()) <= 2) {
        auto before = realm_ds16s(REALM_PERIOD_COUNTDOWN);
        realm_set_ds16(REALM_PERIOD_COUNTDOWN, static_cast<uint16_t>(before - 1));
        // Both 1 and 0 fire, so a countdown that starts at zero does not run on below it. From 15
        // the counter rises every 15 passes, a year and a half.
        if (before == 1 || before == 0) {
            load_kept(0x0340);
            realm_set_ds16(REALM_PERIOD_COUNTER, static_cast<uint16_t>(realm_ds16(REALM_PERIOD_COUNTER) + 1));
            call(realm_period_check, 0x0358, {realm_ds16(REALM_PERIOD_COUNTER)});
            store_kept(0x0362);
            realm_set_ds16(REALM_PERIOD_COUNTDOWN, PERIOD_STEPS);
        }
    }
    f.leave();
    realm_return();
}

void realm_period_check()
{
    realm_enter(realm_trace_id(0x23F7, 0x0B76));
    RealmFrame f;
    int16_t n = f.sarg(0);
    auto limit = realm_ds16s(REALM_PERIOD_LIMIT);
    const uint16_t first_warning[] = {172, 287, 289}, second_warning[] = {286, 288, 290};
    // With a limit of 20 the warnings come at 14 and 17 and the succession at 20. The warnings
    // need an exact match, while the last test also catches a counter already past the limit.
    if (n == static_cast<int16_t>(limit - 6)) {
        uint16_t kind = 0;
        // Draws again until the kind differs from the last one, so the same kind never comes twice
        // running.
        do {
            kind = random_below(3, 0x0B90);
        } while (kind == realm_ds16(REALM_LAST_STAGE_CHANGE_KIND));
        realm_set_ds16(REALM_STAGE_CHANGE_KIND, kind);
        realm_set_ds16(REALM_LAST_STAGE_CHANGE_KIND, kind);
        realm_set_ds16(REALM_NEWS_FLAG, 1);
        tell(0x0BB8, {first_warning[kind]});
    }
    if (n == static_cast<int16_t>(limit - 3)) {
        realm_set_ds16(REALM_NEWS_FLAG, 1);
        uint16_t kind = realm_ds16(REALM_STAGE_CHANGE_KIND);
        if (kind <= 2) {
            tell(0x0BF0, {second_warning[kind]});
        }
    }
    if (n >= limit) {
        call(realm_succession, 0x0C10, {0});
    }
    f.leave();
    realm_return();
}
