// The cheats' appliers. They never change a game routine: they act when a
// routine reports its TraceId on entry, on the routine's stack arguments and
// on fixed offsets of its module's data segment, or skip the routine.
#include "host/cheats.h"

#include <cstring>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"
#include "machine/programs/modules.h"

namespace {

// The unit records fill offsets 24106 to 25705 of the battle's data segment.
constexpr uint16_t BATTLE_UNITS = 24106;
constexpr int BATTLE_UNIT_COUNT = 25;
constexpr int BATTLE_UNIT_SIZE = 64;

// -1 means nothing is saved. A saved word is 0 to 65535, so the wider type keeps the two apart.
int32_t saved_encounters = -1;
uint32_t walk_calls = 0;
int16_t saved_speed = -1;
// Once a multiplier above 1 was seen, battle_speed goes on working at multiplier 1, to write the
// unscaled values back.
bool faster_seen = false;
uint8_t boosted[BATTLE_UNIT_COUNT];
// The step before scaling and the step last written here; melee_walking_step compares the second
// with memory.
uint8_t melee_step_base = 0;
uint8_t melee_step_set = 0;

// On entry the near return address is on top of the stack, so displacement 2 is the first argument
// and 4 the second.
uint16_t stack_word(uint16_t displacement)
{
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + displacement));
}

// A skipped routine's own return would take its near return address.
int skip_routine()
{
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
    return 1;
}

// The unit number of a record offset, or -1 outside the unit table.
int battle_unit_index(uint16_t record)
{
    // The end, 24106 + 25 * 64 = 25706, is already outside. An offset within a record rounds down
    // to its unit: 24180 gives 1.
    if (record < BATTLE_UNITS || record >= BATTLE_UNITS + BATTLE_UNIT_COUNT * BATTLE_UNIT_SIZE) {
        return -1;
    }
    return (record - BATTLE_UNITS) / BATTLE_UNIT_SIZE;
}

bool battle_player_side(uint16_t record)
{
    return (pc_read16(BATTLE_DATA_SEGMENT, static_cast<uint16_t>(record + 4)) & 0x0008) == 0;
}

uint16_t field(uint16_t segment, uint16_t record, uint16_t offset)
{
    return pc_read16(segment, static_cast<uint16_t>(record + offset));
}

void set_field(uint16_t segment, uint16_t record, uint16_t offset, uint16_t value)
{
    pc_write16(segment, static_cast<uint16_t>(record + offset), value);
}

void stop_ageing()
{
    constexpr uint16_t ds = REALM_DATA_SEGMENT;
    uint16_t age = pc_read16(ds, 25920);
    // Multiples of ten stay, so repeated calls cannot cross a decade or go below zero: 23 becomes
    // 22, 20 stays 20.
    if (age % 10 != 0) {
        pc_write16(ds, 25920, static_cast<uint16_t>(age - 1));
    }
    int members = 0;
    for (uint16_t slot = 32000; slot < 32016; slot = static_cast<uint16_t>(slot + 4)) {
        if (pc_read32(ds, slot) != 0) {
            ++members;
        }
    }
    // The count of nonzero slots decides how many values are changed, from the first on: two slots
    // mean those at 25942 and 25946.
    for (int j = 0; j < members; ++j) {
        uint16_t slot = static_cast<uint16_t>(25942 + 4 * j);
        uint32_t value = pc_read32(ds, slot);
        // 8192 is 1 << 13, so this takes one from the number held from bit 13 up and leaves the
        // low 13 bits alone. The test stops it at zero.
        if ((value >> 13) != 0) {
            pc_write32(ds, slot, value - 8192);
        }
    }
}

void road_encounter()
{
    constexpr uint16_t ds = REALM_DATA_SEGMENT;
    if (cheat_flags.no_encounters != 0) {
        // Saved only once while the cheat is on: later the word may be the 3 written below, and
        // saving that would lose the game's own value.
        if (saved_encounters == -1) {
            saved_encounters = pc_read16(ds, 15796);
        }
        pc_write16(ds, 15796, 3);
    } else if (saved_encounters != -1) {
        pc_write16(ds, 15796, static_cast<uint16_t>(saved_encounters));
        saved_encounters = -1;
    }
}

void battle_speed(uint16_t unit)
{
    constexpr uint16_t ds = BATTLE_DATA_SEGMENT;
    int32_t f = cheat_flags.faster_troops;
    if (f > 1) {
        faster_seen = true;
    } else if (!faster_seen) {
        return;
    }
    // The pace is worked out from this saved word and not from the last product: 10 saved with
    // factor 4 gives 40 at each call, not 40 and then 160.
    if (saved_speed == -1) {
        saved_speed = static_cast<int16_t>(pc_read16(ds, 9944));
    }
    bool player = battle_player_side(unit);
    // Units of the other side take factor 1 but still reach the pace write below, which undoes the
    // raise left by a player's unit.
    uint16_t factor = player ? static_cast<uint16_t>(f) : 1;
    uint16_t saved = static_cast<uint16_t>(saved_speed);
    uint16_t pace = field(ds, unit, 2) == 4 ? static_cast<uint16_t>(uint32_t{saved} * factor) : saved;
    pc_write16(ds, 9944, pace);
    if (!player) {
        return;
    }
    uint16_t kind = field(ds, unit, 4) & 7;
    // Field 34 is computed afresh from the table of 12-byte entries (kind 2 reads 5404), so it can
    // be written at each call without growing.
    uint16_t base = pc_read16(ds, static_cast<uint16_t>(5380 + 12 * kind));
    set_field(ds, unit, 34, static_cast<uint16_t>(uint32_t{base} * factor));
    int index = battle_unit_index(unit);
    // Field 32 is multiplied in place, so a second pass would compound it. The mark holds until
    // battle_cheat_hook clears it.
    if (f > 1 && index >= 0 && boosted[index] == 0) {
        set_field(ds, unit, 32, static_cast<uint16_t>(uint32_t{field(ds, unit, 32)} * factor));
        boosted[index] = 1;
    }
}

void melee_walking_step(uint16_t character)
{
    constexpr uint16_t ds = MELEE_DATA_SEGMENT;
    uint8_t step = pc_read8(ds, 13668);
    // A byte that differs from the last one written here was set by the game and becomes the new
    // base. An equal one keeps the old base, so the scaling does not pile up.
    if (step != melee_step_set || melee_step_base == 0) {
        melee_step_base = step;
    }
    uint32_t d = melee_step_base;
    int32_t f = cheat_flags.walk_melee;
    // For another character, or with no multiplier above 1, d stays the base and the unscaled step
    // is written back.
    if ((character & 0xFF) == 0 && f > 1) {
        uint32_t s = pc_read8(ds, 44796);
        uint32_t product = static_cast<uint32_t>(f) * melee_step_base;
        uint32_t l = 4;
        // Seeks a step above the base that fits the product and divides the byte at 44796; the
        // timer makes up the rest. Base 1 and multiplier 4 give product 4: with 8 in that byte the
        // step is 4 and r is 1, with 6 the step is 2 and r is 2, which halves the timer.
        while (l > melee_step_base) {
            if (product < l || s % l != 0) {
                l >>= 1;
            } else {
                break;
            }
        }
        // l gets to 0 only when the base is 0; the test keeps the division from failing then.
        uint32_t r = l == 0 ? 0 : product / l;
        d = l;
        if (r > 1) {
            uint16_t timer = pc_read16(ds, 88);
            uint32_t shortened = timer / r;
            pc_write16(ds, 88, static_cast<uint16_t>(shortened < 1 ? 1 : shortened));
        }
    }
    melee_step_set = static_cast<uint8_t>(d);
    pc_write8(ds, 13668, static_cast<uint8_t>(d));
}

} // namespace

void host_cheats_reset()
{
    // Clears the host's own state only: values already written to the game's memory stay as they
    // are.
    std::memset(&cheat_flags, 0, sizeof cheat_flags);
    saved_encounters = -1;
    walk_calls = 0;
    saved_speed = -1;
    faster_seen = false;
    std::memset(boosted, 0, sizeof boosted);
    melee_step_base = 0;
    melee_step_set = 0;
}

void host_apply_stat_cheats()
{
    // Only the strategic game's data segment holds the person records.
    if (current_data_segment != REALM_DATA_SEGMENT) {
        return;
    }
    struct Attribute {
        const int32_t* flag;
        uint16_t field;
    };
    const Attribute attributes[] = {
        {&cheat_flags.max_honor, 14},         {&cheat_flags.max_troops, 16},
        {&cheat_flags.max_swordsmanship, 18}, {&cheat_flags.max_generalship, 20},
        {&cheat_flags.max_land, 22},
    };
    // Each attribute is written at the same field offset from two bases: honor goes to 25932 and
    // 31990. A flag turned off stops the writes but does not bring the old values back.
    for (const Attribute& attribute : attributes) {
        if (*attribute.flag != 0) {
            pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(25918 + attribute.field), 128);
            pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(31976 + attribute.field), 128);
        }
    }
}

int host_walk_map_cheat()
{
    int32_t m = cheat_flags.walk_map;
    if (m <= 1) {
        return 0;
    }
    // The walk's own frame: its far return address into the travel routine.
    uint16_t offset = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 2));
    uint16_t segment = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 4));
    // cpu.bp must still be the walk's frame here. Waits called from elsewhere, or met with a
    // nonzero byte at 12344, run in full and are not counted.
    if (offset != 0x0214 || segment != 0x3DE7 || pc_read8(REALM_DATA_SEGMENT, 12344) != 0) {
        return 0;
    }
    ++walk_calls;
    // One call in m waits in full and the others are cut short: with m = 4, calls 4, 8 and 12
    // wait.
    if (walk_calls % static_cast<uint32_t>(m) == 0) {
        return 0;
    }
    pc_write8(REALM_DATA_SEGMENT, 12344, 3);
    return 1;
}

int strategic_cheat_hook(TraceId id)
{
    switch (id) {
    case trace_id(0x1568, 0x013E):
        if (cheat_flags.stop_ageing != 0) {
            stop_ageing();
        }
        break;
    case trace_id(0x2706, 0x0C0A):
        road_encounter();
        break;
    case trace_id(0x2706, 0x0000):
        // Forgets the saved word without writing it back, so road_encounter takes a fresh one.
        saved_encounters = -1;
        break;
    default:
        break;
    }
    return 0;
}

int duel_cheat_hook(TraceId id)
{
    if (id != trace_id(0x1000, 0x1624)) {
        return 0;
    }
    uint16_t fighter = stack_word(2);
    if (fighter == 1 && cheat_flags.one_blow_kills != 0) {
        // Compared as signed, so a negative value is raised to 3 as well; anything higher is kept.
        if (static_cast<int16_t>(pc_read16(DUEL_DATA_SEGMENT, 19898)) < 3) {
            pc_write16(DUEL_DATA_SEGMENT, 19898, 3);
        }
    }
    if (fighter == 0 && cheat_flags.invulnerable_duel != 0) {
        return skip_routine();
    }
    return 0;
}

int battle_cheat_hook(TraceId id)
{
    constexpr uint16_t ds = BATTLE_DATA_SEGMENT;
    uint16_t unit = stack_word(2);
    switch (id) {
    case trace_id(0x1000, 0x49C8): {
        int index = battle_unit_index(unit);
        // Keeps an offset outside the unit table from indexing boosted.
        if (index >= 0) {
            boosted[index] = 0;
        }
        saved_speed = -1;
        break;
    }
    case trace_id(0x1000, 0x2802):
        battle_speed(unit);
        break;
    case trace_id(0x1000, 0x0A1C):
        if (cheat_flags.invulnerable_troops != 0 && battle_player_side(unit) &&
            field(ds, unit, 56) != 0xFFFF) {
            set_field(ds, unit, 42, 0);
        }
        break;
    case trace_id(0x1000, 0x2424):
        // Only a value negative as a signed word is lifted: 0xFFFE, read as -2, becomes 0, and
        // positive ones stay.
        if (cheat_flags.never_rout != 0 && battle_player_side(unit) && field(ds, unit, 2) != 11 &&
            static_cast<int16_t>(field(ds, unit, 48)) < 0) {
            set_field(ds, unit, 48, 0);
        }
        break;
    default:
        break;
    }
    return 0;
}

int melee_cheat_hook(TraceId id)
{
    constexpr uint16_t ds = MELEE_DATA_SEGMENT;
    uint16_t character = stack_word(2);
    // Stealth works only while the byte at 13364 is zero; after that these routines run as usual.
    if (cheat_flags.stealth != 0 && pc_read8(ds, 13364) == 0) {
        switch (id) {
        case trace_id(0x1000, 0x85E2):
            if ((character & 0xFF) == 0) {
                return skip_routine();
            }
            break;
        case trace_id(0x1000, 0x2EB6):
        case trace_id(0x1000, 0x3CCE):
        case trace_id(0x1000, 0xBA4C):
            return skip_routine();
        case trace_id(0x1000, 0x6AC8):
            // The routine's result is left in AX, so the caller of the skipped routine finds 0.
            cpu.ax = 0;
            return skip_routine();
        case trace_id(0x1000, 0xAA12):
        case trace_id(0x1000, 0xAA24):
            if ((character & 0xFF) != 0 && stack_word(4) == 2) {
                // Changes the second argument on the stack itself, so the routine still runs but
                // sees 1 in place of 2.
                pc_write16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4), 1);
            }
            return 0;
        default:
            break;
        }
    }
    switch (id) {
    case trace_id(0x1000, 0xA7CC):
        // Written on both settings, so turning the cheat off also clears the byte.
        pc_write8(ds, 13671, cheat_flags.invulnerable_melee != 0 ? 1 : 0);
        if (cheat_flags.one_blow_kills != 0 && character >= 1 && character <= 6) {
            uint16_t wounds = static_cast<uint16_t>(40472 + character);
            if (pc_read8(ds, wounds) == 0) {
                pc_write8(ds, wounds, 1);
            }
        }
        break;
    case trace_id(0x1000, 0x876E):
        melee_walking_step(character);
        break;
    default:
        break;
    }
    return 0;
}
