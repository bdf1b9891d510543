// Routes between rooms: four route slots, each a target room and a pair of
// distance tables. A build fills the back table breadth first from the
// target, label-correcting over the rooms' weights, and publishes it by
// swapping the table numbers, so readers always see a complete table.
// Slot 0 follows the hero a few relabellings a pass; the others are built
// at once. Also the hero's start room, which is the floor's way out.
#include <array>

#include "game/melee/building/melee_building_internal.h"
#include "game/melee/characters/melee_characters_internal.h"

namespace {

constexpr uint8_t OCCUPIED_COST = 100;
constexpr uint8_t BOTTOM_ROW = 13;
constexpr uint8_t FALLBACK_COLUMN = 5;
constexpr uint8_t KIND3_MISSION = 23;
constexpr uint8_t KIND3_DRAWS = 20;
constexpr uint8_t KIND3_SHUT_KIND = 7;
// One insertion more would make a full ring look empty.
constexpr uint8_t RING_FULL = 255;
// Weights that wrap the word sums (a damaged image) keep the queue from
// ever emptying: a rebuild gives up then, and step 2 carries the build on.
constexpr uint16_t REBUILD_ADVANCES = 10000;

uint8_t slot_byte(uint16_t table, uint8_t s)
{
    return melee_ds8(static_cast<uint16_t>(table + s));
}
void set_slot_byte(uint16_t table, uint8_t s, uint8_t v)
{
    melee_set_ds8(static_cast<uint16_t>(table + s), v);
}
uint16_t ring_place(uint8_t s, uint8_t position)
{
    return static_cast<uint16_t>(MELEE_ROUTE_QUEUE + 256 * s + position);
}

uint16_t distance(uint8_t t, uint8_t room, uint16_t ret)
{
    return melee_call(melee_route_distance_in_table, ret, {t, room});
}
void set_distance(uint8_t t, uint8_t room, uint16_t v, uint16_t ret)
{
    melee_call(melee_set_route_distance_in_table, ret, {t, room, v});
}

// The waiting entries of slot s, one per room at its first place: an
// expansion reads the room's distance when it runs, so a later copy of a
// waiting room adds nothing the first one does not.
void compact_ring(uint8_t s)
{
    uint8_t head = slot_byte(MELEE_ROUTE_QUEUE_HEAD, s), tail = slot_byte(MELEE_ROUTE_QUEUE_TAIL, s);
    std::array<bool, 256> waiting{};
    auto write = head;
    for (auto read = head; read != tail; ++read) {
        uint8_t room = melee_ds8(ring_place(s, read));
        if (!waiting[room]) {
            waiting[room] = true;
            melee_set_ds8(ring_place(s, write++), room);
        }
    }
    set_slot_byte(MELEE_ROUTE_QUEUE_TAIL, s, write);
}

void enqueue(uint8_t s, uint8_t room)
{
    if (static_cast<uint8_t>(slot_byte(MELEE_ROUTE_QUEUE_TAIL, s) - slot_byte(MELEE_ROUTE_QUEUE_HEAD, s)) ==
        RING_FULL) {
        compact_ring(s);
    }
    uint8_t tail = slot_byte(MELEE_ROUTE_QUEUE_TAIL, s);
    melee_set_ds8(ring_place(s, tail), room);
    set_slot_byte(MELEE_ROUTE_QUEUE_TAIL, s, static_cast<uint8_t>(tail + 1));
}

uint8_t room_at(uint8_t row, uint8_t column, uint16_t ret)
{
    return melee_call8(melee_room_at, ret, {row, column});
}

uint8_t first_untagged_bottom_room()
{
    for (uint8_t c = 0; c < MELEE_ROOM_COLUMNS; ++c) {
        uint8_t room = room_at(BOTTOM_ROW, c, 0x4C84);
        if (melee_call8(melee_room_tag, 0x4C92, {room}) == 0) {
            return room;
        }
    }
    return room_at(BOTTOM_ROW, 0, 0x4CA0);
}

} // namespace

// ---- Slots and tables ---------------------------------------------------------------

void melee_route_slot_of()
{
    melee_char_routine(melee_id(0xB85E),
                       [](MeleeFrame& f) { cpu.ax = melee_char8(MELEE_ROUTE_SLOT, f.arg8(0)); });
}

void melee_set_route_slot()
{
    melee_char_routine(melee_id(0xB84C),
                       [](MeleeFrame& f) { melee_set_char8(MELEE_ROUTE_SLOT, f.arg8(0), f.arg8(1)); });
}

void melee_route_target_reached()
{
    melee_char_routine(melee_id(0xC74C), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t target = slot_byte(MELEE_ROUTE_TARGET_ROOM, melee_char8(MELEE_ROUTE_SLOT, i));
        melee_char_answer(melee_char8(MELEE_ROOM, i) == target);
    });
}

void melee_route0_distance()
{
    melee_char_routine(melee_id(0xC776), [](MeleeFrame& f) {
        cpu.ax = distance(slot_byte(MELEE_ROUTE_FRONT_TABLE, 0), f.arg8(0), 0xC78C);
    });
}

void melee_init_route_slot()
{
    melee_char_routine(melee_id(0xC3C2), [](MeleeFrame& f) {
        uint8_t s = f.arg8(0);
        set_slot_byte(MELEE_ROUTE_BACK_TABLE, s, static_cast<uint8_t>(2 * s));
        set_slot_byte(MELEE_ROUTE_FRONT_TABLE, s, static_cast<uint8_t>(2 * s + 1));
        set_slot_byte(MELEE_ROUTE_VALID, s, 0);
    });
}

void melee_init_route_slots()
{
    if (melee_enter(melee_id(0xC3EC))) {
        return;
    }
    for (uint16_t s : {3, 2, 1, 0}) {
        melee_call(melee_init_route_slot, static_cast<uint16_t>(0xC3F4 + 6 * (3 - s)), {s});
    }
    melee_return();
}

void melee_publish_route_table()
{
    if (melee_enter(melee_id(0xC410))) {
        return;
    }
    uint8_t s = melee_ds8(MELEE_ROUTE_BUILD_SLOT);
    uint8_t back = slot_byte(MELEE_ROUTE_BACK_TABLE, s);
    set_slot_byte(MELEE_ROUTE_BACK_TABLE, s, slot_byte(MELEE_ROUTE_FRONT_TABLE, s));
    set_slot_byte(MELEE_ROUTE_FRONT_TABLE, s, back);
    set_slot_byte(MELEE_ROUTE_VALID, s, 1);
    melee_return();
}

// ---- The builder ----------------------------------------------------------------------

void melee_route_build_seed()
{
    melee_char_routine(melee_id(0xC4E0), [](MeleeFrame& f) {
        uint8_t target = f.arg8(0);
        uint8_t s = melee_ds8(MELEE_ROUTE_BUILD_SLOT);
        uint8_t back = slot_byte(MELEE_ROUTE_BACK_TABLE, s);
        set_slot_byte(MELEE_ROUTE_VALID, s, 0);
        melee_call(melee_mark_hero_view, 0xC4F2);
        for (uint16_t k = 0; k < MELEE_ROOM_COUNT; ++k) {
            set_distance(back, static_cast<uint8_t>(k), 0, 0xC50A);
            uint16_t weight = 1;
            if (s == 0) {
                weight = static_cast<uint16_t>(melee_call8(melee_room_view_mark, 0xC51C, {k}) +
                                               melee_call(melee_room_fall_weight, 0xC528, {k}));
            }
            melee_call(melee_set_room_route_weight, 0xC540, {k, weight});
        }
        for (uint8_t k = 1; k < MELEE_CHARACTER_COUNT; ++k) {
            if (melee_char8(MELEE_ACTIVE, k) != 0 && melee_call(melee_kind6_target_test, 0xC560, {k}) == 0) {
                melee_call(melee_add_room_route_weight, 0xC578, {melee_char8(MELEE_ROOM, k), OCCUPIED_COST});
            }
        }
        set_slot_byte(MELEE_ROUTE_QUEUE_HEAD, s, 0);
        set_slot_byte(MELEE_ROUTE_TARGET_ROOM, s, target);
        melee_set_ds8(ring_place(s, 0), target);
        set_slot_byte(MELEE_ROUTE_QUEUE_TAIL, s, 1);
        set_distance(back, target, 1, 0xC5D0);
    });
}

// The budget is looked at after a whole room: a call may relabel up to
// three rooms more than it.
void melee_route_build_advance()
{
    if (melee_enter(melee_id(0xC5D8))) {
        return;
    }
    uint8_t s = melee_ds8(MELEE_ROUTE_BUILD_SLOT);
    uint8_t t = slot_byte(MELEE_ROUTE_BACK_TABLE, s);
    uint16_t count = 0;
    for (;;) {
        uint8_t head = slot_byte(MELEE_ROUTE_QUEUE_HEAD, s);
        uint8_t room = melee_ds8(ring_place(s, head));
        set_slot_byte(MELEE_ROUTE_QUEUE_HEAD, s, static_cast<uint8_t>(head + 1));
        for (uint8_t j = 0; j < 4; ++j) {
            auto d = static_cast<uint8_t>(2 * j);
            if (melee_call(melee_room_exit_open, 0xC610, {room, d}) == 0) {
                continue;
            }
            auto next = static_cast<uint8_t>(room + melee_room_step(d));
            auto candidate = static_cast<uint16_t>(distance(t, room, 0xC630) +
                                                   melee_call(melee_room_route_weight, 0xC63E, {next}));
            uint16_t known = distance(t, next, 0xC650);
            if (known == 0 || candidate < known) {
                set_distance(t, next, candidate, 0xC666);
                enqueue(s, next);
                set_slot_byte(MELEE_ROUTE_LAST_ROOM, s, next);
                ++count;
            }
        }
        if (slot_byte(MELEE_ROUTE_QUEUE_HEAD, s) == slot_byte(MELEE_ROUTE_QUEUE_TAIL, s)) {
            set_slot_byte(MELEE_ROUTE_FAR_ROOM, s, slot_byte(MELEE_ROUTE_LAST_ROOM, s));
            melee_call(melee_publish_route_table, 0xC6FE);
            break;
        }
        if (count >= melee_ds8(MELEE_ROUTE_STEP_BUDGET)) {
            break;
        }
    }
    melee_return();
}

// Main-loop step 2: a build in progress goes on; a finished slot is
// started again only when someone has noticed the hero and he has changed
// rooms since.
void melee_update_route_slot()
{
    melee_char_routine(melee_id(0xC498), [](MeleeFrame& f) {
        uint8_t s = f.arg8(0), room = f.arg8(1);
        melee_set_ds8(MELEE_ROUTE_BUILD_SLOT, s);
        melee_set_ds8(MELEE_ROUTE_STEP_BUDGET, f.arg8(2));
        if (slot_byte(MELEE_ROUTE_VALID, s) == 0) {
            melee_call(melee_route_build_advance, 0xC4B4);
        } else if (melee_ds8(MELEE_ROUTE_MAP_STALE) != 0 && melee_ds8(MELEE_ROUTE_MAP_ROOM) != room) {
            melee_call(melee_route_build_seed, 0xC4CC, {room});
            melee_set_ds8(MELEE_ROUTE_MAP_ROOM, room);
            melee_set_ds8(MELEE_ROUTE_MAP_STALE, 0);
        }
    });
}

// The budget is the one the last caller of step 2 left. The advances are
// bounded: an unfinished build stays invalid for step 2 to go on with.
void melee_rebuild_route_slot()
{
    melee_char_routine(melee_id(0xC722), [](MeleeFrame& f) {
        uint8_t s = f.arg8(0);
        melee_set_ds8(MELEE_ROUTE_BUILD_SLOT, s);
        melee_call(melee_route_build_seed, 0xC732, {f.arg8(1)});
        for (uint16_t n = 0; n < REBUILD_ADVANCES && slot_byte(MELEE_ROUTE_VALID, s) != 1; ++n) {
            melee_call(melee_route_build_advance, 0xC73C);
        }
    });
}

// ---- The routes of a floor's set-up ---------------------------------------------------

// A random untagged room without doors, through the bounded draw.
void melee_build_route_slot2()
{
    if (melee_enter(melee_id(0x44DA))) {
        return;
    }
    if (melee_ds8(MELEE_BUILDING_KIND) == 1) {
        uint8_t room = melee_bounded_room_draw(
            [](uint16_t& limit) {
                limit = MELEE_ROOM_COUNT;
                return melee_call8(melee_random_below, 0x44EA, {MELEE_ROOM_COUNT});
            },
            [](uint8_t r) {
                return melee_call8(melee_room_tag, 0x44F8, {r}) == 0 &&
                       melee_call(melee_count_doors, 0x4506, {r}) == 0;
            });
        melee_call(melee_rebuild_route_slot, 0x451A, {2, room});
    }
    melee_return();
}

void melee_build_route_slot3()
{
    if (melee_enter(melee_id(0x6DA6))) {
        return;
    }
    uint8_t kind = melee_ds8(MELEE_BUILDING_KIND);
    if (kind == 1 || kind == 2) {
        uint8_t target = 0;
        if (kind == 2) {
            target = slot_byte(MELEE_ROUTE_FAR_ROOM, 0);
        } else if (melee_ds8(MELEE_CURRENT_FLOOR) == 0) {
            target = melee_call8(melee_hero_start_room, 0x6DBA);
        } else {
            target = static_cast<uint8_t>(melee_ds16(
                static_cast<uint16_t>(MELEE_STAIRS_DOWN_ROOM + 2 * melee_ds8(MELEE_CURRENT_FLOOR))));
        }
        melee_call(melee_rebuild_route_slot, 0x6DE2, {3, target});
    }
    melee_return();
}

void melee_build_start_routes()
{
    if (melee_enter(melee_id(0x44A4))) {
        return;
    }
    melee_call(melee_rebuild_route_slot, 0x44B0, {0, melee_char8(MELEE_ROOM, 0)});
    melee_call(melee_build_route_slot3, 0x44B5);
    melee_call(melee_build_route_slot2, 0x44B8);
    if (melee_call(melee_mission_target_alerted, 0x44BD) != 0 &&
        melee_ds8(MELEE_OBJECT_FLOOR) == melee_ds8(MELEE_CURRENT_FLOOR)) {
        melee_call(melee_rebuild_route_slot, 0x44D6, {1, melee_ds8(MELEE_MISSION_ROOM)});
    }
    melee_return();
}

// ---- The hero's start room --------------------------------------------------------------

// The first untagged room of the bottom row; its first room when all are
// tagged.
void melee_start_room_floors()
{
    if (melee_enter(melee_id(0x4C70))) {
        return;
    }
    cpu.ax = first_untagged_bottom_room();
    melee_return();
}

// Up to 20 draws of a bottom-row room; the last is taken whatever its
// kind.
void melee_start_room_kind3()
{
    if (melee_enter(melee_id(0x4C12))) {
        return;
    }
    uint8_t room = 0;
    if (melee_ds8(MELEE_MISSION_KIND) == KIND3_MISSION) {
        room = room_at(BOTTOM_ROW, FALLBACK_COLUMN, 0x4C24);
    } else {
        for (uint8_t n = 0; n < KIND3_DRAWS; ++n) {
            uint8_t column = melee_call8(melee_random_below, 0x4C36, {MELEE_ROOM_COLUMNS});
            room = room_at(BOTTOM_ROW, column, 0x4C42);
            if (melee_call8(melee_room_kind, 0x4C50, {room}) != KIND3_SHUT_KIND) {
                break;
            }
        }
    }
    cpu.ax = room;
    melee_return();
}

// A building kind outside 1-3 starts the hero in the bottom row's middle.
void melee_hero_start_room()
{
    if (melee_enter(melee_id(0x4BDC))) {
        return;
    }
    uint16_t room = 0;
    switch (melee_ds8(MELEE_BUILDING_KIND)) {
    case 1:
        room = melee_call8(melee_start_room_floors, 0x4BEC);
        break;
    case 2:
        room = melee_ds8(MELEE_KIND2_ENTRY_ROOM);
        break;
    case 3:
        room = melee_call8(melee_start_room_kind3, 0x4C00);
        break;
    default:
        room = room_at(BOTTOM_ROW, FALLBACK_COLUMN, 0x4C0A);
        break;
    }
    cpu.ax = room;
    melee_return();
}
