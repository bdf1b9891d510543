// The band of the field's scenery: a strip that enters at an edge and
// wanders inward in small steps, each cross section marked 254 at its ends,
// with one branch a field at most and dotted side lines beside it (250 for
// the dots, 253 for the ticks' inner parts). The band narrows as it goes
// and stops short of its own marks and the corner picture.
#include "game/battle/battle_rules.h"
#include "game/battle/battle_scenery.h"
#include "machine/pc/fatal.h"

using namespace battle_scenery;

uint32_t battle_band_watchdog = BATTLE_BAND_WATCHDOG;

namespace {

constexpr uint16_t STEP_LENGTH = 14;  // 1/16 pixel a band step
constexpr uint16_t PROBE_LENGTH = 64; // 4 pixels a look-ahead probe
constexpr int16_t NO_OBSTACLE = 999;

uint16_t curve_piece(uint16_t pen_at, uint16_t ret)
{
    return battle_call(battle_scenery_curve_piece, ret, {pen_at});
}

int16_t curve_terrain(uint16_t pen_at, uint16_t ret)
{
    return static_cast<int16_t>(battle_call(battle_scenery_curve_terrain, ret, {pen_at}));
}

uint16_t add(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a + b);
}

uint16_t sub(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a - b);
}

// The side line's point at distance `dist` on side s of the pen, in pixels.
void side_point(uint16_t pen_at, uint16_t dist, int16_t s, uint16_t& x, uint16_t& y, uint16_t ret)
{
    uint16_t heading = pen(pen_at, PEN_HEADING);
    auto nx = static_cast<uint16_t>(0u - sine_of(dist, heading, ret));
    uint16_t ny = cosine_of(dist, heading, static_cast<uint16_t>(ret + 8));
    if (s < 0) {
        nx = static_cast<uint16_t>(0u - nx);
        ny = static_cast<uint16_t>(0u - ny);
    }
    x = to_pixels(add(pen(pen_at, PEN_X), nx));
    y = to_pixels(add(pen(pen_at, PEN_Y), ny));
}

} // namespace

// (pen): the start on a random edge heading inward, the width, the side
// lines off.
void battle_scenery_layer_3()
{
    battle_enter(battle_id(0x545C));
    BattleFrame f(6);
    uint16_t p = f.arg(0);
    set_word(BATTLE_BAND_BRANCH_COUNT, 0);
    uint16_t r = random(0x5469);
    set_word(BATTLE_BAND_HALF_WIDTH, static_cast<uint16_t>(16 + (r >> 5) % 16));
    set_word(BATTLE_SIDE_DISTANCE, 320);
    for (uint16_t field :
         {BATTLE_BAND_STEP_COUNT, BATTLE_SIDE_STEP_COUNT, BATTLE_SIDE_LINE_LEFT, BATTLE_SIDE_LINE_RIGHT,
          BATTLE_SIDE_OFFSET_STEP, BATTLE_SIDE_OFFSET_TARGET, BATTLE_SIDE_OFFSET}) {
        set_word(field, 0);
    }
    uint16_t r2 = random(0x54A7);
    uint16_t x, y, heading;
    if ((r2 & 0x200) != 0) {
        x = static_cast<uint16_t>(32 + remainder(r2, 256));
        bool top = (r2 & 0x100) != 0;
        y = top ? 0 : 199;
        heading = top ? 0x4000 : 0xC000;
    } else {
        y = static_cast<uint16_t>(32 + remainder(r2, 136));
        bool left = (r2 & 0x100) != 0;
        x = left ? 0 : 319;
        heading = left ? 0 : 0x8000;
    }
    set_pen(p, PEN_X, static_cast<uint16_t>(x << 4));
    set_pen(p, PEN_Y, static_cast<uint16_t>(y << 4));
    set_pen(p, PEN_HEADING, heading);
    set_pen(p, PEN_BASE, heading);
    f.leave();
    battle_return();
}

// (pen): walks a band on a copy of the pen until a cross section ends it.
// The turn t holds for k + 1 steps and swings back at a quarter turn from
// the base heading.
void battle_scenery_layer_4()
{
    battle_enter(battle_id(0x5516));
    BattleFrame f(12);
    uint16_t l = f.local_offset(8);
    copy_pen(l, f.arg(0));
    int16_t k = 0, t = 0;
    for (uint32_t steps = 0;; ++steps) {
        if (steps >= battle_band_watchdog) {
            pc_fatal("recode: the band walk passed %u steps\n", static_cast<unsigned>(steps));
        }
        if (curve_piece(l, 0x5530) == 0) {
            break;
        }
        if (k == 0) {
            set_word(BATTLE_SUPPRESSED_SIDE, 0);
            uint16_t r = random(0x5545);
            k = static_cast<int16_t>(r >> 9);
            // The low 9 bits as a signed number, kept at least 20 from 0.
            auto nine = static_cast<int16_t>((r & 0x100) != 0 ? (r & 0x1FF) - 512 : r & 0x1FF);
            t = static_cast<int16_t>(nine > 0 ? nine + 20 : nine - 20);
            if (battle_call(battle_scenery_curve_step, 0x5585, {l, static_cast<uint16_t>(t)}) == 1) {
                t = static_cast<int16_t>(-t);
            }
            battle_call(battle_scenery_curve_pass, 0x559A,
                        {l, static_cast<uint16_t>(k), static_cast<uint16_t>(t)});
            if (sword(BATTLE_BAND_HALF_WIDTH) >= 2) {
                set_word(BATTLE_BAND_HALF_WIDTH, sub(word(BATTLE_BAND_HALF_WIDTH), 2));
            }
        } else {
            --k;
        }
        set_pen(l, PEN_HEADING, add(pen(l, PEN_HEADING), static_cast<uint16_t>(t)));
        advance(l, STEP_LENGTH, 0x55C4);
        if (battle_rules::abs_u(sub(pen(l, PEN_HEADING), pen(l, PEN_BASE))) >= 0x4000) {
            t = static_cast<int16_t>(-t);
        }
    }
    f.leave();
    battle_return();
}

// (pen, k, t): the field's one branch, turning the other way, when the band
// is wide, heads near its base and turns for long enough.
void battle_scenery_curve_pass()
{
    battle_enter(battle_id(0x55F0));
    BattleFrame f(18);
    uint16_t l = f.arg(0);
    auto k = static_cast<int16_t>(f.arg(1));
    auto t = static_cast<int16_t>(f.arg(2));
    if (sword(BATTLE_BAND_BRANCH_COUNT) <= 0 && k >= 60 && sword(BATTLE_BAND_HALF_WIDTH) >= 16 &&
        battle_rules::abs_u(sub(pen(l, PEN_BASE), pen(l, PEN_HEADING))) < 0x2000) {
        set_word(BATTLE_BAND_BRANCH_COUNT, add(word(BATTLE_BAND_BRANCH_COUNT), 1));
        set_word(BATTLE_SUPPRESSED_SIDE, t >= 0 ? 1 : 0xFFFF);
        auto t2 = static_cast<int16_t>(t <= 0 ? t + 400 : t - 400);
        uint16_t b = f.local_offset(8);
        copy_pen(b, l);
        auto swing = static_cast<int16_t>(static_cast<uint16_t>(t2 * k));
        set_pen(b, PEN_BASE, add(pen(b, PEN_HEADING), static_cast<uint16_t>(swing / 2)));
        uint16_t saved[4] = {word(BATTLE_BAND_HALF_WIDTH), word(BATTLE_SIDE_OFFSET),
                             word(BATTLE_SIDE_OFFSET_STEP), word(BATTLE_SIDE_OFFSET_TARGET)};
        for (int16_t i = 0; i < k; ++i) {
            if (curve_piece(b, 0x5694) == 0) {
                break;
            }
            set_pen(b, PEN_HEADING, add(pen(b, PEN_HEADING), static_cast<uint16_t>(t2)));
            advance(b, STEP_LENGTH, 0x56AC);
        }
        battle_call(battle_scenery_layer_4, 0x56D0, {b});
        set_word(BATTLE_BAND_HALF_WIDTH, saved[0]);
        set_word(BATTLE_SIDE_OFFSET, saved[1]);
        set_word(BATTLE_SIDE_OFFSET_STEP, saved[2]);
        set_word(BATTLE_SIDE_OFFSET_TARGET, saved[3]);
        set_word(BATTLE_SUPPRESSED_SIDE, t2 >= 0 ? 1 : 0xFFFF);
    }
    f.leave();
    battle_return();
}

// (pen): one cross section; 0 ends the band (no width left, an obstacle
// ahead, off the grid).
void battle_scenery_curve_piece()
{
    battle_enter(battle_id(0x5706));
    BattleFrame f(12);
    uint16_t l = f.arg(0);
    uint16_t result = 1;
    if (word(BATTLE_BAND_HALF_WIDTH) == 0) {
        copy_pen(BATTLE_BAND_PEN, l);
        result = 0;
    } else if (curve_terrain(l, 0x5738) < 40 ||
               terrain_byte(to_pixels(pen(l, PEN_X)), to_pixels(pen(l, PEN_Y)), 0x5758) == 0xFF) {
        result = 0;
    } else {
        battle_call(battle_scenery_curve_random, 0x5770, {l});
        uint16_t w = word(BATTLE_BAND_HALF_WIDTH);
        uint16_t heading = pen(l, PEN_HEADING);
        uint16_t s = sine_of(w, heading, 0x5784);
        uint16_t c = cosine_of(w, heading, 0x5794);
        uint16_t x = pen(l, PEN_X), y = pen(l, PEN_Y);
        uint16_t x1 = to_pixels(sub(x, s)), y1 = to_pixels(add(y, c));
        uint16_t x2 = to_pixels(add(x, s)), y2 = to_pixels(sub(y, c));
        set_terrain(x1, y1, SCENERY_EDGE_CODE, 0x57D6);
        set_terrain(x2, y2, SCENERY_EDGE_CODE, 0x57E6);
        uint16_t colour = word(BATTLE_BAND_COLOUR);
        line(x1, y1, x2, y2, colour, 0x5800);
        if (x1 != x2 && y1 != y2) {
            // A second line one pixel over closes the gaps between slanted
            // sections.
            switch (heading >> 14) {
            case 0:
                ++x1, ++y2;
                break;
            case 1:
                ++y1, --x2;
                break;
            case 2:
                --x1, --y2;
                break;
            default:
                --y1, ++x2;
                break;
            }
            line(x1, y1, x2, y2, colour, 0x586C);
            pixel(to_pixels(x), to_pixels(y), word(BATTLE_BAND_CENTRE_COLOUR), 0x588A);
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (pen, t): 1 when turning by t would bring the obstacle ahead nearer;
// only once the field has its branch.
void battle_scenery_curve_step()
{
    battle_enter(battle_id(0x5890));
    BattleFrame f(4);
    uint16_t l = f.arg(0);
    auto t = static_cast<int16_t>(f.arg(1));
    uint16_t result = 0;
    if (word(BATTLE_BAND_BRANCH_COUNT) != 0) {
        int16_t d0 = curve_terrain(l, 0x58A6);
        if (d0 != NO_OBSTACLE) {
            uint16_t a = t > 0 ? BATTLE_ANGLE_15 : static_cast<uint16_t>(0u - BATTLE_ANGLE_15);
            set_pen(l, PEN_HEADING, add(pen(l, PEN_HEADING), a));
            int16_t d1 = curve_terrain(l, 0x58D2);
            set_pen(l, PEN_HEADING, sub(pen(l, PEN_HEADING), a));
            result = d0 > d1 ? 1 : 0;
        }
    }
    cpu.ax = result;
    f.leave();
    battle_return();
}

// (pen): the free way ahead in pixels up to the band's own marks or the
// corner picture, after passing over the marks the pen stands on; 999 for
// no such obstacle within 100 pixels.
void battle_scenery_curve_terrain()
{
    battle_enter(battle_id(0x58F2));
    BattleFrame f(14);
    uint16_t l = f.arg(0);
    uint16_t px = pen(l, PEN_X), py = pen(l, PEN_Y);
    uint16_t heading = pen(l, PEN_HEADING);
    uint16_t dx = cosine_of(PROBE_LENGTH, heading, 0x5912);
    uint16_t dy = sine_of(PROBE_LENGTH, heading, 0x5922);
    int16_t prev = -2, n = 0, last = 0;
    auto probe = [&](uint16_t ret) {
        return static_cast<int16_t>(static_cast<int8_t>(terrain_byte(to_pixels(px), to_pixels(py), ret)));
    };
    while (n < 100) {
        int16_t c = probe(0x594A);
        last = c;
        if (c == -2) {
            prev = -2;
        } else if (prev != -2) {
            break;
        } else {
            prev = c;
        }
        px = add(px, dx), py = add(py, dy), n = static_cast<int16_t>(n + 4);
    }
    while (n <= 99) {
        int16_t c = probe(0x598E);
        last = c;
        if (c != 0) {
            break;
        }
        px = add(px, dx), py = add(py, dy), n = static_cast<int16_t>(n + 4);
    }
    cpu.ax = static_cast<uint16_t>(last == -2 || last == -11 ? n : NO_OBSTACLE);
    f.leave();
    battle_return();
}

// (pen): the side lines' points of one band step; every 32nd step either
// line may switch.
void battle_scenery_curve_random()
{
    battle_enter(battle_id(0x59CA));
    BattleFrame f;
    uint16_t l = f.arg(0);
    if (word(BATTLE_SIDE_LINE_RIGHT) != 0) {
        battle_call(battle_scenery_curve_draw, 0x59E0, {l, 1});
    }
    if (word(BATTLE_SIDE_LINE_LEFT) != 0) {
        battle_call(battle_scenery_curve_draw, 0x59F2, {l, 0xFFFF});
    }
    uint16_t n = word(BATTLE_BAND_STEP_COUNT);
    set_word(BATTLE_BAND_STEP_COUNT, add(n, 1));
    if ((n & 31) == 0) {
        uint16_t d = remainder(static_cast<uint16_t>(random(0x5A0A) >> 8), 10);
        if (d == 3) {
            set_word(BATTLE_SIDE_LINE_RIGHT, word(BATTLE_SIDE_LINE_RIGHT) == 0 ? 1 : 0);
        }
        if (d == 7) {
            set_word(BATTLE_SIDE_LINE_LEFT, word(BATTLE_SIDE_LINE_LEFT) == 0 ? 1 : 0);
        }
    }
    f.leave();
    battle_return();
}

// (pen, side): one point of a side line, a dot or, every fifth point, a
// tick toward the band; the corner picture's cells are left alone.
void battle_scenery_curve_draw()
{
    battle_enter(battle_id(0x5A3A));
    BattleFrame f(16);
    uint16_t l = f.arg(0);
    auto s = static_cast<int16_t>(f.arg(1));
    auto suppressed = sword(BATTLE_SUPPRESSED_SIDE);
    if (suppressed == 0 || suppressed != s) {
        if (word(BATTLE_SIDE_OFFSET) != word(BATTLE_SIDE_OFFSET_TARGET)) {
            set_word(BATTLE_SIDE_OFFSET, add(word(BATTLE_SIDE_OFFSET), word(BATTLE_SIDE_OFFSET_STEP)));
        }
        uint16_t dist = add(word(BATTLE_SIDE_DISTANCE), word(BATTLE_SIDE_OFFSET));
        uint16_t x, y;
        side_point(l, dist, s, x, y, 0x5A86);
        auto n = sword(BATTLE_SIDE_STEP_COUNT);
        set_word(BATTLE_SIDE_STEP_COUNT, add(static_cast<uint16_t>(n), 1));
        uint16_t colour = word(BATTLE_SIDE_LINE_COLOUR);
        if (n % 5 != 0) {
            if (terrain_byte(x, y, 0x5AE6) != 0xF5) {
                set_terrain(x, y, SCENERY_DOT_CODE, 0x5AFE);
                pixel(x, y, colour, 0x5B12);
            }
        } else {
            if (word(BATTLE_SIDE_OFFSET) == word(BATTLE_SIDE_OFFSET_TARGET)) {
                // The next wavering target from the seed, which this does
                // not advance.
                auto v = static_cast<int16_t>(static_cast<uint16_t>(word(BATTLE_SCENERY_SEED) << 3));
                auto target = static_cast<int16_t>(16 * (v % 7));
                set_word(BATTLE_SIDE_OFFSET_TARGET, static_cast<uint16_t>(target));
                set_word(BATTLE_SIDE_OFFSET_STEP, target >= sword(BATTLE_SIDE_OFFSET) ? 1 : 0xFFFF);
            }
            uint16_t qx, qy;
            side_point(l, sub(dist, 128), s, qx, qy, 0x5B62);
            auto mx = static_cast<uint16_t>((static_cast<int16_t>(x) + static_cast<int16_t>(qx)) / 2);
            auto my = static_cast<uint16_t>((static_cast<int16_t>(y) + static_cast<int16_t>(qy)) / 2);
            if (terrain_byte(x, y, 0x5BAE) != 0xF5) {
                set_terrain(x, y, SCENERY_DOT_CODE, 0x5BC6);
                set_terrain(mx, my, SCENERY_TICK_CODE, 0x5BD6);
                set_terrain(qx, qy, SCENERY_TICK_CODE, 0x5BE6);
                line(x, y, qx, qy, colour, 0x5C0A);
            }
        }
    }
    f.leave();
    battle_return();
}
