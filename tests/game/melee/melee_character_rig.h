// The melee rig for the characters' routines: the building rig's image
// with the characters' tables, the room records of floor 0 present and
// untagged, characters put on cells by hand, and answers for the routines
// the characters call that a test leaves out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "game/melee/melee.h"
#include "tests/game/melee/melee_building_rig.h"
#include "tests/support/brawl_character_tables.h"

class MeleeCharacterRig : public MeleeBuildingRig {
  protected:
    MeleeCharacterRig();
    // Building kind `building`, an open map (walls where `walls` says).
    void prepare_characters(uint8_t building = 1, const BrawlCharacterTables& tables = {});
    // Character i active on (column, row), its room from the cell.
    void put(uint8_t i, uint8_t column, uint8_t row, uint8_t facing = 2, uint8_t alert = ALERT_CALM);
    uint16_t cell_of(uint8_t column, uint8_t row) const { return static_cast<uint16_t>(77 * row + column); }
    void wall(uint16_t cell) { put8(static_cast<uint16_t>(MELEE_BUILDING_MAP + cell), MELEE_MAP_WALL); }
    void set_tag(uint8_t room, uint8_t tag)
    {
        set_record(get8(MELEE_CURRENT_FLOOR), room, MELEE_ROOM_TAG, tag);
    }
    void set_passage(uint8_t room, uint16_t field, uint8_t kind)
    {
        set_record(get8(MELEE_CURRENT_FLOOR), room, field, kind);
    }
    // Character i on the centre cell of room r (7 by 7 cells a room).
    void put_in_room(uint8_t i, uint8_t room, uint8_t facing = 2, uint8_t alert = ALERT_CALM)
    {
        put(i, static_cast<uint8_t>(7 * (room % 11) + 3), static_cast<uint8_t>(7 * (room / 11) + 3), facing,
            alert);
    }
    // Side d of room r (0 top, 2 right, 4 bottom, 6 left): the top and left
    // passages are the room's own, the others its neighbour's.
    void set_side(uint8_t room, uint8_t side, uint8_t kind)
    {
        if (side == 0) {
            set_passage(room, MELEE_ROOM_PASSAGE_TOP, kind);
        } else if (side == 6) {
            set_passage(room, MELEE_ROOM_PASSAGE_LEFT, kind);
        } else if (side == 2) {
            set_passage(static_cast<uint8_t>(room + 1), MELEE_ROOM_PASSAGE_LEFT, kind);
        } else {
            set_passage(static_cast<uint8_t>(room + 11), MELEE_ROOM_PASSAGE_TOP, kind);
        }
    }

    uint8_t c8(uint16_t table, uint8_t i) { return get8(static_cast<uint16_t>(table + i)); }
    void set_c8(uint16_t table, uint8_t i, uint8_t v) { put8(static_cast<uint16_t>(table + i), v); }
    uint16_t c16(uint16_t table, uint8_t i) { return get16(static_cast<uint16_t>(table + 2 * i)); }
    void set_c16(uint16_t table, uint8_t i, uint16_t v) { put16(static_cast<uint16_t>(table + 2 * i), v); }

    // A routine of segment 1000 taken by its offset: it answers the
    // function's value in AX (nothing else happens); `calls` counts them.
    void stand(
        uint16_t offset, std::function<uint16_t()> answer = [] { return 0; });
    std::map<uint16_t, std::function<uint16_t()>> stands;
    std::map<uint16_t, int> calls;
    // Every routine of the others that the characters call, with the
    // least effect its summary promises (row and column from the cell,
    // the tag comparison, the clearing of the others); the rest answer 0.
    void stand_pending();
    // The n-th argument of the routine being taken.
    static uint16_t arg(int n);
    // How often the TraceId of offset was reported since the last clear.
    int reported(uint16_t offset) const;
};
