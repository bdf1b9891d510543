// Units as turned rectangles: points moved between the field and a unit's
// own frame (u along its facing, v across it), the unit's box sized by its
// figures, the point-in-unit test, the pair geometry of two units, and the
// angle between two points; with the battle's fixed-point trigonometry
// they rest on.
#include <cstdint>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "rtl/rtl_battle.h"

namespace {

uint16_t cosine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_cosine, ret, {length, angle});
}

uint16_t sine_of(uint16_t length, uint16_t angle, uint16_t ret)
{
    return battle_call(battle_scaled_sine, ret, {length, angle});
}

uint16_t add(uint16_t a, uint16_t b)
{
    // Words wrap at 65536, which lets signed coordinates and angles share this arithmetic: 0 -
    // 4000h is C000h, a quarter turn back.
    return static_cast<uint16_t>(a + b);
}

uint16_t sub(uint16_t a, uint16_t b)
{
    return static_cast<uint16_t>(a - b);
}

uint16_t point_x(uint16_t point)
{
    // A point is the address of an x word with its y word directly after it. battle_choose_charge
    // passes a unit's address plus UNIT_X as a point, so UNIT_Y must stay next to UNIT_X.
    return battle_ds16(point);
}

uint16_t point_y(uint16_t point)
{
    return battle_ds16(static_cast<uint16_t>(point + 2));
}

// A box word: the table's pixel word at the figure count, in 1/16 pixel.
uint16_t box_word(uint16_t table, uint16_t figures)
{
    // A pixel word of 12 becomes 192; a negative one keeps its sign through the shift, FFF4h (-12)
    // becoming FF40h (-192).
    return static_cast<uint16_t>(battle_ds16(static_cast<uint16_t>(table + 2 * figures)) << 4);
}

uint32_t dx_ax()
{
    return static_cast<uint32_t>(cpu.dx) << 16 | cpu.ax;
}

uint32_t long_op(void (*member)(), uint32_t a, uint32_t b, uint16_t ret)
{
    // Each operand is passed low word first, and the 32-bit answer is taken from DX:AX before
    // another call can overwrite those registers.
    battle_call_member(member, ret,
                       {static_cast<uint16_t>(a), static_cast<uint16_t>(a >> 16), static_cast<uint16_t>(b),
                        static_cast<uint16_t>(b >> 16)});
    return dx_ax();
}

// The rounded product of a length and a looked-up value, in AX and DX.
void scaled(void (*lookup)(), uint16_t ret)
{
    // This opens the frame on the arguments of the function that called it, length then angle, and
    // also leaves and returns for it. The caller must therefore have done its battle_enter and
    // must do nothing afterwards.
    BattleFrame f;
    battle_call(lookup, ret, {f.arg(1)});
    auto p = static_cast<int32_t>(static_cast<int16_t>(f.arg(0))) * static_cast<int16_t>(cpu.ax);
    // The looked-up value counts 32768 as one, and adding half of that rounds to nearest. Length 5
    // with value 16384 gives 81920 + 16384 = 98304, shifted down to 3. Only the low word is kept,
    // so the unsigned shift serves negative products too.
    auto result = static_cast<uint16_t>(static_cast<uint32_t>(p + 16384) >> 15);
    cpu.ax = cpu.dx = result;
    f.leave();
    battle_return();
}

} // namespace

// ---- Trigonometry ---------------------------------------------------------------------

// BX = angle: the table's sine interpolated by the angle's low byte, in BX.
void battle_sine_lookup()
{
    battle_enter(battle_id(0x63E5));
    uint16_t angle = cpu.bx;
    // A full turn is 65536, so the high byte selects one of 256 intervals. The last interval reads
    // entry 256 as its end, so the table needs 257 words.
    auto i = static_cast<uint16_t>(angle >> 8);
    uint16_t fraction = angle & 0xFF;
    uint16_t t0 = battle_ds16(static_cast<uint16_t>(BATTLE_SINE_TABLE + 2 * i));
    uint16_t t1 = battle_ds16(static_cast<uint16_t>(BATTLE_SINE_TABLE + 2 * (i + 1)));
    // The difference is taken as signed so that falling stretches interpolate downward. From 1000
    // to 1200 with fraction 64, p is 12800 and the rounded step 50, giving 1050.
    int32_t p = static_cast<int32_t>(fraction) * static_cast<int16_t>(static_cast<uint16_t>(t1 - t0));
    auto rounded = static_cast<uint16_t>(static_cast<uint32_t>(p + 128) >> 8);
    cpu.bx = static_cast<uint16_t>(t0 + rounded);
    cpu.dx = static_cast<uint16_t>(static_cast<uint32_t>(p) >> 16);
    cpu.ax = static_cast<uint16_t>(p);
    battle_return();
}

// (angle).
void battle_cosine()
{
    battle_enter(battle_id(0x63CB));
    BattleFrame f;
    // The cosine is the sine a quarter turn further on; the cast wraps angles from C000h upward
    // back to the start of the table.
    cpu.bx = static_cast<uint16_t>(f.arg(0) + 0x4000);
    battle_call(battle_sine_lookup, 0x63D6);
    cpu.ax = cpu.bx;
    f.leave();
    battle_return();
}

void battle_sine()
{
    battle_enter(battle_id(0x63DA));
    BattleFrame f;
    cpu.bx = f.arg(0);
    battle_call(battle_sine_lookup, 0x63E1);
    cpu.ax = cpu.bx;
    f.leave();
    battle_return();
}

// (length, angle).
void battle_scaled_cosine()
{
    battle_enter(battle_id(0x6393));
    scaled(battle_cosine, 0x639C);
}

void battle_scaled_sine()
{
    battle_enter(battle_id(0x63AF));
    scaled(battle_sine, 0x63B8);
}

// (dx, dy): the vector's angle from the ratio of its smaller to its larger
// side, by quadrant; the zero vector gives 8000h.
void battle_vector_angle()
{
    battle_enter(battle_id(0x6404));
    BattleFrame f(8);
    int16_t dx = f.sarg(0), dy = f.sarg(1);
    uint16_t angle;
    // The axes are settled first, so neither side is zero in the division below. The zero vector
    // also lands here and, dx not being above 0, takes 8000h.
    if (dy == 0) {
        angle = dx > 0 ? 0 : 0x8000;
    } else if (dx == 0) {
        angle = dy > 0 ? 0x4000 : 0xC000;
    } else {
        // -32768 has no positive word; its magnitude is taken as 32767.
        auto magnitude = [](int16_t v) {
            return static_cast<int16_t>(v == INT16_MIN ? INT16_MAX : v < 0 ? -v : v);
        };
        int16_t x = magnitude(dx), y = magnitude(dy);
        // Dividing the smaller side by the larger keeps the ratio at one or less; swapped records
        // that the angle is then measured from the y axis instead of the x axis.
        bool swapped = y > x;
        int16_t small = swapped ? x : y, large = swapped ? y : x;
        // t is the ratio in 1/16384 parts, from 0 to 16384. Scaling the small side before the
        // division keeps the fraction that whole division would lose.
        uint32_t t =
            long_op(rtl_battle_long_divide, static_cast<uint32_t>(static_cast<int32_t>(small) * 16384),
                    static_cast<uint32_t>(static_cast<int32_t>(large)), 0x6468);
        // From here to r is an arctangent approximation: t times a factor that shrinks as t moves
        // away from 4915. For equal sides t = 16384, g = 11469, q = 1971 and k = 8269, so r =
        // 8269, against an exact eighth turn of 8192.
        auto g = static_cast<int16_t>(4915 - static_cast<int32_t>(t));
        g = static_cast<int16_t>(g < 0 ? -g : g);
        uint32_t q =
            long_op(rtl_battle_long_multiply, 2816, static_cast<uint32_t>(static_cast<int32_t>(g)), 0x6490);
        q = static_cast<uint32_t>(static_cast<int32_t>(q) >> 14);
        uint32_t k = 10240u - q;
        uint32_t p = long_op(rtl_battle_long_multiply, t, k, 0x64B6);
        auto r = static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(p) >> 14));
        // r is below a quarter turn and is folded into its quadrant, added to or taken from the
        // nearest axis. For dx = -10, dy = 10 the result is 8000h - 8269 = 24499. In the last
        // quadrant 0 - r wraps to just under a full turn.
        if (dy > 0) {
            angle = dx > 0 ? (swapped ? sub(0x4000, r) : r) : (swapped ? add(0x4000, r) : sub(0x8000, r));
        } else {
            angle =
                dx < 0 ? (swapped ? sub(0xC000, r) : add(0x8000, r)) : (swapped ? add(0xC000, r) : sub(0, r));
        }
    }
    cpu.ax = angle;
    f.leave();
    battle_return();
}

// ---- Frames and boxes ---------------------------------------------------------------------

uint16_t battle_figure_count(uint16_t unit)
{
    // The side bit shares this word with the kind, so it is masked off before the kind indexes the
    // table.
    uint16_t kind = battle_unit16(unit, UNIT_KIND) & UNIT_KIND_MASK;
    uint16_t per_figure =
        battle_ds16(static_cast<uint16_t>(BATTLE_KIND_TABLE + BATTLE_KIND_SIZE * kind + KIND_MEN_PER_FIGURE));
    // Adding per_figure - 1 rounds the division up, so a partly filled figure counts: 21 men at 10
    // each give 30 / 10 = 3, and no men give 0. AX and DX are overwritten, although this is called
    // as a plain function.
    cpu.ax = static_cast<uint16_t>(battle_unit16(unit, UNIT_MEN) + per_figure - 1);
    // The division takes DX:AX as its dividend, so DX has to carry the sign of AX.
    cpu.dx = (cpu.ax & 0x8000) != 0 ? 0xFFFF : 0;
    pc_battle_idiv16(per_figure, 0x15E4);
    // More figures than the box tables and the figure pass hold are drawn
    // and boxed as 8; the men stay as dealt.
    auto figures = static_cast<int16_t>(cpu.ax);
    return static_cast<uint16_t>(figures > BATTLE_MAX_FIGURES ? BATTLE_MAX_FIGURES : figures);
}

// (value, low, high): low wins over a value below it, high over one above.
void battle_clamp()
{
    battle_enter(battle_id(0x143E));
    BattleFrame f;
    int16_t value = f.sarg(0);
    if (value < f.sarg(1)) {
        value = f.sarg(1);
    }
    // This tests the value already raised to low, so if the bounds are crossed high wins: (5, 10,
    // 3) gives 10, then 3.
    if (value > f.sarg(2)) {
        value = f.sarg(2);
    }
    cpu.ax = static_cast<uint16_t>(value);
    f.leave();
    battle_return();
}

// (from, to): FFFFh when the points coincide.
void battle_point_angle()
{
    battle_enter(battle_id(0x149E));
    BattleFrame f(4);
    f.set_local(2, sub(point_x(f.arg(1)), point_x(f.arg(0))));
    f.set_local(4, sub(point_y(f.arg(1)), point_y(f.arg(0))));
    // Coinciding points are caught here because battle_vector_angle would answer 8000h for them,
    // which is also a real direction.
    if (f.local(2) == 0 && f.local(4) == 0) {
        cpu.ax = 0xFFFF;
    } else {
        battle_call(battle_vector_angle, 0x14DC, {f.local(2), f.local(4)});
    }
    f.leave();
    battle_return();
}

// (out, local point, unit).
void battle_unit_to_field()
{
    battle_enter(battle_id(0x14E2));
    BattleFrame f;
    uint16_t out = f.arg(0), p = f.arg(1), unit = f.arg(2);
    uint16_t facing = battle_unit16(unit, UNIT_FACING);
    uint16_t u = point_x(p), v = point_y(p);
    // The local point is turned by the facing and then moved to the unit's position. At facing 0,
    // u runs along x and v along y. Both coordinates are worked out before either is stored, so
    // out may be the address of the local point.
    uint16_t x =
        add(battle_unit16(unit, UNIT_X), sub(cosine_of(u, facing, 0x1500), sine_of(v, facing, 0x1512)));
    uint16_t y =
        add(battle_unit16(unit, UNIT_Y), add(sine_of(u, facing, 0x1530), cosine_of(v, facing, 0x1542)));
    battle_set_ds16(out, x);
    battle_set_ds16(static_cast<uint16_t>(out + 2), y);
    f.leave();
    battle_return();
}

// (out, field point, unit).
void battle_field_to_unit()
{
    battle_enter(battle_id(0x1552));
    BattleFrame f(6);
    uint16_t out = f.arg(0), p = f.arg(1), unit = f.arg(2);
    // The inverse of battle_unit_to_field: the position is taken off first and the rest turned by
    // the negated facing. In the other order the offset would be turned along with the point.
    auto a = static_cast<uint16_t>(0u - battle_unit16(unit, UNIT_FACING));
    uint16_t du = sub(point_x(p), battle_unit16(unit, UNIT_X));
    uint16_t dv = sub(point_y(p), battle_unit16(unit, UNIT_Y));
    uint16_t u = sub(cosine_of(du, a, 0x1584), sine_of(dv, a, 0x1592));
    uint16_t v = add(sine_of(du, a, 0x15A4), cosine_of(dv, a, 0x15B2));
    battle_set_ds16(out, u);
    battle_set_ds16(static_cast<uint16_t>(out + 2), v);
    f.leave();
    battle_return();
}

// (field point, unit): 1 strictly inside the unit's box.
void battle_point_in_unit()
{
    battle_enter(battle_id(0x15C2));
    BattleFrame f(12);
    uint16_t p = f.arg(0), unit = f.arg(1);
    uint16_t n = battle_figure_count(unit);
    // The bounds and the local point are both in 1/16 pixel. They are made signed because
    // coordinates either side of the unit's centre have opposite signs, and an unsigned comparison
    // would misplace the negative ones.
    auto u_min = static_cast<int16_t>(box_word(BATTLE_BOX_U_MIN, n));
    auto u_max = static_cast<int16_t>(box_word(BATTLE_BOX_U_MAX, n));
    auto v_min = static_cast<int16_t>(box_word(BATTLE_BOX_V_MIN, n));
    auto v_max = static_cast<int16_t>(box_word(BATTLE_BOX_V_MAX, n));
    uint16_t local = f.local_offset(12);
    battle_call(battle_field_to_unit, 0x1622, {local, p, unit});
    auto u = static_cast<int16_t>(battle_ds16(local));
    auto v = static_cast<int16_t>(battle_ds16(static_cast<uint16_t>(local + 2)));
    // A point exactly on an edge counts as outside.
    cpu.ax = u > u_min && u < u_max && v > v_min && v < v_max ? 1 : 0;
    f.leave();
    battle_return();
}

// (a, b): both boxes, b's centre and b's corners in a's frame.
void battle_pair_geometry()
{
    battle_enter(battle_id(0x1658));
    BattleFrame f(8);
    uint16_t a = f.arg(0), b = f.arg(1);
    // The answers go into shared BATTLE_PAIR words that the next call overwrites, so they must be
    // used before another pair is measured. Each box is stored as u min, v min, u max, v max.
    uint16_t na = battle_figure_count(a);
    battle_set_ds16(BATTLE_PAIR_A_BOX, box_word(BATTLE_BOX_U_MIN, na));
    battle_set_ds16(BATTLE_PAIR_A_BOX + 4, box_word(BATTLE_BOX_U_MAX, na));
    battle_set_ds16(BATTLE_PAIR_A_BOX + 2, box_word(BATTLE_BOX_V_MIN, na));
    battle_set_ds16(BATTLE_PAIR_A_BOX + 6, box_word(BATTLE_BOX_V_MAX, na));
    uint16_t nb = battle_figure_count(b);
    battle_set_ds16(BATTLE_PAIR_B_BOX, box_word(BATTLE_BOX_U_MIN, nb));
    battle_set_ds16(BATTLE_PAIR_B_BOX + 4, box_word(BATTLE_BOX_U_MAX, nb));
    battle_set_ds16(BATTLE_PAIR_B_BOX + 2, box_word(BATTLE_BOX_V_MIN, nb));
    battle_set_ds16(BATTLE_PAIR_B_BOX + 6, box_word(BATTLE_BOX_V_MAX, nb));

    uint16_t dx = sub(battle_unit16(b, UNIT_X), battle_unit16(a, UNIT_X));
    uint16_t dy = sub(battle_unit16(b, UNIT_Y), battle_unit16(a, UNIT_Y));
    // d is b's facing as seen from a and turns b's corners. r, a's facing negated, turns the
    // offset between the centres, as in battle_field_to_unit.
    uint16_t d = sub(battle_unit16(b, UNIT_FACING), battle_unit16(a, UNIT_FACING));
    auto r = static_cast<uint16_t>(0u - battle_unit16(a, UNIT_FACING));
    battle_set_ds16(BATTLE_PAIR_B_U, sub(cosine_of(dx, r, 0x1728), sine_of(dy, r, 0x1736)));
    battle_set_ds16(BATTLE_PAIR_B_V, add(sine_of(dx, r, 0x1748), cosine_of(dy, r, 0x1756)));

    const uint16_t u_max = battle_ds16(BATTLE_PAIR_B_BOX + 4), v_max = battle_ds16(BATTLE_PAIR_B_BOX + 6);
    const uint16_t u_min = battle_ds16(BATTLE_PAIR_B_BOX), v_min = battle_ds16(BATTLE_PAIR_B_BOX + 2);
    // The corners go round the box, so neighbours in the list share an edge; the first two form
    // b's front, at the greatest u.
    const uint16_t corners[4][2] = {{u_max, v_max}, {u_max, v_min}, {u_min, v_min}, {u_min, v_max}};
    for (int k = 0; k < 4; ++k) {
        uint16_t p = corners[k][0], q = corners[k][1];
        auto ret = static_cast<uint16_t>(0x1770 + 0x30 * k);
        // Each corner is turned by the relative facing and then shifted by b's centre, which is
        // already in a's frame. The centre must therefore be stored before this loop.
        uint16_t u = add(sub(cosine_of(p, d, ret), sine_of(q, d, static_cast<uint16_t>(ret + 8))),
                         battle_ds16(BATTLE_PAIR_B_U));
        uint16_t v = add(add(sine_of(p, d, static_cast<uint16_t>(ret + 16)),
                             cosine_of(q, d, static_cast<uint16_t>(ret + 24))),
                         battle_ds16(BATTLE_PAIR_B_V));
        battle_set_ds16(BATTLE_PAIR_CORNERS[k][0], u);
        battle_set_ds16(BATTLE_PAIR_CORNERS[k][1], v);
    }
    f.leave();
    battle_return();
}
