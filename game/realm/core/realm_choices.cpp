// The player's side of his turn: the menus that fit where he is (at home,
// at person 5's seat, at another lord's seat), leaving the chosen decision
// in the decision code and its target in the chosen person, or handing
// over to the travel and the action menus, which set them themselves.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"

using namespace realm_words;

namespace {

// Offers the player the menu for his location and turns the answer into a decision code.
// realm_player_choices picks home_menu, person5_seat or lord_seat; these work out which options
// are open, pass them to menu as words and map the returned option number to decide or to a
// further menu. The results stay in shared words of the data segment: the decision code, the
// chosen person and the player's own fields. Defaults such as the chosen lord are therefore
// written before a menu opens, since a later step may replace them.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x106A, offset);
}

constexpr uint16_t MENU_HOME = 1, MENU_SEAT5 = 41, MENU_SEAT5_VISIT = 29, MENU_LORD = 40,
                   MENU_LORD_SHORT = 42, MENU_LORD_FAMILY = 44;
constexpr uint16_t MESSAGE_SENT_AWAY = 135;
constexpr int FAMILY_SLOTS = 4;

// The menu always gets its nine option words, 0 for those not given.
uint16_t menu(uint16_t ret, std::initializer_list<uint16_t> words)
{
    // Three leading words, the menu number first, then the nine options; words beyond twelve are
    // dropped. The answer counts option positions, closed ones included, so each switch below must
    // keep the order of its list.
    uint16_t w[12] = {};
    size_t i = 0;
    for (uint16_t word : words) {
        if (i < 12) {
            w[i++] = word;
        }
    }
    uint16_t r = realm_link_call(&RealmLinks::realm_menu_choice, ret,
                                 {w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11]});
    realm_set_ds16(REALM_MENU_RESULT, r);
    return r;
}

void decide(uint16_t code)
{
    realm_set_ds16(REALM_DECISION_CODE, code);
}

void travel()
{
    realm_link_call(&RealmLinks::realm_travel_to, 0x0B00);
}
// Replaces the chosen person, including the lord that lord_seat has put there beforehand.
void destination()
{
    realm_set_ds16(REALM_CHOSEN_PERSON, realm_link_call(&RealmLinks::realm_visit_menu, 0x0B10));
}
void action_menu()
{
    realm_link_call(&RealmLinks::realm_pursue_bride_offer, 0x0B20);
}
void person_menu()
{
    realm_link_call(&RealmLinks::realm_attack_target_menu, 0x0B30);
}

uint16_t b(bool v)
{
    return v ? 1 : 0;
}

// The troops the player could raise, as decision 1 would.
uint16_t raisable()
{
    // In the first two stages the land is the ceiling, later the troops the person can support.
    uint16_t cap =
        stage() <= 2 ? live(0, REALM_PERSON_LAND) : realm_call_far(realm_supported_troops, 0x0A60, {0});
    int16_t troops = live_s(0, REALM_PERSON_TROOPS);
    // A ceiling of 80, 40 troops and honor 64 give 40 * 64 = 2560, halved to 1280, and 1280 / 128
    // = 10 troops. Troops above the ceiling make the product negative, which the clamp turns into
    // 0. A small gap also yields 0: 3 * 64 = 192, then 96, then 0.
    auto x = static_cast<int16_t>(static_cast<uint16_t>(
        static_cast<uint32_t>(static_cast<uint16_t>(cap - static_cast<uint16_t>(troops))) *
        live(0, REALM_PERSON_HONOR)));
    x = static_cast<int16_t>(static_cast<int16_t>(x / 2) / 128);
    return clamp(static_cast<uint16_t>(x), 0, static_cast<int16_t>(128 - troops), 0x0A80);
}

void home_menu()
{
    realm_set_ds16(REALM_DECISION150_TAKEN, 0);
    realm_set_ds16(REALM_CHOICE_WORD_25366, 0);
    realm_set_ds16(REALM_PLAYER_JUST_MARRIED, 0);
    uint16_t raise = raisable();
    uint16_t sent_home = realm_ds16(REALM_PLAYER_SENT_HOME);
    // At most one text applies, and being sent home goes before the claim. The claim needs 24
    // provinces, the claim province among them, and is possible only after the second stage.
    uint16_t text = 0;
    bool claim = false;
    if (static_cast<int16_t>(stage()) <= 2) {
        text = REALM_HOME_TEXT_EARLY;
    } else if (sent_home == 1) {
        text = REALM_HOME_TEXT_SENT_HOME;
    } else if (static_cast<int16_t>(realm_call_far(provinces_owned, 0x0AB0, {0})) >= 24 &&
               owner(REALM_CLAIM_PROVINCE) == 0) {
        text = REALM_HOME_TEXT_CLAIM;
        claim = true;
    }
    if (text != 0) {
        // Each slot is a far pointer of four bytes, offset word first, so slot 2 lies 8 bytes into
        // the table.
        uint16_t slot = static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * realm_ds16(REALM_FAR_TEXT_SLOT));
        realm_link_call(&RealmLinks::realm_copy_string_to_far, 0x0AD0,
                        {realm_ds16(slot), realm_ds16(static_cast<uint16_t>(slot + 2)), text});
    }
    // Set before the menu because travel may write its own values; an answer without a case leaves
    // no decision.
    set_live(0, REALM_PERSON_TRAVEL_MODE, 1);
    decide(REALM_DECISION_NONE);
    bool old_age = realm_ds16(REALM_PLAYER_OLD_AGE) != 0;
    // Old age closes the first six options. The seventh opens with it, or from age 51, and the
    // last two do not depend on it.
    bool free = !old_age;
    int16_t land = live_s(0, REALM_PERSON_LAND);
    bool honor_left = static_cast<int16_t>(realm_call_far(realm_honor_without_family, 0x0B40, {0})) > 8;
    uint16_t r = menu(
        0x0B60,
        {MENU_HOME, 0, 0, b(raise != 0 && free), b(live_s(0, REALM_PERSON_SWORDSMANSHIP) < 96 && free),
         b(live_s(0, REALM_PERSON_GENERALSHIP) < 96 && free), b(land > 16 && free),
         b(land != 128 && honor_left && free), b(free), b(old_age || live_s(0, REALM_PERSON_AGE) / 10 >= 51),
         b(sent_home != 0 || claim), b(stage() == 3 && realm_ds16(REALM_CAMPAIGN_MADE) == 0)});
    switch (r) {
    case 0:
        decide(1);
        break;
    case 1:
        decide(8);
        break;
    case 2:
        decide(20);
        break;
    case 3:
        decide(13);
        break;
    case 4:
        decide(14);
        break;
    case 5:
        travel();
        break;
    case 6:
        decide(21);
        break;
    case 7:
        // Being sent home and the claim share this option; the flag tells which of them opened it.
        if (sent_home == 1) {
            decide(12);
        } else {
            decide(24);
            realm_set_ds16(REALM_UPRISINGS_ENABLED, 0);
        }
        break;
    case 8:
        decide(23);
        break;
    default:
        break;
    }
    // Cleared after the menu has read it, so a campaign closes its option for one home menu only.
    realm_set_ds16(REALM_CAMPAIGN_MADE, 0);
    uint16_t code = realm_ds16(REALM_DECISION_CODE);
    sent_home = realm_ds16(REALM_PLAYER_SENT_HOME);
    // In the first two stages a player who was sent home must take decision 12; any other answer
    // ends the game here.
    if (sent_home == 1 && code != 12 && (stage() == 1 || stage() == 2)) {
        realm_link_call(&RealmLinks::realm_message_wait, 0x0C40, {MESSAGE_SENT_AWAY});
        realm_call_far(realm_end_of_game, 0x0C48);
    }
    // Honor is rebuilt from the snapshot, not from its present value, plus a bonus for each named
    // family member whose house field is 0.
    if (sent_home == 1 && code == 12 && stage() == 3) {
        uint16_t honor = realm_ds16(REALM_HONOR_SNAPSHOT);
        for (int i = 0; i < FAMILY_SLOTS; ++i) {
            auto low = static_cast<uint16_t>(family_slot(0, i));
            if ((low & 0x7F) != 0 && (low & 0x380) == 0) {
                honor = static_cast<uint16_t>(
                    honor +
                    realm_ds16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * ((low & 0x1D00) >> 10))));
            }
        }
        set_live(0, REALM_PERSON_HONOR, honor);
    }
    // Cleared whatever was chosen, so in the third stage the offer is made once.
    if (sent_home == 1 && stage() == 3) {
        realm_set_ds16(REALM_PLAYER_SENT_HOME, 0);
    }
}

// Words of 0 or 1, ready to be passed as menu options: the first three tell the player's travel
// mode, others that somebody can be met at the seat, bride that the candidate can be courted.
struct Seat {
    uint16_t one, zero, two, others, bride;
};

Seat seat_values(uint16_t s, uint16_t mode, bool bride_possible)
{
    Seat v{b(mode == 1), b(mode == 0), b(mode == 2), 0, 0};
    for (uint16_t j = 1; j < person_count(); ++j) {
        if (live(j, REALM_PERSON_LOCATION) != s) {
            continue;
        }
        uint16_t m = live(j, REALM_PERSON_TRAVEL_MODE), code = live(j, REALM_PERSON_PENDING_CODE);
        // Somebody in mode 1 counts in any case, in mode 0 only without one of these pending
        // codes, in mode 2 not at all. The seat's own lord is counted like the rest.
        bool busy = code == 133 || code == 137 || code == 138 || code == 139 || code == 145;
        if (m == 1 || (m == 0 && !busy)) {
            v.others = 1;
        }
    }
    // The same condition the rivals must meet: no family member found by the flag1000 search. The
    // call is made only when a candidate exists.
    if (bride_possible && realm_ds16(REALM_CANDIDATE_NAME) != 0 &&
        realm_call_far(realm_find_family_flag1000, 0x0D00, {0}) == 0xFFFF) {
        v.bride = 1;
    }
    return v;
}

void visit_menu(const Seat& v, uint16_t mode)
{
    uint16_t t = b(realm_ds16(REALM_THREAT_STRENGTH) != 0 && mode == 1);
    // The challenger's strength itself serves as the first option word, so zero closes it.
    uint16_t r = menu(0x0D40, {MENU_SEAT5_VISIT, 0, 0, realm_ds16(REALM_CHALLENGER_STRENGTH), t, v.others,
                               v.bride, v.two, 1});
    switch (r) {
    case 0:
        decide(0);
        break;
    case 1:
        decide(2);
        break;
    case 2:
        destination();
        break;
    case 3:
        action_menu();
        break;
    case 4:
        person_menu();
        break;
    case 5:
        travel();
        break;
    default:
        break;
    }
}

void person5_seat(uint16_t mode, uint16_t arrived)
{
    Seat v = seat_values(5, mode, true);
    if (arrived == 1) {
        uint16_t r = menu(0x0D80, {MENU_SEAT5, 0, 0, b(v.one || v.zero), b(v.one && stage() == 2), v.two, 1});
        if (r == 0) {
            // With the arrival cleared, the next call at this seat goes straight to the visit
            // menu.
            set_live(0, REALM_PERSON_ARRIVED, 0);
            realm_set_ds16(REALM_DECISION150_TAKEN, 0);
            realm_set_ds16(REALM_CHOICE_WORD_25366, 0);
            visit_menu(v, mode);
        } else if (r == 1) {
            decide(134);
        } else if (r == 2) {
            person_menu();
        } else if (r == 3) {
            travel();
        }
        return;
    }
    // On this path an available bride takes the place of the option to meet others; after a fresh
    // arrival both may be open.
    if (v.bride == 1) {
        v.others = 0;
    }
    visit_menu(v, mode);
}

// Counts the members of one person's family that belong to a given house, kept in bits 7 to 9 of
// the slot: 0185h shifted by 7 gives 3, house 3.
uint16_t house_members(uint16_t of, uint16_t house)
{
    uint16_t n = realm_call_far(realm_count_family, 0x0E00, {of});
    uint16_t count = 0;
    for (int i = 0; i < static_cast<int16_t>(n) && i < FAMILY_SLOTS; ++i) {
        // The 3-bit field against the lord's index widened with its sign.
        if (((family_slot(of, i) >> 7) & 7) ==
            static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(house)))) {
            ++count;
        }
    }
    return count;
}

void short_lord_menu(uint16_t l, const Seat& v, bool send_home_after)
{
    uint16_t r = menu(0x0E40, {MENU_LORD_SHORT, l, 0, v.others, v.bride, 1});
    if (r == 0) {
        destination();
    } else if (r == 1) {
        action_menu();
        // Set only when this menu was reached through the full one; the player is then sent home
        // after the bride offer, whatever its outcome.
        if (send_home_after) {
            realm_call_far(realm_send_player_home, 0x0E50);
        }
    } else if (r == 2) {
        travel();
    }
}

void lord_seat(uint16_t l, uint16_t mode, uint16_t arrived)
{
    // Names the lord as target for every decision below.
    realm_set_ds16(REALM_CHOSEN_PERSON, l);
    uint16_t lordfam = house_members(l, l);
    uint16_t ownfam = house_members(0, l);
    // At a lord's seat the bride is offered only in the third stage and only at her own house,
    // unlike at person 5's seat.
    bool bride_possible = stage() == 3 && realm_ds16(REALM_CANDIDATE_HOUSE) == l;
    Seat v = seat_values(l, mode, bride_possible);
    // The full menu needs a fresh arrival at seats 1 to 4; everything else gets the short one.
    if (!(l >= 1 && l <= 4 && arrived == 1)) {
        short_lord_menu(l, v, false);
        return;
    }
    // A fight setup already flagged closes the options that need it unset, here and in the family
    // menu.
    bool unset = realm_ds16(REALM_FIGHT_SETUP_FLAG) == 0;
    bool third = stage() == 3;
    uint16_t a0 = b((v.one || v.zero) && v.others && unset);
    uint16_t a1 = b(v.one && !third);
    uint16_t a2 = b(v.one && live(l, REALM_PERSON_EVENT_FORCE) != 0 && !third && unset);
    uint16_t a3 = b(v.two && unset);
    uint16_t r = menu(0x0EA0, {MENU_LORD, l, 0, a0, a1, a2, a3, v.two, 1});
    switch (r) {
    case 0:
        set_live(0, REALM_PERSON_ARRIVED, 0);
        short_lord_menu(l, v, true);
        break;
    case 1:
        decide(134);
        break;
    case 2:
        decide(131);
        break;
    case 3:
        decide(139);
        break;
    case 4: {
        // The two family counts serve directly as option words, so a count of zero closes its
        // option. The fourth option stays open under a flagged fight setup even with nobody to
        // meet.
        uint16_t q = menu(0x0F00, {MENU_LORD_FAMILY, 0, 0, b(unset), lordfam, ownfam,
                                   b(v.others || realm_ds16(REALM_FIGHT_SETUP_FLAG) == 1), 1});
        if (q == 0) {
            decide(133);
        } else if (q == 1) {
            decide(137);
        } else if (q == 2) {
            decide(138);
        } else if (q == 3) {
            // The same option leads to the target menu normally, but to decision 145 against this
            // lord when a fight setup is flagged.
            if (unset) {
                person_menu();
            } else {
                decide(145);
            }
        } else if (q == 4) {
            travel();
        }
        break;
    }
    case 5:
        travel();
        break;
    default:
        break;
    }
}

} // namespace

void realm_player_choices()
{
    realm_enter(id(0x0A4A));
    RealmFrame f(24);
    // Read before any menu runs, because the menus change the travel mode and the arrival word.
    uint16_t loc = live(0, REALM_PERSON_LOCATION), mode = live(0, REALM_PERSON_TRAVEL_MODE),
             arrived = live(0, REALM_PERSON_ARRIVED);
    realm_set_ds16(REALM_NEWS_FLAG, 0);
    if (loc == 0) {
        home_menu();
    } else if (loc == 5) {
        person5_seat(mode, arrived);
    } else {
        lord_seat(loc, mode, arrived);
    }
    f.leave();
    realm_return();
}
