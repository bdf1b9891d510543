// The battle engine's second form: the field battle's rules as structured
// code over a state record of its own, reading its tables by DS offset from
// a copy of the battle's initialised data (given once). It draws nothing,
// plays nothing and calls no driver; nothing in the system calls it.
#pragma once

#include <cstdint>

// A unit record, 64 bytes, by word.
struct BattleUnit {
    int16_t number;
    int16_t state;
    int16_t kind; // bits 0-2 kind, bit 3 the enemy side
    int16_t men;
    uint16_t facing; // 10000h is the full circle
    int16_t x, y;    // 1/16 pixel
    int16_t target_x, target_y;
    uint16_t target_angle;
    int16_t contact_x, contact_y;
    int16_t contact_unit;
    int16_t terrain; // the pass's terrain value
    int16_t image_base;
    int16_t target_unit;
    int16_t speed;
    int16_t turn_rate;
    int16_t animation;
    int16_t step_counter;
    int16_t word_40;
    int16_t losses; // of the pass
    int16_t pushed;
    int16_t morale;
    int16_t pass_morale;
    int16_t word_50;
    int16_t starting_men;
    int16_t order;
    int16_t attached; // kinds 3 and 4: their attached unit; -1 marks an attached unit
    int16_t target2_x, target2_y;
    uint16_t target2_angle;
};
static_assert(sizeof(BattleUnit) == 64);

constexpr int HEADLESS_BATTLE_COLUMNS = 84;
constexpr int HEADLESS_BATTLE_ROWS = 54;
constexpr int HEADLESS_BATTLE_UNITS = 25;
constexpr uint16_t HEADLESS_BATTLE_DATA_BYTES = 6976;

struct HeadlessBattleState {
    uint8_t terrain[HEADLESS_BATTLE_ROWS][HEADLESS_BATTLE_COLUMNS];
    uint8_t occupancy[HEADLESS_BATTLE_ROWS][HEADLESS_BATTLE_COLUMNS];
    BattleUnit units[HEADLESS_BATTLE_UNITS]; // 0 is the empty slot
    uint32_t seed;
    // Battle parameters.
    int16_t enemy_base, player_base;
    int16_t player_troops, enemy_troops;
    int16_t difficulty; // 0..2
    int16_t side_value; // 2 - skill
    int16_t player_figure, enemy_figure;
    int16_t formation, formation_toggle;
    int16_t variant, kept_value, trend_off;
    // Pass words.
    int16_t unit_count, placed_count;
    int16_t retreat, ended, sides_left;
    int16_t selected;
    int16_t cursor_x, cursor_y;
    int16_t blink;
    int16_t trend;
    int16_t march_speed;
    int16_t enemy_formation, enemy_mirrored;
    // Scratch.
    int16_t corners[8];
    int16_t geometry[9];
    int16_t probe_distance[5];
    uint8_t probe_code[5];
};

struct HeadlessBattleKey {
    uint16_t key;  // a BIOS key word
    int16_t phase; // 0..5
};
struct HeadlessBattleKeys {
    int count;
    const HeadlessBattleKey* entries;
};

struct HeadlessBattleSetup {
    int variant;
    int difficulty;
    int player_troops;
    int enemy_troops;
    int player_figure;
    int alternative_enemy_figure;
    int skill;
    int kept_value;
    int trend_off;
};

// The battle data copy: 6976 bytes (DS:0 to DS:6975), copied.
void headless_battle_set_data(const uint8_t* image);
// A word of the copy; past its end (a damaged list pointer) 0.
int16_t headless_battle_data_word(uint16_t offset);

void headless_battle_setup(HeadlessBattleState* s, const HeadlessBattleSetup* setup);

int16_t headless_battle_random(HeadlessBattleState* s);
int16_t headless_battle_scaled_sine(int16_t length, uint16_t angle);
int16_t headless_battle_scaled_cosine(int16_t length, uint16_t angle);
uint16_t headless_battle_vector_angle(int16_t dx, int16_t dy);
uint16_t headless_battle_isqrt(uint32_t n);
int16_t headless_battle_distance(int16_t dx, int16_t dy, int16_t exact_below);
int16_t headless_battle_threshold_lookup(int16_t row, int16_t value, int16_t column);

// The divisor of a kind's speed on one cell's code.
int16_t headless_battle_cell_divisor(int16_t kind, uint8_t code);

// The men one exchange of blows (distance 0 at contact) or shot takes.
int16_t headless_battle_combat_losses(HeadlessBattleState* s, const BattleUnit* unit,
                                      const BattleUnit* opponent, int16_t distance);

// The two entry-like routines: the ground of every unit for a new pass,
// and one whole pass (1 when the battle has ended).
void headless_battle_prepare_pass(HeadlessBattleState* s);
int headless_battle_pass(HeadlessBattleState* s, const HeadlessBattleKeys* keys);

// Ground and geometry.
void headless_battle_unit_ground(HeadlessBattleState* s, BattleUnit* u);
bool headless_battle_segment_hits_box(int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t u_min,
                                      int16_t v_min, int16_t u_max, int16_t v_max);
void headless_battle_unit_corners(HeadlessBattleState* s, const BattleUnit* a, const BattleUnit* b);
bool headless_battle_facing_contact(HeadlessBattleState* s, const BattleUnit* a, const BattleUnit* b);
void headless_battle_contact_point(HeadlessBattleState* s, BattleUnit* a, const BattleUnit* b);
// The number of a unit the unit overlaps, 0 for none.
int headless_battle_collides(HeadlessBattleState* s, const BattleUnit* u);

// Movement and contact.
int headless_battle_try_move(HeadlessBattleState* s, BattleUnit* u, int16_t dx, int16_t dy, int16_t turn);
int headless_battle_step_toward_target(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_target_nearest_enemy(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_move_unit(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_march(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_wheel(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_follow(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_check_contact(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_seek_gap(HeadlessBattleState* s, BattleUnit* u);
void headless_battle_probe_ahead(HeadlessBattleState* s, const BattleUnit* u);
void headless_battle_retreat_all(HeadlessBattleState* s);

// The terrain and the armies.
void headless_battle_generate_field(HeadlessBattleState* s);
void headless_battle_close_gaps(HeadlessBattleState* s, uint8_t code);
void headless_battle_flood_fill(HeadlessBattleState* s, int column, int row, int depth);
int headless_battle_curve_probe(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t heading);
void headless_battle_curve_edges(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t outward, int step);
void headless_battle_cluster_fill(HeadlessBattleState* s, int column, int row, int depth);
void headless_battle_curve(HeadlessBattleState* s, int16_t x, int16_t y, uint16_t heading,
                           int16_t half_width);
void headless_battle_place_unit(HeadlessBattleState* s, int number, bool enemy, int formation, bool mirrored,
                                uint16_t entry, int16_t men);
int headless_battle_place_side(HeadlessBattleState* s, bool enemy, int formation, bool mirrored, int first);
void headless_battle_choose_deployment(HeadlessBattleState* s, int* formation, bool* mirrored);
void headless_battle_place_armies(HeadlessBattleState* s);

// The player's keys of one phase of the list.
void headless_battle_order_keys(HeadlessBattleState* s, const HeadlessBattleKeys* keys, int16_t phase);
// The formation choice's key: 1 accepts, else 0.
int headless_battle_formation_keys(HeadlessBattleState* s, uint16_t key);
