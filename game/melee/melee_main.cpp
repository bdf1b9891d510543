// The melee's main routine and its start-up: the reset of the character
// tables and start values, the hand-over (mission, level, display, sound,
// joystick), the driver, the video mode, and the order of the whole melee
// from the speed measurement to the closing screen or the quit.
#include <cstdio>
#include <string>

#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "game/melee/melee_internal.h"
#include "machine/programs/hand_over.h"
#include "rtl/rtl_melee.h"

namespace {

// The byte tables of the MeleeCharacterTables that the reset clears.
constexpr uint16_t RESET_BYTE_TABLES[] = {
    MELEE_COLUMN, MELEE_ROW, MELEE_ROOM, MELEE_REMEMBERED_ROOM, MELEE_ACTIVE, MELEE_FROZEN, MELEE_MOVE_DIR,
    MELEE_FACING, MELEE_SUB_STEP, MELEE_WALK_FRAME, MELEE_ALERT_STATE, MELEE_NOTICED_HERO, MELEE_WOUNDS,
    MELEE_CHARACTER_LEVEL, MELEE_MODE, MELEE_ROUTE_SLOT, MELEE_WAIT_COUNT, MELEE_TURN_SIDE,
    MELEE_PENDING_FLAG, MELEE_ACTION_PHASE, MELEE_WAYPOINT_FACING, MELEE_FIGHT_STATE, MELEE_FIGHT_AUX,
    MELEE_FACES_HERO, MELEE_PURSUER_FLAG, MELEE_BLOCKED_MARK, MELEE_OUT_COUNT, MELEE_ALT_FIGURES,
    // The marks of the noticing, walking, room-change, fight, visibility,
    // hostile, attack and objective code, and five further tables.
    0x72D0, 0x7786, 0x778E, 0x8947, 0x9B8D, 0x9D97, 0x9DDC, 0xAEAC, 0x8560, 0x89F6, 0x8940, 0x8BE4, 0xAE5A};
// These tables hold two bytes per character and are cleared at base + 2 * i, the byte tables at
// base + i. A table in the wrong list would be half cleared, or its neighbour would be
// overwritten.
constexpr uint16_t RESET_WORD_TABLES[] = {MELEE_CELL,       MELEE_PIXEL_X,          MELEE_PIXEL_Y,
                                          MELEE_FIGURE,     MELEE_WAYPOINT_CELL,    MELEE_WAYPOINT_X,
                                          MELEE_WAYPOINT_Y, MELEE_BEHAVIOUR_COUNTER};

// One cell of the data segment with its value at the start of a fight. The word flag chooses a
// 16-bit or an 8-bit write.
struct StartValue {
    uint16_t offset;
    uint16_t value;
    bool word;
};
// The width matters: 400 at 0x355E needs a word, since a byte would keep only 144. 0x3559 and
// 0x355A are neighbouring bytes of 11 each, and a word write to the first would put 0 in the
// second until its own entry is applied.
constexpr StartValue START_VALUES[] = {{0x353B, 0, false},
                                       {0x3557, 3, false},
                                       {MELEE_CURRENT_FLOOR, 0, false},
                                       {0x3559, 11, false},
                                       {0x355A, 11, false},
                                       {MELEE_PENDING_RECT_FLAG, 0, false},
                                       {0x355E, 400, true},
                                       {0x3560, 0, true},
                                       {0x3562, 0, true},
                                       {MELEE_WALKING_STEP, 1, false},
                                       {0x3565, 1, false},
                                       {0x3566, 0, false},
                                       {0x3567, 0, false},
                                       {0x356F, 3, false},
                                       {0x3570, 0, false},
                                       {MELEE_ENGAGED_CHARACTER, 0, false},
                                       {0x812E, 0, false},
                                       {0xAE3D, 0, false},
                                       {0x8D24, 0, false},
                                       {0x735A, 0, false},
                                       {0x75FC, 0, true},
                                       {MELEE_HERO_MODE, 0, false},
                                       {0x873A, 0, false},
                                       {0x735B, 0, false},
                                       {0x8BEC, 0, true},
                                       {0x9AEC, 0, true},
                                       {0x8D22, 0, true},
                                       {0x9AEE, 0, true},
                                       {0x7795, 0, false},
                                       {0x9B76, 0, true},
                                       {MELEE_STICK_DIRECTION, 0, true},
                                       {0xAEAA, 0, true},
                                       {0xAEE8, 0, true},
                                       {MELEE_END_FLAG, 0, false},
                                       {MELEE_BYTE_004D, 0, false},
                                       {0x9EC6, 3, false}};

// Missions 1 to 27 are accepted. The number later serves as an index into the building-kind table,
// so raising the limit needs table entries to match.
constexpr uint8_t MISSION_KIND_LAST = 27;

// Between the hand-over pointer and the preset of the results: an end
// here must not hand on an earlier fight's results.
bool results_not_preset = false;

} // namespace

// The flag is dropped before the call, so if the clearing itself fails and comes back here, the
// run goes straight to the exit instead of clearing again.
void melee_end_starting(int code)
{
    if (results_not_preset) {
        results_not_preset = false;
        melee_call(melee_clear_handover_results, 0x00F0);
    }
    melee_exit(code);
}

void melee_failure_line(uint16_t text, char end)
{
    std::string line;
    // The limit of 200 characters ends a text whose end mark is missing.
    for (uint16_t i = 0; i < 200; ++i) {
        char c = static_cast<char>(melee_ds8(static_cast<uint16_t>(text + i)));
        // With '$' as the end mark a zero byte stops the text as well.
        if (c == end || (end == '$' && c == '\0')) {
            break;
        }
        if (c != '\r' && c != '\n') {
            line += c;
        }
    }
    std::fprintf(stderr, "brawl: %s\n", line.c_str());
}

// Runs the melee from reset to exit and does not return to its caller in the normal way: each path
// through it ends in melee_exit. The result word decides the close. At 0 the screen goes to text
// mode, the sound driver is stopped and the code is 0; otherwise the results are finished,
// melee_end runs and the word itself becomes the code.
void melee_main()
{
    cpu.cs = MELEE_CODE_SEGMENT;
    // A run that ended inside the window leaves nothing for this one to clear.
    results_not_preset = false;
    // Must come before the main loop, among other things because it clears the end flag; a flag
    // left set by an earlier fight would end the loop before its first pass.
    melee_call(melee_reset_state, 0x0013);
    melee_call(melee_start, 0x0016);
    melee_call(melee_calibrate_speed, 0x0019);
    melee_call(melee_load_pictures, 0x001C);
    melee_call(melee_scene_setup, 0x001F);
    melee_call(melee_install_handlers, 0x0022);
    melee_call(melee_start_music, 0x0025);
    melee_call(melee_main_loop, 0x0028);
    melee_call(melee_settle_results, 0x002B);
    // The handlers are installed just before the music and the loop and taken out again before the
    // screen is cleared and the program ends.
    melee_call(melee_remove_handlers, 0x002E);
    if (melee_ds16(MELEE_RESULT_WORD) != 0) {
        melee_call(melee_finish_results, 0x0037);
    }
    melee_call(melee_clear_screen, 0x003A);
    int code = 0;
    // The word is read again here, so a change made while the results were finished or the screen
    // was cleared still counts.
    if (melee_ds16(MELEE_RESULT_WORD) == 0) {
        melee_call(melee_set_text_mode, 0x0044);
        melee_gate(SDRV_STOP, 0x004B);
    } else {
        melee_call(melee_end, 0x0050);
        // The word is taken as signed: 0xFFFF becomes exit code -1, not 65535.
        code = static_cast<int16_t>(melee_ds16(MELEE_RESULT_WORD));
    }
    melee_exit(code);
}

// Clears the listed tables for each character, then writes the single start values. The start
// values come last, so where one shared an address with a table, it would win.
void melee_reset_state()
{
    if (melee_enter(melee_id(0x97A4))) {
        return;
    }
    for (uint16_t i = 0; i < MELEE_CHARACTER_COUNT; ++i) {
        for (uint16_t base : RESET_BYTE_TABLES) {
            melee_set_ds8(static_cast<uint16_t>(base + i), 0);
        }
        for (uint16_t base : RESET_WORD_TABLES) {
            melee_set_ds16(static_cast<uint16_t>(base + 2 * i), 0);
        }
    }
    for (const StartValue& v : START_VALUES) {
        if (v.word) {
            melee_set_ds16(v.offset, v.value);
        } else {
            melee_set_ds8(v.offset, static_cast<uint8_t>(v.value));
        }
    }
    melee_return();
}

// The hand-over is read first because the rest rests on it: it loads the driver that the two
// graphics gates need, and it stores the mission that picks the building kind.
void melee_start()
{
    if (melee_enter(melee_id(0x0252))) {
        return;
    }
    melee_call(melee_read_handover, 0x0255);
    melee_call(melee_set_display_word, 0x025A, {0});
    melee_gate(GFX_SET_MODE_13H, 0x0266, {melee_ds8(MELEE_VIDEO_MODE_ARG)});
    melee_gate(GFX_SCREEN_OFF, 0x026B);
    // The index lies in 1 to 27 here, since melee_read_handover ends the program for other
    // missions.
    melee_set_ds8(MELEE_BUILDING_KIND, melee_ds8(static_cast<uint16_t>(MELEE_BUILDING_KIND_TABLE +
                                                                       melee_ds8(MELEE_MISSION_KIND))));
    melee_return();
}

// Copies the strategic game's settings into the data segment and derives the level from them. The
// results are preset halfway through, before the mission is checked, so a refused mission does not
// hand back an older fight's results.
void melee_read_handover()
{
    if (melee_enter(melee_id(0x00AA))) {
        return;
    }
    // A far pointer, offset word first: the offset is 0 and the segment comes from the word at
    // 0000:04F0. It is set before the first hand-over value is read.
    melee_set_ds16(MELEE_HANDOVER_PTR, 0);
    melee_set_ds16(MELEE_HANDOVER_PTR + 2, pc_melee_mem_read16(0, 0x04F0));
    // From here until the results are cleared below, melee_end_starting has to clear them itself.
    // Loading the driver falls inside this span.
    results_not_preset = true;
    uint16_t display = melee_hand_over16(hand_over::DISPLAY_KIND);
    // Kinds 0 to 4 are kept and a larger value becomes 0. The byte is stored before the driver is
    // loaded.
    melee_set_ds8(MELEE_DISPLAY_KIND, display <= 4 ? static_cast<uint8_t>(display) : 0);
    melee_call(melee_load_driver, 0x00CA);
    melee_set_ds8(MELEE_SOUND_SETTING, melee_hand_over8(hand_over::SOUND_EFFECTS_MODE));
    // Both far calls go to the same routine, once with the sound segment and once with the
    // services segment. Each has its own call-site test, so one can be left out without the other.
    if (melee_call_site(melee_id(0x058B, 0x1FE7))) {
        melee_call_far(melee_fill_driver_table, 0x00E1, {melee_hand_over16(hand_over::SOUND_SEGMENT)});
    }
    if (melee_call_site(melee_id(0x058B, 0x1FE7))) {
        melee_call_far(melee_fill_driver_table, 0x00EE, {melee_hand_over16(hand_over::SERVICES_SEGMENT)});
    }
    melee_set_ds8(MELEE_STICK_PRESENT, melee_hand_over8(hand_over::JOYSTICK_PRESENT));
    melee_call(melee_clear_handover_results, 0x00FE);
    results_not_preset = false;

    uint8_t mission = melee_hand_over8(hand_over::MELEE_MISSION);
    melee_set_ds8(MELEE_MISSION_KIND, mission);
    // The results are already preset at this point, so the direct melee_exit below is enough and
    // melee_end_starting is not needed.
    if (mission == 0 || mission > MISSION_KIND_LAST) {
        // The strategic game goes on, as after the duel's failures.
        melee_call(melee_set_text_mode, 0x0115);
        melee_call(rtl_melee_format_print_entry, 0x0120, {MELEE_BAD_MISSION_TEXT, mission});
        // The print call above formats the text on the melee's own side; the same text is put
        // together again here for standard error, with the mission number in place of the format
        // mark. For mission 30, "%d" becomes "30".
        std::string text;
        for (uint16_t i = 0; i < 200; ++i) {
            char c = static_cast<char>(melee_ds8(static_cast<uint16_t>(MELEE_BAD_MISSION_TEXT + i)));
            if (c == '\0') {
                break;
            }
            if (c == '%' && i + 1 < 200) {
                char k = static_cast<char>(melee_ds8(static_cast<uint16_t>(MELEE_BAD_MISSION_TEXT + i + 1)));
                if (k == 'd' || k == 'u' || k == 'i') {
                    text += std::to_string(mission);
                    // Steps over the format letter; the loop's own step then passes the percent
                    // sign's place.
                    ++i;
                    continue;
                }
            }
            if (c != '\r' && c != '\n') {
                text += c;
            }
        }
        std::fprintf(stderr, "brawl: %s\n", text.c_str());
        melee_exit(MODULE_EXIT_FAILURE);
    }
    melee_set_ds8(MELEE_FLOOR_INFO, melee_hand_over8(hand_over::MELEE_FLOOR_INFO));

    // The level: the 16-bit doubling of the difficulty, then the place,
    // the mission and the building kind of this mission.
    auto level = static_cast<int16_t>(static_cast<uint16_t>(melee_hand_over16(hand_over::DIFFICULTY) << 1));
    if (melee_hand_over16(hand_over::MELEE_PLACE_SELECTOR) == 5) {
        level = static_cast<int16_t>(level + 1);
    }
    if (mission == 5) {
        level = static_cast<int16_t>(level + 1);
    }
    // The table is read directly because melee_start stores MELEE_BUILDING_KIND only after this
    // routine has returned.
    if (melee_ds8(static_cast<uint16_t>(MELEE_BUILDING_KIND_TABLE + mission)) == 2) {
        level = static_cast<int16_t>(level + 2);
    }
    // Keeps the level in 0 to 7. Difficulty 2 gives 4, place 5 makes it 5, and building kind 2
    // makes it 7; with difficulty 3 the same sum is 9 and is cut to 7. A doubling that reaches
    // 0x8000 counts as negative and becomes 0.
    level = level < 0 ? int16_t{0} : level > 7 ? int16_t{7} : level;
    melee_set_ds8(MELEE_LEVEL, static_cast<uint8_t>(level));

    // Stays 0 unless melee_mission_table_b answers nonzero; then the hand-over's value is used.
    uint8_t objective_room = 0;
    if (melee_call(melee_mission_table_b, 0x0190) != 0) {
        objective_room = melee_hand_over8(hand_over::MELEE_OBJECTIVE_ROOM);
    }
    // Missions 21 and 22 fix the value at 0 and 1, whatever the hand-over says, so this has to
    // come after the read above.
    if (mission == 21) {
        objective_room = 0;
    } else if (mission == 22) {
        objective_room = 1;
    }
    melee_set_ds8(MELEE_OBJECTIVE_ROOM_FLAG, objective_room);
    melee_return();
}

void melee_clear_page()
{
    if (melee_enter(melee_id(0xD648))) {
        return;
    }
    MeleeFrame f;
    uint8_t page = f.arg8(0);
    // Page 0 is not filled directly unless the graphics kind is 2: page 2 is filled with the
    // display word's colour and then shown, so whatever page 2 held is lost. Other pages, and page
    // 0 with kind 2, take the clear colour.
    if (page == 0 && melee_ds8(MELEE_GRAPHICS_KIND) != 2) {
        uint16_t colour = melee_call(melee_display_word, 0xD658);
        melee_gate(GFX_FILL_PAGE, 0xD662, {2, colour});
        melee_call(melee_show_view_page, 0xD66C, {2, 0});
    } else {
        melee_gate(GFX_FILL_PAGE, 0xD680, {page, melee_ds16(MELEE_CLEAR_COLOUR)});
    }
    // Both branches meet here, since the frame has to be left before melee_return.
    f.leave();
    melee_return();
}

// Clears page 0 by way of melee_clear_page, so with a graphics kind other than 2 page 2 is
// overwritten too.
void melee_clear_screen()
{
    if (melee_enter(melee_id(0x9A00))) {
        return;
    }
    melee_call(melee_clear_page, 0x9A05, {0});
    melee_return();
}

void melee_print_fixed_text()
{
    if (melee_enter(melee_id(0x0A04))) {
        return;
    }
    melee_call(rtl_melee_format_print_entry, 0x0A0A, {MELEE_FIXED_TEXT});
    melee_return();
}

// Prints the fixed text as often as its byte argument says, from 0, which prints nothing, up to
// 255 times.
void melee_print_repeat()
{
    if (melee_enter(melee_id(0x0A10))) {
        return;
    }
    MeleeFrame f;
    for (uint8_t n = f.arg8(0); n != 0; --n) {
        melee_call(melee_print_fixed_text, 0x0A1D);
    }
    f.leave();
    melee_return();
}
