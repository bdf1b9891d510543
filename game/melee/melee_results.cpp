// What the melee hands back to the strategic game and keeps for it in the
// hand-over record: the result words, the building seed of each place
// (the same building on every visit, kept in saved games), the ring of ten
// seeds for the missions that draw a fresh building, the floor count and
// the sound modes that start and end the melee.
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr uint16_t SEED_LIMIT = 30000;
// Seed 2 is kept out of the random draws: melee_seed_is_new answers that it is used.
constexpr uint16_t MISSION_KIND_26_SEED = 2;

uint16_t bool_word(uint8_t b, uint16_t ret)
{
    return melee_call(melee_bool_word, ret, {b});
}

// The slot of a place selector; 0 for a selector above 5.
uint16_t place_slot(uint16_t selector)
{
    return selector <= 5 ? hand_over::MELEE_PLACE_SEEDS[selector] : 0;
}

// A saved game may hold any byte here: outside 0-9 the ring counts as not
// filled, so nothing outside its ten words is touched.
uint8_t ring_index()
{
    return melee_hand_over8(hand_over::MELEE_SEED_RING_INDEX);
}

} // namespace

// Puts the record in a neutral state: seven words go to 0, but the floor result starts at 1, the
// same value melee_write_results falls back on.
void melee_clear_handover_results()
{
    if (melee_enter(melee_id(0x0200))) {
        return;
    }
    for (uint16_t field :
         {hand_over::FIGHT_LOST, hand_over::FIGHT_WON, hand_over::PLAYER_WOUNDED, hand_over::MELEE_PURSUIT,
          hand_over::MELEE_OBJECTIVE, hand_over::FIGHT_WITHDREW, hand_over::MELEE_GONE_COUNT}) {
        melee_set_hand_over16(field, 0);
    }
    melee_set_hand_over16(hand_over::MELEE_FLOOR_RESULT, 1);
    melee_return();
}

// The order matters: the lost, won, objective and pursuit words are stored first, because later
// steps read them back from the record instead of asking the melee's own flags again.
void melee_write_results()
{
    if (melee_enter(melee_id(0x0280))) {
        return;
    }
    melee_set_hand_over16(hand_over::SOUND_EFFECTS_MODE, melee_ds8(MELEE_SOUND_SETTING));
    // The flag bytes may hold any value, so they are reduced to 0 or 1: a wounds byte of 3 is
    // stored as 1.
    melee_set_hand_over16(hand_over::FIGHT_LOST, bool_word(melee_ds8(MELEE_LOST_FLAG), 0x0295));
    melee_set_hand_over16(hand_over::FIGHT_WON, bool_word(melee_ds8(MELEE_WON_FLAG), 0x02A6));
    melee_set_hand_over16(hand_over::PLAYER_WOUNDED, bool_word(melee_ds8(MELEE_WOUNDS), 0x02B7));
    auto objective = static_cast<uint8_t>(melee_call(melee_objective_flag, 0x02C0));
    melee_set_hand_over16(hand_over::MELEE_OBJECTIVE, bool_word(objective, 0x02C8));

    // With the objective word set, pursuit is 0. Otherwise a building without floors or a mission
    // with a target gives 1 outright, and only a building with floors and no target consults the
    // pursued flag.
    uint16_t pursuit = 0;
    if (melee_hand_over16(hand_over::MELEE_OBJECTIVE) == 0) {
        if (melee_call(melee_building_has_floors, 0x02E0) == 0 ||
            melee_call(melee_mission_has_target, 0x02E7) != 0) {
            pursuit = 1;
        } else {
            pursuit = bool_word(melee_ds8(MELEE_PURSUED_FLAG), 0x02F6);
        }
    }
    melee_set_hand_over16(hand_over::MELEE_PURSUIT, pursuit);
    melee_set_hand_over16(hand_over::MELEE_GONE_COUNT, melee_ds8(MELEE_OUT_COUNT));

    uint8_t floor = melee_ds8(MELEE_CURRENT_FLOOR);
    // If the current floor's count is 0 the result is 1; otherwise it is the sum of all three
    // counts. Counts of 2, 0 and 3 give 5 on floor 0 or 2, but 1 on floor 1.
    uint16_t floor_result = 1;
    // A floor byte past the three counts reads the bytes behind them, as
    // the program did.
    if (melee_ds8(static_cast<uint16_t>(MELEE_FLOOR_COUNTS + floor)) != 0) {
        floor_result =
            static_cast<uint16_t>(melee_ds8(MELEE_FLOOR_COUNTS) + melee_ds8(MELEE_FLOOR_COUNTS + 1) +
                                  melee_ds8(MELEE_FLOOR_COUNTS + 2));
    }
    melee_set_hand_over16(hand_over::MELEE_FLOOR_RESULT, floor_result);

    // A withdrawal needs all five conditions: not lost, not won, objective word 0, pursuit word
    // set and no withdrawal block. The word is written either way, so an earlier 1 is replaced by
    // 0 when a condition fails.
    bool withdrew =
        melee_hand_over16(hand_over::FIGHT_LOST) == 0 && melee_hand_over16(hand_over::FIGHT_WON) == 0 &&
        melee_hand_over16(hand_over::MELEE_OBJECTIVE) == 0 &&
        melee_hand_over16(hand_over::MELEE_PURSUIT) != 0 && melee_ds8(MELEE_WITHDRAWAL_BLOCK) == 0;
    melee_set_hand_over16(hand_over::FIGHT_WITHDREW, withdrew ? 1 : 0);
    melee_return();
}

void melee_bool_word()
{
    if (melee_enter(melee_id(0x03A0))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = f.arg8(0) != 0 ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_finish_results()
{
    if (melee_enter(melee_id(0x03B2))) {
        return;
    }
    melee_gate(GFX_SCREEN_OFF, 0x03B7);
    melee_call(melee_write_results, 0x03BA);
    melee_return();
}

// A selector above 5 names no slot: FFFFh, so the scene set-up draws a
// seed of its own (which no slot keeps).
void melee_stored_seed()
{
    if (melee_enter(melee_id(0x03C0))) {
        return;
    }
    uint16_t selector = melee_hand_over16(hand_over::MELEE_PLACE_SELECTOR);
    uint16_t slot = place_slot(selector);
    // A target overrides the selector. Selector 3 reads entry 3 without a target and entry 0 with
    // one; selector 9 has no slot without a target, yet reads entry 0 with one.
    if (melee_call(melee_mission_has_target, 0x03CB) != 0) {
        slot = hand_over::MELEE_PLACE_SEEDS[0];
    }
    cpu.ax = slot != 0 ? melee_hand_over16(slot) : hand_over::MELEE_NO_SEED;
    melee_return();
}

// A mission with a target reads H+62 whatever its selector; it keeps a new
// seed there too, so the place of its selector keeps its own building.
void melee_store_handover_slot()
{
    if (melee_enter(melee_id(0x0430))) {
        return;
    }
    MeleeFrame f;
    uint16_t seed = f.arg(0);
    // The slot is chosen by the same steps as in melee_stored_seed. The two must stay alike, or a
    // seed would be saved where the next visit does not look.
    uint16_t slot = place_slot(melee_hand_over16(hand_over::MELEE_PLACE_SELECTOR));
    if (melee_call(melee_mission_has_target, 0x0440) != 0) {
        slot = hand_over::MELEE_PLACE_SEEDS[0];
    }
    // Slot 0 means no place, so the seed is dropped and the record stays unchanged.
    if (slot != 0) {
        melee_set_hand_over16(slot, seed);
    }
    f.leave();
    melee_return();
}

// Answers 1 in AX only if the value is neither reserved nor present in a place slot or the ring.
void melee_seed_is_new()
{
    if (melee_enter(melee_id(0x04AA))) {
        return;
    }
    MeleeFrame f;
    uint16_t v = f.arg(0);
    bool used = v == hand_over::MELEE_NO_SEED || v == MISSION_KIND_26_SEED;
    for (uint16_t slot : hand_over::MELEE_PLACE_SEEDS) {
        used = used || melee_hand_over16(slot) == v;
    }
    // All ring words are compared whatever the ring index says, so leftovers in an unfilled ring
    // also count as used.
    for (uint16_t k = 0; k < hand_over::MELEE_SEED_RING_SIZE; ++k) {
        used = used || melee_hand_over16(static_cast<uint16_t>(hand_over::MELEE_SEED_RING + 2 * k)) == v;
    }
    cpu.ax = used ? 0 : 1;
    f.leave();
    melee_return();
}

// Draws until a value passes. Few values can be refused out of 30000, so repeats are rare. The
// seed is only returned, not recorded: a caller must store it before the next draw, or the same
// value could come up again.
void melee_new_seed()
{
    if (melee_enter(melee_id(0x0534))) {
        return;
    }
    uint16_t v = 0;
    do {
        v = melee_call(melee_random_below, 0x053C, {SEED_LIMIT});
    } while (melee_call(melee_seed_is_new, 0x0546, {v}) != 1);
    cpu.ax = v;
    melee_return();
}

// The answer in AX is from 1 to 3. Four mission kinds have fixed counts; the rest derive theirs
// from the floor info byte.
void melee_floor_count()
{
    if (melee_enter(melee_id(0x055A))) {
        return;
    }
    uint8_t mission = melee_ds8(MELEE_MISSION_KIND);
    int16_t n = 0;
    if (mission == 26) {
        // Kind 26 has a side effect here: asking for its floor count also clears the objective
        // room flag.
        melee_set_ds8(MELEE_OBJECTIVE_ROOM_FLAG, 0);
        n = 3;
    } else if (mission == 5) {
        n = 3;
    } else if (mission == 21) {
        n = 1;
    } else if (mission == 22) {
        n = 2;
    } else {
        int16_t info = melee_ds8(MELEE_FLOOR_INFO);
        // At selector 5 the info byte plus one is capped at 3: 0 gives 1 and 7 gives 3. Elsewhere
        // its low two bits count, so 4 gives 0, which the last step raises to 1.
        if (melee_hand_over16(hand_over::MELEE_PLACE_SELECTOR) == 5) {
            n = static_cast<int16_t>(info + 1) < 3 ? static_cast<int16_t>(info + 1) : int16_t{3};
        } else {
            n = static_cast<int16_t>(info & 3);
        }
        n = n > 1 ? n : int16_t{1};
    }
    cpu.ax = static_cast<uint16_t>(n);
    melee_return();
}

// This must come after melee_write_results to last, since that method computes the word afresh.
void melee_record_withdrawal()
{
    if (melee_enter(melee_id(0x05BA))) {
        return;
    }
    melee_set_hand_over16(hand_over::FIGHT_WITHDREW, 1);
    melee_return();
}

void melee_fill_seed_ring()
{
    if (melee_enter(melee_id(0x05C6))) {
        return;
    }
    melee_call(melee_seed_random, 0x05C9);
    // Each seed is stored before the next is drawn, so melee_seed_is_new sees it and the ten
    // differ from one another.
    for (uint16_t k = 0; k < hand_over::MELEE_SEED_RING_SIZE; ++k) {
        uint16_t seed = melee_call(melee_new_seed, 0x05D6);
        melee_set_hand_over16(static_cast<uint16_t>(hand_over::MELEE_SEED_RING + 2 * k), seed);
    }
    // Set last, an index of 0 marks the ring as filled for melee_next_ring_seed.
    melee_set_hand_over8(hand_over::MELEE_SEED_RING_INDEX, 0);
    melee_return();
}

// Hands out the seed at the index and puts a fresh one in its place, so the ring stays full.
void melee_next_ring_seed()
{
    if (melee_enter(melee_id(0x0602))) {
        return;
    }
    if (ring_index() >= hand_over::MELEE_SEED_RING_SIZE) {
        melee_call(melee_fill_seed_ring, 0x0611);
    }
    uint8_t k = ring_index();
    auto entry = static_cast<uint16_t>(hand_over::MELEE_SEED_RING + 2 * k);
    uint16_t old = melee_hand_over16(entry);
    // The old seed is still in its slot during the draw, so the replacement cannot equal the one
    // handed out.
    uint16_t seed = melee_call(melee_new_seed, 0x0636);
    melee_set_hand_over16(entry, seed);
    // The index wraps from 9 to 0. The 10 here has to agree with MELEE_SEED_RING_SIZE.
    melee_set_hand_over8(hand_over::MELEE_SEED_RING_INDEX, static_cast<uint8_t>((k + 1) % 10));
    cpu.ax = old;
    melee_return();
}

// The stored flag is passed on only for a building with floors and a mission without a target;
// otherwise the answer is 0.
void melee_objective_room_flag()
{
    if (melee_enter(melee_id(0x0676))) {
        return;
    }
    uint8_t flag = 0;
    if (melee_call(melee_building_has_floors, 0x0679) != 0 &&
        melee_call(melee_mission_has_target, 0x0680) == 0) {
        flag = melee_ds8(MELEE_OBJECTIVE_ROOM_FLAG);
    }
    cpu.ax = flag;
    melee_return();
}

void melee_sound_mode_5()
{
    if (melee_enter(melee_id(0x09B0))) {
        return;
    }
    melee_call(melee_set_sound_mode, 0x09B7, {5});
    melee_return();
}

void melee_sound_mode_0()
{
    if (melee_enter(melee_id(0x09BC))) {
        return;
    }
    melee_call(melee_set_sound_mode, 0x09C1, {0});
    melee_return();
}

void melee_closing_sound_mode()
{
    if (melee_enter(melee_id(0x09C6))) {
        return;
    }
    // A lost melee closes in mode 0. Otherwise the mission table decides how winning counts: an
    // answer of 0 gives mode 5 when not won, any other answer gives mode 5 when won.
    bool five = false;
    if (melee_ds8(MELEE_LOST_FLAG) == 0) {
        bool won = melee_ds8(MELEE_WON_FLAG) != 0;
        five = melee_call(melee_mission_table_b, 0x09D5) == 0 ? !won : won;
    }
    melee_call(five ? melee_sound_mode_5 : melee_sound_mode_0, 0x09E5);
    melee_return();
}

void melee_start_music()
{
    if (melee_enter(melee_id(0x09EE))) {
        return;
    }
    melee_call(melee_set_sound_mode, 0x09F5, {2});
    // The command passes through melee_play_sound, so 82 reaches the driver only at sound setting
    // 0.
    melee_call(melee_play_sound, 0x09FD, {82});
    melee_return();
}

void melee_pick_up_mission_object()
{
    if (melee_enter(melee_id(0x69EA))) {
        return;
    }
    MeleeFrame f;
    melee_call(melee_sound_mode_4, 0x69F0);
    uint16_t style = melee_call(melee_mission_style, 0x69F3);
    melee_call(melee_object_taken, 0x6A00, {f.arg8(0), style});
    f.leave();
    melee_return();
}

// Despite its name, this sets the won flag, which melee_write_results stores as FIGHT_WON.
void melee_set_object6_flag()
{
    if (melee_enter(melee_id(0x71AA))) {
        return;
    }
    melee_set_ds8(MELEE_WON_FLAG, 1);
    melee_call(melee_sound_mode_4, 0x71B2);
    melee_return();
}

void melee_settle_results()
{
    if (melee_enter(melee_id(0xA850))) {
        return;
    }
    // While the result word is 0 nothing is settled. The mission flag is settled first, ahead of
    // the two calls that read the lost and won flags; the pursued flag then has to be in place
    // before melee_write_results uses it.
    if (melee_ds16(MELEE_RESULT_WORD) != 0) {
        melee_call(melee_settle_mission_flag, 0xA857);
        melee_call(melee_closing_sound_mode, 0xA85A);
        melee_set_ds8(MELEE_PURSUED_FLAG, static_cast<uint8_t>(melee_call(melee_pursuit_remains, 0xA85D)));
    }
    melee_return();
}

void melee_pursuit_remains()
{
    if (melee_enter(melee_id(0xBBFE))) {
        return;
    }
    // The count is run first, ahead of the reading of the per-floor bytes, and it runs even when
    // the melee is lost.
    melee_call(melee_count_alerted_on_floor, 0xBC01);
    uint16_t answer = 0;
    if (melee_ds8(MELEE_LOST_FLAG) != 0) {
        answer = 1;
    } else {
        // One nonzero byte among the three floors is enough for the answer 1.
        for (uint16_t f = 0; f < 3; ++f) {
            answer = answer != 0 || melee_ds8(static_cast<uint16_t>(MELEE_ALERTED_ON_FLOOR + f)) != 0 ? 1 : 0;
        }
    }
    cpu.ax = answer;
    melee_return();
}
