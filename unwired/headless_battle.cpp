// The battle's second form: its set-up, numbers, trigonometry, terrain
// divisors, combat losses and the player's keys, over HeadlessBattleState.
// The tables are read by DS offset from the battle data copy.
#include "unwired/headless_battle.h"

#include <array>
#include <cstring>

#include "unwired/headless_battle_rules.h"

using namespace headless_battle;

namespace {

// Turns set-up values into battle parameters, computes angles, distances and losses in integer
// words, and turns key words into unit orders. Every table lookup goes through one shared copy of
// the data, so headless_battle_set_data has to run first; until then each table word reads 0. The
// set-up stores the figures and side value that the combat losses read later, and the key routines
// change the selection, cursor and unit targets in the same state. The constants here are byte
// offsets into the copy, while the entries are words.
constexpr uint16_t MEN_FACTORS = 96; // by difficulty 4e, +2 the enemy's other column
constexpr uint16_t THRESHOLDS = 108;
constexpr uint16_t STRIKE_TABLE_A = 5602;
constexpr uint16_t STRIKE_TABLE_B = 5642;
constexpr uint16_t SINE_TABLE = 6322;

std::array<uint8_t, HEADLESS_BATTLE_DATA_BYTES> data{};

int16_t clamp(int v, int lo, int hi)
{
    return static_cast<int16_t>(v < lo ? lo : v > hi ? hi : v);
}

// The offset is 32 bits wide so that a word read at FFFFh looks for its second byte at 10000h,
// past the end, instead of wrapping round to byte 0.
uint8_t data_byte(uint32_t offset)
{
    return offset < data.size() ? data[offset] : 0;
}

// The table's sine of a 16-bit angle, interpolated by its low byte.
int16_t sine_of(uint16_t angle)
{
    // The high byte picks one of 256 steps and the low byte the place within it. Entry i + 1
    // reaches 256, so the table needs 257 words. Angle 4080h lies halfway between entries 64 and
    // 65: with a step of 10 it adds (1280 + 128) >> 8 = 5.
    auto i = static_cast<uint16_t>(angle >> 8);
    int32_t t0 = headless_battle_data_word(static_cast<uint16_t>(SINE_TABLE + 2 * i));
    int32_t t1 = headless_battle_data_word(static_cast<uint16_t>(SINE_TABLE + 2 * (i + 1)));
    auto step = static_cast<int16_t>(static_cast<uint16_t>(t1 - t0));
    int32_t p = static_cast<int32_t>(angle & 0xFF) * step;
    return static_cast<int16_t>(static_cast<uint16_t>(t0 + ((p + 128) >> 8)));
}

int16_t scaled(int16_t length, int16_t value)
{
    // The value is a fraction of 32768, and 16384 rounds to the nearest: length 100 with value
    // 16384 gives 50. The unsigned shift still suits negative products, because only the low 16
    // bits are kept.
    int32_t p = static_cast<int32_t>(length) * value;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(p + 16384) >> 15));
}

void drop_dead_selection(HeadlessBattleState* s)
{
    // Called after each handled key, so that the next key does not give an order to a unit whose
    // state has become 0.
    if (s->selected != 0 && s->units[s->selected].state == 0) {
        s->selected = 0;
    }
}

void select_unit(HeadlessBattleState* s, int n)
{
    if (n <= 0 || n >= HEADLESS_BATTLE_UNITS) {
        return;
    }
    // Refusal leaves the former selection in place. On success the cursor jumps to the unit, whose
    // position in 1/16 pixel is shifted down to whole pixels.
    BattleUnit& u = s->units[n];
    if (u.state == 0 || u.men <= 0 || is_enemy(u) || !on_field(u)) {
        return;
    }
    s->selected = static_cast<int16_t>(n);
    s->cursor_x = static_cast<int16_t>(u.x >> 4);
    s->cursor_y = static_cast<int16_t>(u.y >> 4);
    u.state = 3;
    // The men left less an eighth of the starting strength: 100 men of 120 give 100 - 15 = 85.
    u.order = static_cast<int16_t>(u.men - u.starting_men / 8);
}

int nearest_to_cursor(HeadlessBattleState* s)
{
    int best = 0;
    int16_t best_distance = 0;
    for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
        const BattleUnit& u = s->units[n];
        if (u.state == 0 || is_enemy(u) || !on_field(u)) {
            continue;
        }
        // The cursor is in pixels, hence the factor 16. An exact_below of 0 keeps to the quick
        // estimate, which is enough for ranking; on a tie the lower number stays. With no
        // candidate the answer is 0, which select_unit refuses.
        int16_t d = headless_battle_distance(static_cast<int16_t>(u.x - 16 * s->cursor_x),
                                             static_cast<int16_t>(u.y - 16 * s->cursor_y), 0);
        if (best == 0 || d < best_distance) {
            best = n;
            best_distance = d;
        }
    }
    return best;
}

void order(HeadlessBattleState* s, char key)
{
    BattleUnit& u = s->units[s->selected];
    // A unit attacked or fighting takes no order: the blink counter is set and the unit stays
    // selected. The caller must have checked that selected is not 0.
    if (u.state == STATE_ATTACKED || u.state == STATE_FIGHT) {
        s->blink = 10;
        return;
    }
    auto cx = static_cast<int16_t>(16 * s->cursor_x), cy = static_cast<int16_t>(16 * s->cursor_y);
    auto dx = static_cast<int16_t>(cx - u.x), dy = static_cast<int16_t>(cy - u.y);
    u.state = 5;
    // '*' turns the unit on the spot towards the cursor. With the cursor exactly on the unit there
    // is no direction, and headless_battle_vector_angle would answer 8000h, so the facing is kept.
    if (key == '*') {
        u.target_x = u.x;
        u.target_y = u.y;
        u.target_angle = dx == 0 && dy == 0 ? u.facing : headless_battle_vector_angle(dx, dy);
    } else {
        u.target_x = cx;
        u.target_y = cy;
        // Below an estimate of 64 the distance is computed exactly, so the test against 32 (two
        // pixels) is not upset by the estimate's error. A shorter move, or one ordered with '-',
        // keeps the present facing.
        bool far = headless_battle_distance(dx, dy, 64) >= 32;
        u.target_angle = key != '-' && far ? headless_battle_vector_angle(dx, dy) : u.facing;
    }
    s->selected = 0;
}

bool ignored(uint16_t key)
{
    return key == 0 || key == 0x1000 || key == 0x2400 || key == 0x2F00;
}

void order_key(HeadlessBattleState* s, uint16_t key)
{
    // A BIOS key word holds the ASCII code in its low byte and the scan code in its high byte;
    // cursor keys have ASCII 0.
    auto ascii = static_cast<char>(key & 0xFF);
    auto scan = static_cast<uint8_t>(key >> 8);
    if (ascii == 0 && scan >= 0x47 && scan <= 0x51) {
        static constexpr int8_t DX[11] = {-1, 0, 1, 0, -1, 0, 1, 0, -1, 0, 1};
        static constexpr int8_t DY[11] = {-1, -1, -1, 0, 0, 0, 0, 0, 1, 1, 1};
        // 4Ah and 4Ch (the keypad's minus and centre) and 4Eh move nothing.
        if (scan == 0x4A || scan == 0x4C || scan == 0x4E) {
            return;
        }
        // The scan code less 47h indexes the direction tables, which run in keypad order from Home
        // to PgDn. A key moves the cursor 4 pixels, and the clamp keeps it in 8..314 by 3..191:
        // left from x = 8 gives 4, put back to 8.
        int k = scan - 0x47;
        s->cursor_x = clamp(s->cursor_x + 4 * DX[k], 8, 314);
        s->cursor_y = clamp(s->cursor_y + 4 * DY[k], 3, 191);
        return;
    }
    if (ascii == 0x1B) {
        s->selected = 0;
    } else if (ascii == '\r') {
        // The player unit whose rectangle holds the cursor.
        auto cx = static_cast<int16_t>(16 * s->cursor_x), cy = static_cast<int16_t>(16 * s->cursor_y);
        // The lowest number wins where rectangles overlap, and a miss keeps the old selection.
        // Unlike select_unit, this leaves the unit's state and order words alone.
        for (int n = 1; n <= s->unit_count && n < HEADLESS_BATTLE_UNITS; ++n) {
            const BattleUnit& u = s->units[n];
            if (u.state != 0 && !is_enemy(u) && contains(u, cx, cy)) {
                s->selected = static_cast<int16_t>(n);
                s->cursor_x = static_cast<int16_t>(u.x >> 4);
                s->cursor_y = static_cast<int16_t>(u.y >> 4);
                break;
            }
        }
    } else if (ascii == 'R' || ascii == 'r') {
        s->retreat = 1;
        headless_battle_retreat_all(s);
    } else if (ascii == '0' && s->selected == 0) {
        // '0' works only with nothing selected, while the digits 1 to 9 may switch straight from
        // one unit to another.
        select_unit(s, nearest_to_cursor(s));
    } else if (ascii >= '1' && ascii <= '9') {
        select_unit(s, ascii - '0');
    } else if ((ascii == '+' || ascii == '=' || ascii == '-' || ascii == '*') && s->selected != 0) {
        order(s, ascii);
    }
}

} // namespace

void headless_battle_set_data(const uint8_t* image)
{
    // The image must hold at least HEADLESS_BATTLE_DATA_BYTES bytes; it need not outlive the call.
    std::memcpy(data.data(), image, data.size());
}

int16_t headless_battle_data_word(uint16_t offset)
{
    // Low byte first, read as signed. The two bytes are bounded separately, so a word at the last
    // offset keeps its low byte and gets 0 for the high one.
    return static_cast<int16_t>(data_byte(offset) | data_byte(offset + 1u) << 8);
}

void headless_battle_setup(HeadlessBattleState* s, const HeadlessBattleSetup* setup)
{
    // Difficulty 1..3 becomes the row 0..2 of the factor table, four bytes a row. The seed, units
    // and grids are not touched here.
    int e = clamp(setup->difficulty, 1, 3) - 1;
    s->difficulty = static_cast<int16_t>(e);
    s->variant = static_cast<int16_t>(setup->variant);
    s->player_troops = clamp(setup->player_troops, 1, 128);
    s->enemy_troops = clamp(setup->enemy_troops, 1, 128);
    s->player_figure = clamp(setup->player_figure, 1, 128);
    int column = setup->variant == 3 || setup->variant == 7 ? 0 : 1;
    // Troops count as 128ths of the factor: 128 gives the whole factor, 64 half of it. The player
    // uses the second column; the enemy shares it except in variants 3 and 7.
    s->player_base = static_cast<int16_t>(
        s->player_troops * headless_battle_data_word(static_cast<uint16_t>(MEN_FACTORS + 2 + 4 * e)) / 128);
    s->enemy_base = static_cast<int16_t>(
        s->enemy_troops * headless_battle_data_word(static_cast<uint16_t>(MEN_FACTORS + 4 * e + 2 * column)) /
        128);
    int skill = setup->skill;
    s->side_value = static_cast<int16_t>(2 - skill);
    bool fixed_figure = (setup->variant >= 0 && setup->variant <= 3) || setup->variant == 7;
    if (fixed_figure) {
        // Skill 2 gives 64, the figure that adds nothing in headless_battle_combat_losses; each
        // skill point shifts it by 16, one point there.
        s->enemy_figure = static_cast<int16_t>((skill + 2) * 16);
    } else {
        int alt = setup->alternative_enemy_figure;
        // A fifth is taken off for each skill point below 2 and added for each above: 50 becomes
        // 40 at skill 1 and 60 at skill 3.
        s->enemy_figure = clamp(alt - alt / 5 * (2 - skill), 1, 128);
    }
    s->kept_value = static_cast<int16_t>(setup->kept_value);
    s->trend_off = static_cast<int16_t>(setup->trend_off);
    bool first_ring = setup->variant == 4 || setup->variant == 7 || setup->variant == 9;
    // 0 and 3 are the first places of the two rings of three that headless_battle_formation_keys
    // steps through.
    s->formation = first_ring ? 0 : 3;
    s->ended = 0;
    s->retreat = 0;
    s->sides_left = 0;
}

int16_t headless_battle_random(HeadlessBattleState* s)
{
    // The multiplication wraps at 32 bits by design. The answer is 0..32767 from the upper bits;
    // seed 0 gives 38. Each call advances the seed, so adding or reordering calls changes the
    // battle that follows from a given seed.
    s->seed = s->seed * 214013u + 2531011u;
    return static_cast<int16_t>((s->seed >> 16) & 0x7FFF);
}

int16_t headless_battle_scaled_sine(int16_t length, uint16_t angle)
{
    return scaled(length, sine_of(angle));
}

int16_t headless_battle_scaled_cosine(int16_t length, uint16_t angle)
{
    // The cosine is the sine a quarter circle on; the cast wraps C000h + 4000h to 0.
    return scaled(length, sine_of(static_cast<uint16_t>(angle + 0x4000)));
}

uint16_t headless_battle_vector_angle(int16_t dx, int16_t dy)
{
    // Both axes are settled first, which also keeps the divisor below from being 0. A zero vector
    // falls in here and gives 8000h.
    if (dy == 0) {
        return dx > 0 ? 0 : 0x8000;
    }
    if (dx == 0) {
        return dy > 0 ? 0x4000 : 0xC000;
    }
    // -32768 has no positive word; its size is taken as 32767.
    auto size = [](int16_t v) { return static_cast<int32_t>(v == INT16_MIN ? INT16_MAX : v < 0 ? -v : v); };
    int32_t x = size(dx), y = size(dy);
    bool steep = y > x;
    int32_t small = steep ? x : y, large = steep ? y : x;
    // The smaller side over the larger, in 16384ths, is bent into an angle of at most an eighth of
    // the circle, or slightly over. For dx = dy = 100, r is 16384, g 11469, k 8269 and a 8269,
    // against an exact 8192.
    int32_t r = small * 16384 / large;
    int32_t g = 4915 - r;
    g = g < 0 ? -g : g;
    int32_t k = 10240 - ((2816 * g) >> 14);
    auto a = static_cast<uint16_t>((r * k) >> 14);
    // The angle was measured from the nearer axis; the signs and steepness choose that axis and
    // whether to add or subtract.
    if (dy > 0) {
        if (dx > 0) {
            return steep ? static_cast<uint16_t>(0x4000 - a) : a;
        }
        return steep ? static_cast<uint16_t>(0x4000 + a) : static_cast<uint16_t>(0x8000 - a);
    }
    if (dx < 0) {
        return steep ? static_cast<uint16_t>(0xC000 - a) : static_cast<uint16_t>(0x8000 + a);
    }
    return steep ? static_cast<uint16_t>(0xC000 + a) : static_cast<uint16_t>(0 - a);
}

uint16_t headless_battle_isqrt(uint32_t n)
{
    // Zero has no highest bit for the loop below to find, and would lead to a division by 0.
    if (n == 0) {
        return 0;
    }
    int k = 31;
    while ((n >> k) == 0) {
        --k;
    }
    // Newton's steps from a guess of half the bits fall to the root.
    uint32_t g = n >> (k / 2);
    for (;;) {
        uint32_t next = (g + n / g) >> 1;
        // The guess starts no lower than the root, so the first step that fails to fall marks the
        // rounded-down root: 24 goes 6, 5, 4, then 5, and gives 4.
        if (next >= g) {
            return static_cast<uint16_t>(g);
        }
        g = next;
    }
}

int16_t headless_battle_distance(int16_t dx, int16_t dy, int16_t exact_below)
{
    int32_t a = dx < 0 ? -static_cast<int32_t>(dx) : dx, b = dy < 0 ? -static_cast<int32_t>(dy) : dy;
    int32_t large = a > b ? a : b, small = a > b ? b : a;
    // For 30 and 40 the estimate is 40 + 7, plus 3 near the diagonal, less 1: 49. With exact_below
    // 64 the root replaces it and gives 50. It is the estimate, not the true distance, that is
    // compared with exact_below.
    int32_t t = large + (small >> 2);
    // Near the diagonal the octagon bends up; then a 1/32 off.
    if (2 * small > large) {
        t += (3 * (2 * small - large)) >> 4;
    }
    t -= t >> 5;
    if (t < exact_below) {
        auto sx = static_cast<uint32_t>(a), sy = static_cast<uint32_t>(b);
        return static_cast<int16_t>(headless_battle_isqrt(sx * sx + sy * sy));
    }
    return static_cast<int16_t>(t > INT16_MAX ? INT16_MAX : t);
}

int16_t headless_battle_threshold_lookup(int16_t row, int16_t value, int16_t column)
{
    // A row is 64 bytes: two columns of eight pairs, each a limit and a result. The first limit
    // not above the value decides, so the order of the pairs matters. The result is stored one too
    // high; no match gives 0.
    auto at = static_cast<uint16_t>(THRESHOLDS + 64 * row + 32 * column);
    for (uint16_t k = 0; k < 8; ++k) {
        auto pair = static_cast<uint16_t>(at + 4 * k);
        if (headless_battle_data_word(pair) <= value) {
            return static_cast<int16_t>(headless_battle_data_word(static_cast<uint16_t>(pair + 2)) - 1);
        }
    }
    return 0;
}

int16_t headless_battle_cell_divisor(int16_t kind, uint8_t code)
{
    // No case gives 0, so the answer can be used as a divisor. Kind 2 is slowed twice as much as
    // the others by codes 247 and 249.
    switch (code) {
    case 247:
        return kind == 2 ? 2 : 1;
    case 249:
        return kind == 2 ? 8 : 4;
    case 253:
    case 254:
        return 2;
    default:
        return 1;
    }
}

int16_t headless_battle_combat_losses(HeadlessBattleState* s, const BattleUnit* unit,
                                      const BattleUnit* opponent, int16_t distance)
{
    // No state or no men on either side: nothing to take, and no ratio
    // to divide by.
    if (s == nullptr || unit == nullptr || opponent == nullptr || unit->state == 0 || opponent->state == 0 ||
        unit->men <= 0 || opponent->men <= 0) {
        return 0;
    }
    int16_t kind = kind_of(*unit), other_kind = kind_of(*opponent);
    if (kind < 1 || kind > 4) {
        return 0;
    }
    int own = unit->men, other = opponent->men;
    int figure = is_enemy(*unit) ? s->enemy_figure : s->player_figure;
    // A score is built up from the unit's side. These divisions drop the fraction towards 0, so a
    // morale of 60 counts the same as 64.
    int c = (unit->morale - 64) / 16 + (figure - 64) / 16;
    // Whole multiples of strength count: 100 men against 30 add 2, 30 against 100 take off 2, and
    // less than double changes nothing.
    c += other < own ? own / other - 1 : 1 - other / own;
    c += (own - 64) / 8;
    c += is_enemy(*unit) ? 4 - s->side_value : s->side_value + 4;
    // The difference wraps round the circle. It is tested as it stands for 8 points, then shifted
    // a quarter circle either way for 6.
    auto d = static_cast<uint16_t>(unit->facing - opponent->facing);
    if (near_angle(d)) {
        c += 8;
    }
    if (near_angle(static_cast<uint16_t>(d - 0x4000)) || near_angle(static_cast<uint16_t>(d + 0x4000))) {
        c += 6;
    }
    // Kinds 3 and 4 lose points at long range, and kind 4 gains at 1..32; contact at 0 and the
    // range 33..64 change nothing.
    bool far = distance >= 65 && distance <= 128;
    if (kind == 3 && far) {
        c -= 3;
    }
    if (kind == 4 && far) {
        c -= 5;
    }
    if (kind == 4 && distance >= 1 && distance <= 32) {
        c += 4;
    }
    // Kinds 1, 4 and 2 form a ring of advantage: 1 over 4, 4 over 2, 2 over 1. Kind 3 stands
    // outside it.
    if ((kind == 1 && other_kind == 4) || (kind == 2 && other_kind == 1) || (kind == 4 && other_kind == 2)) {
        c += 2;
    }
    if (unit->state == STATE_FIGHT) {
        c += unit->terrain;
    }
    // The clamped score plus a draw of 0..7 gives 0..19, so a strike table needs 20 words; table
    // A's 40 bytes end just where table B starts. The early returns above draw no random number.
    int index = clamp(c, 0, 12) + (headless_battle_random(s) & 7);
    uint16_t table = kind == 1 || kind == 3 ? STRIKE_TABLE_A : STRIKE_TABLE_B;
    int v = headless_battle_data_word(static_cast<uint16_t>(table + 2 * index));
    if (s->placed_count <= 4) {
        v *= 2;
    }
    // A third, rounded up: 7 gives 3. The doubling comes first, so 7 doubled gives 5, not 6.
    return static_cast<int16_t>((v + 2) / 3);
}

void headless_battle_order_keys(HeadlessBattleState* s, const HeadlessBattleKeys* keys, int16_t phase)
{
    for (int i = 0; i < keys->count; ++i) {
        const HeadlessBattleKey& k = keys->entries[i];
        // Keys are taken in list order, and those of other phases are passed over without being
        // used up, so the same list can be given for each phase.
        if (k.phase != phase || ignored(k.key)) {
            continue;
        }
        order_key(s, k.key);
        drop_dead_selection(s);
    }
}

int headless_battle_formation_keys(HeadlessBattleState* s, uint16_t key)
{
    if (ignored(key) || (key & 0x8000) != 0) {
        return 0;
    }
    auto ascii = static_cast<char>(key & 0xFF);
    if (ascii == '+' || ascii == '\r') {
        return 1;
    }
    auto scan = static_cast<uint8_t>(key >> 8);
    // The choice stays within its ring, 0..2 or 3..5. Adding 2 modulo 3 steps back without going
    // negative: down from 3 gives 5.
    int ring = s->formation >= 3 ? 3 : 0;
    int place = s->formation - ring;
    if (ascii == 0 && scan == 0x48) {
        s->formation = static_cast<int16_t>(ring + (place + 1) % 3);
    } else if (ascii == 0 && scan == 0x50) {
        s->formation = static_cast<int16_t>(ring + (place + 2) % 3);
    } else if (ascii == 0 && (scan == 0x4B || scan == 0x4D)) {
        s->formation_toggle = static_cast<int16_t>(s->formation_toggle ^ 1);
    }
    return 0;
}
