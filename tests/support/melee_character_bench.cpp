// The characters' bench.
#include "tests/support/melee_character_bench.h"

#include "game/melee/melee.h"
#include "game/melee/melee_data.h"
#include "game/melee/melee_entry.h"
#include "machine/pc/memory.h"

namespace {

// Drives the game's own character routines and records what they did. lay_out_floor comes first,
// then put for the characters wanted, then pass as often as needed; they share the melee's data
// segment, which the bench writes directly and also changes through routines run by call_. pass
// turns the next scripted direction into key bytes, runs one round of the loop and appends a
// PassState, from which traces_of later cuts that round's TraceIds.
constexpr uint8_t KEY_FAR = 100;

// A side's passage byte: the top and left ones are the room's own, the
// right and bottom ones its neighbour's.
uint16_t passage_field(uint8_t room, uint8_t side)
{
    // A side between two rooms has one byte, so room 5's right side and room 6's left side are the
    // same field; if passages gives both, the one later in map order stays.
    uint8_t holder = side == 2 ? room + 1 : side == 4 ? room + MELEE_ROOM_COLUMNS : room;
    uint16_t field = side == 0 || side == 4 ? MELEE_ROOM_PASSAGE_TOP : MELEE_ROOM_PASSAGE_LEFT;
    return static_cast<uint16_t>(MELEE_ROOM_RECORDS + MELEE_ROOM_RECORD_SIZE * holder + field);
}

} // namespace

// traced is kept by reference and must outlive the bench.
MeleeCharacterBench::MeleeCharacterBench(Call call, const std::vector<TraceId>& traced)
    : call_(std::move(call)), traced_(traced)
{
}

void MeleeCharacterBench::lay_out_floor(const std::map<std::pair<uint8_t, uint8_t>, uint8_t>& passages)
{
    melee_set_ds8(MELEE_BUILDING_KIND, 1);
    melee_set_ds8(MELEE_CURRENT_FLOOR, 0);
    call_(melee_init_room_index_tables, {});
    for (uint8_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        melee_set_ds8(
            static_cast<uint16_t>(MELEE_ROOM_RECORDS + MELEE_ROOM_RECORD_SIZE * k + MELEE_ROOM_PRESENT), 1);
    }
    // Written before the rooms are built, so that melee_build_room meets the wanted kinds.
    for (const auto& [where, kind] : passages) {
        melee_set_ds8(passage_field(where.first, where.second), kind);
    }
    call_(melee_new_floor_map, {});
    for (uint16_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
        call_(melee_build_room, {4, k});
    }
    call_(melee_map_put_border, {});
}

void MeleeCharacterBench::put(uint8_t i, uint8_t column, uint8_t row, uint8_t facing, uint8_t alert)
{
    auto cell = static_cast<uint16_t>(MELEE_MAP_COLUMNS * row + column);
    // Cells are words, so character i's lies at twice its index; the other tables written here
    // hold bytes.
    melee_set_ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i), cell);
    melee_set_ds8(static_cast<uint16_t>(MELEE_FACING + i), facing);
    melee_set_ds8(static_cast<uint16_t>(MELEE_MOVE_DIR + i), facing);
    melee_set_ds8(static_cast<uint16_t>(MELEE_ACTIVE + i), 1);
    melee_set_ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i), alert);
    auto room = static_cast<uint8_t>(call_(melee_room_of_cell, {cell}));
    melee_set_ds8(static_cast<uint16_t>(MELEE_ROOM + i), room);
    melee_set_ds8(static_cast<uint16_t>(MELEE_REMEMBERED_ROOM + i), room);
    call_(melee_place_character, {i});
}

void MeleeCharacterBench::pass()
{
    uint8_t d = directions.empty() ? 8 : directions.front();
    if (directions.size() > 1) {
        directions.pop_front();
    }
    // Directions go clockwise from 0, up: 1 to 3 push right, 3 to 5 down, 5 to 7 left. Left and up
    // are stored as 156, which is -100 in a signed byte, so direction 7 gives -100 on both axes
    // and 8 gives 0.
    auto axis = [d](bool negative, bool positive) {
        return static_cast<uint8_t>(d < 8 && negative ? 256 - KEY_FAR : d < 8 && positive ? KEY_FAR : 0);
    };
    melee_set_ds8(MELEE_KEY_STICK_X, axis(d >= 5 && d <= 7, d >= 1 && d <= 3));
    melee_set_ds8(MELEE_KEY_STICK_Y, axis(d == 7 || d <= 1, d >= 3 && d <= 5));
    melee_set_ds8(MELEE_ENTER_HELD, 0);
    PassState state{};
    state.first_trace = traced_.size();
    call_(melee_update_characters, {});
    call_(melee_routes_step, {});
    call_(melee_actions_step, {});
    call_(melee_update_music_mode, {});
    call_(melee_noticing_pass, {});
    for (int t = 0; t < ticks_per_pass; ++t) {
        call_(melee_tick_timers, {});
    }
    state.end_trace = traced_.size();
    // The values are positional, so their order must follow CharacterState's fields. They are read
    // after the timer ticks and show their effect too.
    for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        state.characters[i] = {melee_ds16(static_cast<uint16_t>(MELEE_CELL + 2 * i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_SUB_STEP + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_WALK_FRAME + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_FACING + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_POSE + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_ROOM + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_BLOCKED_MARK + i)),
                               melee_ds8(static_cast<uint16_t>(MELEE_ALERT_STATE + i))};
    }
    for (uint8_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        state.route_slots[i] = melee_ds8(static_cast<uint16_t>(MELEE_ROUTE_SLOT + i));
    }
    state.alarm_raised = melee_ds8(MELEE_ALARM_RAISED);
    state.route_valid0 = melee_ds8(MELEE_ROUTE_VALID);
    for (uint16_t k = 0; k < 8; ++k) {
        state.hero_trail[k] = melee_ds16(static_cast<uint16_t>(MELEE_HERO_TRAIL + 2 * k));
    }
    passes.push_back(state);
}

std::vector<TraceId> MeleeCharacterBench::traces_of(size_t p) const
{
    // Indexes are kept rather than iterators, which the vector's growth would invalidate; the
    // trace list must not be cleared between passes. For a pass not yet run, at throws.
    const PassState& s = passes.at(p);
    return {traced_.begin() + static_cast<std::ptrdiff_t>(s.first_trace),
            traced_.begin() + static_cast<std::ptrdiff_t>(s.end_trace)};
}
