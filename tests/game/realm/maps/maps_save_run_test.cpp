// The saved games through mod_run_game with the program's own screens and
// the resident graphics driver: a game restored at start-up from a slot of
// the format's writer, the dialog as the player sees it, and the turn loop
// going on from the restored game. The keys come once the slot list is up.
// Beside the reference pictures, the dialog, its foot box and the refusal
// are held to their layout (screen_layout_check): the panel, each slot's
// row, the headings and the white boxes where the dialog's rules put them
// in the kit's font 3, which does not come from the code.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps_save.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_save_writer.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/reference_image.h"
#include "tests/support/screen_layout_check.h"
#include "tests/support/title_kit.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D, DOWN = 0x5000;
constexpr uint16_t ALT_S = 0x1F00, ALT_R = 0x1300;
constexpr TraceId CHOICE_LIST = 0x1CEC0846, SAVE_RESTORE = 0x28170004, WAIT = 0x1CEC0002,
                  WAIT_OPTIONS = 0x1CEC01F6, WAIT_NO_HOTKEYS = 0x1CEC00AA, MENU = 0x1CEC02B8,
                  READ_KEY = 0x1CEC1246, ALLOC = 0x29FD000A, OPTION_BOX = 0x1CEC17BC, DELAY = 0x29F70048;
constexpr uint16_t SIG0 = RealmBuilder::SAVE_SIGNATURE[0], SIG1 = RealmBuilder::SAVE_SIGNATURE[1];
constexpr uint64_t KEY_GAP = 150; // frames: the pointer slides a row in 20 ticks

class MapsSaveRun : public RealmBench {
  protected:
    MapsSaveRun()
    {
        real_screens = true;
        realm.put_save_texts();
        prepare();
        folder.write("PIXELDRV.EXE", pixeldrv_exe());
        // The game's fonts hold small letters (its status page draws its
        // size words in them), and so do the boxes' own texts.
        folder.write("GLYPHS.MRV", kit_glyphs(KIT_GLYPHS_SMALL_LETTERS));
        recorder.answer = nullptr;
        drivers_register_entry_points();
        realm_links.realm_save_restore = realm_save_restore;
        stand_ins.pictures[RealmBuilder::START_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::STARTUP_PICTURE] = [](uint16_t page) {
            paint_startup_picture(kit_gfx_page_segment(page));
        };
        auto title_start = programs.on_start;
        programs.on_start = [this, title_start](const std::string& module) {
            title_start(module);
            if (module == "title") {
                keep_trace = runtime_hooks.realm_trace_hook;
                runtime_hooks.realm_trace_hook = [](TraceId id) {
                    static_cast<MapsSaveRun*>(current)->event(id);
                };
            }
        };
    }
    std::vector<uint8_t> read_file_bytes() const
    {
        std::ifstream in(folder.file("GAMES.SAV"), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void event(TraceId id)
    {
        keep_trace(id);
        if (id == OPTION_BOX && !told_text.empty() && text_at(REALM_TEXT_BUFFER) == told_text) {
            told_open = true;
        } else if (id == READ_KEY && told_open) {
            // The box that tells why, as it waits for its key.
            told_open = false;
            told_shot = kit_page_ppm(0xA000);
            if (stop_at_told) {
                throw RealmStopRun{};
            }
            host.script_key(ENTER, KEY_GAP);
            return;
        }
        if (home_script) {
            home_event(id);
            return;
        }
        if (id == CHOICE_LIST && dialog_shot.empty()) {
            dialog_shot = kit_page_ppm(0xA000);
            for (uint16_t k : dialog_keys) {
                host.script_key(k, KEY_GAP);
            }
            home_script = home_after_start;
        } else if (id == CHOICE_LIST && !later_keys.empty()) {
            // The list again after a foot box: its next keys.
            for (uint16_t k : later_keys.front()) {
                host.script_key(k, KEY_GAP);
            }
            later_keys.pop_front();
        } else if (id == DELAY && realm16(static_cast<uint16_t>(cpu.sp + 4)) == 120 && box_shot.empty()) {
            box_shot = kit_page_ppm(0xA000);
        }
    }
    // A slot the writer lays out: a game of four persons at stage 1 whose
    // blocks carry a pattern.
    std::vector<uint8_t> saved_slot(const std::string& description, uint8_t stage = 1)
    {
        SaveWriterGame g;
        g.data_segment.assign(0x10000, 0);
        for (const SaveWriterRow& row : save_writer_rows()) {
            if (!row.through_pointer) {
                for (uint16_t i = 0; i < row.length; ++i) {
                    g.data_segment[row.source + i] = static_cast<uint8_t>(row.source + 3 * i);
                }
            }
        }
        auto word = [&g](uint16_t at, uint16_t v) {
            g.data_segment[at] = static_cast<uint8_t>(v);
            g.data_segment[at + 1] = static_cast<uint8_t>(v >> 8);
        };
        word(REALM_PERSON_COUNT, 4);
        for (int k = 0; k < 6; ++k) {
            word(static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k), k < 4 ? 1 : 0);
            word(static_cast<uint16_t>(REALM_PERSON_PLANS + 14 * k), 0x1212);
            word(realm_person_field(k, REALM_PERSON_PROVINCE), static_cast<uint16_t>(k + 2));
            word(realm_person_field(k, REALM_PERSON_LOCATION), static_cast<uint16_t>(k));
            word(realm_person_field(k, REALM_PERSON_TROOPS), static_cast<uint16_t>(10 + k));
        }
        g.data_segment[REALM_PROVINCE_OWNERS] = 0xFF;
        for (int p = 1; p <= 48; ++p) {
            g.data_segment[REALM_PROVINCE_OWNERS + p] = static_cast<uint8_t>(p % 5);
        }
        word(REALM_LAST_SCROLL_TEXT, 1);
        g.hand_over.assign(820, 0);
        g.hand_over[hand_over::GAME_STAGE] = stage;
        g.signature0 = SIG0;
        g.signature1 = SIG1;
        game = g;
        return save_writer_slot(g, description, std::vector<uint8_t>(SAVE_WRITER_SLOT, 0));
    }

    // GAMES.SAV with a game in slot 2, which the dialog at start-up
    // restores; the file as written.
    std::vector<uint8_t> restore_slot2_at_start()
    {
        std::vector<uint8_t> file = save_writer_file(std::vector<uint8_t>(SAVE_WRITER_FILE, 0), 2,
                                                     saved_slot("A GAME TO GO ON WITH"));
        folder.write("GAMES.SAV", file);
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_KIND, 1}}};
        dialog_keys = {DOWN, DOWN, ENTER};
        return file;
    }

    // At the Home Option scroll: Alt+S and a save into slot 2, then Alt+R
    // and its restore; the run stops when the scroll's list comes a third
    // time. Every box and key prompt before it is answered with Enter.
    void home_event(TraceId id)
    {
        if (id == SAVE_RESTORE) {
            elsewhere_open = elsewhere == 1;
        } else if (elsewhere_open && id == ALLOC) {
            ++elsewhere_allocs;
        } else if (elsewhere_open && id == OPTION_BOX) {
            elsewhere_text = text_at(REALM_TEXT_BUFFER);
        } else if (elsewhere_open && id == DELAY && refusal_shot.empty()) {
            refusal_shot = kit_page_ppm(0xA000);
        }
        if (id == WAIT || id == WAIT_OPTIONS || id == WAIT_NO_HOTKEYS) {
            menu_number = 0;
            elsewhere_open = false;
            if (elsewhere == 0) {
                // Alt+S away from the home scroll, then the box goes on.
                elsewhere = 1;
                host.script_key(ALT_S, KEY_GAP);
                host.script_key(ENTER, KEY_GAP);
            } else if (host.key_script.empty()) {
                elsewhere = 2;
                host.script_key(ENTER, KEY_GAP);
            }
        } else if (id == MENU) {
            menu_number = realm16(static_cast<uint16_t>(cpu.sp + 4));
            menus.push_back(menu_number);
        } else if (id == READ_KEY && menu_number != 1 && host.key_script.empty()) {
            host.script_key(ENTER, KEY_GAP);
        } else if (id == CHOICE_LIST && menu_number == 1 &&
                   realm16(static_cast<uint16_t>(cpu.sp + 10)) == 1) {
            // The menu's list takes the hot keys; the dialog's does not.
            ++home_lists;
            if (home_lists == 1) {
                home_shot = kit_page_ppm(0xA000);
                for (uint16_t k : std::vector<uint16_t>{ALT_S, DOWN, DOWN, ENTER, 'N', 'E', 'W', ENTER}) {
                    host.script_key(k, KEY_GAP);
                }
            } else if (home_lists == 2 && save_only) {
                throw RealmStopRun{};
            } else if (home_lists == 2) {
                saved_file = read_file_bytes();
                for (uint16_t k : std::vector<uint16_t>{ALT_R, DOWN, DOWN, ENTER}) {
                    host.script_key(k, KEY_GAP);
                }
            } else {
                throw RealmStopRun{};
            }
        }
    }
    std::string text_at(uint16_t offset) const
    {
        std::string t;
        for (uint16_t i = 0; i < 80; ++i) {
            char c = static_cast<char>(realm16(static_cast<uint16_t>(offset + i)) & 0xFF);
            if (c == 0) {
                break;
            }
            t.push_back(c);
        }
        return t;
    }
    bool home_script = false, home_after_start = false, elsewhere_open = false, save_only = false;
    int elsewhere = 0, elsewhere_allocs = 0;
    std::string elsewhere_text;
    uint16_t menu_number = 0;
    int home_lists = 0;
    std::vector<uint16_t> menus;
    std::vector<uint8_t> saved_file, home_shot;
    std::function<void(TraceId)> keep_trace;
    std::vector<uint16_t> dialog_keys;
    std::deque<std::vector<uint16_t>> later_keys;
    std::vector<uint8_t> dialog_shot, box_shot, refusal_shot, told_shot;
    std::string told_text;
    bool told_open = false, stop_at_told = false;
    SaveWriterGame game;
};

// The kit's font 3 with its small letters.
GlyphFont box_font()
{
    return kit_glyph_font(3, KIT_GLYPHS_SMALL_LETTERS);
}

// The dialog as its rules lay it out: the grey panel, the slots' rows in
// colour 1 from (34, 45) every 20 rows, the heading wrapped from (30, 5)
// and the two centred lines at rows 175 and 185 in colour 4.
void paint_dialog(ExpectedScreen& e, const GlyphFont& font, const std::vector<std::string>& rows,
                  const std::string& heading, const std::string& foot)
{
    e.fill({33, 30, 254, 140}, 7);
    for (size_t i = 0; i < rows.size(); ++i) {
        e.text(font, 34, 45 + 20 * static_cast<int>(i), rows[i], 1);
    }
    e.wrapped(font, 30, 5, 260, heading, 4);
    e.text(font, centred_x(font, "UP AND DOWN"), 175, "UP AND DOWN", 4);
    e.text(font, centred_x(font, foot), 185, foot, 4);
}
void paint_restore_dialog(ExpectedScreen& e, const GlyphFont& font, const std::vector<std::string>& rows)
{
    paint_dialog(e, font, rows, "RESTORE WHICH GAME?", "ENTER TO PLAY");
}

const std::vector<std::string> SLOT_ROWS = {"EMPTY SLOT", "EMPTY SLOT", "A GAME TO GO ON WITH",
                                            "EMPTY SLOT", "EMPTY SLOT", "EMPTY SLOT"};

TEST_F(MapsSaveRun, ARestoreAtStartUpPlaysOnFromTheSlot)
{
    std::vector<uint8_t> file = restore_slot2_at_start();
    stop_after_passes = 1;
    frame_budget = 100000;
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(count_trace(SAVE_RESTORE), 1);
    ASSERT_FALSE(dialog_shot.empty());
    expect_reference_image("tests/game/realm/maps/reference/save_restore_dialog.ppm", dialog_shot);
    const GlyphFont font = box_font();
    ExpectedScreen dialog;
    paint_restore_dialog(dialog, font, SLOT_ROWS);
    expect_screen_layout(indexed_from_page_ppm(dialog_shot), dialog, "restore dialog");
    ASSERT_EQ(pass_snapshots.size(), 1u);
    const std::vector<uint8_t>& at_loop = pass_snapshots[0];
    for (const SaveWriterRow& row : save_writer_rows()) {
        // The turn's own words move on before the loop's first pass.
        if (row.through_pointer || row.source == 896 || row.source == REALM_LAST_SCROLL_TEXT ||
            row.source == REALM_WHIM_COUNTDOWNS) {
            continue;
        }
        SCOPED_TRACE(row.slot_offset);
        EXPECT_EQ(
            std::vector<uint8_t>(at_loop.begin() + row.source, at_loop.begin() + row.source + row.length),
            std::vector<uint8_t>(game.data_segment.begin() + row.source,
                                 game.data_segment.begin() + row.source + row.length));
    }
    for (int k = 0; k < 4; ++k) {
        uint16_t at = realm_person_field(k, REALM_PERSON_TROOPS);
        EXPECT_EQ(at_loop[at], 10 + k) << "the restored persons play on";
    }
    EXPECT_EQ(read_file_bytes(), file) << "a restore writes nothing";
}

TEST_F(MapsSaveRun, AltSAndAltRAtTheHomeScrollSaveAndRestoreAndPlayGoesOn)
{
    std::vector<uint8_t> file = restore_slot2_at_start();
    home_after_start = true;
    frame_budget = 200000;
    EXPECT_EQ(run(), -3);
    EXPECT_EQ(home_lists, 3) << ::testing::PrintToString(menus);
    EXPECT_EQ(count_trace(SAVE_RESTORE), 4);
    EXPECT_EQ(elsewhere_text, "NOT NOW") << "Alt+S away from the home scroll is refused";
    // The refusal: the option box, white and framed in the screen's middle.
    ASSERT_FALSE(refusal_shot.empty());
    expect_reference_image("tests/game/realm/maps/reference/save_refused_box.ppm", refusal_shot);
    const GlyphFont font = box_font();
    ExpectedScreen refusal;
    paint_white_text_box(refusal, font, "NOT NOW", 94, 13, 96, 93, 107);
    expect_screen_layout(indexed_from_page_ppm(refusal_shot), refusal, "refusal box");
    EXPECT_EQ(elsewhere_allocs, 0) << "no buffer, no file read";
    ASSERT_EQ(saved_file.size(), SAVE_WRITER_FILE);
    EXPECT_EQ(std::string(saved_file.begin() + 2550 + 4, saved_file.begin() + 2550 + 8),
              std::string("NEW\0", 4));
    EXPECT_EQ(std::vector<uint8_t>(saved_file.begin(), saved_file.begin() + 2550),
              std::vector<uint8_t>(file.begin(), file.begin() + 2550));
    EXPECT_EQ(read_file_bytes(), saved_file) << "the restore writes nothing";
}

// Choosing a slot that cannot be restored: an empty one, or one whose game
// is damaged (its stage out of 1 to 3). The white box at the dialog's foot
// holds the slot's message for 120 ticks, the foot comes back, and the
// choice goes on to the good slot.
struct FootCase {
    const char* name;
    bool damaged;
    const char* message;
};

class MapsSaveFoot : public MapsSaveRun, public ::testing::WithParamInterface<FootCase> {};

TEST_P(MapsSaveFoot, ASlotThatCannotBeRestoredShowsItsBoxAtTheFoot)
{
    const FootCase& c = GetParam();
    std::vector<uint8_t> file =
        save_writer_file(std::vector<uint8_t>(SAVE_WRITER_FILE, 0), 2, saved_slot("A GAME TO GO ON WITH"));
    std::vector<std::string> rows = SLOT_ROWS;
    if (c.damaged) {
        SaveWriterGame good = game;
        file = save_writer_file(file, 0, saved_slot("BROKEN", 9));
        game = good;
        rows[0] = "BROKEN";
    }
    folder.write("GAMES.SAV", file);
    programs.title_codes = {1};
    title_leaves = {{{hand_over::START_KIND, 1}}};
    dialog_keys = {ENTER};
    later_keys = {{DOWN, DOWN, ENTER}};
    stop_after_passes = 1;
    frame_budget = 100000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), -3);
    testing::internal::GetCapturedStderr();
    ASSERT_FALSE(box_shot.empty());
    expect_reference_image(std::string("tests/game/realm/maps/reference/save_foot_") + c.name + ".ppm",
                           box_shot);
    const GlyphFont font = box_font();
    ExpectedScreen e;
    paint_restore_dialog(e, font, rows);
    // The chosen first row stays highlighted in colour 9.
    e.recolour({34, 45, 252, 10}, 1, 9);
    // The foot's two lines are covered by the box and its frame of tiles.
    e.unknown({0, 160, 320, 40});
    paint_white_text_box(e, font, c.message, 178, 13, 180, 177, 191);
    expect_screen_layout(indexed_from_page_ppm(box_shot), e, "foot box");
    ASSERT_EQ(pass_snapshots.size(), 1u) << "the good slot is restored and play goes on";
    uint16_t at = realm_person_field(1, REALM_PERSON_TROOPS);
    EXPECT_EQ(pass_snapshots[0][at], 11);
}

INSTANTIATE_TEST_SUITE_P(EmptyOrDamaged, MapsSaveFoot,
                         ::testing::Values(FootCase{"empty", false, "NO GAME THERE"},
                                           FootCase{"damaged", true, "This saved game is damaged."}),
                         [](const ::testing::TestParamInfo<FootCase>& info) {
                             return std::string(info.param.name);
                         });

// A file that cannot be used and a save that cannot be written are told in
// the white option box in the screen's middle until a key comes; the box's
// texts are the program's own, with small letters. Independent: the box's
// fill, frame and text where the option box's rule puts them for the
// text's width in font 3, and (for the damaged file) the rest of the
// screen black as the disk check left it.
TEST_F(MapsSaveRun, ADamagedFileIsToldInTheOptionBoxBeforeAnySlotIsListed)
{
    folder.write("GAMES.SAV", std::vector<uint8_t>(100, 7));
    programs.title_codes = {1};
    title_leaves = {{{hand_over::START_KIND, 1}}};
    told_text = "The saved games file is damaged.";
    stop_at_told = true;
    frame_budget = 100000;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(), -3);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the saved games file is damaged: 100 bytes"), std::string::npos) << err;
    EXPECT_TRUE(dialog_shot.empty()) << "no slot list";
    ASSERT_FALSE(told_shot.empty());
    expect_reference_image("tests/game/realm/maps/reference/save_damaged_file_box.ppm", told_shot);
    const GlyphFont font = box_font();
    ExpectedScreen e;
    e.fill({0, 0, 320, 200}, 0);
    paint_white_text_box(e, font, told_text, 94, 13, 96, 93, 107);
    expect_screen_layout(indexed_from_page_ppm(told_shot), e, "damaged-file box");
    EXPECT_EQ(read_file_bytes(), std::vector<uint8_t>(100, 7)) << "the file is left as it was";
}

TEST_F(MapsSaveRun, ASaveThatCannotBeWrittenIsToldInTheOptionBox)
{
    std::vector<uint8_t> file = restore_slot2_at_start();
    home_after_start = true;
    save_only = true;
    told_text = "The game was not saved.";
    frame_budget = 200000;
    std::string err;
    {
        TakenTemporaryNames taken(folder.file("GAMES.SAV"), ".tmp");
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(), -3);
        err = testing::internal::GetCapturedStderr();
    }
    EXPECT_NE(err.find("GAMES.SAV: the game was not saved"), std::string::npos) << err;
    ASSERT_FALSE(told_shot.empty());
    expect_reference_image("tests/game/realm/maps/reference/save_not_saved_box.ppm", told_shot);
    const GlyphFont font = box_font();
    ExpectedScreen e;
    // The save dialog stays behind the box; the chosen row 2, its typed
    // description and the pointer left of the panel are the list's own.
    paint_dialog(e, font, SLOT_ROWS, "SAVE A GAME IN WHICH SLOT?", "ENTER TO SAVE");
    e.unknown({34, 85, 252, 14});
    e.unknown({0, 40, 33, 130});
    paint_white_text_box(e, font, told_text, 94, 13, 96, 93, 107);
    expect_screen_layout(indexed_from_page_ppm(told_shot), e, "not-saved box");
    EXPECT_EQ(read_file_bytes(), file) << "the old file stays";
}

} // namespace
