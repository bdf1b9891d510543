// The battle form's field and armies: the terrain drawn from the random
// numbers (a curve with its edges, clusters of fields, a marsh) and both
// armies placed from the formation lists of the battle data copy.
#include <initializer_list>

#include "unwired/headless_battle.h"
#include "unwired/headless_battle_rules.h"

using namespace headless_battle;

namespace {

// Depth counts from 0, so one chain of clusters holds at most 11 centres, each 8 cells from the
// one before.
constexpr int CLUSTER_DEPTH = 10;
constexpr int FLOOD_DEPTH = 30;
constexpr int CURVE_STEPS = 1200; // more than any curve across the field takes
constexpr int16_t CURVE_STEP = 14 * 16;
// 1584 is not a multiple of the probe's step of 64, so the 24th and last sample lies at 1536.
constexpr int16_t PROBE_REACH = 99 * 16;
constexpr int LIST_UNITS = 9;
constexpr int LIST_RECORDS = 24;
constexpr int16_t PATH_CUT = 2400;

// The number is cut to 16 unsigned bits before the remainder, so the result lies in 0 to n - 1 and
// cannot be negative. n must not be 0. Each call uses up one number of the sequence, so an added
// or dropped call changes everything drawn after it.
uint16_t random_below(HeadlessBattleState* s, uint16_t n)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(headless_battle_random(s)) % n);
}

bool inside(int column, int row)
{
    return column >= 0 && row >= 0 && column < HEADLESS_BATTLE_COLUMNS && row < HEADLESS_BATTLE_ROWS;
}

// Points for which cell_of finds no cell are dropped, so the curve can draw its sides past the
// field's border without a test of its own.
void set_code(HeadlessBattleState* s, int16_t x, int16_t y, uint8_t code)
{
    int c = 0, r = 0;
    if (cell_of(x, y, &c, &r)) {
        s->terrain[r][c] = code;
    }
}

int16_t list_word(uint16_t entry, uint16_t k)
{
    return headless_battle_data_word(static_cast<uint16_t>(entry + 2 * k));
}

// A list's entries: from the list pointer, up to its 0 word, a group's
// ninth unit or the 24th record.
int list_entries(bool enemy, int formation, uint16_t* first, uint16_t* size)
{
    *first = static_cast<uint16_t>(headless_battle_data_word(
        static_cast<uint16_t>((enemy ? ENEMY_LISTS : PLAYER_LISTS) + 2 * formation)));
    *size = formation >= 3 ? 14 : 6;
    // Entries hold 3 words in formations 0 to 2 (kind, x, y) and 7 from formation 3 on, the extra
    // four being two path offsets. A kind word of 0 therefore ends the list.
    int n = 0;
    while (n < LIST_UNITS && n < LIST_RECORDS &&
           headless_battle_data_word(static_cast<uint16_t>(*first + *size * n)) != 0) {
        ++n;
    }
    return n;
}

// The start, the first target and the second target, all in 1/16 pixel.
struct Placed {
    int16_t x, y, tx, ty, t2x, t2y;
};

// An entry's points on the field: in 1/16 pixel, the path cut, the
// player's side turned round and a mirrored formation flipped.
Placed entry_points(uint16_t entry, bool enemy, bool moving, bool mirrored)
{
    Placed p{};
    p.x = static_cast<int16_t>(list_word(entry, 1) * 16);
    p.y = static_cast<int16_t>(list_word(entry, 2) * 16);
    p.tx = p.x;
    p.ty = p.y;
    // Each offset counts from the point before it. Formations without a path get both targets
    // equal to the start.
    if (moving) {
        p.tx = static_cast<int16_t>(p.x + list_word(entry, 3) * 16);
        p.ty = static_cast<int16_t>(p.y + list_word(entry, 4) * 16);
        p.t2x = static_cast<int16_t>(p.tx + list_word(entry, 5) * 16);
        p.t2y = static_cast<int16_t>(p.ty + list_word(entry, 6) * 16);
        // The cut comes after both points are summed, so the second is measured from the uncut
        // first. With ty at 2600 and a last offset of -20 pixels, t2y is 2280 and stays, while ty
        // becomes 2400.
        p.ty = p.ty > PATH_CUT ? PATH_CUT : p.ty;
        p.t2y = p.t2y > PATH_CUT ? PATH_CUT : p.t2y;
    } else {
        p.t2x = p.tx;
        p.t2y = p.ty;
    }
    // Turning the finished points, not the offsets, keeps the sums above the same for both sides.
    // A y of 160 becomes 3024, and the path cut at 2400 becomes a lower bound of 784.
    if (!enemy) {
        for (int16_t* y : {&p.y, &p.ty, &p.t2y}) {
            *y = static_cast<int16_t>(3184 - *y);
        }
    }
    if (mirrored) {
        for (int16_t* x : {&p.x, &p.tx, &p.t2x}) {
            *x = static_cast<int16_t>(FIELD_X - *x);
        }
    }
    return p;
}

// Applies to an angle the same flips entry_points applies to the points; the two must agree.
// 0x4000 becomes 0xC000 for the player, and mirroring leaves both of these unchanged, since they
// point along y.
uint16_t turned(uint16_t angle, bool enemy, bool mirrored)
{
    if (!enemy) {
        angle = static_cast<uint16_t>(0u - angle);
    }
    if (mirrored) {
        angle = static_cast<uint16_t>(0x8000u - angle);
    }
    return angle;
}

// The most men one entry may receive: 8 per rank, doubled for kind 1, with a rank below 1 counted
// as 1. Rank 2 gives 16, or 32 for kind 1.
int16_t capacity(int16_t kind)
{
    int rank = kind_word(kind, KIND_RANK);
    int cap = 8 * (rank > 0 ? rank : 1) * (kind == 1 ? 2 : 1);
    return static_cast<int16_t>(cap);
}

} // namespace

// Fills single empty cells between two cells of the code, first along rows, then along columns.
// The column pass sees what the row pass filled. Gaps of two cells and the four corner cells stay
// as they are.
void headless_battle_close_gaps(HeadlessBattleState* s, uint8_t code)
{
    for (auto& row : s->terrain) {
        for (int c = 1; c + 1 < HEADLESS_BATTLE_COLUMNS; ++c) {
            if (row[c] == 0 && row[c - 1] == code && row[c + 1] == code) {
                row[c] = code;
            }
        }
    }
    for (int c = 0; c < HEADLESS_BATTLE_COLUMNS; ++c) {
        for (int r = 1; r + 1 < HEADLESS_BATTLE_ROWS; ++r) {
            if (s->terrain[r][c] == 0 && s->terrain[r - 1][c] == code && s->terrain[r + 1][c] == code) {
                s->terrain[r][c] = code;
            }
        }
    }
}

// Spreads 249 from a start cell through empty cells only, so it flows round whatever was drawn
// earlier. A start cell that is already taken leaves the field unchanged and draws no random
// numbers.
void headless_battle_flood_fill(HeadlessBattleState* s, int column, int row, int depth)
{
    if (depth > FLOOD_DEPTH || !inside(column, row) || s->terrain[row][column] != 0) {
        return;
    }
    // Marked before the recursion, so that the neighbours' calls find this cell taken and do not
    // come back to it.
    s->terrain[row][column] = 249;
    static constexpr int DC[4] = {1, -1, 0, 0}, DR[4] = {0, 0, 1, -1};
    for (int k = 0; k < 4; ++k) {
        // Down to depth 4 all four neighbours are tried and no number is drawn; deeper, each is
        // skipped half the time, which frays the border.
        if (depth > 4 && (headless_battle_random(s) & 1) != 0) {
            continue;
        }
        headless_battle_flood_fill(s, column + DC[k], row + DR[k], depth + 1);
    }
}

// Samples the ray one cell at a time and returns 1 at the first 245 or 254. Since
// headless_battle_curve writes 254 itself, this also finds parts of the curve already drawn.
int headless_battle_curve_probe(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t heading)
{
    for (int16_t d = 64; d <= PROBE_REACH; d = static_cast<int16_t>(d + 64)) {
        auto px = static_cast<int16_t>(x + headless_battle_scaled_cosine(d, heading));
        auto py = static_cast<int16_t>(y + headless_battle_scaled_sine(d, heading));
        uint8_t code = terrain_at(s, px, py);
        if (code == 245 || code == 254) {
            return 1;
        }
    }
    return 0;
}

// Marks the cell one step outside the curve's side, only if empty. Steps 4, 9, 14 and so on give
// 253, the others 250.
void headless_battle_curve_edges(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t outward, int step)
{
    auto px = static_cast<int16_t>(x + headless_battle_scaled_cosine(64, outward));
    auto py = static_cast<int16_t>(y + headless_battle_scaled_sine(64, outward));
    if (terrain_at(s, px, py) == 0) {
        set_code(s, px, py, step % 5 == 4 ? 253 : 250);
    }
}

// Draws a block of 247 round the centre and tries four more centres. A centre on 245, 247 or 255
// ends the branch, but other codes, the curve's 254 among them, are drawn over.
void headless_battle_cluster_fill(HeadlessBattleState* s, int column, int row, int depth)
{
    if (depth > CLUSTER_DEPTH || !inside(column, row)) {
        return;
    }
    uint8_t here = s->terrain[row][column];
    if (here == 245 || here == 247 || here == 255) {
        return;
    }
    // The width is 4 to 12 cells, the height 12. Width 9 at column 20 covers columns 16 to 24.
    int width = 4 + random_below(s, 9);
    for (int r = row - 6; r < row + 6; ++r) {
        for (int c = column - width / 2; c < column - width / 2 + width; ++c) {
            if (inside(c, r) && s->terrain[r][c] != 245 && s->terrain[r][c] != 255) {
                s->terrain[r][c] = 247;
            }
        }
    }
    // A centre 8 cells away lies outside even the widest block just drawn, which reaches 6 cells
    // back and 5 forward, so this block's own 247 does not stop the next call.
    static constexpr int DC[4] = {8, -8, 0, 0}, DR[4] = {0, 0, 8, -8};
    for (int k = 0; k < 4; ++k) {
        if ((headless_battle_random(s) & 1) != 0) {
            continue;
        }
        headless_battle_cluster_fill(s, column + DC[k], row + DR[k], depth + 1);
    }
}

// Walks the middle line and marks a point on each side at half_width. It ends when the middle
// leaves the field or the steps run out.
void headless_battle_curve(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t heading, int16_t half_width)
{
    bool edges[2] = {false, false};
    for (int step = 0; step < CURVE_STEPS; ++step) {
        if (x < 0 || y < 0 || x >= FIELD_X || y >= FIELD_Y) {
            return;
        }
        heading = static_cast<uint16_t>(heading + random_below(s, 41) - 20);
        // Every eighth step tries a bend of 400 either way, about 2 degrees, and takes it only if
        // the probe finds nothing ahead. The random wobble of up to 20 is applied without a probe.
        if (step % 8 == 7) {
            auto bend = static_cast<uint16_t>((headless_battle_random(s) & 1) != 0 ? 400 : 0u - 400u);
            if (headless_battle_curve_probe(s, x, y, static_cast<uint16_t>(heading + bend)) == 0) {
                heading = static_cast<uint16_t>(heading + bend);
            }
        }
        for (int side = 0; side < 2; ++side) {
            auto outward = static_cast<uint16_t>(heading + (side == 0 ? 0x4000 : 0xC000));
            auto px = static_cast<int16_t>(x + headless_battle_scaled_cosine(half_width, outward));
            auto py = static_cast<int16_t>(y + headless_battle_scaled_sine(half_width, outward));
            set_code(s, px, py, 254);
            if (edges[side]) {
                headless_battle_curve_edges(s, px, py, outward, step);
            }
        }
        // Both edges start switched off. Every 32 steps each has one chance in ten to switch over,
        // and as 3 and 7 exclude each other, they do not switch together.
        if (step % 32 == 31) {
            uint16_t v = random_below(s, 10);
            edges[0] = v == 3 ? !edges[0] : edges[0];
            edges[1] = v == 7 ? !edges[1] : edges[1];
        }
        x = static_cast<int16_t>(x + headless_battle_scaled_cosine(CURVE_STEP, heading));
        y = static_cast<int16_t>(y + headless_battle_scaled_sine(CURVE_STEP, heading));
    }
}

// The order matters: the 245 corner must stand before the curve probes for it and the clusters
// avoid it, and the flood fill comes last because it enters only empty cells.
void headless_battle_generate_field(HeadlessBattleState* s)
{
    for (int r = 0; r < HEADLESS_BATTLE_ROWS; ++r) {
        for (int c = 0; c < HEADLESS_BATTLE_COLUMNS; ++c) {
            s->terrain[r][c] = 0;
            s->occupancy[r][c] = 0;
        }
    }
    if (s->kept_value != 0) {
        bool bottom = (headless_battle_random(s) & 1) != 0;
        bool right = (headless_battle_random(s) & 1) != 0;
        int r0 = bottom ? HEADLESS_BATTLE_ROWS - 9 : 0, c0 = right ? HEADLESS_BATTLE_COLUMNS - 9 : 0;
        for (int r = r0; r < r0 + 9; ++r) {
            for (int c = c0; c < c0 + 9; ++c) {
                s->terrain[r][c] = 245;
            }
        }
    }
    // The curve enters at the top edge heading down, within 22.5 degrees of straight, with a half
    // width of 3 to 6 cells.
    auto x = static_cast<int16_t>(random_below(s, 320) * 16);
    auto heading = static_cast<uint16_t>(0x4000 + random_below(s, 8192) - 4096);
    auto half = static_cast<int16_t>((3 + random_below(s, 4)) * 64);
    headless_battle_curve(s, x, 0, heading, half);

    int c = 2 + random_below(s, 80), r = 2 + random_below(s, 50);
    headless_battle_cluster_fill(s, c, r, 0);
    // A second cluster is tried only if the first one took hold; a first centre on the 245 corner
    // leaves the cell as it was.
    if (s->terrain[r][c] == 247) {
        headless_battle_cluster_fill(s, 2 + random_below(s, 80), 2 + random_below(s, 50), 0);
    }
    headless_battle_close_gaps(s, 247);
    if (s->player_figure != s->enemy_figure) {
        headless_battle_flood_fill(s, 2 + random_below(s, 80), 2 + random_below(s, 50), 0);
        headless_battle_close_gaps(s, 249);
    }
    // Moves the random sequence on by 100 numbers, so whatever is drawn afterwards depends on this
    // count.
    for (int k = 0; k < 100; ++k) {
        headless_battle_random(s);
    }
}

// Rebuilds the whole record from one list entry. The entry's low three bits give the kind, and 8
// is added for the enemy.
void headless_battle_place_unit(HeadlessBattleState* s, int number, bool enemy, int formation, bool mirrored,
                                uint16_t entry, int16_t men)
{
    BattleUnit& u = s->units[number];
    u = BattleUnit{};
    bool moving = formation >= 3;
    auto kind = static_cast<int16_t>(headless_battle_data_word(entry) & 7);
    Placed p = entry_points(entry, enemy, moving, mirrored);
    u.number = static_cast<int16_t>(number);
    u.kind = static_cast<int16_t>(kind | (enemy ? 8 : 0));
    u.state = moving ? STATE_DEPLOYING : STATE_STANDING;
    u.men = u.starting_men = men;
    u.x = p.x;
    u.y = p.y;
    u.target_x = p.tx;
    u.target_y = p.ty;
    u.target2_x = p.t2x;
    u.target2_y = p.t2y;
    // Must be set before the two target angles, because toward falls back on the facing when the
    // two points coincide and there is no direction to measure.
    u.facing = turned(0x4000, enemy, mirrored);
    auto toward = [&](int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
        auto dx = static_cast<int16_t>(x1 - x0), dy = static_cast<int16_t>(y1 - y0);
        return dx == 0 && dy == 0 ? u.facing : headless_battle_vector_angle(dx, dy);
    };
    u.target_angle = toward(p.x, p.y, p.tx, p.ty);
    u.target2_angle = toward(p.tx, p.ty, p.t2x, p.t2y);
    u.speed = kind_word(kind, KIND_SPEED);
    u.turn_rate = kind_word(kind, KIND_TURN);
    int figure = enemy ? s->enemy_figure : s->player_figure;
    int morale = kind_word(kind, KIND_MORALE);
    // Up to 24 takes 15 off, 25 to 48 takes 5 off, 49 to 71 changes nothing, 72 to 96 adds 5 and
    // more adds 15.
    morale += figure <= 24 ? -15 : figure <= 48 ? -5 : figure > 96 ? 15 : figure >= 72 ? 5 : 0;
    u.morale = u.pass_morale = static_cast<int16_t>(morale);
    u.image_base = headless_battle_data_word(static_cast<uint16_t>(IMAGE_BASES + 2 * (u.kind & 15)));
}

// Numbers the units consecutively from first and returns the next free number, which the caller
// passes on for the other side.
int headless_battle_place_side(HeadlessBattleState* s, bool enemy, int formation, bool mirrored, int first)
{
    uint16_t entry = 0, size = 0;
    int n = list_entries(enemy, formation, &entry, &size);
    int troops = enemy ? s->enemy_base : s->player_base;
    int number = first;
    for (int k = 0; k < n && number < HEADLESS_BATTLE_UNITS; ++k) {
        auto at = static_cast<uint16_t>(entry + size * k);
        auto kind = static_cast<int16_t>(headless_battle_data_word(at) & 7);
        // The remainder is dropped: 100 troops over 7 entries give 14 each, 98 in all, before the
        // capacity limit. An empty list does not reach this division.
        int share = troops / n;
        int16_t men = static_cast<int16_t>(share < 1 ? 1 : share > capacity(kind) ? capacity(kind) : share);
        headless_battle_place_unit(s, number, enemy, formation, mirrored, at, men);
        ++s->placed_count;
        int owner = number++;
        // Kinds 3 and 4 get a second record under the next number, which carries their shots. Its
        // attached value of -1 marks it as such, while the owner's attached holds its number.
        if ((kind == 3 || kind == 4) && number < HEADLESS_BATTLE_UNITS) {
            BattleUnit& a = s->units[number];
            a = BattleUnit{};
            a.number = static_cast<int16_t>(number);
            a.kind = static_cast<int16_t>((kind == 3 ? 5 : 6) | (enemy ? 8 : 0));
            a.attached = -1;
            a.target_unit = static_cast<int16_t>(owner);
            a.speed = kind_word(kind_of(a), KIND_SPEED);
            s->units[owner].attached = static_cast<int16_t>(number);
            ++number;
        }
    }
    return number;
}

// Tries three random formations, each plain and mirrored, and scores the ground under the starting
// points, so the terrain must be drawn first. If every try is rejected, formation 0 unmirrored
// remains.
void headless_battle_choose_deployment(HeadlessBattleState* s, int* formation, bool* mirrored)
{
    int best_score = 0;
    bool found = false;
    *formation = 0;
    *mirrored = false;
    for (int t = 0; t < 3; ++t) {
        int f = random_below(s, 6);
        for (bool m : {false, true}) {
            uint16_t entry = 0, size = 0;
            int n = list_entries(true, f, &entry, &size);
            int score = 0;
            bool rejected = false;
            for (int k = 0; k < n; ++k) {
                auto at = static_cast<uint16_t>(entry + size * k);
                Placed p = entry_points(at, true, f >= 3, m);
                uint8_t code = terrain_at(s, p.x, p.y);
                score += code == 247                  ? 2
                         : code == 250                ? 1
                         : code == 253                ? -1
                         : code == 252 || code == 254 ? -2
                         : code == 249                ? -3
                                                      : 0;
                // A single unit of kind 2 starting on 249 rules the layout out, whatever its
                // score.
                rejected = rejected || (code == 249 && (headless_battle_data_word(at) & 7) == 2);
            }
            // The found flag lets a first layout with a negative score be taken; later ones must
            // score strictly higher, so a tie keeps the earlier.
            if (!rejected && (!found || score > best_score)) {
                found = true;
                best_score = score;
                *formation = f;
                *mirrored = m;
            }
        }
    }
}

void headless_battle_place_armies(HeadlessBattleState* s)
{
    for (BattleUnit& u : s->units) {
        u = BattleUnit{};
    }
    s->placed_count = 0;
    int formation = 0;
    bool mirrored = false;
    headless_battle_choose_deployment(s, &formation, &mirrored);
    s->enemy_formation = static_cast<int16_t>(formation);
    s->enemy_mirrored = mirrored ? 1 : 0;
    // Numbering starts at 1 because 0 stands for no unit in the occupancy map and in the collision
    // result. The player's units come first and the enemy's follow directly.
    int next = headless_battle_place_side(s, false, s->formation, s->formation_toggle != 0, 1);
    next = headless_battle_place_side(s, true, formation, mirrored, next);
    // Counts the shot records too, so loops up to unit_count must tell them apart by attached.
    s->unit_count = static_cast<int16_t>(next - 1);
    s->selected = 0;
}
