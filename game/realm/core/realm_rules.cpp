// The rules for a person's five attributes: the clamped changes of troops,
// swordsmanship, generalship and land, the honor rule that keeps the family
// bonus on top of a bounded base, setting all five at once, and the read-only
// rules built on them (honor without the family, the scaling of shown
// numbers, the troops a domain supports, troops times generalship).
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_family_bonus.h"
#include "rtl/rtl_realm.h"

namespace {

// Works on person records held as 16-bit words in emulated memory, with arguments and results
// passed through an emulated stack and registers. Each public routine enters under a trace id,
// opens a RealmFrame, reads its arguments, leaves any answer in AX or DX:AX, then leaves the frame
// and returns, in that order. Four attributes share one clamped change; honor is stored as base
// plus family bonuses and has to be taken apart before it can be bounded.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x1568, offset);
}

constexpr int FAMILY_SLOTS = 4;
constexpr int16_t ATTRIBUTE_MIN = 1, ATTRIBUTE_MAX = 128;
constexpr int16_t HONOR_BASE_MAX = 112;

uint16_t person_word(uint16_t k, uint16_t field)
{
    return realm_ds16(realm_person_field(k, field));
}
void set_person_word(uint16_t k, uint16_t field, uint16_t value)
{
    realm_set_ds16(realm_person_field(k, field), value);
}

// The clamped change shared by troops, swordsmanship, generalship and land.
void change_clamped(TraceId trace, uint16_t field, uint16_t clamp_return)
{
    realm_enter(trace);
    RealmFrame f;
    uint16_t k = f.arg(0);
    // The change arrives as a 16-bit word, so a loss is a two's complement number: troops 10 with
    // a change of -15 (0xFFF1) sum to 0xFFFB, which is -5 as a signed word and lies below the
    // minimum of 1.
    uint16_t sum = static_cast<uint16_t>(person_word(k, field) + f.arg(1));
    uint16_t value =
        realm_call_far(realm_clamp, clamp_return,
                       {sum, static_cast<uint16_t>(ATTRIBUTE_MIN), static_cast<uint16_t>(ATTRIBUTE_MAX)});
    set_person_word(k, field, value);
    cpu.ax = value;
    f.leave();
    realm_return();
}

bool member_counts(uint16_t k, int i, uint16_t* bonus)
{
    return realm_member_counts(k, person_word(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i)), bonus);
}

uint16_t honor_base(uint16_t k)
{
    // Undoes the last loop of realm_change_honor: a stored 118 with one counting member worth 8
    // gives a base of 110. A member that does not count takes nothing off.
    uint16_t base = person_word(k, REALM_PERSON_HONOR);
    for (int i = 0; i < FAMILY_SLOTS; ++i) {
        uint16_t bonus = 0;
        if (member_counts(k, i, &bonus)) {
            base = static_cast<uint16_t>(base - bonus);
        }
    }
    return base;
}

void set_all_attributes(TraceId trace, uint16_t value)
{
    realm_enter(trace);
    RealmFrame f;
    uint16_t k = f.arg(0);
    for (uint16_t field : {REALM_PERSON_HONOR, REALM_PERSON_TROOPS, REALM_PERSON_GENERALSHIP,
                           REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_LAND}) {
        set_person_word(k, field, value);
    }
    f.leave();
    realm_return();
}

uint16_t high_word_of(int32_t value)
{
    // The shift is unsigned, so a negative operand's sign bits move down as plain bits: -2 gives
    // 0xFFFF.
    return static_cast<uint16_t>(static_cast<uint32_t>(value) >> 16);
}

// The run-time's signed 32-bit product and quotient (each removes its own
// arguments); DX:AX.
int32_t long_multiply(int32_t a, int32_t b, uint16_t ret)
{
    realm_call_far_pascal(
        rtl_realm_long_multiply, ret,
        {static_cast<uint16_t>(a), high_word_of(a), static_cast<uint16_t>(b), high_word_of(b)});
    return static_cast<int32_t>(cpu.ax | static_cast<uint32_t>(cpu.dx) << 16);
}
int32_t long_divide(int32_t dividend, int32_t divisor, uint16_t ret)
{
    realm_call_far_pascal(rtl_realm_long_divide, ret,
                          {static_cast<uint16_t>(dividend), high_word_of(dividend),
                           static_cast<uint16_t>(divisor), high_word_of(divisor)});
    return static_cast<int32_t>(cpu.ax | static_cast<uint32_t>(cpu.dx) << 16);
}

} // namespace

void realm_change_troops()
{
    change_clamped(id(0x05BC), REALM_PERSON_TROOPS, 0x05D6);
}

void realm_change_swordsmanship()
{
    change_clamped(id(0x05E8), REALM_PERSON_SWORDSMANSHIP, 0x0602);
}

void realm_change_generalship()
{
    change_clamped(id(0x0614), REALM_PERSON_GENERALSHIP, 0x062E);
}

void realm_change_land()
{
    change_clamped(id(0x0590), REALM_PERSON_LAND, 0x05AA);
}

void realm_change_honor()
{
    realm_enter(id(0x0434));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    // The change acts on the base alone. Stored 118 with a bonus of 8 and a change of 5: base 110,
    // sum 115, bounded to 112, bonus added back, 120 stored. Bounding the stored total instead
    // would eat into the family's share.
    uint16_t sum = static_cast<uint16_t>(honor_base(k) + f.arg(1));
    uint16_t base =
        realm_call_far(realm_clamp, 0x04A6,
                       {sum, static_cast<uint16_t>(ATTRIBUTE_MIN), static_cast<uint16_t>(HONOR_BASE_MAX)});
    for (int i = 0; i < FAMILY_SLOTS; ++i) {
        uint16_t bonus = 0;
        if (member_counts(k, i, &bonus)) {
            base = static_cast<uint16_t>(base + bonus);
        }
    }
    set_person_word(k, REALM_PERSON_HONOR, base);
    cpu.ax = base;
    f.leave();
    realm_return();
}

void realm_honor_without_family()
{
    realm_enter(id(0x051E));
    RealmFrame f(4);
    cpu.ax = honor_base(f.arg(0));
    f.leave();
    realm_return();
}

void realm_set_attributes_min()
{
    set_all_attributes(id(0x0C0C), 1);
}

void set_attributes_max()
{
    set_all_attributes(id(0x0BDE), 128);
}

void realm_scale_by_stage()
{
    realm_enter(id(0x09EE));
    RealmFrame f;
    uint16_t v = f.arg(0);
    uint16_t stage = realm_ds16(REALM_GAME_STAGE);
    // Other stages leave the number as it is. The product is cut to 16 bits, so at stage 3 an
    // input above 655 wraps; an attribute of 128 gives 12800.
    if (stage == 2) {
        v = static_cast<uint16_t>(v * 15u);
    } else if (stage == 3) {
        v = static_cast<uint16_t>(v * 100u);
    }
    cpu.ax = v;
    f.leave();
    realm_return();
}

void realm_supported_troops()
{
    realm_enter(id(0x0A68));
    RealmFrame f(12);
    uint16_t k = f.arg(0);
    int32_t land = static_cast<int16_t>(person_word(k, REALM_PERSON_LAND));
    uint16_t provinces = realm_call_far(provinces_owned, 0x0A86, {k});
    // The percentage of land that counts is 20 plus 10 for each province. Land 100 with 3
    // provinces gives 100 * 50 / 100 = 50.
    int32_t factor = static_cast<int16_t>(static_cast<uint16_t>(10u * provinces + 20u));
    int32_t r = long_divide(long_multiply(land, factor, 0x0A9C), 100, 0x0AAC);
    int32_t honor = static_cast<int16_t>(person_word(k, REALM_PERSON_HONOR));
    int32_t v = r;
    // Honor picks the share kept: half at 0, then 83, 102 and 115 of 128 in bands of 32. Honor 40
    // turns 50 into 50 * 102 / 128 = 39. Above 96, r stays whole.
    if (honor == 0) {
        v = long_divide(r, 2, 0x0AD2);
    } else if (honor >= 1 && honor <= 32) {
        v = long_divide(long_multiply(r, 83, 0x0AF6), 128, 0x0B06);
    } else if (honor >= 33 && honor <= 64) {
        v = long_divide(long_multiply(r, 102, 0x0B2C), 128, 0x0B3C);
    } else if (honor >= 65 && honor <= 96) {
        v = long_divide(long_multiply(r, 115, 0x0B62), 128, 0x0B72);
    }
    // Bounds the answer to an attribute's range, so that realm_setup_stage can store it directly
    // as troops.
    if (v > ATTRIBUTE_MAX) {
        v = ATTRIBUTE_MAX;
    }
    if (v < ATTRIBUTE_MIN) {
        v = ATTRIBUTE_MIN;
    }
    cpu.ax = static_cast<uint16_t>(v);
    f.leave();
    realm_return();
}

void realm_troops_times_generalship()
{
    realm_enter(realm_trace_id(0x133F, 0x0E20));
    RealmFrame f;
    uint16_t k = f.arg(0);
    // Both words are widened with their sign before multiplying; the caller finds the 32-bit
    // product in DX:AX, 128 * 128 giving AX 0x4000 and DX 0.
    int32_t product = static_cast<int32_t>(static_cast<int16_t>(person_word(k, REALM_PERSON_TROOPS))) *
                      static_cast<int16_t>(person_word(k, REALM_PERSON_GENERALSHIP));
    cpu.ax = static_cast<uint16_t>(product);
    cpu.dx = high_word_of(product);
    f.leave();
    realm_return();
}
