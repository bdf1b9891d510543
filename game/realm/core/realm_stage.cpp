// The set-up of a game stage: the persons of a new game (every slot, until
// each counted rival is stronger than the player), or the new rivals of
// stages 2 and 3 with their seats, the start bonus, person 4 rolled again,
// person 5 at its fixed strength, and the player rescaled to the stage.
// The searches that the game's data always ends are bounded, so damaged
// tables cannot hold the set-up for ever.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "machine/programs/hand_over.h"

using namespace realm_words;

namespace {

// Fills the live person slots, the province owners and the hand-over words for the stage given as
// argument 0. realm_setup_stage resets its state words, makes the slots through creation_pass and
// visit_slot, and has the armies ranked; a new game repeats this until the player's rank is above
// 3 or the passes run out, then lets new_game_persons set seats, ages and families. Person 4 is
// rolled once his seat is known, and the rescaling for stages 2 and 3 comes last, so that it also
// acts on the start bonus.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x133F, offset);
}

constexpr int STRONGER_RIVAL_TRIES = 1000; // rolls of one slot
constexpr int CREATION_PASSES = 100;
constexpr int SEAT_DRAWS = 1000;
constexpr uint16_t NEIGHBOURS = 8;
constexpr uint16_t BONUS = 32;
constexpr uint16_t PERSON5_STRENGTH = 122;
constexpr uint16_t START_AGE = 150;
constexpr uint16_t PLAN_NONE = 0x1212;
constexpr uint16_t NONE = 0xFFFF;
constexpr uint16_t HAND_OVER_PERSON_COUNT = 718;

uint16_t neighbour(uint16_t province, uint16_t d)
{
    return realm_ds8(static_cast<uint16_t>(REALM_NEIGHBOUR_TABLE + NEIGHBOURS * province + d));
}

bool unowned(uint16_t p)
{
    // The range test comes first, so owner() is not asked about 0 or a number past the last
    // province.
    return p != 0 && p <= REALM_PROVINCES && owner(p) == PROVINCE_UNOWNED;
}

uint16_t first_unowned_province()
{
    for (uint16_t p = 1; p <= REALM_PROVINCES; ++p) {
        if (unowned(p)) {
            return p;
        }
    }
    return NONE;
}

bool created_anew(uint16_t s, uint16_t i)
{
    // Person 4 is carried over at stages 2 and 3; person 5 is created at stages 1 and 2.
    return s == 1 || (s == 2 && i != 4) || (s == 3 && i <= 3);
}

void start_bonus(uint16_t ret)
{
    RealmRoutine change[] = {realm_change_swordsmanship, realm_change_generalship, realm_change_honor,
                             realm_change_land};
    uint16_t choice = realm_hand_over16(hand_over::ATTRIBUTE_BONUS);
    // Choices 0 to 3 index the array in its order; a larger word gives no bonus. The change goes
    // through the clamp, so land 110 + 32 ends at 128.
    if (choice < 4) {
        realm_call_far(change[choice], static_cast<uint16_t>(ret + 6 * choice), {0, BONUS});
    }
}

uint16_t free_neighbour(uint16_t province)
{
    return realm_call_far(realm_random_free_neighbour, 0x1D10, {province});
}

// A stage-3 seat next to the player, person 4 or an earlier rival; else
// the first unowned province. NONE when every province is owned.
uint16_t stage3_seat(uint16_t i)
{
    uint16_t p = free_neighbour(live(0, REALM_PERSON_PROVINCE));
    if (p == NONE) {
        p = free_neighbour(live(4, REALM_PERSON_PROVINCE));
    }
    for (uint16_t j = 1; p == NONE && j < i; ++j) {
        p = free_neighbour(live(j, REALM_PERSON_PROVINCE));
    }
    return p == NONE ? first_unowned_province() : p;
}

void draw_emblem(uint16_t s, uint16_t i)
{
    uint16_t v = 0;
    bool clash = true;
    // At most four of the 16 emblems are barred (four earlier slots, or two slots and two powers
    // at stage 3), so a free one is left and the loop ends.
    while (clash) {
        clash = false;
        v = random_below(16, 0x1CB0);
        for (int j = static_cast<int>(i) - 1; j >= 1; --j) {
            if (live(j, REALM_PERSON_EMBLEM) == v) {
                clash = true;
            }
        }
        // At the last stage the two powers hold emblems too, slot 1 included.
        if (s == 3 && (v == realm_ds16(REALM_OWNER6_EMBLEM) || v == realm_ds16(REALM_OWNER7_EMBLEM))) {
            clash = true;
        }
    }
    set_live(i, REALM_PERSON_EMBLEM, v);
}

void visit_slot(uint16_t s, uint16_t i)
{
    for (int tries = 1;; ++tries) {
        bool seated = true;
        if (created_anew(s, i)) {
            set_live(i, REALM_PERSON_NAME_INDEX, realm_call_far(pick_person_name, 0x1C90));
            draw_emblem(s, i);
            if (s == 3) {
                uint16_t p = stage3_seat(i);
                seated = p != NONE;
                if (seated) {
                    set_live(i, REALM_PERSON_PROVINCE, p);
                    set_owner(p, static_cast<uint8_t>(i));
                }
            } else {
                // Outside stage 3 a created slot shares the player's province and takes no
                // ownership here.
                set_live(i, REALM_PERSON_PROVINCE, live(0, REALM_PERSON_PROVINCE));
            }
            realm_call_far(realm_create_person, 0x1D80, {i, 0, s});
            if (!seated) {
                // No province is left for this rival: the slot stays empty.
                set_active_flag(i, 0);
            }
        }
        if (i == 0) {
            start_bonus(0x1DA0);
        }
        realm_call_far(realm_send_person_home, 0x1DE0, {i});
        set_live(i, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
        set_live(i, REALM_PERSON_DECISION_WAIT, random_below(2, 0x1DF8));
        set_live(i, REALM_PERSON_EVENT_FORCE, 0);
        // New-game rivals are rolled again until their army at least equals the player's; after
        // 1000 tries the last roll stands.
        if (s != 1 || i == 0 || tries >= STRONGER_RIVAL_TRIES) {
            return;
        }
        int16_t rival = static_cast<int16_t>(realm_call_far(army_strength, 0x1E20, {i}));
        int16_t player = static_cast<int16_t>(realm_call_far(army_strength, 0x1E2C, {0}));
        if (player <= rival) {
            return;
        }
    }
}

void creation_pass(uint16_t s)
{
    // Slot 0 goes first at a new game, since the rivals are measured against the player's army;
    // later stages do not visit it.
    for (uint16_t i = s == 1 ? 0 : 1; i <= 5; ++i) {
        visit_slot(s, i);
    }
}

// Person 4's seat at a new game: a free neighbour of the player's seat.
void seat_person4()
{
    uint16_t home = live(0, REALM_PERSON_PROVINCE);
    uint16_t n = NONE;
    // Random draws come first; the scan after them finds a free neighbour they missed, and failing
    // that the first unowned province serves. If all are owned, person 4 keeps the seat he has.
    for (int draws = 0; draws < SEAT_DRAWS && n == NONE; ++draws) {
        uint16_t q = neighbour(home, random_below(NEIGHBOURS, 0x1F60));
        if (unowned(q)) {
            n = q;
        }
    }
    for (uint16_t d = 0; d < NEIGHBOURS && n == NONE; ++d) {
        if (unowned(neighbour(home, d))) {
            n = neighbour(home, d);
        }
    }
    if (n == NONE) {
        n = first_unowned_province();
    }
    if (n != NONE) {
        set_live(4, REALM_PERSON_PROVINCE, n);
        set_owner(n, 4);
    }
}

void set_counts(uint16_t s)
{
    // A count of 4 takes in persons 0 to 3, so person 4 joins the loops over the count at stage 3
    // and person 5 stays outside.
    uint16_t count = s == 3 ? 5 : 4;
    realm_set_ds16(REALM_PERSON_COUNT, count);
    realm_set_hand_over16(HAND_OVER_PERSON_COUNT, count);
}

void new_game_persons()
{
    // Counts down so that person 0 writes last and ends as owner of a province shared with the
    // others.
    for (int i = 3; i >= 0; --i) {
        set_owner(live(i, REALM_PERSON_PROVINCE), static_cast<uint8_t>(i));
        set_family_slot(0, i, 0);
        set_family_slot(5, i, 0);
    }
    // realm_setup_stage later moves this word into MELEE_OUTCOME, so a new game starts there with
    // NONE.
    realm_set_hand_over16(static_cast<uint16_t>(hand_over::MELEE_OUTCOME + 2), NONE);
    realm_set_ds16(REALM_SLOT4_INITIAL, 1);
    set_live(0, REALM_PERSON_AGE, START_AGE);
    set_live(4, REALM_PERSON_AGE, START_AGE);
    // Person 4's wife becomes 15, the first two children newborn.
    for (int j = 0; j < 3; ++j) {
        // Ages sit from bit 13 in tenths: 0x12C000 is 150 << 13, 15 years, while the mask 0x1FFF
        // alone leaves an age of 0. A slot under one year is left as it is.
        uint32_t slot = family_slot(4, j);
        if ((slot >> 13) / 10 != 0) {
            set_family_slot(4, j, j == 0 ? (slot & 0x1FFF) | 0x12C000 : slot & 0x1FFF);
        }
    }
    for (uint16_t field : {REALM_PERSON_HONOR, REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP,
                           REALM_PERSON_GENERALSHIP, REALM_PERSON_LAND}) {
        set_live(5, field, PERSON5_STRENGTH);
    }
    // Has to follow the ownership writes above, as it looks for unowned provinces.
    seat_person4();
    set_live(0, REALM_PERSON_NAME_INDEX, 0);
}

void rescale(uint16_t field, int16_t times, int16_t by, uint16_t ret)
{
    int16_t v = live_s(0, field);
    // Honor 80 at 75 / 100 gives 6000 / 100 = 60. The product is held in 16 bits, enough for 75 *
    // 128 = 9600.
    auto x = static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(times * v)) / by);
    set_live(0, field, clamp(static_cast<uint16_t>(x), 1, 128, ret));
}

} // namespace

void realm_setup_stage()
{
    realm_enter(id(0x1B40));
    RealmFrame f(8);
    uint16_t s = f.arg(0);
    realm_set_ds16(REALM_GAME_STAGE, s);
    realm_set_hand_over16(hand_over::WORD_56, s);
    set_counts(s);
    realm_set_ds16(REALM_LAST_RANK, NONE);
    for (int i = 0; i <= 4; ++i) {
        set_active_flag(i, 1);
        if (i < 4) {
            set_live(i, REALM_PERSON_NAME_INDEX, 0);
        }
    }
    realm_set_ds16(REALM_CHALLENGE_REFUSED, 0);
    realm_set_ds16(REALM_PLAYER_SENT_HOME, 0);
    realm_set_ds16(REALM_PLAYER_OLD_AGE, 0);
    if (s > 1) {
        realm_link_call(&RealmLinks::realm_redraw_after_restore, 0x1BC0);
    }
    if (s == 1) {
        set_live(4, REALM_PERSON_NAME_INDEX, 0);
        set_live(5, REALM_PERSON_NAME_INDEX, 0);
    }
    creation_pass(s);
    realm_call_far(realm_strongest_army, 0x1EA0);
    // The armies are ranked after each pass, before the rank is tested; with the pass above, at
    // most 100 are made.
    for (int passes = 1; s == 1 && passes < CREATION_PASSES && live_s(0, REALM_PERSON_ARMY_RANK) <= 3;
         ++passes) {
        creation_pass(s);
        realm_call_far(realm_strongest_army, 0x1EA0);
    }
    if (s == 1) {
        new_game_persons();
    }
    realm_call_far(roll_attributes, 0x2010, {4, 3, live(4, REALM_PERSON_PROVINCE), 1, 0});
    // A new game has had its bonus in visit_slot. Here it precedes the rescaling: generalship 40 +
    // 32 = 72 is then halved to 36.
    if (s != 1) {
        start_bonus(0x2030);
    }
    realm_call_far(realm_send_person_home, 0x2070, {0});
    // Needed again because creation_pass makes slot 5 anew at stage 2.
    for (uint16_t field : {REALM_PERSON_HONOR, REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP,
                           REALM_PERSON_GENERALSHIP, REALM_PERSON_LAND}) {
        set_live(5, field, PERSON5_STRENGTH);
    }
    set_live(5, REALM_PERSON_NATURE, 1);
    realm_set_ds16(REALM_PERSON_PLANS, PLAN_NONE);
    realm_call_far(realm_show_emblem_panel, 0x20C0);
    // The second word moves into the first before the loop sets it and the five after it to NONE.
    realm_set_hand_over16(hand_over::MELEE_OUTCOME, realm_hand_over16(hand_over::MELEE_OUTCOME + 2));
    for (uint16_t w = 2; w <= 12; w += 2) {
        realm_set_hand_over16(static_cast<uint16_t>(hand_over::MELEE_OUTCOME + w), NONE);
    }
    realm_set_ds16(REALM_THREAT_STRENGTH, 0);
    realm_set_ds16(REALM_CHALLENGER_STRENGTH, 0);
    set_live(0, REALM_PERSON_DECISION_WAIT, 0);
    set_live(0, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
    set_counts(s);

    // The player rescaled to the new stage; the honor is set as a whole,
    // the family bonus included.
    if (s == 2) {
        rescale(REALM_PERSON_LAND, 2, 10, 0x2180);
        rescale(REALM_PERSON_TROOPS, 2, 10, 0x21A0);
        rescale(REALM_PERSON_HONOR, 75, 100, 0x21C0);
    } else if (s == 3) {
        realm_set_ds16(REALM_LIVE_PARTICIPANT, NONE);
        set_live(0, REALM_PERSON_DECISION_WAIT, NONE);
        rescale(REALM_PERSON_HONOR, 75, 100, 0x21E0);
        rescale(REALM_PERSON_LAND, 1, 2, 0x2200);
        // Comes after honor and land are rescaled, because realm_supported_troops reads both.
        set_live(0, REALM_PERSON_TROOPS, realm_call_far(realm_supported_troops, 0x2210, {0}));
    }
    if (s == 2 || s == 3) {
        rescale(REALM_PERSON_SWORDSMANSHIP, 6, 10, 0x2230);
        rescale(REALM_PERSON_GENERALSHIP, 1, 2, 0x2250);
    }
    f.leave();
    realm_return();
}
