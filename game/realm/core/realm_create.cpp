// The creation of a person: a given name with a first letter nobody else
// bears, a class that sets the age and the chances of a family, the rolled
// attributes and nature, and the untying of every other person from the
// slot's old occupant; and a rival's emblem that no other rival shows.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_core_words.h"
#include "game/realm/core/realm_entry.h"
#include "machine/programs/hand_over.h"

using namespace realm_words;

namespace {

// Fills a person slot with a new occupant and cuts the ties others had to the old one.
// realm_create_person runs the steps in a fixed order: the name, then the family, whose sons'
// names must differ from it, then the attributes, whose honor counts the family, and last the cuts
// for old age. The routines take their arguments from a RealmFrame and hand results back in AX or
// in the live person records. realm_pick_emblem stands apart and draws an emblem by the same
// method as the names: draw again until nothing clashes.
constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x133F, offset);
}

constexpr int FAMILY_SLOTS = 4;
// A draw of 0 to 102 plus 1 gives names 1 to 103; 104 is returned when the tries run out. Both fit
// the 7 bits a family slot has for a name.
constexpr uint16_t GIVEN_NAMES_DRAWN = 103, NAME_EXHAUSTED = 104;
constexpr uint16_t NAME_TRIES = 50;
constexpr uint16_t EMBLEMS = 16;
// In a family slot bits 0 to 6 hold the name, bits 7 to 9 a person number, bits 10 to 12 the kind
// and the rest the age. Bit 11 marks a name from the female list. The odd 1 in the wife's and
// daughter's values turns a draw of 0 to 26 into name 1 to 27, because name 0 means an empty slot;
// a son's name already starts at 1.
constexpr uint16_t KIND_WIFE = 0x1801, KIND_SON = 0x400, KIND_DAUGHTER = 0x801;
constexpr uint16_t FEMALE_NAMES = 27;
constexpr uint32_t AGE_UNIT = 8192; // the age count sits in bits 13 and up
constexpr uint16_t PLAN_NONE = 0x1212;

// The last three fields are chances in the form chance_made takes, except that a daughter's number
// of 0 or less means no daughter.
struct PersonClass {
    uint16_t age_lo, age_hi;
    int16_t wife, son, daughter;
};
// Classes 1 to 5.
constexpr PersonClass CLASSES[] = {
    {15, 20, 4, 10, 10}, {21, 30, 2, 4, 4}, {31, 50, -4, 2, 4}, {51, 70, -4, -4, 0}, {71, 80, 2, -4, 0}};

// r is a draw of 0 to 9. In stage 1 classes 1 to 5 come up 2, 3, 3, 1 and 1 times in ten; in stage
// 3 class 3 takes eight of the ten.
uint16_t person_class(uint16_t r, int16_t stage)
{
    if (r <= 1) {
        return stage == 1 ? 1 : stage == 2 ? 2 : 3;
    }
    if (r <= 4) {
        return stage <= 2 ? 2 : 3;
    }
    return r <= 7 ? 3 : r == 8 ? 4 : 5;
}

uint8_t first_letter(uint16_t name_number)
{
    return realm_ds8(realm_ds16(static_cast<uint16_t>(REALM_GIVEN_NAME_TEXTS + 2 * name_number)));
}

// One chance: n > 0 makes it one time in n, n <= 0 every time the draw is
// not 0; one draw either way.
bool chance_made(int16_t n, uint16_t ret)
{
    uint16_t r = random_below(static_cast<uint16_t>(n), ret);
    return n > 0 ? r == 0 : r != 0;
}

bool clashes(uint8_t letter)
{
    bool clash = false;
    for (int i = 5; i >= 0; --i) {
        uint16_t name = live(i, REALM_PERSON_NAME_INDEX);
        if (name == 0) {
            continue;
        }
        if (first_letter(name) == letter) {
            clash = true;
        }
        for (int j = 0; j < FAMILY_SLOTS; ++j) {
            uint16_t slot = static_cast<uint16_t>(family_slot(i, j));
            // Wives and daughters are passed over, since their numbers belong to another list and
            // would pick the wrong text here.
            if ((slot & 0x7F) != 0 && (slot & 0x800) == 0 && first_letter(slot & 0x7F) == letter) {
                clash = true;
            }
        }
    }
    return clash;
}

uint16_t modifier(uint16_t allow_negative, uint16_t ret)
{
    uint16_t r = random_below(20, ret);
    return realm_call_far(realm_attribute_modifier, static_cast<uint16_t>(ret + 8), {r, allow_negative});
}

uint16_t rolled(uint16_t base, uint16_t table, uint16_t province, uint16_t allow_negative, int16_t hi,
                uint16_t ret)
{
    // The modifier may be negative, so the sum is held within 1 to hi: a base of 90, a province
    // byte of 30 and a modifier of 20 make 140, cut to 128.
    uint16_t sum = static_cast<uint16_t>(base + realm_ds8(static_cast<uint16_t>(table + province)) +
                                         modifier(allow_negative, ret));
    return clamp(sum, 1, hi, static_cast<uint16_t>(ret + 0x14));
}

} // namespace

void realm_create_person()
{
    realm_enter(id(0x0006));
    RealmFrame f(6);
    uint16_t k = f.arg(0);
    if (k == 0 && dispatching()) {
        // The player's own slot refilled during a clan's turn.
        realm_call_far(realm_end_of_game, 0x0018);
    }
    if (f.arg(1) == 1) {
        // The slot still holds the old occupant's name and family here, so the new first letter
        // differs from theirs too. Any other argument keeps the name in place.
        set_live(k, REALM_PERSON_NAME_INDEX, realm_call_far(pick_person_name, 0x0026));
    }
    if (k == 4 && stage() == 3) {
        realm_set_ds16(REALM_SLOT4_INITIAL, 0);
    }
    uint16_t r = random_below(10, 0x0042);
    uint16_t c = person_class(r, f.sarg(2));
    const PersonClass& pc = CLASSES[c - 1];
    realm_call_far(realm_fill_family, 0x00E0,
                   {k, pc.age_lo, pc.age_hi, static_cast<uint16_t>(pc.wife), static_cast<uint16_t>(pc.son),
                    static_cast<uint16_t>(pc.daughter)});
    realm_call_far(roll_attributes, 0x0104,
                   {k, c, live(k, REALM_PERSON_PROVINCE), 1, static_cast<uint16_t>(k != 0 ? 1 : 0)});

    for (uint16_t i = 0; i < person_count(); ++i) {
        uint16_t n = realm_call_far(realm_count_family, 0x0118, {i});
        for (int j = 0; j < static_cast<int16_t>(n) && j < FAMILY_SLOTS; ++j) {
            uint32_t slot = family_slot(i, j);
            // Bits 7 to 9 that name the refilled slot are set back to the family's own head: with
            // k = 3 and i = 2 they go from 180h to 100h.
            if (((slot >> 7) & 7) == k) {
                set_family_slot(i, j, (slot & ~0x380u) | static_cast<uint32_t>(i) << 7);
            }
        }
        uint16_t plan = static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * i);
        if (realm_ds8(plan) != REALM_DECISION_NONE && realm_ds8(static_cast<uint16_t>(plan + 2)) == k) {
            realm_set_ds8(plan, REALM_DECISION_NONE);
        }
        set_live(k, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * i), 0);
        set_live(k, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * i), 0);
        set_live(i, static_cast<uint16_t>(REALM_PERSON_RELATION1 + 2 * k), 0);
        set_live(i, static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * k), 0);
    }

    // One word write sets the plan's first two bytes to 12h each, which is REALM_DECISION_NONE
    // (18).
    realm_set_ds16(static_cast<uint16_t>(REALM_PERSON_PLANS + REALM_PERSON_PLAN_SIZE * k), PLAN_NONE);
    set_live(k, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
    set_live(k, REALM_PERSON_EVENT_FORCE, 0);
    set_live(0, static_cast<uint16_t>(REALM_PERSON_RELATION3 + 2 * k), 0);
    set_live(k, REALM_PERSON_RELATION3, 0);
    for (uint16_t i = 1; i < person_count(); ++i) {
        if ((live(i, REALM_PERSON_PENDING_CODE) & 0x80) != 0 && live(i, REALM_PERSON_PENDING_TARGET) == k) {
            set_live(i, REALM_PERSON_PENDING_CODE, REALM_DECISION_NONE);
        }
    }
    if (stage() == 3 && k >= 1 && k <= 4) {
        realm_set_hand_over16(static_cast<uint16_t>(hand_over::MELEE_OUTCOME + 4 + 2 * k), 0xFFFF);
    }

    int16_t years = static_cast<int16_t>(live_s(k, REALM_PERSON_AGE) / 10);
    int16_t sword = live_s(k, REALM_PERSON_SWORDSMANSHIP);
    int16_t general = live_s(k, REALM_PERSON_GENERALSHIP);
    // Must follow roll_attributes, which writes both values afresh. A swordsmanship of 90 becomes
    // 68 at 65 years, 60 at 72 and 45 at 81; generalship drops, by a third, only from 80 on.
    if (years >= 80) {
        sword = static_cast<int16_t>(sword / 2);
        general = static_cast<int16_t>(general - general / 3);
    } else if (years >= 70) {
        sword = static_cast<int16_t>(sword - sword / 3);
    } else if (years >= 60) {
        sword = static_cast<int16_t>(sword - sword / 4);
    }
    set_live(k, REALM_PERSON_SWORDSMANSHIP, static_cast<uint16_t>(sword));
    set_live(k, REALM_PERSON_GENERALSHIP, static_cast<uint16_t>(general));

    set_active_flag(k, 1);
    realm_call_far(realm_send_person_home, 0x0382, {k});
    f.leave();
    realm_return();
}

void pick_person_name()
{
    realm_enter(id(0x08D6));
    RealmFrame f(8);
    uint16_t tries = 0;
    uint16_t result = NAME_EXHAUSTED;
    for (;;) {
        uint16_t n = static_cast<uint16_t>(random_below(GIVEN_NAMES_DRAWN, 0x08EA) + 1);
        // Only the first character takes part: it is read in place rather
        // than after a copy of the whole text into a small local buffer.
        bool clash = clashes(first_letter(n));
        realm_call_far(realm_abort_check, 0x0A1C);
        if (!clash) {
            result = n;
            break;
        }
        // The count is compared before it is raised, so the loop gives up after the 51st clashing
        // draw.
        if (tries++ >= NAME_TRIES) {
            break;
        }
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}

void realm_fill_family()
{
    realm_enter(id(0x038E));
    RealmFrame f(12);
    uint16_t k = f.arg(0), age_lo = f.arg(1), age_hi = f.arg(2);
    for (int i = 0; i < FAMILY_SLOTS; ++i) {
        set_family_slot(k, i, 0);
    }
    if (k != 0) {
        if (age_lo != 0) {
            uint16_t r = random_below(static_cast<uint16_t>(age_hi - age_lo + 1), 0x03D0);
            // Ages are kept in tenths of a year: 18 years are stored as 180. The draw above
            // includes both ends of the range.
            set_live(k, REALM_PERSON_AGE, static_cast<uint16_t>(10 * (age_lo + r)));
        }
        if (chance_made(f.sarg(3), 0x03F0)) {
            uint32_t head =
                static_cast<uint32_t>(static_cast<int32_t>(live_s(k, REALM_PERSON_AGE))) * AGE_UNIT;
            uint16_t name = random_below(FEMALE_NAMES, 0x0430);
            set_family_slot(k, 0, head + static_cast<uint32_t>(k) * 128 + name + KIND_WIFE);
            // Children are 20 years younger than the head but at least 10: a head of 45 has
            // children of 25, one of 28 has children of 10. Son and daughter share this age.
            int32_t m = live_s(k, REALM_PERSON_AGE) / 10 - 20;
            if (m < 10) {
                m = 10;
            }
            uint32_t children = static_cast<uint32_t>(m * 10) * AGE_UNIT + static_cast<uint32_t>(k) * 128;
            int next = 1;
            if (chance_made(f.sarg(4), 0x04A0)) {
                uint16_t son = realm_call_far(pick_person_name, 0x04C0);
                set_family_slot(k, next, children + son + KIND_SON);
                ++next;
            }
            // The sign is tested first, so no draw is spent when there can be no daughter. She
            // takes slot 1 if there is no son, otherwise slot 2.
            if (f.sarg(5) > 0 && random_below(f.arg(5), 0x0560) == 0) {
                uint16_t daughter = random_below(FEMALE_NAMES, 0x0580);
                set_family_slot(k, next, children + daughter + KIND_DAUGHTER);
            }
        }
    }
    f.leave();
    realm_return();
}

void roll_attributes()
{
    realm_enter(id(0x063A));
    RealmFrame f(6);
    uint16_t k = f.arg(0), c = f.arg(1), province = f.arg(2), steps = f.arg(3), allow = f.arg(4);
    uint16_t base = realm_ds16(static_cast<uint16_t>(REALM_CLASS_BASE_TABLE + 2 * c));
    uint16_t r = random_below(20, 0x0650);
    int16_t nature = static_cast<int8_t>(realm_ds8(static_cast<uint16_t>(REALM_NATURE_TABLE + 20 * c + r)));
    uint16_t level = realm_ds16(REALM_LEVEL);
    // The lowest level admits no nature of 1 and level 3 none of -1; both become 0.
    if ((level == 0 && nature == 1) || (level == 3 && nature == -1)) {
        nature = 0;
    }
    set_live(k, REALM_PERSON_NATURE, static_cast<uint16_t>(nature));
    set_live(k, REALM_PERSON_SWORDSMANSHIP,
             rolled(base, REALM_PROVINCE_SWORD_BONUS, province, allow, 128, 0x06A0));
    set_live(k, REALM_PERSON_GENERALSHIP,
             rolled(base, REALM_PROVINCE_GENERAL_BONUS, province, allow, 128, 0x06E0));
    uint16_t honor = rolled(base, REALM_PROVINCE_HONOR_BONUS, province, allow, 96, 0x0720);
    for (int j = 0; j < FAMILY_SLOTS; ++j) {
        uint16_t slot = static_cast<uint16_t>(family_slot(k, j));
        // Only members whose person number is k itself add honor, so the family must be filled
        // before this routine runs for a new person.
        if ((slot & 0x7F) != 0 && ((slot >> 7) & 7) == k) {
            honor = static_cast<uint16_t>(
                honor + realm_ds16(static_cast<uint16_t>(REALM_HONOR_BONUS_TABLE + 2 * ((slot >> 10) & 7))));
        }
    }
    set_live(k, REALM_PERSON_HONOR, honor);
    realm_call_far(realm_change_honor, 0x07B0, {k, 0});
    uint16_t land = rolled(base, REALM_PROVINCE_LAND_BONUS, province, allow, 128, 0x07D0);
    set_live(k, REALM_PERSON_LAND, land);
    if (static_cast<int16_t>(stage()) <= 2) {
        // Honor is read back from the record, so a change made by realm_change_honor counts. Honor
        // 64 and land 100 give 6400 / 128 = 50 troops.
        uint16_t product = static_cast<uint16_t>(static_cast<uint32_t>(live(k, REALM_PERSON_HONOR)) * land);
        uint16_t troops = clamp(static_cast<uint16_t>(static_cast<int16_t>(product) / 128), 1, 128, 0x0840);
        set_live(k, REALM_PERSON_TROOPS, troops);
    } else {
        // One step changes the land by 0, three steps by 8. It has to come before the troops are
        // worked out for the slot.
        realm_call_far(realm_change_land, 0x0870, {k, static_cast<uint16_t>(4 * steps - 4)});
        set_live(k, REALM_PERSON_TROOPS, realm_call_far(realm_supported_troops, 0x087E, {k}));
    }
    f.leave();
    realm_return();
}

void realm_attribute_modifier()
{
    realm_enter(id(0x08AE));
    RealmFrame f;
    int16_t w = realm_ds16s(static_cast<uint16_t>(REALM_MODIFIER_TABLE + 2 * f.arg(0)));
    cpu.ax = static_cast<uint16_t>(w < 0 && f.arg(1) == 0 ? 0 : w);
    f.leave();
    realm_return();
}

void realm_pick_emblem()
{
    realm_enter(id(0x0E38));
    RealmFrame f(4);
    uint16_t k = f.arg(0);
    bool third = stage() == 3;
    uint16_t v = 0;
    bool clash = true;
    while (clash) {
        clash = false;
        v = random_below(EMBLEMS, 0x0E48);
        // The slot's own old emblem counts as taken as well. In stage 3 slot 5 is left out, and
        // the emblems of owners 6 and 7 are tested instead. At most six of the sixteen are ever
        // barred, so a free one exists.
        for (int i = third ? 4 : 5; i >= 1; --i) {
            if (live(i, REALM_PERSON_EMBLEM) == v) {
                clash = true;
            }
            if (third && (v == realm_ds16(REALM_OWNER6_EMBLEM) || v == realm_ds16(REALM_OWNER7_EMBLEM))) {
                clash = true;
            }
        }
    }
    set_live(k, REALM_PERSON_EMBLEM, v);
    f.leave();
    realm_return();
}
