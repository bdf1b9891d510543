// The plan picture.
#include "tests/support/melee_plan_picture.h"

#include <string>

#include "game/melee/melee_data.h"
#include "machine/pc/memory.h"

namespace {

// Draws the floors side by side as a binary PPM, each a grid of 11 by 14 rooms of 8 by 8 pixels.
// Everything comes from the room records and four mission bytes in the emulated data segment. Each
// room is filled by its tag, then edged by its passages, then dotted, and this order matters
// because later pixels cover earlier ones.
constexpr int ROOM = 8, GAP = 4, COLUMNS = 11, ROWS = 14;

uint8_t record(int floor, int room, int field)
{
    // Records are 7 bytes and a floor takes 180 of them, more than the 154 rooms drawn: floor 1,
    // room 3, field 2 lies 7 * 183 + 2 = 1283 bytes on.
    return pc_read8(MELEE_DATA_SEGMENT,
                    static_cast<uint16_t>(MELEE_ROOM_RECORDS + 7 * (180 * floor + room) + field));
}

struct Rgb {
    uint8_t r, g, b;
};

Rgb tag_colour(uint8_t tag)
{
    if (tag == 0) {
        return {200, 200, 200};
    }
    // Equal tags get equal colours on every floor, with each part 64 to 223. Tag 1 gives 222, 87,
    // 153.
    auto mix = static_cast<uint32_t>(tag) * 2654435761u;
    return {static_cast<uint8_t>(64 + (mix >> 24) % 160), static_cast<uint8_t>(64 + (mix >> 16) % 160),
            static_cast<uint8_t>(64 + (mix >> 8) % 160)};
}

Rgb side_colour(uint8_t kind)
{
    switch (kind) {
    case PASSAGE_WALL:
        return {0, 0, 0};
    case PASSAGE_DOOR:
        return {150, 80, 0};
    case PASSAGE_GAP:
        return {255, 255, 0};
    // Magenta makes a passage kind outside the named ones stand out. Open sides do not come here,
    // as the caller leaves them in the fill colour.
    default:
        return {255, 0, 255};
    }
}

} // namespace

std::vector<uint8_t> melee_plan_picture(int floors)
{
    // Needs at least one floor. Two floors give 2 * 88 + 4 = 180 by 112 pixels; the gap between
    // them is not painted and stays white.
    const int width = floors * COLUMNS * ROOM + (floors - 1) * GAP, height = ROWS * ROOM;
    std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    size_t base = ppm.size();
    ppm.resize(base + 3 * static_cast<size_t>(width * height), 255);
    auto put = [&](int x, int y, Rgb c) {
        size_t at = base + 3 * static_cast<size_t>(y * width + x);
        ppm[at] = c.r;
        ppm[at + 1] = c.g;
        ppm[at + 2] = c.b;
    };
    uint8_t mission = pc_read8(MELEE_DATA_SEGMENT, MELEE_MISSION_ROOM);
    uint8_t object_floor = pc_read8(MELEE_DATA_SEGMENT, MELEE_OBJECT_FLOOR);
    uint8_t objective = pc_read8(MELEE_DATA_SEGMENT, MELEE_OBJECTIVE_ROOM);
    uint8_t objective_floor = pc_read8(MELEE_DATA_SEGMENT, MELEE_OBJECTIVE_FLOOR);
    for (int f = 0; f < floors; ++f) {
        for (int k = 0; k < COLUMNS * ROWS; ++k) {
            int x0 = f * (COLUMNS * ROOM + GAP) + (k % COLUMNS) * ROOM, y0 = (k / COLUMNS) * ROOM;
            Rgb fill = tag_colour(record(f, k, MELEE_ROOM_TAG));
            for (int y = 0; y < ROOM; ++y) {
                for (int x = 0; x < ROOM; ++x) {
                    put(x0 + x, y0 + y, fill);
                }
            }
            // Top and left from the room's record, bottom and right from its neighbours'.
            uint8_t top = record(f, k, MELEE_ROOM_PASSAGE_TOP), left = record(f, k, MELEE_ROOM_PASSAGE_LEFT);
            // The bottom row reads up to record 164, still within the floor's 180. A room in the
            // last column finds its right side in the first record of the next row.
            uint8_t bottom = record(f, k + 11, MELEE_ROOM_PASSAGE_TOP);
            uint8_t right = record(f, k + 1, MELEE_ROOM_PASSAGE_LEFT);
            // Neighbours each draw their common side, so a wall is two pixels thick. At a corner
            // the left and right sides cover the top and bottom.
            for (int i = 0; i < ROOM; ++i) {
                if (top != PASSAGE_OPEN) {
                    put(x0 + i, y0, side_colour(top));
                }
                if (bottom != PASSAGE_OPEN) {
                    put(x0 + i, y0 + ROOM - 1, side_colour(bottom));
                }
                if (left != PASSAGE_OPEN) {
                    put(x0, y0 + i, side_colour(left));
                }
                if (right != PASSAGE_OPEN) {
                    put(x0 + ROOM - 1, y0 + i, side_colour(right));
                }
            }
            // A dot is 2 by 2 pixels, moved by `dx` so that several can show: stairs take columns
            // 2 and 3, the mission room 3 and 4, the objective 1 and 2. One of the latter leaves a
            // white column of the stairs dot; both together hide it.
            auto dot = [&](Rgb c, int dx) {
                put(x0 + 2 + dx, y0 + 3, c);
                put(x0 + 3 + dx, y0 + 3, c);
                put(x0 + 2 + dx, y0 + 4, c);
                put(x0 + 3 + dx, y0 + 4, c);
            };
            if (record(f, k, MELEE_ROOM_STAIRS) != 0) {
                dot({255, 255, 255}, 0);
            }
            if (record(f, k, MELEE_ROOM_MARK) != 0) {
                // The mark's single pixel lies above and right of the dots, so none of them covers
                // it.
                put(x0 + 5, y0 + 2, {0, 0, 0});
            }
            if (f == object_floor && k == mission) {
                dot({255, 0, 0}, 1);
            }
            if (f == objective_floor && k == objective) {
                dot({0, 0, 255}, -1);
            }
        }
    }
    return ppm;
}
