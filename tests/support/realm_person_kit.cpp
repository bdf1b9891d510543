// The persons' direct mode.
#include "tests/support/realm_person_kit.h"

#include <algorithm>

#include "game/realm/core/realm.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

// Puts chosen state into the emulated data segment, swaps link slots for fakes, and works the
// random generator backwards so that a test can pick the next draw. The fakes are plain functions
// without a rig to write to, so they append to this global list, which the rig's constructor
// empties before each test body. A test sets its state first, calls link_recorders if it wants the
// fakes, runs a routine and then reads link_calls or messages().
std::vector<LinkCall> link_calls;

namespace {

constexpr int WORDS_RECORDED = 6;
constexpr uint32_t RANDOM_MULTIPLIER = 214013, RANDOM_INCREMENT = 2531011;

// Reads bytes up to a zero or 200 characters, so an offset that points at no text still ends. The
// offset wraps at 16 bits and stays in the segment.
std::string ds_text(uint16_t offset)
{
    std::string text;
    for (uint8_t c; (c = pc_read8(REALM_DATA_SEGMENT, offset)) != 0 && text.size() < 200; ++offset) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

// A far routine in the slot: notes its words, answers, returns far.
template <RealmLinkSlot S>
void recording_fake()
{
    LinkCall call{realm_link_info_of(S).name, {}, {}};
    for (int i = 0; i < WORDS_RECORDED; ++i) {
        // The far return takes the first four bytes at SS:SP, so argument i lies at SP + 4 + 2i. A
        // routine with fewer than six arguments also gets words of its caller's stack noted.
        call.words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    if constexpr (S == &RealmLinks::realm_message_wait) {
        // The message scroll draws its two numbers at every call.
        realm_call_far(realm_random_below, 0x0030, {27});
        realm_call_far(realm_random_below, 0x003C, {103});
    }
    // Set after the two draws, so that nothing they leave in AX passes for the fake's answer.
    cpu.ax = 0;
    if constexpr (S == &RealmLinks::realm_number_to_text) {
        // Word 0 is taken as signed, so FFFF gives "-1"; word 1 is the offset of the buffer. The
        // loop runs one past the digits to write the ending zero.
        std::string digits = std::to_string(static_cast<int16_t>(call.words[0]));
        for (size_t i = 0; i <= digits.size(); ++i) {
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(call.words[1] + i),
                      i < digits.size() ? static_cast<uint8_t>(digits[i]) : 0);
        }
    }
    if constexpr (S == &RealmLinks::realm_open_data_file || S == &RealmLinks::realm_load_picture) {
        // The name is copied during the call, since the program may reuse its buffer before the
        // test looks.
        call.text = ds_text(call.words[0]);
        cpu.ax = 1;
    }
    link_calls.push_back(call);
    // Two pops drop the far return's offset and segment; the arguments stay on the stack for the
    // caller to remove.
    pc_pop();
    pc_pop();
}

template <RealmLinkSlot S>
void link_recorder()
{
    realm_links.*S = recording_fake<S>;
}

// The inverse of the generator's multiplier modulo 2^32 (Newton's steps).
uint32_t multiplier_inverse()
{
    // An odd number is its own inverse modulo 8, so the start is right in 3 bits. Each step
    // doubles that: 6, 12, 24, 48, which covers all 32 bits by the fourth step.
    uint32_t x = RANDOM_MULTIPLIER;
    for (int i = 0; i < 5; ++i) {
        x *= 2u - RANDOM_MULTIPLIER * x;
    }
    return x;
}

} // namespace

// The base constructor has already run mod_realm_init, so the words put here are not overwritten
// by it.
RealmPersonRig::RealmPersonRig()
{
    link_calls.clear();
    set_stage(1);
    set_person_count(4);
    set_dispatch_mode(0);
}

void RealmPersonRig::put_person(int k, const PersonRecord& person, bool active)
{
    write_person(PersonAreaKind::live, k, person);
    set_active(k, active ? 1 : 0);
}

void RealmPersonRig::set_active(int k, uint16_t flag)
{
    put16(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), flag);
}

void RealmPersonRig::set_person_count(uint16_t count)
{
    put16(REALM_PERSON_COUNT, count);
}

void RealmPersonRig::set_stage(uint16_t stage)
{
    put16(REALM_GAME_STAGE, stage);
}

void RealmPersonRig::set_dispatch_mode(uint16_t mode)
{
    put16(REALM_DISPATCH_MODE, mode);
}

void RealmPersonRig::set_period_counter(uint16_t w)
{
    put16(REALM_PERSONS + REALM_AREA_PERIOD_COUNTER, w);
}

uint32_t realm_seed_before_value(uint16_t value)
{
    // The value sits in the upper half of the state that follows, with the low half chosen as
    // zero. Undoing next = seed * multiplier + increment gives the seed; the subtraction may wrap,
    // as all of it is modulo 2^32.
    uint32_t next = static_cast<uint32_t>(value) << 16;
    return (next - RANDOM_INCREMENT) * multiplier_inverse();
}

uint16_t realm_generator_value_for(uint16_t n, uint16_t draw)
{
    for (uint32_t v = 0; v < 0x8000; ++v) {
        // The draw is n * v / 32768 rounded down. For n = 27 and draw 3 the first fit is v = 3641,
        // as 27 * 3641 = 98307 and 3 * 32768 = 98304. A draw of n or more has no fit and fails the
        // test.
        if (((n * v) >> 15) == draw) {
            return static_cast<uint16_t>(v);
        }
    }
    ADD_FAILURE() << "no generator value gives " << draw << " below " << n;
    return 0;
}

void RealmPersonRig::next_generator_value(uint16_t value)
{
    uint32_t seed = realm_seed_before_value(value);
    put16(REALM_RANDOM_STATE, static_cast<uint16_t>(seed));
    put16(REALM_RANDOM_STATE + 2, static_cast<uint16_t>(seed >> 16));
}

uint16_t RealmPersonRig::generator_value_for(uint16_t n, uint16_t draw)
{
    return realm_generator_value_for(n, draw);
}

void RealmPersonRig::link_recorders()
{
    link_recorder<&RealmLinks::realm_message_wait>();
    link_recorder<&RealmLinks::realm_number_to_text>();
    link_recorder<&RealmLinks::realm_person_event>();
    link_recorder<&RealmLinks::realm_open_data_file>();
    link_recorder<&RealmLinks::realm_close_data_file>();
    link_recorder<&RealmLinks::realm_load_picture>();
}

std::vector<uint16_t> RealmPersonRig::messages() const
{
    std::vector<uint16_t> out;
    for (const LinkCall& c : link_calls) {
        if (c.name == "realm_message_wait") {
            out.push_back(c.words[0]);
        }
    }
    return out;
}

int RealmPersonRig::random_draws() const
{
    return count_trace(trace_id(0x29F7, 0x000E));
}
