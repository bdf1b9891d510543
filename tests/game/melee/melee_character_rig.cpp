// The characters' rig.
#include "tests/game/melee/melee_character_rig.h"

#include <algorithm>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

// Prepares an image in which single character routines can run, and lets a test replace other
// routines by its own answers. The constructor prepares the default building; preparing again also
// drops the stands and counts so far. The hook set there looks up each reported routine in
// `stands`, which `stand` and `stand_pending` fill, and an answer reads its arguments through
// `arg`.
MeleeCharacterRig::MeleeCharacterRig()
{
    prepare_characters();
}

void MeleeCharacterRig::prepare_characters(uint8_t building, const BrawlCharacterTables& tables)
{
    BrawlBuilder brawl;
    brawl_character_tables(brawl, tables);
    load(brawl);
    put8(MELEE_BUILDING_KIND, building);
    run(melee_init_room_index_tables);
    for (uint16_t c = 0; c < MELEE_MAP_CELLS; ++c) {
        put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + c), MELEE_MAP_OPEN);
    }
    for (int r = 0; r < MELEE_ROOM_COUNT; ++r) {
        set_record(0, r, MELEE_ROOM_PRESENT, 1);
    }
    stand_ins.native_characters = true;
    stands.clear();
    calls.clear();
    // Returning 0 lets the routine run, 1 skips it. The id holds the segment in its high half and
    // the offset in its low half: 0x1000AA12 is offset 0xAA12.
    stand_ins.before = [this](TraceId id) {
        if ((id >> 16) != 0x1000) {
            return 0;
        }
        auto found = stands.find(static_cast<uint16_t>(id));
        if (found == stands.end()) {
            return 0;
        }
        ++calls[found->first];
        // The answer must run before the pop, because `arg` counts from sp with the return word
        // still there.
        cpu.ax = found->second();
        pc_pop();
        return 1;
    };
}

void MeleeCharacterRig::put(uint8_t i, uint8_t column, uint8_t row, uint8_t facing, uint8_t alert)
{
    set_c16(MELEE_CELL, i, cell_of(column, row));
    set_c8(MELEE_COLUMN, i, column);
    set_c8(MELEE_ROW, i, row);
    set_c8(MELEE_FACING, i, facing);
    set_c8(MELEE_MOVE_DIR, i, facing);
    set_c8(MELEE_ACTIVE, i, 1);
    set_c8(MELEE_ALERT_STATE, i, alert);
    set_c8(MELEE_ROOM, i, static_cast<uint8_t>(run(melee_room_of_cell, {cell_of(column, row)})));
    // Both rooms equal, so the character does not start with a room change pending.
    set_c8(MELEE_REMEMBERED_ROOM, i, c8(MELEE_ROOM, i));
}

void MeleeCharacterRig::stand(uint16_t offset, std::function<uint16_t()> answer)
{
    // A later answer for an offset replaces the earlier one, so a test can override stand_pending.
    stands[offset] = std::move(answer);
}

uint16_t MeleeCharacterRig::arg(int n)
{
    return pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2 + 2 * n));
}

int MeleeCharacterRig::reported(uint16_t offset) const
{
    return static_cast<int>(std::count(traced.begin(), traced.end(), 0x10000000u | offset));
}

void MeleeCharacterRig::stand_pending()
{
    for (uint16_t offset : {0x13B8, 0xAAAE, 0x6836, 0x687E, 0x6766, 0x68D0, 0xA424, 0x159E, 0xA5C6,
                            0xA58C, 0xD858, 0xB86C, 0x45CA, 0x2B38, 0x44A4, 0x3D1A, 0xBA90, 0x85E2,
                            0x849A, 0xC74C, 0x1CE4, 0x5B78, 0x8462, 0x8014, 0x6006}) {
        stand(offset);
    }
    stand(0x87E8, [this] {
        auto i = static_cast<uint8_t>(arg(0));
        uint16_t c = c16(MELEE_CELL, i);
        // Cell 2330 gives row 30 and column 20.
        set_c8(MELEE_ROW, i, static_cast<uint8_t>(c / 77));
        set_c8(MELEE_COLUMN, i, static_cast<uint8_t>(c % 77));
        return 0;
    });
    stand(0x82E0, [this] {
        auto i = static_cast<uint8_t>(arg(0));
        uint8_t floor = get8(MELEE_CURRENT_FLOOR);
        // Tags are compared, not room numbers: going between two untagged rooms answers 0.
        return record(floor, c8(MELEE_REMEMBERED_ROOM, i), MELEE_ROOM_TAG) !=
                       record(floor, c8(MELEE_ROOM, i), MELEE_ROOM_TAG)
                   ? 1
                   : 0;
    });
    stand(0x4CA6, [this] {
        // Starts at 1, so the hero, character 0, stays active.
        for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
            set_c8(MELEE_ACTIVE, k, 0);
        }
        return 0;
    });
}
