// The season's event: one draw of 64 chooses a threat, a challenger, a
// force raised at a person, births, a wedding candidate or an early step
// of the period, each with its own conditions; the event works on the
// live area and stores it back. Also the wedding of a person to the
// candidate and the rivals' chance at it, and the player's naming of a son.
#include "game/realm/core/realm_steps.h"
#include "rtl/rtl_realm.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

// Runs one random event on the live person area. season_event loads the area, draws a number, lets
// event_of pick a handler and stores the area back unless force() asks it not to. Threats,
// challengers and candidates are kept in shared words whose strength or countdown bars a second
// one while the first stands. A candidate can pass through realm_wedding_chance and realm_wedding
// to realm_wed_candidate, which fills a family slot; a late-stage challenger is settled at once
// through fight_for_real or realm_challenge_offer.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x23F7, offset);
}

enum class Event { none, threat, challenger, force, births, candidate, period };

// Of the 64 draws, 22 select an event up to stage 2 and 24 after it, when 50 and 51 bring a
// challenger as well.
Event event_of(uint16_t r)
{
    switch (r) {
    case 0:
    case 32:
    case 33:
        return Event::threat;
    case 2:
    case 34:
    case 35:
        return Event::challenger;
    case 50:
    case 51:
        return static_cast<int16_t>(stage()) > 2 ? Event::challenger : Event::none;
    case 4:
    case 36:
        return Event::force;
    case 6:
    case 7:
    case 9:
    case 37:
    case 38:
    case 39:
        return Event::births;
    case 10:
    case 20:
    case 40:
    case 41:
        return Event::candidate;
    case 11:
    case 12:
    case 42:
    case 43:
        return Event::period;
    default:
        return Event::none;
    }
}

bool late_stage()
{
    return static_cast<int16_t>(stage()) > 2;
}

// A new kind of n, never the one before it.
uint16_t next_kind(uint16_t n, uint16_t last_word, uint16_t ret)
{
    uint16_t kind = 0;
    // Draws again until the kind differs from the last one, so n has to be at least 2; each caller
    // passes the last-kind word of its own event.
    do {
        kind = random_below(n, ret);
    } while (kind == realm_ds16(last_word));
    realm_set_ds16(last_word, kind);
    return kind;
}

void threat()
{
    if (late_stage() || realm_ds16(REALM_THREAT_STRENGTH) != 0) {
        return;
    }
    // A single rival for whom realm_plan_marked answers 1 calls the threat off, before the news
    // flag or the strength is set.
    for (uint16_t k = 1; k < person_count(); ++k) {
        if (call(realm_plan_marked, 0x0100, {k}) == 1) {
            return;
        }
    }
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    realm_set_ds16(REALM_THREAT_STRENGTH, static_cast<uint16_t>(random_below(70, 0x0120) + 20));
    uint16_t kind = next_kind(4, REALM_LAST_THREAT_KIND, 0x0130);
    realm_set_ds16(REALM_THREAT_KIND, kind);
    tell(0x0150, {static_cast<uint16_t>(25 + kind), 0, 0, realm_ds16(REALM_THREAT_STRENGTH)});
}

void fight_for_real(uint16_t k, uint16_t ret)
{
    // The mode is 1 just for the length of the fight and is 0 after it, whatever it was before.
    realm_set_ds16(REALM_DISPATCH_MODE, 1);
    realm_link_call(&RealmLinks::realm_event_fight, ret, {k});
    realm_set_ds16(REALM_DISPATCH_MODE, 0);
}

void challenger()
{
    if (realm_ds16(REALM_CHALLENGER_STRENGTH) != 0) {
        return;
    }
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    realm_set_ds16(REALM_CHALLENGER_STRENGTH, static_cast<uint16_t>(random_below(48, 0x0200) + 16));
    uint16_t kind = next_kind(5, REALM_LAST_CHALLENGER_KIND, 0x0210);
    realm_set_ds16(REALM_CHALLENGER_KIND, kind);
    // Up to stage 2 the strength of 16 to 63 stays set after the news, which bars another
    // challenger. In the late stage the matter ends within this call, and the paths below put the
    // strength back to 0.
    if (!late_stage()) {
        tell(0x0230, {static_cast<uint16_t>(20 + kind)});
        return;
    }
    uint16_t k = random_below(8, 0x0240);
    // 0 and 5 to 7 all fall on the player, so he is drawn in 4 of 8 cases and each of persons 1 to
    // 4 in 1 of 8.
    if (s16(k) > 4) {
        k = 0;
    }
    if (active_flag(k) == 0) {
        realm_set_ds16(REALM_CHALLENGER_STRENGTH, 0);
        return;
    }
    if (k == 0) {
        const uint16_t offers[] = {209, 212, 210, 211, 208};
        call(realm_challenge_offer, 0x0270, {offers[kind]});
    } else {
        uint16_t level = realm_ds16(REALM_LEVEL) & 3;
        auto a = s16(
            random_below(realm_ds16(static_cast<uint16_t>(REALM_CHALLENGE_SKILL_TABLE + 2 * level)), 0x0290));
        auto b = s16(random_below(live(k, REALM_PERSON_SWORDSMANSHIP), 0x02A0));
        // A rival fights when the draw below his swordsmanship beats the draw below the level's
        // skill; a tie means no fight.
        if (b > a) {
            fight_for_real(k, 0x02B0);
        }
    }
    realm_set_ds16(REALM_CHALLENGER_STRENGTH, 0);
}

uint8_t plan_byte(int k, int i)
{
    return realm_ds8(static_cast<uint16_t>(plan_entry(k) + i));
}

bool may_carry_force(uint16_t k)
{
    // The last person to carry a force is passed over, and the second plan byte has to be free,
    // since force() writes 15 there.
    return k != realm_ds16(REALM_LAST_FORCE_PERSON) && active_flag(k) == 1 && plan_byte(k, 1) == PLAN_NONE;
}

// False on the early end, which changes nothing and stores nothing back.
bool force()
{
    if (late_stage()) {
        return true;
    }
    uint16_t count = person_count();
    for (uint16_t k = 0; k < count; ++k) {
        if (live(k, REALM_PERSON_EVENT_FORCE) != 0) {
            return false;
        }
    }
    // The draw below repeats until a person fits: with none it would
    // never end.
    bool any = false;
    for (uint16_t k = 0; k < count && k < REALM_PERSON_SLOTS; ++k) {
        any = any || may_carry_force(k);
    }
    if (!any) {
        return true;
    }
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    uint16_t k = 0;
    do {
        k = random_below(count, 0x0400);
    } while (!may_carry_force(k));
    realm_set_ds16(REALM_LAST_FORCE_PERSON, k);
    for (uint16_t j = 0; j < count; ++j) {
        if (plan_byte(j, 0) != PLAN_NONE && plan_byte(j, 2) == k) {
            realm_set_ds8(plan_entry(j), PLAN_NONE);
        }
    }
    // Land 60 and a draw of 10 make 10 + 20 = 30; with 18 troops the cap is 18 + 9 = 27, so the
    // force is 27.
    auto v = static_cast<int16_t>(random_below(24, 0x0440) + live_s(k, REALM_PERSON_LAND) / 3);
    int16_t troops = live_s(k, REALM_PERSON_TROOPS);
    set_live(k, REALM_PERSON_EVENT_FORCE,
             clamp(static_cast<uint16_t>(v), 1, static_cast<int16_t>(troops + troops / 2), 0x0460));
    uint16_t kind = next_kind(3, REALM_LAST_FORCE_KIND, 0x0470);
    realm_set_ds16(REALM_FORCE_KIND, kind);
    const uint16_t own[] = {45, 50, 49}, other[] = {48, 47, 46};
    uint16_t text = k == 0 ? own[kind] : other[kind];
    uint16_t away = live(k, REALM_PERSON_LOCATION) != k ? 1 : 0;
    realm_link_call(&RealmLinks::realm_message_wait_options, 0x04B0,
                    {text, k, 0, 0, away, 1, 0, 0, 0, 0, 0, 0, 0});
    call(realm_send_person_home, 0x04C0, {k});
    set_live(k, REALM_PERSON_DECISION_WAIT, 2);
    realm_set_ds8(static_cast<uint16_t>(plan_entry(k) + 1), 15);
    return true;
}

void period_step()
{
    if (late_stage()) {
        return;
    }
    realm_set_ds16(REALM_PERIOD_COUNTDOWN, 15);
    realm_set_ds16(REALM_PERIOD_COUNTER, static_cast<uint16_t>(realm_ds16(REALM_PERIOD_COUNTER) + 1));
    call(realm_period_check, 0x0520, {realm_ds16(REALM_PERIOD_COUNTER)});
}

// Years of member j of k (bits 13 to 27 of its FamilySlot, in tenths).
uint32_t member_years(uint16_t k, int j)
{
    // The division drops the tenths: 0xC8000 holds 100 in these bits, which is 10 years, and 109
    // would give 10 as well.
    return ((family_slot(k, j) & 0x0FFFE000u) >> 13) / 10;
}

void copy_text(uint16_t to, uint16_t from, uint16_t ret)
{
    call(rtl_realm_string_copy, ret, {to, from});
}

// The player names his son himself; his name lives in the text alone.
void name_entry(uint16_t s)
{
    uint16_t screen = realm_ds16(REALM_MAIN_SCREEN);
    realm_gate(GFX_PICTURE_PALETTE, 0x0700, {REALM_NAME_ENTRY_PALETTE_A, REALM_NAME_ENTRY_PALETTE_B});
    realm_link_call(&RealmLinks::realm_tile_cells, 0x0710, {1, 0, 0, 10, 10});
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0720, {screen, 30, 100, 260, 20, 7});
    realm_link_call(&RealmLinks::realm_draw_text, 0x0730, {screen, 55, 105, REALM_NAME_ENTRY_HEADING, 1});
    copy_text(REALM_TEXT_BUFFER, REALM_NAME_ENTRY_FOOT, 0x0740);
    uint16_t w = realm_link_call(&RealmLinks::realm_string_width, 0x0750, {screen, REALM_TEXT_BUFFER});
    // Centres the foot line on a width of 320: text 100 wide starts at x 110, in a box from 105 to
    // 215.
    auto x = static_cast<uint16_t>(static_cast<uint16_t>(320 - w) >> 1);
    realm_link_call(&RealmLinks::realm_fill_rect, 0x0760,
                    {screen, static_cast<uint16_t>(x - 5), 190, static_cast<uint16_t>(w + 10), 9, 15});
    realm_link_call(&RealmLinks::realm_draw_text, 0x0770, {screen, x, 191, REALM_TEXT_BUFFER, 0});
    auto left = static_cast<uint16_t>(x - 5), right = static_cast<uint16_t>(x + w + 5);
    const uint16_t lines[4][4] = {
        {left, 189, right, 189}, {right, 189, right, 199}, {right, 199, left, 199}, {left, 199, left, 189}};
    for (const auto& l : lines) {
        realm_link_call(&RealmLinks::realm_draw_line, 0x0780, {screen, l[0], l[1], l[2], l[3], 0});
    }
    realm_link_call(
        &RealmLinks::realm_edit_text, 0x07A0,
        {screen, realm_ds16(REALM_SECOND_SCREEN), REALM_NAME_ENTRY_START, 154, 105, 20, 62, 9, 1});
    copy_text(REALM_TEXT_BUFFER, REALM_NAME_ENTRY_TEXT, 0x07B0);
    if (call(rtl_realm_string_length, 0x07B8, {REALM_TEXT_BUFFER}) == 0) {
        copy_text(REALM_TEXT_BUFFER, REALM_NAME_ENTRY_DEFAULT, 0x07C0);
    }
    copy_text(realm_ds16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * s)), REALM_TEXT_BUFFER, 0x07D0);
    uint16_t low = realm_person_field(0, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * s));
    // Clears the name index in bits 0 to 6 and keeps bit 7, the lowest bit of the house number.
    realm_set_ds8(low, static_cast<uint8_t>(realm_ds8(low) & 0x80));
}

void add_honor(uint16_t k, int16_t d)
{
    // No clamp here: realm_change_honor bounds just the base, and these gains go on the stored
    // total.
    set_live(k, REALM_PERSON_HONOR, static_cast<uint16_t>(live(k, REALM_PERSON_HONOR) + d));
}

void births()
{
    for (uint16_t k = 0; k < 5; ++k) {
        auto n = s16(call(realm_count_family, 0x0600, {k}));
        if (n == 0 || n >= 4) {
            continue;
        }
        bool blocked = active_flag(k) == 0;
        // Children enter at 10 years, so a member still at 10 holds back the next birth until the
        // age has moved on; slot 0 is left out.
        for (int j = 1; j < n; ++j) {
            if (member_years(k, j) == 10) {
                blocked = true;
                break;
            }
        }
        if (k == 0) {
            if (realm_ds16(REALM_LAST_SCROLL_TEXT) == 155) {
                blocked = true;
            } else if (realm_ds16(REALM_PLAYER_JUST_MARRIED) == 1) {
                blocked = true;
            }
        }
        uint16_t w = call(realm_find_family_flag1000, 0x0620, {k});
        // The slot found for flag 0x1000 has to exist, be at most 50 years old and carry k as its
        // house number in bits 7 to 9.
        if (is_none(w) || w > 3 || member_years(k, w) > 50 || blocked ||
            ((family_slot(k, w) >> 7) & 7) != k) {
            continue;
        }
        bool son = false;
        // With three members and no 0x400 holder yet, the last free slot goes to a son; otherwise
        // the draw is even.
        if (n == 3 && is_none(call(realm_find_family_flag400, 0x0640, {k}))) {
            son = true;
        } else {
            son = random_below(2, 0x0648) == 0;
        }
        // Each birth is worth 2 honor; a son who becomes the family's 0x400 holder brings 6 more,
        // 8 in all.
        add_honor(k, 2);
        uint16_t kind = 0x800;
        if (son) {
            kind = 0;
            if (is_none(call(realm_find_family_flag400, 0x0660, {k}))) {
                kind = 0x400;
                add_honor(k, 6);
            }
        }
        uint16_t name = 0;
        if (son) {
            name = call(pick_person_name, 0x0670);
        } else {
            // Names 1 to 27 are redrawn while slot 1, 2 or 3 holds the same index; three slots
            // cannot use up 27 names, so the loop ends.
            bool taken = true;
            while (taken) {
                name = static_cast<uint16_t>(random_below(27, 0x0680) + 1);
                taken = false;
                for (int j = 1; j <= 3; ++j) {
                    taken = taken || (family_slot(k, j) & 0x7F) == name;
                }
            }
        }
        // The count doubles as the index of the next free slot, which holds while members fill the
        // slots from 0 without gaps.
        auto s = s16(call(realm_count_family, 0x06A0, {k}));
        if (s < 0 || s > 3) {
            continue;
        }
        // Packs the name in bits 0 to 6, the house in 7 to 9, the kind above them and 100 tenths
        // of a year from bit 13. House 2, name 5, kind 0x400: 0x505 | 0xC8000 = 0xC8505.
        set_family_slot(k, s, static_cast<uint16_t>(kind + name + (k << 7)) | 0xC8000u);
        if (k != 0) {
            continue;
        }
        realm_set_ds16(REALM_NEWS_FLAG, 1);
        if (!son) {
            tell(0x06C0, {158});
            continue;
        }
        uint16_t c = menu(0x06D0, {157, name, 0, 1, 1});
        // Choice 0 keeps the proposed name and copies its text; choice 1 lets name_entry replace
        // it. Another answer leaves the slot as packed.
        if (c == 0) {
            copy_text(realm_ds16(static_cast<uint16_t>(REALM_FAMILY_NAME_TEXTS + 2 * s)),
                      realm_ds16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * name)), 0x06E0);
        } else if (c == 1) {
            name_entry(static_cast<uint16_t>(s));
        }
    }
}

bool any_house_active()
{
    for (int k = 1; k <= 4; ++k) {
        if (active_flag(k) != 0) {
            return true;
        }
    }
    return false;
}

void candidate()
{
    // A countdown at or above 0 means that an earlier offer to the player is still running.
    if (realm_ds16s(REALM_CANDIDATE_COUNTDOWN) >= 0) {
        return;
    }
    // At the last stage the candidate's house is an active rival's; with
    // none there is no candidate to draw.
    if (late_stage() && !any_house_active()) {
        return;
    }
    bool offered = false;
    uint16_t kind = next_kind(6, REALM_LAST_CANDIDATE_KIND, 0x0900);
    // The name index, 1 to 27, sits in the high byte; realm_wed_candidate shifts it down again.
    realm_set_ds16(REALM_CANDIDATE_NAME, static_cast<uint16_t>((random_below(27, 0x0910) + 1) << 8));
    // Kinds 0 to 5 give honor 20, 36, 52, 68, 84, 100 and, at a quarter of it, prices 5, 9, 13,
    // 17, 21, 25.
    auto honor = static_cast<int16_t>(20 + 16 * kind);
    realm_set_ds16(REALM_CANDIDATE_HONOR, static_cast<uint16_t>(honor));
    realm_set_ds16(REALM_CANDIDATE_PRICE, static_cast<uint16_t>(honor / 4));
    if (!late_stage()) {
        realm_set_ds16(REALM_CANDIDATE_HOUSE, 5);
    } else {
        do {
            realm_set_ds16(REALM_CANDIDATE_HOUSE, static_cast<uint16_t>(random_below(4, 0x0940) + 1));
        } while (active_flag(realm_ds16(REALM_CANDIDATE_HOUSE)) == 0);
    }
    auto price = realm_ds16s(REALM_CANDIDATE_PRICE);
    // Person 0 is visited first, and an offer to him shuts the rivals out for this event. A person
    // qualifies when active, without a 0x1000 slot and with land above the price.
    for (uint16_t k = 0; k < person_count(); ++k) {
        if (active_flag(k) != 1 || !is_none(call(realm_find_family_flag1000, 0x0960, {k})) ||
            live_s(k, REALM_PERSON_LAND) <= price) {
            continue;
        }
        if (k == 0) {
            realm_set_ds16(REALM_NEWS_FLAG, 1);
            tell(0x0980, {realm_ds16(static_cast<uint16_t>(REALM_CANDIDATE_TEXTS + 2 * kind)),
                          realm_ds16(REALM_CANDIDATE_HOUSE), 0, static_cast<uint16_t>(price)});
            offered = true;
            realm_set_ds16(REALM_CANDIDATE_COUNTDOWN, 15);
        } else if (!offered && call(realm_plan_marked, 0x09A0, {k}) == 0) {
            realm_set_ds16(REALM_NEWS_FLAG, 1);
            if (call(realm_wedding_chance, 0x09B0, {k}) == 1) {
                return;
            }
        }
    }
}

} // namespace

void season_event()
{
    realm_enter(id(0x0000));
    RealmFrame f(4);
    load_kept(0x0010);
    uint16_t r = random_below(64, 0x0020);
    bool store = true;
    switch (event_of(r)) {
    case Event::threat:
        threat();
        break;
    case Event::challenger:
        challenger();
        break;
    case Event::force:
        store = force();
        break;
    case Event::births:
        births();
        break;
    case Event::candidate:
        candidate();
        break;
    case Event::period:
        period_step();
        break;
    case Event::none:
        break;
    }
    if (store) {
        store_kept(0x0050);
    }
    f.leave();
    realm_return();
}

void realm_challenge_offer()
{
    realm_enter(id(0x0E76));
    RealmFrame f(2);
    // Answer 1 takes up the challenge; after another answer challenger() still clears the
    // strength.
    if (menu(0x0E90, {f.arg(0), 0, 0, 1, 1}) == 1) {
        fight_for_real(0, 0x0EB0);
    }
    f.leave();
    realm_return();
}

void realm_wedding_chance()
{
    realm_enter(id(0x0C24));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    auto y = static_cast<int16_t>(live_s(k, REALM_PERSON_AGE) / 10);
    // Candidate honor 68 against own honor 60 at 30 years gives 64 + 68 - 60 + 60 - 60 = 72, so
    // draws 0 to 72 pass, 73 of 128. With t below 0 no draw passes.
    auto t = static_cast<int16_t>(64 + realm_ds16(REALM_CANDIDATE_HONOR) - live(k, REALM_PERSON_HONOR) +
                                  static_cast<uint16_t>(2 * y) - 60);
    auto r = s16(random_below(128, 0x0C50));
    uint16_t result = 0;
    if (r <= t && call(realm_wedding, 0x0C60, {k}) == 1) {
        // Cleared after the wedding, because realm_wed_candidate still reads the name.
        realm_set_ds16(REALM_CANDIDATE_NAME, 0);
        result = 1;
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}

// The wedding of person k to the candidate, told by `message`, for the
// routine entered at offset `at` (its calls return beside it): false when
// k's family of four has no slot for a wife, and k then weds nobody.
bool realm_wed_candidate(uint16_t k, uint16_t message, uint16_t at)
{
    auto ret = [at](uint16_t offset) { return static_cast<uint16_t>(at + offset - 0x0C88); };
    auto n = s16(call(realm_count_family, ret(0x0C98), {k}));
    if (n < 0 || n >= 4) {
        return false;
    }
    auto years = static_cast<int16_t>(live_s(k, REALM_PERSON_AGE) / 10);
    // The wife's age is drawn from 15 to 40 and capped at k's own years: a draw of 30 with k at 22
    // gives 22.
    uint16_t y = clamp(static_cast<uint16_t>(random_below(26, ret(0x0CB0)) + 15), 15, years, ret(0x0CC0));
    auto honor = s16(call(realm_honor_without_family, ret(0x0CD0), {k}));
    // Half the gap between the candidate's honor and k's honor without family, rounded toward 0:
    // 84 against 61 gives 11, 20 against 61 gives -20.
    auto gain = static_cast<int16_t>(static_cast<int16_t>(realm_ds16s(REALM_CANDIDATE_HONOR) - honor) / 2);
    // Both honor changes come before the slot is written, so realm_change_honor still works out
    // the bonus from the family without the wife.
    change_by(realm_change_honor, k, gain, ret(0x0CE0));
    add_honor(k, 4);
    uint32_t low =
        static_cast<uint32_t>((realm_ds16(REALM_CANDIDATE_NAME) >> 8) | (k << 7) | 0x1800) & 0xFFFF;
    uint32_t age_count = static_cast<uint16_t>(10 * y);
    set_family_slot(k, n, low | age_count << 13);
    change_by(realm_change_land, k, static_cast<int16_t>(-realm_ds16s(REALM_CANDIDATE_PRICE)), ret(0x0D00));
    tell(ret(0x0D10), {message, k, 0, 0});
    call(realm_cap_troops_told, ret(0x0D20), {k});
    call(realm_change_troops_told, ret(0x0D28), {k});
    return true;
}

// AX = 1 when k wed the candidate.
void realm_wedding()
{
    realm_enter(id(0x0C88));
    RealmFrame f(4);
    cpu.ax = realm_wed_candidate(f.arg(0), 160, 0x0C88) ? 1 : 0;
    f.leave();
    realm_return();
}
