// The walk on a province map: the grid look-up and the placing of the
// hero, the walker drawn through the scratch box, the card of the seat he
// stands on, the redraw after anything covered the map, the step loop with
// its keys, stick, pacing, exits and linked points, and the road
// encounters every few seconds. A code missing from the grid puts the hero
// on its first cell he may stand on.
#include "game/realm/core/realm.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "game/realm/maps/maps_words.h"
#include "game/realm/screens/realm_screens.h"
#include "game/realm/screens/screens_calls.h"
#include "machine/programs/hand_over.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x2706, offset);
}

constexpr uint16_t KEY_HOME = 0x4700, KEY_END = 0x4F00, KEY_PGUP = 0x4900, KEY_PGDN = 0x5100,
                   KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00, KEY_UP = 0x4800, KEY_DOWN = 0x5000,
                   KEY_ENTER = 0x1C0D, KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F3 = 0x3D00, KEY_ALT_Q = 0x1000;
constexpr uint16_t NO_KEY = 0xFFFF; // matches no key
// The corner of the 20 by 20 box on the picture page in which the walker is put together before he
// is shown.
constexpr uint16_t SCRATCH_BOX_X = 65, SCRATCH_BOX_Y = 179;

uint16_t ds(uint16_t offset)
{
    return realm_ds16(offset);
}

// The menu always reads its nine option words and the box its nine further
// ones: those not given are 0.
uint16_t menu(uint16_t ret, uint16_t message, uint16_t f0, uint16_t f1, uint16_t f2 = 0)
{
    return realm_link_call(&RealmLinks::realm_menu_choice, ret,
                           {message, 0, 0, f0, f1, f2, 0, 0, 0, 0, 0, 0});
}
void message_box(uint16_t ret, uint16_t message)
{
    realm_link_call(&RealmLinks::realm_message_wait_options, ret,
                    {message, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
}
int16_t sds(uint16_t offset)
{
    return realm_ds16s(offset);
}
uint16_t stage()
{
    return ds(REALM_GAME_STAGE);
}
uint16_t player(uint16_t field)
{
    return ds(realm_person_field(0, field));
}
void set_player(uint16_t field, uint16_t value)
{
    realm_set_ds16(realm_person_field(0, field), value);
}
uint16_t screen(uint16_t pointer)
{
    return ds(pointer);
}
uint16_t clock_low()
{
    return static_cast<uint16_t>(mod_realm_clock_seconds(0));
}

uint16_t terrain(uint16_t x, uint16_t y, uint16_t ret)
{
    return realm_call_far(realm_terrain_at, ret, {x, y});
}

// The cells with a card: 102 to 109 at any stage, and 29 at stage 2 alone.
bool seat_cell(uint8_t c)
{
    return (c >= 102 && c <= 109) || (c == 29 && stage() == 2);
}

// Puts the map back over the card from the background page, 64 by 100 at the portrait position, so
// that position must still be the one of the card on the screen.
void erase_card(uint16_t ret)
{
    uint16_t x = ds(REALM_PORTRAIT_X), y = ds(REALM_PORTRAIT_Y);
    realm_gate(GFX_COPY_RECT, ret,
               {screen(REALM_BACKGROUND_SCREEN), x, y, 64, 100, screen(REALM_MAIN_SCREEN), x, y});
}

uint16_t random_below(uint16_t n, uint16_t ret)
{
    return realm_call_far(realm_random_below, ret, {n});
}

// The honor of a victory over a road opponent of the level's skill.
uint16_t victory_honor(uint16_t ret)
{
    // A sixteenth of the skill difference is added to 16, held within 12 to 24 and halved, so a
    // victory is worth 6 to 12. An opponent 64 points better gives 4 + 16 = 20, thus 10; one 200
    // points weaker gives 3, raised to 12, thus 6.
    auto d =
        static_cast<int16_t>(ds(static_cast<uint16_t>(REALM_ROAD_REFERENCE_SKILL + 2 * ds(REALM_LEVEL))) -
                             player(REALM_PERSON_SWORDSMANSHIP));
    auto v = static_cast<uint16_t>((d >> 4) + 16);
    return static_cast<uint16_t>(static_cast<int16_t>(realm_call_far(realm_clamp, ret, {v, 12, 24})) >> 1);
}

uint16_t road_word(uint16_t table, uint16_t index)
{
    return ds(static_cast<uint16_t>(table + 2 * index));
}

// Turns a cell code into a row of the encounter table. Codes not named share row 8, so the table
// needs nine rows.
uint8_t ground_row(uint8_t c)
{
    switch (c) {
    case 53:
        return 0;
    case 52:
        return 1;
    case 50:
    case 51:
        return 2;
    case 8:
        return 3;
    case 22:
    case 23:
        return 4;
    case 20:
        return 5;
    case 24:
        return 6;
    case 19:
        return 7;
    default:
        return 8;
    }
}

bool outcome(uint16_t field)
{
    return realm_hand_over16(field) == 1;
}

void road_honor(int16_t delta, uint16_t ret)
{
    realm_call_far(realm_road_honor, ret, {static_cast<uint16_t>(delta)});
}

// The loss of 32 still goes through realm_road_honor, which makes it 16 in travel mode 1. The
// callers keep travel mode 2 out, so there a withdrawal brings neither message nor loss.
void withdrawal(uint16_t ret)
{
    realm_link_call(&RealmLinks::realm_message_wait, ret, {58});
    road_honor(-32, static_cast<uint16_t>(ret + 8));
}

// A (after a duel) and B (after a melee without a closing duel); 1 when the
// hero is lost.
uint16_t defeat_rule(bool after_duel, uint16_t ret)
{
    // The order of the tests differs on purpose of the two cases: after a duel a loss is looked at
    // before a withdrawal, after a melee the withdrawal comes first and, outside travel mode 2,
    // settles the matter.
    bool mode2 = player(REALM_PERSON_TRAVEL_MODE) == 2;
    // An answer of 2 from realm_level_message means the hero is lost; with another answer the walk
    // goes on.
    auto lost = [&] { return realm_call_far(realm_level_message, ret, {0}) == 2 ? 1 : 0; };
    if (after_duel) {
        if (outcome(hand_over::FIGHT_LOST)) {
            return static_cast<uint16_t>(lost());
        }
        if (outcome(hand_over::FIGHT_WITHDREW) && !mode2) {
            withdrawal(static_cast<uint16_t>(ret + 0x10));
        }
        return 0;
    }
    if (outcome(hand_over::FIGHT_WITHDREW) && !mode2) {
        withdrawal(static_cast<uint16_t>(ret + 0x10));
        return 0;
    }
    if (outcome(hand_over::FIGHT_LOST)) {
        return static_cast<uint16_t>(lost());
    }
    return 0;
}

void start_duel(uint16_t opponent, uint16_t strength, uint16_t ret)
{
    realm_call_far(realm_start_duel, ret, {opponent, 0, strength});
}

// The probe is the point of the hero tested for blocked ground, (9, 5) from his position, already
// moved by the step: for right it is (10, 5), for up (9, 4).
struct Move {
    uint16_t key, facing;
    int dx, dy;
    int probe_dx, probe_dy;
    bool diagonal;
};
// In the order of the facings, clockwise from up. The facing picks the row of walking images, so
// the numbers must keep to the layout of that table.
constexpr Move MOVES[8] = {
    {KEY_UP, 0, 0, -1, 9, 4, false},   {KEY_PGUP, 1, 1, -1, 10, 4, true}, {KEY_RIGHT, 2, 1, 0, 10, 5, false},
    {KEY_PGDN, 3, 1, 1, 10, 6, true},  {KEY_DOWN, 4, 0, 1, 9, 6, false},  {KEY_END, 5, -1, 1, 8, 6, true},
    {KEY_LEFT, 6, -1, 0, 8, 5, false}, {KEY_HOME, 7, -1, -1, 8, 4, true},
};

// Gives the value before the increment; paced relies on this when it takes the counter twice in
// one call.
uint16_t take_counter()
{
    uint16_t c = ds(REALM_WALK_STEP_COUNTER);
    realm_set_ds16(REALM_WALK_STEP_COUNTER, static_cast<uint16_t>(c + 1));
    return c;
}

// Tells whether this pass of the loop may take its step. Diagonals move at half the rate of
// straight steps: every second, fourth or eighth call for speeds 4, 2 and 1.
bool paced(const Move& m)
{
    uint16_t speed = ds(REALM_WALK_SPEED);
    if (m.diagonal) {
        auto c = static_cast<uint16_t>(ds(REALM_WALK_STEP_COUNTER) + 1);
        realm_set_ds16(REALM_WALK_STEP_COUNTER, c);
        uint16_t mask = speed == 4 ? 1 : speed == 2 ? 3 : 7;
        return (c & mask) == 0;
    }
    if (speed == 4) {
        return true;
    }
    if (speed == 2) {
        // The second take happens just when the first value was odd. From 0 the first call steps
        // and leaves 1; the next takes 1 and 2 and stands still; the next takes 3 and 4 and steps.
        // The result is one step in two calls.
        return (take_counter() & 1) == 0 || (take_counter() & 3) == 0;
    }
    return (take_counter() & 3) == 0;
}

void try_move(const Move& m)
{
    // The facing changes even when the step is then refused; the screen shows it with the next
    // drawing of the walker.
    realm_set_ds16(REALM_WALK_FACING, m.facing);
    int16_t x = sds(REALM_HERO_X), y = sds(REALM_HERO_Y);
    // Keeps x within 1 to 301 and y within 1 to 185, so the probe stays inside the grid of 20 by
    // 20 cells. A diagonal at an edge is refused as a whole; the hero does not slide along it.
    bool allowed =
        (m.dx <= 0 || x < 301) && (m.dx >= 0 || x > 1) && (m.dy <= 0 || y < 185) && (m.dy >= 0 || y > 1);
    if (!allowed) {
        return;
    }
    uint16_t probe =
        terrain(static_cast<uint16_t>(x + m.probe_dx), static_cast<uint16_t>(y + m.probe_dy), 0x0420);
    // The blocked test stands first so that walking against an obstacle does not advance the step
    // counter.
    if ((probe & 0xFF) == REALM_CELL_BLOCKED || !paced(m)) {
        return;
    }
    realm_set_ds16(REALM_HERO_X, static_cast<uint16_t>(x + m.dx));
    realm_set_ds16(REALM_HERO_Y, static_cast<uint16_t>(y + m.dy));
    uint16_t frame = ds(REALM_WALK_FRAME);
    // Straight steps run through six images, diagonal ones through four. Coming from frame 5, a
    // diagonal step goes on with (5 + 1) & 3 = 2.
    realm_set_ds16(REALM_WALK_FRAME, m.diagonal ? static_cast<uint16_t>((frame + 1) & 3)
                                                : static_cast<uint16_t>((frame + 1) % 6));
    realm_call_far(realm_draw_walker, 0x0440);
}

void place_hero(uint16_t code, uint16_t ret)
{
    // realm_place_hero_on_code leaves a placed hero where he is, so he has to be marked unplaced
    // first.
    realm_set_ds16(REALM_HERO_X, REALM_HERO_UNPLACED);
    realm_call_far(realm_place_hero_on_code, ret, {code});
}

// The step's key from the stick and the held keys, first match.
uint16_t held_key(uint16_t previous)
{
    auto x = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP));
    auto y = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP + 1));
    auto dx = static_cast<int8_t>(realm_ds8(REALM_KEY_AXIS1));
    auto dy = static_cast<int8_t>(realm_ds8(REALM_KEY_AXIS0));
    // The diagonals must be tested before the single directions, or a diagonal would be taken for
    // its left or right half. The stick counts beyond 60 either way, the key axes at any value but
    // 0, and the two are not mixed into one diagonal.
    if ((x < -60 && y < -60) || (dx < 0 && dy < 0)) {
        return KEY_HOME;
    }
    if ((x < -60 && y > 60) || (dx < 0 && dy > 0)) {
        return KEY_END;
    }
    if ((x > 60 && y < -60) || (dx > 0 && dy < 0)) {
        return KEY_PGUP;
    }
    if ((x > 60 && y > 60) || (dx > 0 && dy > 0)) {
        return KEY_PGDN;
    }
    if (x < -60 || dx < 0) {
        return KEY_LEFT;
    }
    if (x > 60 || dx > 0) {
        return KEY_RIGHT;
    }
    if (y < -60 || dy < 0) {
        return KEY_UP;
    }
    if (y > 60 || dy > 0) {
        return KEY_DOWN;
    }
    if (ds(REALM_HOTKEY_STATE) == 1 || realm_ds8(REALM_KEY_ENTER) != 0) {
        return KEY_ENTER;
    }
    // Reached when nothing is held any more; the loop normally turns such a pass away through
    // idle_input before it asks.
    return previous;
}

// The counterpart of held_key's tests and to be changed together with them: a stick at 60 is at
// rest, at 61 it is a direction.
bool idle_input()
{
    auto x = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP));
    auto y = static_cast<int8_t>(realm_ds8(REALM_JOYSTICK_STATE_MAP + 1));
    return realm_ds8(REALM_KEY_AXIS1) == 0 && realm_ds8(REALM_KEY_AXIS0) == 0 &&
           realm_ds8(REALM_KEY_ENTER) == 0 && x >= -60 && x <= 60 && y >= -60 && y <= 60 &&
           ds(REALM_HOTKEY_STATE) != 1;
}

// Enter by the cell under the hero; false when the walk ends.
bool enter_key()
{
    uint8_t c = realm_ds8(REALM_WALK_CELL);
    // The seats at which a walk can end: 102 to 106 at stage 1, 106 to 109 and 29 at stage 2. The
    // cell stays in REALM_WALK_CELL, from where province_walk returns it as the exit taken.
    if ((stage() == 1 && c >= 102 && c <= 106) || (stage() == 2 && ((c >= 106 && c <= 109) || c == 29))) {
        mod_realm_unhook_keyboard();
        return false;
    }
    if (c >= 54 && c <= 101) {
        // Codes 54 to 101 lead to provinces 1 to 48, and the hero comes out on the cell that leads
        // back. The number left is read before the next map is loaded: going from province 5
        // through cell 60 opens province 7 and places him on code 58.
        uint16_t left = realm_hand_over16(hand_over::PROVINCE_SHOWN);
        auto next = static_cast<uint16_t>(c - 53);
        realm_call_far(load_province_map, 0x0500, {next});
        realm_gate(GFX_SCREEN_OFF, 0x0508);
        realm_call_far(realm_draw_province_map, 0x0510, {next});
        place_hero(static_cast<uint16_t>(left + 53), 0x0520);
        realm_call_far(realm_draw_walker, 0x0528);
        realm_gate(GFX_NOP_12, 0x0530);
        realm_gate(GFX_SCREEN_ON, 0x0538);
    } else if (c == 40 || c == 41) {
        // Cells 40 and 41 are two linked points of one map, and Enter on either moves the hero to
        // the other. The whole background is copied first, which takes the walker off his old
        // place.
        realm_gate(GFX_COPY_RECT, 0x0550,
                   {screen(REALM_BACKGROUND_SCREEN), 0, 0, 320, 200, screen(REALM_MAIN_SCREEN), 0, 0});
        place_hero(c == 41 ? 40 : 41, 0x0560);
        realm_call_far(realm_draw_walker, 0x0568);
        // He now stands on the partner point, so a button still held would count as a new Enter
        // and send him back.
        realm_call_far(realm_wait_joystick_idle, 0x0570);
    }
    return true;
}

} // namespace

void realm_terrain_at()
{
    realm_enter(id(0x0B52));
    RealmFrame f;
    // Columns are 16 pixels wide and rows 10 high, and the grid is stored column by column with 20
    // cells in each: (100, 57) is column 6, row 5, byte 125. The position is not checked against
    // the grid here, so callers must give one on the 320 by 200 map.
    int i = f.sarg(0) / 16, j = f.sarg(1) / 10;
    auto at = static_cast<uint16_t>(ds(REALM_PROVINCE_GRID) + 20 * i + j);
    cpu.ax = pc_realm_mem_read8(ds(REALM_PROVINCE_GRID + 2), at);
    f.leave();
    realm_return();
}

void realm_place_hero_on_code()
{
    realm_enter(id(0x0B86));
    RealmFrame f;
    uint16_t code = f.arg(0);
    // A hero who already has a position keeps it, which lets a walk be taken up again where it was
    // left.
    if (ds(REALM_HERO_X) == REALM_HERO_UNPLACED) {
        uint16_t grid = ds(REALM_PROVINCE_GRID), segment = ds(REALM_PROVINCE_GRID + 2);
        int found = -1, open = -1;
        // The scan stops at the first cell with the code and on the way remembers the first cell
        // that is not blocked, as the fallback.
        for (int cell = 0; cell < REALM_PROVINCE_GRID_BYTES && found < 0; ++cell) {
            uint8_t c = pc_realm_mem_read8(segment, static_cast<uint16_t>(grid + cell));
            if (c == code) {
                found = cell;
            } else if (open < 0 && c != REALM_CELL_BLOCKED) {
                open = cell;
            }
        }
        // Never left unplaced: the walk would draw him at FFFFh.
        int cell = found >= 0 ? found : open >= 0 ? open : 0;
        // The reverse of the look-up in realm_terrain_at: cell 125 gives x 96, y 50.
        auto x = static_cast<uint16_t>(16 * (cell / 20)), y = static_cast<uint16_t>(10 * (cell % 20));
        // A coordinate of 0 becomes 1, the least the walk allows; realm_draw_walker takes 1 off,
        // and 0 would wrap round to FFFFh.
        realm_set_ds16(REALM_HERO_X, x == 0 ? 1 : x);
        realm_set_ds16(REALM_HERO_Y, y == 0 ? 1 : y);
    }
    f.leave();
    realm_return();
}

void realm_draw_walker()
{
    realm_enter(id(0x0AD4));
    RealmFrame f;
    // The box begins one pixel up and left of the hero, so after a step of one pixel its clean
    // background also wipes the edge of the image drawn before.
    auto x = static_cast<uint16_t>(ds(REALM_HERO_X) - 1), y = static_cast<uint16_t>(ds(REALM_HERO_Y) - 1);
    uint16_t scratch = screen(REALM_PICTURE_SCREEN);
    realm_gate(GFX_COPY_RECT, 0x0AF6,
               {screen(REALM_BACKGROUND_SCREEN), x, y, 20, 20, scratch, SCRATCH_BOX_X, SCRATCH_BOX_Y});
    // Each facing has 12 bytes, six image words: facing 2 with frame 3 is found 30 bytes into the
    // table.
    uint16_t image =
        ds(static_cast<uint16_t>(REALM_WALK_IMAGES + 12 * ds(REALM_WALK_FACING) + 2 * ds(REALM_WALK_FRAME)));
    realm_gate(GFX_DRAW_IMAGE, 0x0B1E, {scratch, SCRATCH_BOX_X + 1, SCRATCH_BOX_Y + 1, image});
    // Background and walker reach the screen in one copy, so he is not seen half drawn.
    realm_gate(GFX_COPY_RECT, 0x0B4A,
               {scratch, SCRATCH_BOX_X, SCRATCH_BOX_Y, 20, 20, screen(REALM_MAIN_SCREEN), x, y});
    f.leave();
    realm_return();
}

// Works on changes: it compares the cell under the hero with that of the last call, erases the
// card on leaving a seat and draws one on entering, so standing still draws nothing.
void realm_show_place_card()
{
    realm_enter(id(0x07CA));
    RealmFrame f;
    bool home = ds(REALM_ON_HOME_PROVINCE) == 1, person4 = ds(REALM_ON_PERSON4_PROVINCE) == 1;
    uint8_t c = realm_ds8(REALM_WALK_CELL), previous = realm_ds8(REALM_WALK_PREV_CELL);
    if (home || person4) {
        if (seat_cell(c)) {
            bool show = true;
            // Both seat groups give persons 0 to 3: 102 to 105 at stage 1 and 106 to 109 at stage
            // 2. The value for the stage's own extra cell, 106 or 29, is replaced by 5 below.
            auto k = static_cast<uint8_t>((c - 102) & 3);
            if (home) {
                if ((stage() == 1 && c == 106) || (stage() == 2 && c == 29)) {
                    k = 5;
                }
            } else if ((stage() == 1 && c == 102) || (stage() == 2 && c == 106)) {
                k = 4;
            } else {
                show = false;
            }
            if (previous != c) {
                // Two seats can adjoin, so the old card is taken away before the next is drawn;
                // afterwards the copy could wipe the new one.
                if (seat_cell(previous)) {
                    erase_card(0x0830);
                }
                int16_t i = static_cast<int16_t>(sds(REALM_HERO_X) + 9) / 16;
                int16_t j = static_cast<int16_t>(sds(REALM_HERO_Y) + 9) / 10;
                if (show) {
                    // The three bands keep a card of 100 rows on the screen: row 5 gives y 60, row
                    // 14 gives 90, row 15 gives 40 and row 19 gives 80.
                    int16_t y = j < 6 ? 10 * j + 10 : j < 15 ? 10 * j - 50 : 10 * j - 110;
                    // The card goes on the side towards the middle: column 9 puts it at x 190, to
                    // the right of the hero, column 10 at 72, to his left.
                    int16_t x = i >= 10 ? 16 * i - 88 : 16 * i + 46;
                    realm_link_call(&RealmLinks::realm_draw_person_card, 0x08A0,
                                    {k, static_cast<uint16_t>(x), static_cast<uint16_t>(y)});
                }
            }
        } else if (seat_cell(previous)) {
            erase_card(0x08C0);
        }
    }
    // Kept on every call, also on provinces without cards, so the next call compares with the cell
    // really left.
    realm_set_ds8(REALM_WALK_PREV_CELL, realm_ds8(REALM_WALK_CELL));
    f.leave();
    realm_return();
}

// Brings the map back after a scroll, the strategic map or an encounter. The screen stays off
// until page and palette are ready, and the walker is drawn after the map because the map would
// cover him.
void realm_walk_redraw()
{
    realm_enter(id(0x105A));
    RealmFrame f;
    realm_gate(GFX_SCREEN_OFF, 0x1062);
    realm_link_call(&RealmLinks::realm_set_border_colour, 0x106A, {0});
    realm_gate(GFX_PICTURE_PALETTE, 0x1078, {REALM_REDRAW_PALETTE_A, REALM_REDRAW_PALETTE_B});
    uint16_t shown = realm_hand_over16(hand_over::PROVINCE_SHOWN);
    // The map data is loaded again when the hand-over record says so; otherwise the copy in memory
    // is drawn.
    if (realm_hand_over16(hand_over::PROVINCE_RELOAD) == 1) {
        realm_call_far(load_province_map, 0x1094, {shown});
    }
    bool home = (stage() == 1 || stage() == 2) && shown == player(REALM_PERSON_PROVINCE);
    realm_set_ds16(REALM_ON_HOME_PROVINCE, home ? 1 : 0);
    realm_call_far(realm_draw_province_map, 0x10C0, {shown});
    realm_gate(GFX_NOP_12, 0x10C8);
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x10D0, {1});
    realm_call_far(realm_play_sound, 0x10D8, {16});
    realm_gate(GFX_SCREEN_ON, 0x10E0);
    realm_call_far(realm_draw_walker, 0x10E8);
    uint16_t cell = terrain(static_cast<uint16_t>(ds(REALM_HERO_X) + 9),
                            static_cast<uint16_t>(ds(REALM_HERO_Y) + 9), 0x1100);
    realm_set_ds8(REALM_WALK_CELL, static_cast<uint8_t>(cell));
    // The time spent away must not count towards the next encounter, so the five seconds start
    // anew.
    realm_set_ds16(REALM_ENCOUNTER_DEADLINE, static_cast<uint16_t>(clock_low() + 5));
    f.leave();
    realm_return();
}

void realm_road_honor()
{
    realm_enter(id(0x1026));
    RealmFrame f;
    int16_t delta = f.sarg(0);
    uint16_t mode = player(REALM_PERSON_TRAVEL_MODE);
    if (mode == 1) {
        // The division cuts towards zero: 11 becomes 5 and -32 becomes -16.
        delta = static_cast<int16_t>(delta / 2);
    } else if (mode == 2) {
        delta = 0;
    }
    realm_call_far(realm_change_honor, 0x1050, {0, static_cast<uint16_t>(delta)});
    f.leave();
    realm_return();
}

// Takes the cell code and gives AX 1 when the hero is lost and the walk must end, else 0. The
// early returns come before the keyboard is unhooked and the screen switched off, so they leave
// the walk untouched.
void road_encounter()
{
    realm_enter(id(0x0C0A));
    RealmFrame f(2);
    uint16_t result = 0;
    auto c = static_cast<uint8_t>(f.arg(0));
    // Half of the calls end here, before the ground is looked at.
    if (random_below(100, 0x0C1A) >= 50) {
        cpu.ax = 0;
        f.leave();
        realm_return();
        return;
    }
    uint16_t column = random_below(8, 0x0C3A);
    // A row holds eight words: code 8 is row 3, and with column 5 the kind is read 58 bytes into
    // the table.
    uint16_t kind = ds(static_cast<uint16_t>(REALM_ROAD_ENCOUNTER_TABLE + 16 * ground_row(c) + 2 * column));
    // A kind beyond the four tables of 11 words is nobody.
    uint16_t k = kind < REALM_ROAD_KINDS ? kind : 0;
    // Kind 0 is nobody, and after three accepted fights the rest of this walk is quiet.
    if (k == 0 || sds(REALM_ROAD_FIGHTS) >= 3) {
        cpu.ax = 0;
        f.leave();
        realm_return();
        return;
    }
    mod_realm_unhook_keyboard();
    realm_gate(GFX_SCREEN_OFF, 0x0C70);
    realm_call_far(realm_play_sound, 0x0C78, {0});
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x0C80, {0});
    uint16_t answer = menu(0x0C98, road_word(REALM_ROAD_OFFER_MESSAGES, k), 1, 1);
    if (answer == 1) {
        // Counted after the answer, so an offer turned down does not use up one of the three.
        realm_set_ds16(REALM_ROAD_FIGHTS, static_cast<uint16_t>(ds(REALM_ROAD_FIGHTS) + 1));
        uint16_t strength = road_word(REALM_ROAD_OPPONENT_STRENGTH, stage());
        uint16_t opponent = road_word(REALM_ROAD_OPPONENTS, k);
        // Kinds 1 to 6 and 10 are fought as a melee, 7 to 9 as duels.
        if (k < 7 || k == 10) {
            realm_call_far(realm_start_melee, 0x0CE0,
                           {road_word(REALM_ROAD_MELEE_MISSIONS, k), 0, 0,
                            static_cast<uint16_t>(k == 6 ? 1 : 0), strength, opponent});
            uint16_t h = victory_honor(0x0CF0);
            if (realm_hand_over16(hand_over::DUEL_AFTER_MELEE_MODE) == 1) {
                // The closing duel is fought here if the melee has not already included it; either
                // way the outcome fields then speak of the duel.
                if (realm_hand_over16(hand_over::DUEL_AFTER_MELEE) == 0) {
                    realm_link_call(&RealmLinks::realm_message_wait, 0x0D10, {257});
                    start_duel(opponent, strength, 0x0D20);
                }
                if (outcome(hand_over::FIGHT_WON)) {
                    // Reckoned again from the swordsmanship as it stands after the duel.
                    h = victory_honor(0x0D30);
                    road_honor(static_cast<int16_t>(h), 0x0D40);
                    message_box(0x0D50, 258);
                } else {
                    result = defeat_rule(true, 0x0D60);
                }
            } else if (outcome(hand_over::FIGHT_WON)) {
                road_honor(static_cast<int16_t>(h), 0x0D80);
                message_box(0x0D90, road_word(REALM_ROAD_VICTORY_MESSAGES, k));
            } else {
                result = defeat_rule(false, 0x0DA0);
            }
        } else {
            uint16_t h = victory_honor(0x0DC0);
            if (k == 8) {
                realm_link_call(&RealmLinks::realm_message_wait, 0x0DD0, {259});
            }
            realm_set_hand_over16(hand_over::DUEL_WOUNDED, 0);
            start_duel(opponent, strength, 0x0DF0);
            if (k != 8) {
                if (outcome(hand_over::FIGHT_WON)) {
                    road_honor(static_cast<int16_t>(h), 0x0E00);
                    realm_link_call(&RealmLinks::realm_message_wait, 0x0E10, {102});
                } else {
                    result = defeat_rule(true, 0x0E20);
                }
            } else {
                // Kind 8 is three duels in a row, each 16 stronger than the one before: strength
                // s, s + 16, s + 32. The first one not won ends the row and falls under the defeat
                // rule; winning all three brings double honor.
                const uint16_t before[2] = {260, 261};
                bool won = outcome(hand_over::FIGHT_WON);
                for (int round = 0; round < 2 && won; ++round) {
                    realm_link_call(&RealmLinks::realm_message_wait, 0x0E40, {before[round]});
                    start_duel(opponent, static_cast<uint16_t>(strength + 16 * (round + 1)), 0x0E50);
                    won = outcome(hand_over::FIGHT_WON);
                }
                if (won) {
                    road_honor(static_cast<int16_t>(2 * h), 0x0E60);
                    message_box(0x0E70, 262);
                } else {
                    result = defeat_rule(true, 0x0E80);
                }
            }
        }
    }
    // The hero who goes on gets his map and keyboard back, also after declining. When he is lost
    // the keyboard stays unhooked, because the walk returns at once.
    if (result == 0) {
        realm_call_far(realm_walk_redraw, 0x0EA0);
        mod_realm_hook_keyboard();
    }
    cpu.ax = result;
    f.leave();
    realm_return();
}

// Each pass waits for its ticks, may bring an encounter, reads one key or direction and acts on
// the cell under the hero. AX is 1 when the hero was lost on the road, else the code of the seat
// he entered.
void province_walk()
{
    realm_enter(id(0x0000));
    // The frame stays while the walk waits: the host's walk_map cheat reads
    // the far return address above the saved BP.
    RealmFrame f(4);
    realm_set_ds16(REALM_ROAD_FIGHTS, 0);
    mod_realm_hook_keyboard();
    realm_set_ds16(REALM_WALK_FACING, ds(REALM_WALK_SAVED_FACING));
    realm_set_ds16(REALM_WALK_FRAME, 0);
    uint16_t location = player(REALM_PERSON_LOCATION);
    bool mission = ds(REALM_FIGHT_SETUP_FLAG) != 0;
    uint16_t departure = 29;
    // The departure's cell from the location: persons 0 to 3 have consecutive seats, so location 2
    // is 104 at stage 1 and 108 at stage 2, and 5 is the own cell. With the set-up flag it is the
    // group's first seat, that of person 4. The placing ignores the code when the hero still has a
    // position.
    if (stage() == 1) {
        departure = location == 5 ? 106 : mission ? 102 : static_cast<uint16_t>(location + 102);
    } else if (stage() == 2) {
        departure = location == 5 ? 29 : mission ? 106 : static_cast<uint16_t>(location + 106);
    }
    realm_call_far(realm_place_hero_on_code, 0x0060, {departure});
    realm_call_far(realm_draw_walker, 0x0068);
    uint16_t cell = terrain(static_cast<uint16_t>(ds(REALM_HERO_X) + 9),
                            static_cast<uint16_t>(ds(REALM_HERO_Y) + 9), 0x0080);
    realm_set_ds8(REALM_WALK_CELL, static_cast<uint8_t>(cell));
    realm_set_ds16(REALM_ENCOUNTER_DEADLINE, static_cast<uint16_t>(clock_low() + 5));
    uint16_t key = NO_KEY;
    bool going = true;
    while (going) {
        // Three ticks make one pass, which sets the walking pace whatever the machine's speed.
        while (realm_ds8(REALM_TICK_COUNTERS) < 3) {
            mod_realm_idle();
        }
        realm_set_ds8(REALM_TICK_COUNTERS, 0);
        // Strictly later than the deadline: set at second 100 it is 105, and the roll comes at
        // 106.
        if (clock_low() > ds(REALM_ENCOUNTER_DEADLINE)) {
            if (realm_call_far(road_encounter, 0x00E0, {realm_ds8(REALM_WALK_CELL)}) == 1) {
                cpu.ax = 1;
                f.leave();
                realm_return();
                return;
            }
            realm_set_ds16(REALM_ENCOUNTER_DEADLINE, static_cast<uint16_t>(clock_low() + 5));
        }
        if (realm_hand_over16(hand_over::JOYSTICK_PRESENT) == 1) {
            realm_set_ds16(REALM_JOYSTICK_STATE_MAP, realm_gate(REALM_CALL_JOYSTICK_DIRECTION, 0x0110));
            realm_set_ds16(REALM_HOTKEY_STATE, realm_gate(REALM_CALL_JOYSTICK_BUTTON, 0x0120, {0}));
        }
        // The key check gives 0 when a key is waiting, as the read below shows. With no key and
        // nothing held the pass ends here.
        if (realm_gate(REALM_CALL_KEY_READY, 0x0130) != 0 && idle_input()) {
            continue;
        }
        if (realm_gate(REALM_CALL_KEY_READY, 0x0140) == 0) {
            key = realm_gate(REALM_CALL_READ_KEY, 0x0148);
        } else {
            key = held_key(key);
        }
        realm_call_far(realm_abort_check, 0x0160);
        // Drops key repeats that have piled up, or the hero would walk on after the key is let go.
        realm_call_far(realm_flush_keyboard, 0x0168);
        cell = terrain(static_cast<uint16_t>(ds(REALM_HERO_X) + 9),
                       static_cast<uint16_t>(ds(REALM_HERO_Y) + 4), 0x0180);
        auto c = static_cast<uint8_t>(cell);
        realm_set_ds8(REALM_WALK_CELL, c);
        realm_call_far(realm_show_place_card, 0x0188);
        // The speed follows from the ground he stands on before the step: 8 and 51 are slow, 52
        // and 19 fast, all other codes in between.
        realm_set_ds16(REALM_WALK_SPEED, c == 8 || c == 51 ? 1 : c == 52 || c == 19 ? 4 : 2);
        bool moved = false;
        for (const Move& m : MOVES) {
            if (key == m.key) {
                try_move(m);
                moved = true;
            }
        }
        if (moved) {
            continue;
        }
        switch (key) {
        case KEY_ENTER:
            going = enter_key();
            break;
        case KEY_F1:
        case KEY_F3:
            realm_link_call(&RealmLinks::status_scroll, 0x0200,
                            {static_cast<uint16_t>(key == KEY_F1 ? 50 : 52)});
            realm_call_far(realm_walk_redraw, 0x0208);
            break;
        case KEY_F2:
            realm_link_call(&RealmLinks::realm_strategic_map, 0x0220, {50});
            realm_call_far(realm_walk_redraw, 0x0228);
            break;
        case KEY_ALT_Q:
            // The keyboard hook must be gone before the program is left.
            mod_realm_unhook_keyboard();
            realm_call_far(realm_exit, 0x0240);
            break;
        default:
            break;
        }
    }
    realm_set_ds16(REALM_WALK_SAVED_FACING, ds(REALM_WALK_FACING));
    cpu.ax = realm_ds8(REALM_WALK_CELL);
    f.leave();
    realm_return();
}

// The set-up of the walk on the departure's province and the arrival.
void realm_walk_setup()
{
    realm_enter(realm_trace_id(0x261B, 0x0136));
    RealmFrame f;
    // A new journey forgets the old position, so the walk places the hero at his departure. The
    // flag is cleared at once; a later set-up of the same journey then keeps him where he stood.
    if (realm_hand_over16(hand_over::TRAVEL_STARTED) == 1) {
        realm_set_ds16(REALM_HERO_X, REALM_HERO_UNPLACED);
        realm_set_hand_over16(hand_over::TRAVEL_STARTED, 0);
    }
    realm_gate(GFX_SCREEN_OFF, 0x015A);
    realm_link_call(&RealmLinks::realm_set_border_colour, 0x0162, {0});
    realm_gate(GFX_PICTURE_PALETTE, 0x0170, {REALM_WALK_PALETTE_A, REALM_WALK_PALETTE_B});
    uint16_t person4_province = ds(realm_person_field(4, REALM_PERSON_PROVINCE));
    // With no map shown yet the walk begins in the player's province, or in that of person 4 when
    // the set-up flag says the player is with him.
    if (realm_hand_over16(hand_over::PROVINCE_SHOWN) == 0) {
        uint16_t n = ds(REALM_FIGHT_SETUP_FLAG) == 0 ? player(REALM_PERSON_PROVINCE) : person4_province;
        realm_call_far(load_province_map, 0x0196, {n});
    }
    if (realm_hand_over16(hand_over::PROVINCE_RELOAD) == 1) {
        realm_call_far(load_province_map, 0x01A8, {realm_hand_over16(hand_over::PROVINCE_SHOWN)});
    }
    uint16_t shown = realm_hand_over16(hand_over::PROVINCE_SHOWN);
    realm_set_ds16(REALM_ON_HOME_PROVINCE, shown == player(REALM_PERSON_PROVINCE) ? 1 : 0);
    realm_set_ds16(REALM_ON_PERSON4_PROVINCE, shown == person4_province ? 1 : 0);
    realm_call_far(realm_draw_province_map, 0x01EA, {shown});
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x01F2, {1});
    realm_gate(GFX_NOP_12, 0x01FA);
    realm_gate(GFX_SCREEN_ON, 0x0202);
    realm_call_far(realm_play_sound, 0x020C, {16});
    auto b = static_cast<uint8_t>(realm_call_far(province_walk, 0x0214));
    bool home = ds(REALM_ON_HOME_PROVINCE) == 1, person4 = ds(REALM_ON_PERSON4_PROVINCE) == 1;
    // The 1 of a lost hero cannot be mistaken for an exit, as the seats that end a walk have the
    // codes 29 and 102 to 109.
    if (b == 1) {
        realm_set_ds16(REALM_CHOSEN_PERSON, 0);
    } else {
        realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 0);
        // At home the seat's place in its group is the person: 108 at stage 2 gives 108 - 106 = 2.
        // The own cell gives 5. The first seat gives 4 on the province of person 4 unless that is
        // home too, and sets the flag cleared above.
        uint16_t first = stage() == 1 ? 102 : 106;
        uint16_t own = stage() == 1 ? 106 : 29;
        if (stage() == 1 || stage() == 2) {
            if (home && b >= first && b <= first + 3) {
                realm_set_ds16(REALM_CHOSEN_PERSON, static_cast<uint16_t>(b - first));
            } else if (b == own) {
                realm_set_ds16(REALM_CHOSEN_PERSON, 5);
            } else if (b == first && person4) {
                realm_set_ds16(REALM_CHOSEN_PERSON, 4);
                realm_set_ds16(REALM_FIGHT_SETUP_FLAG, 1);
            }
        }
    }
    realm_gate(GFX_SCREEN_OFF, 0x0290);
    realm_call_far(realm_play_sound, 0x0298, {1});
    realm_gate(GFX_APPLY_PAGE_PALETTE, 0x02A0, {0});
    f.leave();
    realm_return();
}

void realm_travel_to()
{
    realm_enter(realm_trace_id(0x119E, 0x05C4));
    RealmFrame f;
    uint16_t e0 = 0, e1 = 0, e2 = 0;
    bool skip = false;
    // The e values switch on the menu's options. From location 0 the third is open except at stage
    // 3; elsewhere a traveller in mode 1 is not asked and keeps his mode.
    if (player(REALM_PERSON_LOCATION) == 0) {
        e0 = e1 = 1;
        e2 = stage() == 3 ? 0 : 1;
    } else if (player(REALM_PERSON_TRAVEL_MODE) == 1) {
        skip = true;
    } else {
        e0 = e1 = 1;
    }
    if (!skip) {
        uint16_t answer = menu(0x05F8, 9, e0, e1, e2);
        realm_set_ds16(REALM_MENU_RESULT, answer);
        // The options are not in the order of the modes: the second gives mode 2, the third mode
        // 1. An answer of 3 or more leaves the mode as it was.
        const uint16_t modes[3] = {0, 2, 1};
        if (answer < 3) {
            set_player(REALM_PERSON_TRAVEL_MODE, modes[answer]);
        }
    }
    if (stage() == 3) {
        realm_set_ds16(REALM_CHOSEN_PERSON, realm_link_call(&RealmLinks::realm_strategic_map, 0x0620, {51}));
    } else {
        // Must be set before realm_walk_setup, which reads it to place the hero afresh.
        realm_set_hand_over16(hand_over::TRAVEL_STARTED, 1);
        realm_set_ds16(REALM_DISPATCH_MODE, 1);
        set_player(REALM_PERSON_PENDING_CODE, 19);
        realm_call_far(realm_walk_setup, 0x0667);
    }
    realm_set_ds16(REALM_DECISION_CODE, REALM_DECISION_NONE);
    // Has to follow the walk or the strategic map, which settle the chosen person. A hero lost on
    // the road arrives at location 0.
    set_player(REALM_PERSON_LOCATION, ds(REALM_CHOSEN_PERSON));
    set_player(REALM_PERSON_ARRIVED, 1);
    if (stage() == 3) {
        realm_set_ds16(REALM_LIVE_PARTICIPANT, 0xFFFF);
        realm_set_ds16(REALM_NEWS_FLAG, 1);
    }
    f.leave();
    realm_return();
}
