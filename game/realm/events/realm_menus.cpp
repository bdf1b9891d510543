// The player's visit and attack menus: the persons of his circle in rank
// order (at most four, ranks nobody holds skipped), then what to do at the
// chosen person's house, a demand settled at once; or the target of an
// attack, recorded as decision 145.
#include "game/realm/events/events_calls.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_plans.h"
#include "rtl/rtl_realm.h"

using namespace realm_events;

namespace {

// Lets the player pick a person from a short list and turns the choice into a decision code for
// later handling. Both menus first call realm_strongest_army, because list_circle relies on fresh
// army ranks, and list_circle then fills the menu's text slots and a matching array of persons.
// The answer is an index into that array. The visit menu returns its person in AX and can settle a
// demand on the spot; the attack menu stores its target in REALM_CHOSEN_PERSON.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x119E, offset);
}

constexpr uint16_t VISIT_LINE_TEXT = 1015, ATTACK_HEAD_TEXT = 976, ATTACK_LINE_TEXT = 998;
constexpr uint16_t DEMAND_MADE = REALM_CHOICE_WORD_25366;
constexpr uint16_t ATTACK = 145;
constexpr int MOST_LISTED = 4;
constexpr uint16_t NOBODY = 0xFFFF;

uint16_t menu(uint16_t ret, std::initializer_list<uint16_t> words)
{
    return realm_link_call(&RealmLinks::realm_menu_choice, ret, words);
}

// Entry n belongs to menu line n, so an answer can be used directly as an index.
struct Listed {
    uint16_t person[MOST_LISTED];
    int n = 0;
};

// Line n of the menu: the text, then p's name, into the line's text slot.
void list_line(Listed& list, uint16_t text, uint16_t p, uint16_t ret)
{
    realm_call_far(rtl_realm_string_copy, ret, {REALM_TEXT_BUFFER, text});
    realm_link_call(&RealmLinks::realm_compose_person_name, static_cast<uint16_t>(ret + 0x0A), {p});
    realm_call_far(rtl_realm_string_append, static_cast<uint16_t>(ret + 0x14),
                   {REALM_TEXT_BUFFER, REALM_NAME_ENTRY_TEXT});
    // Line n finds its far text address in two steps: a word gives the slot number, and the slot
    // holds offset and segment in 4 bytes. Slot number 2 lies 8 bytes into the table.
    uint16_t slot_word = realm_ds16(static_cast<uint16_t>(REALM_FAR_TEXT_SLOT + 2 * list.n));
    uint16_t slot = static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * slot_word);
    realm_link_call(&RealmLinks::realm_copy_string_to_far, static_cast<uint16_t>(ret + 0x24),
                    {realm_ds16(slot), realm_ds16(static_cast<uint16_t>(slot + 2)), REALM_TEXT_BUFFER});
    list.person[list.n++] = p;
}

// A person with one of these orders pending is left off both menus.
bool engaged(uint16_t code)
{
    return code == 133 || code == 134 || code == 137 || code == 138 || code == 139 || code == 145;
}

// The persons of the player's circle by rank (renewed by the caller).
void list_circle(Listed& list, uint16_t text, uint16_t ret)
{
    uint16_t by_rank[REALM_PERSON_SLOTS + 1];
    // Ranks without a holder stay NOBODY, so the listing below can skip the gaps.
    for (uint16_t& p : by_rank) {
        p = NOBODY;
    }
    int count = persons_counted();
    for (int i = 0; i < count; ++i) {
        uint16_t rank = live(i, REALM_PERSON_ARMY_RANK);
        // Keeps the index inside the array, whose last entry is REALM_PERSON_SLOTS.
        if (rank <= REALM_PERSON_SLOTS) {
            by_rank[rank] = static_cast<uint16_t>(i);
        }
    }
    uint16_t seat = live(0, REALM_PERSON_LOCATION);
    for (int r = 1; r <= count && list.n < MOST_LISTED; ++r) {
        uint16_t p = by_rank[r];
        // NOBODY is tested first, before p is used to read a live record. The player himself,
        // persons at another location and those in travel mode 2 are skipped too.
        if (p == NOBODY || p == 0 || live(p, REALM_PERSON_LOCATION) != seat ||
            engaged(live(p, REALM_PERSON_PENDING_CODE)) || live(p, REALM_PERSON_TRAVEL_MODE) == 2) {
            continue;
        }
        list_line(list, text, p, static_cast<uint16_t>(ret + 0x40));
    }
}

uint16_t flag(bool on)
{
    return on ? 1 : 0;
}

// Whether p has a grown daughter who could join the player's house.
bool may_join(uint16_t p)
{
    // A signed -1 is the 0xFFFF for "none found": a player who already has a wife gets no offer.
    // Free family slots are not checked here but by the join event.
    if (static_cast<int16_t>(rule(realm_find_family_flag1000, 0x0340, 0)) != -1) {
        return false;
    }
    auto c = static_cast<int16_t>(rule(realm_count_family, 0x0350, p));
    bool join = false;
    for (int i = 0; i < c && i < 4; ++i) {
        uint32_t slot = family_slot(p, i);
        if ((slot & 0x800) == 0 || (slot & 0x1000) != 0) {
            continue;
        }
        uint32_t age = (slot >> 13) & 0x7FFF;
        realm_call_far_pascal(rtl_realm_ulong_divide, 0x0390,
                              {static_cast<uint16_t>(age), static_cast<uint16_t>(age >> 16), 10, 0});
        if (static_cast<int16_t>(cpu.ax) >= 15) {
            join = true;
        }
    }
    return join;
}

void demand(uint16_t p)
{
    // A fifth of p's land, at least 1: land 37 gives 740 / 100 = 7, and land 4 gives 0, raised to
    // 1.
    auto amount = static_cast<int16_t>(mul16(live_s(p, REALM_PERSON_LAND), 20) / 100);
    if (amount < 1) {
        amount = 1;
    }
    uint16_t b = menu(0x0480, {153, p, static_cast<uint16_t>(amount), 1, 1, 0});
    int16_t regard = live_s(0, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * p));
    // High regard raises the chance and p's honor lowers it. Regard 10 and honor 50 give 20 - 10 +
    // 25 = 35, doubled to 70, so draws 0 to 69 of 100 succeed.
    auto threshold = static_cast<int16_t>(2 * regard - live_s(p, REALM_PERSON_HONOR) / 5 + 25);
    uint16_t r = random_below(100, 0x04C0);
    if (r < static_cast<uint16_t>(2 * threshold)) {
        // A granted demand costs the player his hold on one of p's family members, if he has one,
        // whichever reward was chosen.
        realm_call_far(realm_recall_family_member, 0x04E0, {p, 0});
        // Answer 0 takes the land and answer 1 takes 16 honor; what one side gains the other
        // loses.
        if (b == 0) {
            rule(realm_change_land, 0x04FA, 0, amount);
            rule(realm_change_land, 0x0508, p, static_cast<int16_t>(-amount));
            tell(0x0520, 268, p, 0, static_cast<uint16_t>(amount));
        } else if (b == 1) {
            rule(realm_change_honor, 0x053A, 0, 16);
            rule(realm_change_honor, 0x0548, p, -16);
            tell(0x0558, 267, p);
        }
    } else {
        tell(0x0570, 115, p);
    }
    // Set after success and refusal alike, and it switches off the demand line in later visits.
    // The decision code is cleared because nothing is left for an event to carry out.
    realm_set_ds16(DEMAND_MADE, 1);
    realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
}

} // namespace

void realm_visit_menu()
{
    realm_enter(id(0x0206));
    RealmFrame f(30);
    Listed list;
    realm_call_far(realm_strongest_army, 0x0214);
    list_circle(list, VISIT_LINE_TEXT, 0x0220);
    if (list.n == 0) {
        // Nobody to visit: the player stays where he is.
        realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
        cpu.ax = live(0, REALM_PERSON_LOCATION);
        f.leave();
        realm_return();
        return;
    }
    uint16_t p = list.person[0];
    // With a single person the first menu is skipped. An answer beyond the list falls back to the
    // first person.
    if (list.n > 1) {
        uint16_t a = menu(0x0300, {30, 0, 0, 1, flag(list.n >= 2), flag(list.n >= 3), flag(list.n >= 4)});
        p = a < static_cast<uint16_t>(list.n) ? list.person[a] : p;
    }
    uint16_t join = flag(may_join(p));
    // A demand needs a positive relation 2 of the player toward p and no demand made so far.
    bool may_demand =
        live_s(0, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * p)) > 0 && realm_ds16(DEMAND_MADE) == 0;
    // The trailing words switch the lines on or off, in the same order as the cases below.
    uint16_t a = menu(
        0x0420, {43, p, 0, join, 1, flag(realm_ds16(REALM_DECISION150_TAKEN) == 0), flag(may_demand), 1});
    switch (a) {
    case 0:
        realm_set_ds16(REALM_DECISION_CODE, 132);
        break;
    case 1:
        realm_set_ds16(REALM_DECISION_CODE, 135);
        break;
    case 2:
        realm_set_ds16(REALM_DECISION_CODE, 150);
        break;
    case 3:
        demand(p);
        break;
    case 4:
        realm_link_call(&RealmLinks::realm_travel_to, 0x0460);
        break;
    default:
        break;
    }
    // Set last, because the calls above return their own values in AX.
    cpu.ax = p;
    f.leave();
    realm_return();
}

void realm_attack_target_menu()
{
    realm_enter(id(0x000A));
    RealmFrame f(30);
    Listed list;
    realm_call_far(realm_strongest_army, 0x001C);
    // At location 5, person 5 heads the list with a text of his own, which leaves at most three
    // lines for the circle.
    if (live(0, REALM_PERSON_LOCATION) == 5) {
        list_line(list, ATTACK_HEAD_TEXT, 5, 0x0030);
    }
    list_circle(list, ATTACK_LINE_TEXT, 0x0060);
    if (list.n == 0) {
        realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
        f.leave();
        realm_return();
        return;
    }
    uint16_t a = menu(0x0180, {84, 0, 0, 1, flag(list.n >= 2), flag(list.n >= 3), flag(list.n >= 4)});
    realm_set_ds16(REALM_DECISION_CODE, ATTACK);
    // An answer outside the list means the first person, so a decision to attack goes out with a
    // listed target.
    uint16_t target = a < static_cast<uint16_t>(list.n) ? list.person[a] : list.person[0];
    realm_set_ds16(REALM_CHOSEN_PERSON, target);
    f.leave();
    realm_return();
}
