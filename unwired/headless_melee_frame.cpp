// The melee second form's frame: the image and host record, the frame pass
// (main-loop steps 1 to 5), the timer pass (the ticks and steps 6 to 10),
// its random numbers and the constant entries.
#include "unwired/headless_melee_internal.h"

const HeadlessMeleeOps* hm_ops = nullptr;
uint8_t headless_pass_count = 0;

void headless_melee_init(uint8_t* image, const HeadlessMeleeOps* ops)
{
    data_segment_image = image;
    hm_ops = ops;
}

// The frame's own fields.
namespace {
constexpr int SLOT_FLOOR_BY_SPEED = 13390; // 2 bytes, by the slow-machine byte
constexpr int ROOM_PRESENT = 0;
constexpr int ROOM_TAG = 3;
constexpr int TICK_TIMER_COUNT = 77;
constexpr int CHARACTERS = 7;
constexpr int ROOM_ROWS = 14, ROOM_COLUMNS = 11;
constexpr int NO_ROOM = 0xFF;
constexpr int ENDING_PERIOD = 60, END_FLAG_VALUE = 5;
constexpr int FREE_ROOM_DRAWS = 50, BORDER_DRAWS = 10;
constexpr int ALERT_CALM = 1, ALERT_HOSTILE = 2;

int draw(int n)
{
    return hm_random_below(n) & 0xFF;
}

// The highest free slot above the machine's slot floor; 0 when none.
int newcomer_slot()
{
    int floor = hm_u8(SLOT_FLOOR_BY_SPEED + hm_u8(HM_SLOW_MACHINE));
    int i = CHARACTERS - 1;
    while (floor < i && hm_u8(HM_ACTIVE + i) != 0) {
        --i;
    }
    return floor < i ? i : 0;
}

// A hall room, dark, empty, without stairs, outside the objective's hall.
bool free_room_fits(int r)
{
    if (hm_u8(headless_melee_room_record(r, ROOM_TAG)) == 0 ||
        hm_u8(headless_melee_room_record(r, ROOM_PRESENT)) != 0 || hm_room_has_character(r)) {
        return false;
    }
    hm_report(0x3D56); // the floor's stairs rooms
    int floor = hm_u8(HM_CURRENT_FLOOR);
    if (r == hm_u16(HM_STAIRS_UP_ROOM + 2 * floor) || r == hm_u16(HM_STAIRS_DOWN_ROOM + 2 * floor)) {
        return false;
    }
    return headless_melee_room_has_marked_tag(r) == 0;
}

// 1000:5222: the range is 38 rooms for slot 0 only, so a newcomer draws
// from all 154.
int pick_free_room(int i)
{
    hm_report(0x5222);
    int n = i == 0 ? 38 : 154;
    for (int count = FREE_ROOM_DRAWS; count > 0; --count) {
        int r = draw(n);
        if (free_room_fits(r)) {
            return r;
        }
    }
    return NO_ROOM;
}

// 1000:50C6: a newcomer in a building with floors.
void bring_in_character()
{
    hm_report(0x50C6);
    int i = newcomer_slot();
    if (i == 0) {
        return;
    }
    int r = pick_free_room(i);
    if (r != NO_ROOM) {
        headless_melee_place_in_room(i, r);
        hm_set_alert_by_alarm(i);
    }
}

bool room_takes_newcomer(int r)
{
    return hm_u8(headless_melee_room_record(r, ROOM_TAG)) == 0 && !hm_room_has_character(r);
}

// 1000:512E: the last drawn room is tested once more without the room-kind
// test.
int pick_border_room()
{
    hm_report(0x512E);
    int r = 0;
    for (int count = BORDER_DRAWS; count > 0; --count) {
        int row = 0, column = 0;
        switch (draw(4)) {
        case 0:
            row = draw(ROOM_ROWS);
            break;
        case 1:
            row = draw(ROOM_ROWS);
            column = ROOM_COLUMNS - 1;
            break;
        case 2:
            column = draw(ROOM_COLUMNS);
            break;
        default:
            row = ROOM_ROWS - 1;
            column = draw(ROOM_COLUMNS);
            break;
        }
        r = headless_melee_room_at(row, column);
        if (room_takes_newcomer(r) && headless_melee_building_kind_row_test(r) == 0) {
            break;
        }
    }
    return room_takes_newcomer(r) ? r : NO_ROOM;
}

// 1000:500C: a newcomer at the building's outer ring.
void bring_in_at_border()
{
    hm_report(0x500C);
    int i = newcomer_slot();
    int r = i != 0 ? pick_border_room() : NO_ROOM;
    if (r == NO_ROOM) {
        return;
    }
    int mission = hm_u8(HM_MISSION_KIND);
    if (mission == 27) {
        headless_melee_place_hostile_in_room(i, r);
    } else {
        headless_melee_place_in_room(i, r);
    }
    hm_set_alert_by_alarm(i);
    if (hm_kind6_target(i)) {
        hm_set_u8(HM_MODE + i, 1);
    }
    if (mission == 19) {
        hm_set_u8(HM_HIDER + i, 1);
        hm_set_u8(HM_MODE + i, 0);
        hm_set_u8(HM_SHOWN + i, 0);
    }
}

// 1000:4D14
void arrival_check()
{
    hm_report(0x4D14);
    if (headless_melee_tagged_room_left() == 0) {
        return;
    }
    if (hm_u8(HM_BUILDING_KIND) != 1) {
        bring_in_at_border();
        return;
    }
    bool comes = true;
    if (hm_u8(HM_ALARM_RAISED) == 0) {
        // The chance is pushed as a word and compared as its low byte.
        int chance = (10 * hm_u8(HM_LEVEL) + 10) & 0xFF;
        hm_report(0x1726);
        comes = hm_random_below(100) < chance;
    }
    if (comes) {
        bring_in_character();
    }
}

// 1000:4DEE
void arrivals_step()
{
    hm_report(0x4DEE);
    hm_report(0x4E32);
    uint16_t delay = hm_u16(HM_ARRIVAL_DELAY);
    if (delay != 0) {
        hm_set_u16(HM_ARRIVAL_DELAY, delay - 1u);
    }
    bool arrivals = hm_mission_table_b() != 0 || hm_u8(HM_MISSION_KIND) == 19;
    if (!arrivals || headless_melee_tagged_room_left() == 0) {
        return;
    }
    if (hm_u16(HM_ARRIVAL_DELAY) != 0) {
        if (hm_building_has_floors()) {
            return;
        }
        hm_report(0x4DC0);
        for (int j = 1; j < CHARACTERS; ++j) {
            if (hm_u8(HM_ACTIVE + j) != 0) {
                return;
            }
        }
    }
    hm_report(0x4E3E);
    int d = 9 - hm_u8(HM_LEVEL);
    hm_set_u16(HM_ARRIVAL_DELAY, 120u + 60u * static_cast<uint16_t>(hm_random_below(d)));
    arrival_check();
}

// 1000:71B4: tenser with every two hostile others; tensest once the object
// is in play.
void sound_mode_step()
{
    hm_report(0x71B4);
    int mode = 4;
    if (hm_u8(HM_DEED_DONE) == 0 && hm_u8(HM_ITEM) == 0 && hm_u8(HM_ITEM + 6) == 0) {
        hm_report(0x6B8E);
        int hostile = 0;
        for (int j = 1; j < CHARACTERS; ++j) {
            hm_report(0x6B70);
            if (hm_u8(HM_ACTIVE + j) != 0 && hm_u8(HM_ALERT_STATE + j) == ALERT_HOSTILE) {
                ++hostile;
            }
        }
        mode = hostile / 2 + 1;
    }
    hm_set_sound_mode(mode);
}

// 1000:BA00
void noticing_pass()
{
    hm_report(0xBA00);
    for (int j = 1; j < CHARACTERS; ++j) {
        if (headless_melee_sight_test(j) != 0) {
            if (hm_u8(HM_ALERT_STATE + j) == ALERT_CALM) {
                hm_set_alert_state(j, ALERT_HOSTILE);
            }
            hm_mark_route_map_stale();
        }
    }
}

// 1000:3B7C with 1000:3B2E: a frozen pause of 60-tick periods, then the end.
void ending_step(int elapsed)
{
    hm_report(0x3B7C);
    if (hm_u8(HM_ENDING_STAGE) == 0) {
        hm_set_u8(HM_END_FLAG, END_FLAG_VALUE);
        return;
    }
    hm_report(0x3B2E);
    int counter = hm_u8(HM_ENDING_COUNTER);
    counter = counter > elapsed ? counter - elapsed : 0;
    hm_set_u8(HM_ENDING_COUNTER, counter);
    if (counter == 0) {
        hm_set_u8(HM_ENDING_COUNTER, ENDING_PERIOD);
        hm_set_u16(HM_PERIOD_COUNT, hm_u16(HM_PERIOD_COUNT) - 1u);
        if (hm_u8(HM_ENDING_STARTED) != 0) {
            hm_set_u8(HM_ENDING_STAGE, hm_u8(HM_ENDING_STAGE) - 1u);
        }
    }
}

} // namespace

// ---- The leaves shared with the other files ---------------------------------

// 1000:15E0: an active character, the hero included, stands in room r.
bool hm_room_has_character(int r)
{
    hm_report(0x15E0);
    bool found = false;
    for (int j = 0; j < CHARACTERS; ++j) {
        if (hm_u8(HM_ACTIVE + j) != 0 && hm_u8(HM_ROOM + j) == r) {
            found = true;
        }
    }
    return found;
}

// 1000:AA24: the second entry of the alert-state setter.
void hm_set_alert_state_2(int i, int state)
{
    hm_report(0xAA24);
    hm_set_u8(HM_ALERT_STATE + i, state);
}

// 1000:54B8
void hm_set_alert_by_alarm(int i)
{
    hm_report(0x54B8);
    hm_set_alert_state_2(i, hm_u8(HM_ALARM_RAISED) != 0 ? ALERT_HOSTILE : ALERT_CALM);
}

int headless_melee_run(uint16_t elapsed)
{
    hm_set_u16(HM_TICK_COUNTER, static_cast<uint16_t>(elapsed + hm_u16(HM_LAST_TICK_COUNT)));
    headless_melee_frame_pass();
    headless_melee_timer_pass();
    return hm_u8(HM_END_FLAG) != 0 ? 1 : 0;
}

void headless_melee_set_passes(uint8_t n)
{
    headless_pass_count = n;
}

void headless_melee_frame_pass()
{
    hm_report(0x11EA);
    for (int i = 0; i < CHARACTERS; ++i) {
        headless_melee_update_character(i);
    }

    hm_report(0xC47E);
    hm_report(0xC498);
    int room = hm_u8(HM_ROOM);
    hm_set_u8(HM_ROUTE_BUILD_SLOT, 0);
    hm_set_u8(HM_ROUTE_BUDGET, 7);
    if (hm_u8(HM_ROUTE_VALID) == 0) {
        headless_melee_route_build_advance();
    } else if (hm_u8(HM_ROUTE_MAP_STALE) != 0 && hm_u8(HM_ROUTE_MAP_ROOM) != room) {
        headless_melee_route_build_seed(room);
        hm_set_u8(HM_ROUTE_MAP_ROOM, room);
        hm_set_u8(HM_ROUTE_MAP_STALE, 0);
    }

    hm_report(0x0A2E);
    for (int i = 0; i < CHARACTERS; ++i) {
        hm_report(0x38EA);
        if (hm_u8(HM_ACTION_PHASE + i) != 0) {
            headless_melee_action_tick(i);
        }
    }

    hm_report(0x3A70);
    uint16_t pause = hm_u16(HM_REDRAW_PAUSE);
    if (pause != 0) {
        hm_set_u16(HM_REDRAW_PAUSE, pause - 1u);
    } else {
        headless_melee_redraw_view();
        hm_set_u16(HM_REDRAW_PAUSE, 0);
    }

    // The ticks since the last pass are an 8-bit difference, as the live
    // melee counts them: a stall of more than 255 ticks loses multiples of 256.
    hm_report(0x3BB8);
    hm_set_u16(HM_FRAME_COUNT, hm_u16(HM_FRAME_COUNT) + 1u);
    uint16_t count = hm_u16(HM_TICK_COUNTER);
    auto elapsed =
        static_cast<uint8_t>(static_cast<uint8_t>(count) - static_cast<uint8_t>(hm_u16(HM_LAST_TICK_COUNT)));
    hm_set_u16(HM_LAST_TICK_COUNT, count);
    ending_step(elapsed);
    headless_pass_count = elapsed;
    if (elapsed != 0) {
        hm_set_u16(HM_TICK_TOTAL, hm_u16(HM_TICK_TOTAL) + 1u);
    }
}

void headless_melee_timer_pass()
{
    for (int n = 0; n < headless_pass_count; ++n) {
        if (n != 0) {
            hm_set_u16(HM_TICK_TOTAL, hm_u16(HM_TICK_TOTAL) + 1u);
        }
        hm_report(0x07C2);
        uint16_t base = hm_u16(HM_TIMERS_OFFSET);
        for (int k = 0; k < TICK_TIMER_COUNT; ++k) {
            int at = base + 2 * k;
            uint16_t v = hm_u16(at);
            if (v != 0) {
                hm_set_u16(at, v - 1u);
            }
        }
    }
    headless_pass_count = 0;

    sound_mode_step();
    arrivals_step();
    noticing_pass();
    hm_report(0xBC52);
    if (hm_u8(HM_DISPLAY_KIND) == 0 && hm_u8(HM_ALARM_FLASH_PENDING) != 0 &&
        hm_u16(HM_ALARM_FLASH_TIMER) == 0) {
        hm_report(0x0827);
        hm_set_u8(HM_ALARM_FLASH_PENDING, 0);
    }
}

uint16_t headless_melee_random()
{
    uint32_t seed = hm_u32(HM_RANDOM_SEED) * 214013u + 2531011u;
    hm_set_u32(HM_RANDOM_SEED, seed);
    return static_cast<uint16_t>((seed >> 16) & 0x7FFFu);
}

// n is the word the caller pushed, divided as a signed one. The draw is never
// negative, so the remainder takes |n|; n = 0 has the divide handler leave 0.
int hm_random_below(int n)
{
    hm_report(0x170E);
    int draw = headless_melee_random();
    int divisor = static_cast<int16_t>(static_cast<uint16_t>(n));
    if (divisor == 0) {
        return 0;
    }
    return draw % divisor;
}

int headless_melee_seed_random(uint16_t seed)
{
    if (hm_ops != nullptr && hm_ops->seed_notify != nullptr) {
        hm_ops->seed_notify(hm_ops->user_data, seed);
    }
    hm_set_u16(HM_RANDOM_SEED, seed);
    hm_set_u16(HM_RANDOM_SEED + 2, 0);
    return 0;
}

int headless_melee_clock_record(uint16_t offset)
{
    uint16_t millis = 0;
    if (hm_ops != nullptr && hm_ops->clock_millis != nullptr) {
        millis = hm_ops->clock_millis(hm_ops->user_data);
    }
    hm_set_u32(offset, 0);
    hm_set_u16(offset + 4, millis);
    hm_set_u16(offset + 6, 0);
    hm_set_u16(offset + 8, 0);
    return 0;
}

void headless_melee_poll_input(int fire)
{
    uint32_t bytes = 0;
    if (hm_ops != nullptr) {
        uint32_t (*poll)(uint64_t) = fire != 0 ? hm_ops->poll_fire : hm_ops->poll_direction;
        if (poll != nullptr) {
            bytes = poll(hm_ops->user_data);
        }
    }
    hm_set_u16(HM_INPUT, bytes & 0xFFFFu);
    hm_set_u16(HM_INPUT + 2, bytes >> 16);
}

// Constant entries; only the 16th has a caller (the form of 1000:944E).
uint32_t headless_melee_stub_1()
{
    return 0;
}
uint32_t headless_melee_stub_2()
{
    return 0;
}
uint32_t headless_melee_stub_3()
{
    return 0;
}
uint32_t headless_melee_stub_4()
{
    return 0;
}
uint32_t headless_melee_stub_5()
{
    return 0;
}
uint32_t headless_melee_stub_6()
{
    return 0;
}
uint32_t headless_melee_stub_7()
{
    return 0;
}
uint32_t headless_melee_stub_8()
{
    return 0;
}
uint32_t headless_melee_stub_9()
{
    return 0;
}
uint32_t headless_melee_stub_10()
{
    return 0;
}
uint32_t headless_melee_stub_11()
{
    return 0xFFFFFFFFu;
}
uint32_t headless_melee_stub_12()
{
    return 0xFFFFFFFFu;
}
uint32_t headless_melee_stub_13()
{
    return 0;
}
uint32_t headless_melee_stub_14()
{
    return 0;
}
uint32_t headless_melee_stub_15()
{
    return 0;
}
uint32_t headless_melee_stub_16(int)
{
    return 0;
}
uint32_t headless_melee_stub_17()
{
    return 0;
}
uint32_t headless_melee_stub_18()
{
    return 0;
}
uint32_t headless_melee_stub_19()
{
    return 0;
}
uint32_t headless_melee_stub_20()
{
    return 0;
}
uint32_t headless_melee_stub_21()
{
    return 0;
}
uint32_t headless_melee_stub_22()
{
    return 0;
}
uint32_t headless_melee_stub_23()
{
    return 0;
}
uint32_t headless_melee_stub_24()
{
    return 0;
}
uint32_t headless_melee_stub_25()
{
    return 0;
}
uint32_t headless_melee_stub_26()
{
    return 0;
}
