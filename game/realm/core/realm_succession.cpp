// Who takes slot 5 when a period ends or its holder falls: at the first
// stage the strongest army, at the second the claimants, their sides and,
// when the sides are close, a field battle. When the player succeeds the
// game moves to its next stage; a rival's record moves into slot 5 and a
// new person takes its place. Also the ranking told after a succession.
#include "game/realm/core/realm_steps.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_realm.h"

using namespace realm_words;
using namespace realm_steps;

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x24E2, offset);
}

// The least score with which a slot other than 0 makes a claim. The player is asked instead,
// whatever the score.
constexpr int16_t CLAIM_SCORE = 64;
constexpr uint16_t SLOT5 = 5;

uint16_t rank_of(int k)
{
    return live(k, REALM_PERSON_ARMY_RANK);
}

// The first slot from `from` below the count holding army rank r; NONE
// when nobody does.
uint16_t first_of_rank(uint16_t from, uint16_t r)
{
    // Both limits are needed: the count keeps unused slots out, the slot limit keeps a larger
    // count from reading past the records. Starting from 1 leaves the player out.
    for (uint16_t i = from; i < person_count() && i < REALM_PERSON_SLOTS; ++i) {
        if (rank_of(i) == r) {
            return i;
        }
    }
    return NONE;
}

// Moves the game to stage 3 and tells the new ranking. The cleared flag makes realm_succession
// start the period counter at 0. x chooses the message: 0 for a succession without a battle, 1
// after a won one.
void player_succeeds(uint16_t x)
{
    realm_enter(id(0x081C));
    realm_set_ds16(REALM_SUCCESSOR_INSTALLED, 0);
    tell(0x0830, {static_cast<uint16_t>(x == 0 ? 202 : 203)});
    call(realm_setup_stage, 0x0840, {3});
    call(realm_tell_army_ranking, 0x0848);
    cpu.cs = realm_code_segment(0x24E2);
}

void install(uint16_t k, uint16_t ret)
{
    call(realm_install_successor, ret, {k});
}

// The holder of rank 1 succeeds. If that is the player and no challenge was refused, nobody is
// installed and the game moves to stage 2; after a refusal the search is for rank 2 among the
// other slots.
void succession_by_strength()
{
    realm_enter(id(0x009B));
    call(realm_strongest_army, 0x00A0);
    uint16_t heir = first_of_rank(0, 1);
    bool refused = realm_ds16(REALM_CHALLENGE_REFUSED) != 0;
    if (heir == 0 && !refused) {
        realm_set_ds16(REALM_SUCCESSOR_INSTALLED, 0);
        call(realm_setup_stage, 0x00D0, {2});
        tell(0x00D8, {201});
        call(realm_tell_army_ranking, 0x00E0);
        return;
    }
    if (realm_ds16(REALM_CHALLENGE_REFUSED) == 1) {
        tell(0x0100, {176});
        // The player refused: the next army succeeds, never the player.
        heir = first_of_rank(1, 2);
    }
    // Without a successor nobody is installed and slot 5 stays.
    if (!is_none(heir) && heir != 0) {
        // Slot 0 must not get through: installing it would put a newly created person in the place
        // of the player's record.
        install(heir, 0x0130);
    }
}

// One succession's claims by slot. A side holds the slot of the claimant supported, and NONE for a
// slot that supports nobody, which side_troops then leaves out.
struct Claims {
    bool flag[REALM_PERSON_SLOTS] = {};
    int16_t score[REALM_PERSON_SLOTS] = {};
    uint16_t side[REALM_PERSON_SLOTS] = {NONE, NONE, NONE, NONE, NONE, NONE};
    int n = 0;
};

// Adds a fifth of the troops, a bonus by army rank, a fifth of the relations slot i holds and a
// tenth of those held towards it. Troops 100, bonus 10, sums 150 and 120 give 20 + 10 + 30 + 12 =
// 72, enough for a claim. The divisions are signed and round towards 0.
int16_t claim_score(int i, int count)
{
    int16_t row = 0, col = 0;
    for (int j = 0; j < count; ++j) {
        row = static_cast<int16_t>(row + live(i, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j)));
        col = static_cast<int16_t>(col + live(j, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * i)));
    }
    uint16_t bonus = realm_ds16(static_cast<uint16_t>(REALM_CLAIM_RANK_BONUS + 2 * rank_of(i)));
    auto score = static_cast<uint16_t>(live_s(i, REALM_PERSON_TROOPS) / 5);
    score = static_cast<uint16_t>(score + bonus);
    score = static_cast<uint16_t>(score + row / 5);
    score = static_cast<uint16_t>(score + col / 10);
    return s16(score);
}

// Finds the flagged slot with the highest score, leaving out `except`; NONE as `except` leaves out
// nobody. On equal scores the lower slot stays. The search starts from -1, so a score below 0 is
// not chosen.
uint16_t best_claimant(const Claims& c, int count, uint16_t except)
{
    int16_t best = -1;
    uint16_t b = NONE;
    for (int j = 0; j < count; ++j) {
        if (c.flag[j] && (j != 0 || realm_ds16(REALM_CHALLENGE_REFUSED) == 0) && j != except &&
            c.score[j] > best) {
            best = c.score[j];
            b = static_cast<uint16_t>(j);
        }
    }
    return b;
}

// Builds one menu entry as first text, claimant's name, second text, and copies it to the far text
// slot whose number stands in slot_word. Each slot is a 4-byte far pointer, so number 3 lies 12
// bytes in. The buffer is shared, so an entry must be copied out before the next is built.
void compose_option(uint16_t first, uint16_t claimant, uint16_t second, uint16_t slot_word, uint16_t ret)
{
    call(rtl_realm_string_copy, ret, {REALM_TEXT_BUFFER, first});
    realm_link_call(&RealmLinks::realm_compose_person_name, static_cast<uint16_t>(ret + 8), {claimant});
    call(rtl_realm_string_append, static_cast<uint16_t>(ret + 0x10),
         {REALM_TEXT_BUFFER, REALM_NAME_ENTRY_TEXT});
    call(rtl_realm_string_append, static_cast<uint16_t>(ret + 0x18), {REALM_TEXT_BUFFER, second});
    uint16_t slot = static_cast<uint16_t>(REALM_FAR_TEXT_SLOTS + 4 * realm_ds16(slot_word));
    realm_link_call(&RealmLinks::realm_copy_string_to_far, static_cast<uint16_t>(ret + 0x20),
                    {realm_ds16(slot), realm_ds16(static_cast<uint16_t>(slot + 2)), REALM_TEXT_BUFFER});
}

void choose_sides(Claims& c, int count, uint16_t b2, uint16_t b4)
{
    c.side[b2] = b2;
    c.side[b4] = b4;
    // Runs downwards so that the player, slot 0, chooses last, after the others' sides have been
    // told. Claimants are skipped, as each already stands on its own side.
    for (int i = count - 1; i >= 0; --i) {
        auto u = static_cast<uint16_t>(i);
        if (u == b2 || u == b4) {
            continue;
        }
        if (i == 0) {
            compose_option(REALM_SIDE_TEXT_A1, b2, REALM_SIDE_TEXT_A2, REALM_SIDE_SLOT_A, 0x0300);
            compose_option(REALM_SIDE_TEXT_B1, b4, REALM_SIDE_TEXT_B2, REALM_SIDE_SLOT_B, 0x0340);
            // The first menu entry is b2 and any other answer is b4, matching the order in which
            // the two options were composed.
            c.side[0] = menu(0x0380, {178, 0, 0, b2, b4}) == 0 ? b2 : b4;
            continue;
        }
        // A slot that is gone takes no side.
        if (active_flag(i) != 1) {
            continue;
        }
        // Slot i weighs both claimants alike: a fifth of its own relation to the claimant, half of
        // the claimant's relation to it and a third of the claimant's honor. Values 50, 40 and 60
        // give 10 + 20 + 20 = 50. A tie goes to b2, the higher scorer.
        auto t2 = static_cast<int16_t>(live_s(u, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * b2)) / 5 +
                                       live_s(b2, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * i)) / 2 +
                                       live_s(b2, REALM_PERSON_HONOR) / 3);
        auto t4 = static_cast<int16_t>(live_s(b4, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * i)) / 2 +
                                       live_s(u, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * b4)) / 5 +
                                       live_s(b4, REALM_PERSON_HONOR) / 3);
        c.side[i] = t2 >= t4 ? b2 : b4;
        tell(0x03C0, {205, c.side[i], u});
    }
}

int16_t side_troops(const Claims& c, int count, uint16_t b)
{
    int16_t sum = 0;
    for (int j = 0; j < count; ++j) {
        if (c.side[j] == b) {
            sum = static_cast<int16_t>(sum + live(j, REALM_PERSON_TROOPS));
        }
    }
    return sum;
}

// Whether 10 a / b is above 15 (a side over one and a half times the other).
bool outweighs(int16_t a, int16_t b)
{
    // A side without troops is outweighed by any troops at all; the test also keeps the division
    // from dividing by 0.
    if (b == 0) {
        return a > 0;
    }
    // The division drops its remainder, so the ratio must reach 1.6: 155 against 100 gives 15 and
    // is not enough, 160 gives 16 and is.
    return static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(10 * a)) / b) > 15;
}

void the_winner(uint16_t w)
{
    if (w == 0) {
        player_succeeds(0);
    } else {
        install(w, 0x0700);
    }
}

} // namespace

// Collects the claims, takes the two best and lets the others choose sides. A single claimant, or
// a side that clearly outweighs the other, wins without a fight; otherwise the player fights for
// the chosen side. The result is either player_succeeds, a rival's installation, or nobody.
void realm_contested_succession()
{
    realm_enter(id(0x014C));
    RealmFrame f(60);
    int count = person_count() < REALM_PERSON_SLOTS ? person_count() : REALM_PERSON_SLOTS;
    Claims c;
    // Runs downwards so that the player is asked last; the menu's final word then tells whether
    // anybody else has claimed.
    for (int i = count - 1; i >= 0; --i) {
        // A slot that is gone makes no claim.
        if (active_flag(i) != 1 && i != 0) {
            continue;
        }
        c.score[i] = claim_score(i, count);
        if (i != 0) {
            if (c.score[i] >= CLAIM_SCORE) {
                c.flag[i] = true;
                ++c.n;
                tell(0x0200, {204, 0, static_cast<uint16_t>(i)});
            }
        } else if (realm_ds16(REALM_CHALLENGE_REFUSED) == 0) {
            if (menu(0x0220, {177, 0, 0, 1, static_cast<uint16_t>(c.n >= 1 ? 1 : 0)}) == 0) {
                c.flag[0] = true;
                ++c.n;
            }
        } else {
            tell(0x0230, {176});
        }
    }
    uint16_t b2 = best_claimant(c, count, NONE);
    uint16_t b4 = is_none(b2) ? NONE : best_claimant(c, count, b2);
    // After a refusal with no claims, the best-ranked second army outside slot 0 is taken. Setting
    // n to 1 sends it through the single-claimant path below.
    if (c.n == 0 && realm_ds16(REALM_CHALLENGE_REFUSED) == 1) {
        call(realm_strongest_army, 0x0260);
        b2 = first_of_rank(1, 2);
        c.n = 1;
    }
    // No claimant to be had: nobody succeeds and slot 5 stays.
    if (is_none(b2)) {
        f.leave();
        realm_return();
        return;
    }
    if (c.n == 1 || is_none(b4)) {
        the_winner(b2);
        f.leave();
        realm_return();
        return;
    }
    choose_sides(c, count, b2, b4);
    // Cleared only now, because best_claimant and the test for an empty field above still read it.
    realm_set_ds16(REALM_CHALLENGE_REFUSED, 0);
    int16_t s2 = side_troops(c, count, b2), s4 = side_troops(c, count, b4);
    // Sides of 400 and 200 are decided at once, as 10 * 400 / 200 is 20. With 300 and 200 neither
    // test passes and the battle is fought.
    if (outweighs(s2, s4)) {
        the_winner(b2);
    } else if (outweighs(s4, s2)) {
        the_winner(b4);
    } else {
        // The player's side decides who is own and who is enemy. A claiming player stands on side
        // 0, so the enemy is then the other claimant.
        uint16_t ally = c.side[0];
        uint16_t enemy = ally == b2 ? b4 : b2;
        int16_t own = ally == b2 ? s2 : s4, theirs = ally == b2 ? s4 : s2;
        if (b2 == 0 || b4 == 0) {
            tell(0x0500, {179, b2 == 0 ? b4 : b2});
        } else {
            tell(0x0508, {206, ally, enemy});
        }
        uint16_t setup = static_cast<uint16_t>(4 + random_below(2, 0x0510));
        call(realm_start_battle, 0x0520,
             {setup, enemy, static_cast<uint16_t>(own), static_cast<uint16_t>(theirs)});
        // Read after realm_start_battle has returned, when the fight is over. A 1 brings the
        // player or the ally to power, a 0 the enemy; any other value installs nobody.
        uint16_t result = realm_hand_over16(hand_over::FIGHT_WON);
        if (result == 1 && (b2 == 0 || b4 == 0)) {
            player_succeeds(1);
        } else if (result == 1) {
            install(ally, 0x0540);
            change_by(realm_change_honor, 0, 8, 0x0548);
            change_by(realm_change_land, 0, 32, 0x0550);
            tell(0x0558, {207, 0, 0, 32});
        } else if (result == 0) {
            install(enemy, 0x0560);
        }
    }
    f.leave();
    realm_return();
}

// Argument 1 takes the player straight to stage 3. Otherwise the change is announced and the
// current stage picks the procedure. The installed flag is cleared first, so that at the end it
// speaks only for this succession.
void realm_succession()
{
    realm_enter(id(0x0004));
    RealmFrame f;
    realm_set_ds16(REALM_SUCCESSOR_INSTALLED, 0);
    if (f.arg(0) == 1) {
        tell(0x0020, {203});
        call(realm_setup_stage, 0x0028, {3});
        call(realm_tell_army_ranking, 0x0030);
    } else {
        const uint16_t announcements[] = {173, 175, 174};
        uint16_t kind = realm_ds16(REALM_STAGE_CHANGE_KIND);
        // The kind indexes the table, whose order is not ascending: kind 1 tells message 175. A
        // kind above 2 has no message.
        if (kind <= 2) {
            tell(0x0050, {announcements[kind]});
        }
        // The else matters: succession_by_strength can itself move the game to stage 2, and the
        // contested succession must not follow in the same call.
        if (stage() == 1) {
            succession_by_strength();
            cpu.cs = realm_code_segment(0x24E2);
        } else if (stage() == 2) {
            call(realm_contested_succession, 0x0080);
        }
    }
    // The period counter starts at 4 after a rival was installed and at 0 in all other cases,
    // including when nobody succeeded.
    realm_set_ds16(REALM_PERIOD_COUNTER, realm_ds16(REALM_SUCCESSOR_INSTALLED) == 1 ? 4 : 0);
    f.leave();
    realm_return();
}

// Moves person k into slot 5 and fills slot k with a new person. The message, the record and the
// picture must be dealt with before realm_create_person, which replaces what slot k holds.
void realm_install_successor()
{
    realm_enter(id(0x0720));
    RealmFrame f;
    uint16_t k = f.arg(0);
    tell(0x0730, {181, k});
    call(rtl_realm_memory_move, 0x0740,
         {realm_person_field(SLOT5, 0), realm_person_field(k, 0), REALM_PERSON_RECORD_SIZE});
    uint16_t page = realm_ds16(REALM_PICTURE_SCREEN);
    // Pictures are 64 wide and stand side by side in the top row, so k = 2 is copied from x 128.
    // Slot 5 would begin at 320, beyond the row, and has its place at (0, 100).
    realm_gate(GFX_COPY_RECT, 0x0750, {page, static_cast<uint16_t>(64 * k), 0, 64, 100, page, 0, 100});
    call(realm_create_person, 0x0760, {k, 1, stage()});
    call(realm_pick_emblem, 0x0768, {k});
    realm_link_call(&RealmLinks::realm_open_data_file, 0x0770, {REALM_SUCCESSOR_FILE});
    // The emblem is read from the new person's record, so it must have been picked already, and
    // the data file stays open around the call.
    call(realm_show_emblem, 0x0778, {live(k, REALM_PERSON_EMBLEM), k, stage()});
    realm_link_call(&RealmLinks::realm_close_data_file, 0x0780);
    realm_set_ds16(REALM_SUCCESSOR_INSTALLED, 1);
    realm_set_ds16(REALM_CHALLENGE_REFUSED, 0);
    realm_set_ds16(REALM_LAST_RANK, NONE);
    call(realm_send_player_home, 0x07A0);
    realm_set_ds16(REALM_NEWS_FLAG, 1);
    // Every slot is reset, whatever the person count. The first four plan entries also get 0x1212,
    // which is PLAN_NONE, 18, in both bytes.
    for (uint16_t i = 0; i < REALM_PERSON_SLOTS; ++i) {
        call(realm_send_person_home, 0x07B0, {i});
        set_live(i, REALM_PERSON_PENDING_CODE, PLAN_NONE);
        if (i < 4) {
            realm_set_ds16(plan_entry(i), 0x1212);
        }
    }
    f.leave();
    realm_return();
}

// Sorts the slots by army rank into a table and tells them from rank 1 down. The ranks are brought
// up to date first.
void realm_tell_army_ranking()
{
    realm_enter(realm_trace_id(0x1568, 0x1172));
    RealmFrame f(20);
    call(realm_strongest_army, 0x1180);
    uint16_t table[7] = {NONE, NONE, NONE, NONE, NONE, NONE, NONE};
    for (uint16_t i = 0; i < person_count() && i < REALM_PERSON_SLOTS; ++i) {
        uint16_t r = rank_of(i);
        if (r >= 1 && r <= 6) {
            // Ranks count from 1, so entry 0 stays unused. If two slots held the same rank, the
            // later one would be told.
            table[r] = i;
        }
    }
    tell(0x11C0, {281});
    uint16_t told = 0;
    for (uint16_t r = 1; r <= person_count() && r <= 6; ++r) {
        uint16_t t = table[r];
        // A rank nobody holds has no line.
        if (is_none(t)) {
            continue;
        }
        uint16_t shown = call(realm_scale_by_stage, 0x11E0, {live(t, REALM_PERSON_TROOPS)});
        if (t != 0) {
            tell(0x11F0, {realm_ds16(static_cast<uint16_t>(REALM_RANKING_TEXTS + 2 * told)), t, 0, shown});
            ++told;
        } else {
            tell(0x1200, {307, 0, 0, shown});
            // Up to stage 2 the player's line uses up one of the ranking texts; later it does not.
            // With the player second, the third army gets text 2 at stage 2 but text 1 at stage 3.
            if (static_cast<int16_t>(stage()) <= 2) {
                ++told;
            }
        }
    }
    f.leave();
    realm_return();
}
