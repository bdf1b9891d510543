// One owner's campaign for land: the player picks a province on the
// Strategic Map and takes it by the holder's yielding or by a field battle;
// a rival or one of the two powers without a record expands into a free
// province or falls upon the weakest neighbour it borders. In simulation
// the campaign only counts down its owner's word.
#include "game/realm/core/realm_steps.h"
#include "machine/programs/hand_over.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

// Plays one owner's turn in the war for land. clan_turn takes the owner's number from its frame:
// outside dispatch mode it only sets attributes or runs a countdown, in dispatch mode owner 0 goes
// to players_campaign and the other owners below OWNER_ROWS to owners_campaign. Fights that
// involve the player go through battle and leave their results in the hand-over words, while wars
// between rivals are settled by one roll. Person slot 5 defends free provinces and stands in for
// owners 6 and 7. REALM_PLAYER_CONQUERED links both halves: the player's campaign writes it and
// activity_chance reads it.
constexpr uint16_t DEFENDER = 5;

uint16_t countdown(uint16_t k)
{
    return static_cast<uint16_t>(REALM_CLAN_COUNTDOWNS + 2 * k);
}

bool won()
{
    return realm_hand_over16(hand_over::FIGHT_WON) == 1;
}
bool withdrew()
{
    return realm_hand_over16(hand_over::FIGHT_WITHDREW) == 1;
}
uint16_t own_losses()
{
    return realm_hand_over16(hand_over::OWN_LOSSES);
}
uint16_t hundredfold_losses()
{
    return static_cast<uint16_t>(100 * own_losses());
}
uint16_t troops(uint16_t k)
{
    return live(k, REALM_PERSON_TROOPS);
}
bool roll(int16_t chance, uint16_t ret)
{
    // The comparison is signed: a chance of 60 succeeds on draws 0 to 59, a chance of 0 or less on
    // none.
    return s16(random_below(100, ret)) < chance;
}
uint16_t yield_chance(uint16_t d, uint16_t ret)
{
    return realm_link_call(&RealmLinks::realm_submission_chance, ret, {d});
}

void battle(uint16_t setup, uint16_t rival, uint16_t own_army, uint16_t rival_army, uint16_t ret)
{
    call(realm_start_battle, ret, {setup, rival, own_army, rival_army});
}

void withdrawal(uint16_t ret)
{
    change_by(realm_change_honor, 0, -32, ret);
    tell(static_cast<uint16_t>(ret + 8), {58});
    call(realm_change_troops_told, static_cast<uint16_t>(ret + 0x10), {0});
}

void take_free_province(uint16_t p)
{
    // Slot 5 is rolled as a class 3 person of this province, with negative modifiers barred by the
    // last 0. This has to precede the battle, which takes its troops from the slot.
    call(roll_attributes, 0x1000, {DEFENDER, 3, p, 1, 0});
    if (roll(s16(yield_chance(DEFENDER, 0x1010)), 0x1018)) {
        set_owner(p, 0);
        set_live(DEFENDER, REALM_PERSON_PROVINCE, p);
        tell(0x1030, {218, DEFENDER});
        realm_set_ds16(REALM_PLAYER_CONQUERED, 1);
        return;
    }
    tell(0x1040, {38});
    battle(8, DEFENDER, troops(0), troops(DEFENDER), 0x1050);
    change_by(realm_change_troops, 0, static_cast<int16_t>(-own_losses()), 0x1060);
    if (won()) {
        set_owner(p, 0);
        change_by(realm_change_land, 0, 4, 0x1070);
        tell(0x1080, {215, 0, p, hundredfold_losses()});
        realm_set_ds16(REALM_PLAYER_CONQUERED, 1);
    } else if (withdrew()) {
        withdrawal(0x1090);
    } else {
        tell(0x10B0, {76, 0, 0, hundredfold_losses()});
    }
}

void take_held_province(uint16_t o)
{
    // d is the person slot that defends, o the owner of the land. They differ for owners 6 and 7,
    // which borrow slot 5, so person fields go by d and provinces by o.
    uint16_t d = o, seat = 0;
    if (o <= 5) {
        call(realm_send_person_home, 0x1100, {o});
    }
    if (o == 5) {
        // A province of slot 5 itself: its leader sits in its own seat.
        seat = live(DEFENDER, REALM_PERSON_PROVINCE);
    }
    if (o == 6 || o == 7) {
        uint16_t seat_word = o == 6 ? REALM_OWNER6_SEAT : REALM_OWNER7_SEAT;
        uint16_t emblem = realm_ds16(o == 6 ? REALM_OWNER6_EMBLEM : REALM_OWNER7_EMBLEM);
        set_live(DEFENDER, REALM_PERSON_PROVINCE, realm_ds16(seat_word));
        set_live(DEFENDER, REALM_PERSON_EMBLEM, emblem);
        realm_link_call(&RealmLinks::realm_open_data_file, 0x1120,
                        {o == 6 ? REALM_OWNER6_FILE : REALM_OWNER7_FILE});
        call(realm_show_emblem, 0x1128, {emblem, DEFENDER, stage()});
        realm_link_call(&RealmLinks::realm_close_data_file, 0x1130);
        d = DEFENDER;
        seat = realm_ds16(seat_word);
    }
    tell(0x1140, {216, d});
    if (d == DEFENDER) {
        // Only slot 5 is rolled anew; persons 1 to 4 defend with what their records hold. The
        // owner's province count goes in as steps, which beyond stage 2 adds 4 land per province
        // after the first: three provinces ask for a change of 8.
        call(roll_attributes, 0x1158, {DEFENDER, 3, seat, call(provinces_owned, 0x1150, {o}), 0});
    }
    if (roll(s16(yield_chance(d, 0x1160)), 0x1168)) {
        realm_link_call(&RealmLinks::realm_clan_provinces_step, 0x1170, {0, o});
        tell(0x1178, {218, d});
        realm_set_ds16(REALM_PLAYER_CONQUERED, 1);
        if (o < 5) {
            set_active_flag(o, 0);
        }
        return;
    }
    tell(0x1190, {217, d});
    battle(8, d, troops(0), troops(d), 0x11A0);
    change_by(realm_change_troops, d, static_cast<int16_t>(-realm_hand_over16(hand_over::RIVALS_LOSSES)),
              0x11B0);
    change_by(realm_change_troops, 0, static_cast<int16_t>(-own_losses()), 0x11B8);
    if (won()) {
        realm_link_call(&RealmLinks::realm_clan_provinces_step, 0x11C0, {0, o});
        tell(0x11C8, {77, 0, d, hundredfold_losses()});
        realm_set_ds16(REALM_PLAYER_CONQUERED, 1);
    } else if (withdrew()) {
        withdrawal(0x11D0);
    } else {
        if (d < 5) {
            change_by(realm_change_generalship, d, 4, 0x11F0);
        }
        tell(0x11F8, {76, 0, 0, hundredfold_losses()});
    }
}

void players_campaign()
{
    uint16_t p = realm_link_call(&RealmLinks::realm_strategic_map, 0x0F10, {23});
    // A choice outside the provinces takes nothing.
    if (p < 1 || p > REALM_PROVINCES || owner(p) == 0) {
        // Leaves before anything is written, so an idle choice does not count as a campaign. The
        // range is tested first because owner checks nothing itself.
        return;
    }
    realm_set_ds16(REALM_CAMPAIGN_MADE, 1);
    // With all eight words at 0, each owner's next turn outside dispatch mode, from stage 2 on,
    // finds its countdown run out and calls set_attributes_max.
    for (uint16_t i = 0; i < 8; ++i) {
        realm_set_ds16(countdown(i), 0);
    }
    // Cleared before the attempt, since the helpers write it only on success and an older conquest
    // would otherwise keep activity_chance raised.
    realm_set_ds16(REALM_PLAYER_CONQUERED, 0);
    if (owner(p) == PROVINCE_UNOWNED) {
        take_free_province(p);
    } else if (owner(p) <= 7) {
        take_held_province(owner(p));
    }
}

// Percentage chance that an owner campaigns at all, higher after a conquest by the player. Slot 4
// has 60 or 75 only until realm_create_person refills it in stage 3 and clears
// REALM_SLOT4_INITIAL; then it has 45 or 60 like slots 1 to 3.
int16_t activity_chance(uint16_t k)
{
    bool conquered = realm_ds16(REALM_PLAYER_CONQUERED) == 1;
    if (k == 4 && realm_ds16(REALM_SLOT4_INITIAL) == 1) {
        return conquered ? 75 : 60;
    }
    if (k == 6 || k == 7) {
        return conquered ? 50 : 30;
    }
    return conquered ? 60 : 45;
}

void troop_loss(uint16_t k, uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_apply_war_percent, ret, {k});
}

void lower_troop_percent()
{
    realm_set_ds16(REALM_CAMPAIGN_TROOP_PERCENT,
                   static_cast<uint16_t>(realm_ds16(REALM_CAMPAIGN_TROOP_PERCENT) - 20));
}

void expand(uint16_t k, uint16_t r, uint16_t rows)
{
    uint16_t n = owner_count(rows, k);
    int16_t chance = 95;
    uint16_t percent = 95;
    if (s16(n) <= 7) {
        chance = realm_ds16s(static_cast<uint16_t>(REALM_EXPANSION_CHANCES + 2 * n));
        percent = realm_ds16(static_cast<uint16_t>(REALM_EXPANSION_TROOPS + 2 * n));
    }
    realm_set_ds16(REALM_CAMPAIGN_TROOP_PERCENT, percent);
    if (!roll(chance, 0x1400)) {
        // The 20 points come off before troop_loss is called: an owner of eight or more provinces
        // starts with 95 and fails with 75.
        lower_troop_percent();
        if (k <= 4) {
            troop_loss(k, 0x1420);
            change_by(realm_change_generalship, k, -4, 0x1428);
            tell(0x1430, {228, k, r});
        }
        return;
    }
    // The events' search answers a province; anything else takes nothing.
    if (r >= 1 && r <= REALM_PROVINCES) {
        set_owner(r, static_cast<uint8_t>(k));
    }
    if (k <= 4) {
        troop_loss(k, 0x1450);
        change_by(realm_change_generalship, k, 4, 0x1458);
        tell(0x1460, {219, k, r});
    }
}

// The weakest person with fewer troops than k that holds land, is active
// and borders k; NONE when there is none.
uint16_t weakest_neighbour(uint16_t k, uint16_t rows)
{
    // A person's rank is the number of persons with fewer troops, so the table runs from the
    // weakest up. Troops of 40, 20, 20, 60, 30 give ranks 3, 0, 0, 4, 2 and the table 2, NONE, 4,
    // 0, 3: of two equals the higher slot stays.
    int16_t rank[5] = {};
    uint16_t table[5] = {NONE, NONE, NONE, NONE, NONE};
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            if (j != i && live_s(j, REALM_PERSON_TROOPS) < live_s(i, REALM_PERSON_TROOPS)) {
                ++rank[i];
            }
        }
        table[rank[i]] = static_cast<uint16_t>(i);
    }
    // Stopping below k's own rank leaves only persons with strictly fewer troops. k must be 0 to 4
    // to index rank, which owners_campaign sees to.
    for (int idx = 0; idx < rank[k]; ++idx) {
        uint16_t j = table[idx];
        // Persons of equal troops share a rank and leave a rank empty.
        if (is_none(j)) {
            continue;
        }
        if (owner_count(rows, j) != 0 && active_flag(j) == 1 &&
            realm_link_call(&RealmLinks::realm_lands_touch, 0x1500,
                            {k, j, rows, owner_count(rows, k), owner_count(rows, j)}) == 1) {
            return j;
        }
    }
    return NONE;
}

void attack(uint16_t k, uint16_t j)
{
    if (j == 0) {
        if (live(0, REALM_PERSON_LOCATION) != 0) {
            tell(0x1600, {222});
            call(realm_send_person_home, 0x1608, {0});
        }
        tell(0x1610, {146, k, 0, 0});
        battle(9, k, troops(0), troops(k), 0x1620);
        change_by(realm_change_troops, k, static_cast<int16_t>(-realm_hand_over16(hand_over::RIVALS_LOSSES)),
                  0x1630);
        change_by(realm_change_troops, 0, static_cast<int16_t>(-own_losses()), 0x1638);
        // Anything but a victory, a withdrawal included, ends the game here; a victory brings the
        // player no land.
        if (won()) {
            tell(0x1640, {132, k});
        } else {
            tell(0x1650, {308, k});
            call(realm_end_of_game, 0x1658);
        }
        return;
    }
    auto s = s16(realm_link_call(&RealmLinks::realm_war_odds, 0x1660, {k, j}));
    if (!roll(s, 0x1668)) {
        lower_troop_percent();
        troop_loss(k, 0x1680);
        change_by(realm_change_generalship, k, -4, 0x1688);
        change_by(realm_change_generalship, j, 4, 0x1690);
        tell(0x1698, {221, k, j});
        return;
    }
    realm_link_call(&RealmLinks::realm_clan_provinces_step, 0x16A0, {k, j});
    troop_loss(k, 0x16A8);
    tell(0x16B0, {220, k, j});
    change_by(realm_change_generalship, k, 4, 0x16B8);
    // A player staying with the beaten person is sent home. j is not 0 on this path, so a player
    // already at home is left alone.
    if (j == live(0, REALM_PERSON_LOCATION)) {
        call(realm_send_player_home, 0x16C0);
    }
}

void owners_campaign(uint16_t k, uint16_t rows)
{
    if (!roll(activity_chance(k), 0x1300)) {
        realm_set_ds16(REALM_DISPATCH_DONE, 1);
        return;
    }
    // The lists must be built first: owner_count, the search for a free neighbour and the border
    // test all work from rows.
    build_owner_lists(rows);
    realm_set_ds16(static_cast<uint16_t>(REALM_DECISION1_FAVOURED + 2 * k), 1);
    uint16_t r =
        realm_link_call(&RealmLinks::realm_find_free_neighbour, 0x1320, {k, rows, owner_count(rows, k)});
    // Free land comes first. Only persons 1 to 4 go to war when there is none, so owners 6 and 7
    // grow by free provinces alone.
    if (!is_none(r)) {
        expand(k, r, rows);
    } else if (k <= 4) {
        uint16_t j = weakest_neighbour(k, rows);
        if (!is_none(j)) {
            attack(k, j);
        }
    }
}

} // namespace

void clan_turn()
{
    realm_enter(realm_trace_id(0x1B28, 0x0EF6));
    RealmFrame f(OWNER_LISTS_BYTES + 40);
    uint16_t k = f.arg(0);
    uint16_t rows = f.local_offset(OWNER_ROWS * OWNER_ROW_BYTES);
    if (!dispatching()) {
        if (stage() < 2) {
            call(realm_set_attributes_min, 0x0F00, {k});
        } else {
            // The old value is tested, not the lowered one: a word reset to 2 is read as 2, 1 and
            // 0, so the reset comes round on the third turn after, and with 4 on the fifth.
            auto old = realm_ds16s(countdown(k));
            realm_set_ds16(countdown(k), static_cast<uint16_t>(old - 1));
            if (old <= 0) {
                realm_set_ds16(countdown(k), static_cast<uint16_t>(random_below(3, 0x0F20) + 2));
                call(set_attributes_max, 0x0F28, {k});
            }
        }
        f.leave();
        realm_return();
        return;
    }
    if (k == 0) {
        players_campaign();
    } else if (k < OWNER_ROWS) {
        owners_campaign(k, rows);
    }
    // Owners 6 and 7 have no person record: the field of a slot 6 would lie at 6 * 96 + 46 = 622,
    // beyond the area's 592 bytes.
    if (s16(k) <= 5) {
        set_live(k, REALM_PERSON_PENDING_CODE, PLAN_NONE);
    }
    f.leave();
    realm_return();
}
