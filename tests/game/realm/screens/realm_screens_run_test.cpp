// The strategic program run whole with its own screens and the resident
// graphics driver: the practice duel's box, the outcome's box with its idle
// prompt, the end-of-game menu with its pointer and hint, and the screens
// of the hot-key handlers the menu runs, as the player sees each; from the
// menu the Status Scroll, a person's page, the Summary Scroll and the
// Strategic Map at stages 1 and 3. The keys come as the run's events call
// for them. The kit's fonts hold the characters 20h to 5Ah.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "drivers/drivers.h"
#include "game/realm/core/realm_data.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_segment.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_bench.h"
#include "tests/support/realm_overview_tables.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"
#include "tests/support/reference_image.h"
#include "tests/support/screen_layout_check.h"
#include "tests/support/title_kit.h"
#include "tests/support/wait_record.h"

namespace {

constexpr uint16_t ENTER = 0x1C0D, SPACE = 0x3920, F1 = 0x3B00, DOWN = 0x5000, ALT_V = 0x2F00, ALT_Z = 0x2C00,
                   ALT_J = 0x2400, ALT_N = 0x3100;
constexpr TraceId WAIT_IDLE = 0x100005CA, FILL_RECT = 0x168C0604, MENU = 0x1CEC02B8, DRAW_SCROLL = 0x1EAA04A2,
                  MUSIC_EFFECTS = 0x1CEC1A1A, FULL_GRAPHICS = 0x1CEC18B4, CALIBRATE = 0x1CEC1938,
                  NEW_GAME = 0x1CEC1628, ABORT_CHECK = 0x100004A8, DELAY = 0x29F70048,
                  OPTION_BOX = 0x1CEC17BC, SETUP_TABLES = 0x1EAA0006;
constexpr uint16_t STAGE_1 = 0x1000;

ScrollStyle box(uint16_t number, uint16_t text, int8_t sound, uint8_t tile)
{
    ScrollStyle s;
    s.key = static_cast<uint16_t>(STAGE_1 | number);
    s.text = text;
    s.x = 60;
    s.y = 60;
    s.width = 200;
    s.fill = 7;
    s.colours = 0x41;
    s.background = tile;
    s.cell_lists = {0, 0, 0, 0, 0, 1};
    s.frame_colour = 14;
    s.sound = sound;
    return s;
}

class RealmScreensRun : public RealmBench {
  protected:
    // With `overview`, the tables of the overview screens and the map in
    // the data image too.
    explicit RealmScreensRun(bool overview = false)
    {
        real_screens = true;
        if (overview) {
            RealmTableWriter w{[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                               [this](uint16_t at, uint8_t v) { realm.put8(at, v); }};
            write_realm_tables(w);
            write_overview_tables(w);
        }
        // The texts of the prompt, the menu's hint and the handlers' boxes.
        realm.put_text(1693, "USE THE ARROW KEYS");
        realm.put_text(1729, "PRESS ENTER");
        realm.put_text(1756, "START A NEW GAME?");
        realm.put_text(1806, "ENTER YES, SPACE NO");
        realm.put_text(1845, "FULL GRAPHICS ");
        realm.put_text(1860, "ON");
        realm.put_text(1863, "OFF");
        realm.put_text(1867, "CENTRE THE STICK");
        realm.put_text(1899, "PRESS BUTTON 0");
        realm.put_text(1943, "PRESS BUTTON 1");
        const char* modes[3] = {"SOUND ON", "MUSIC ONLY", "NO SOUND"};
        for (uint16_t m = 0; m < 3; ++m) {
            realm.put_text(static_cast<uint16_t>(1960 + 20 * m), modes[m]);
            realm.put16(static_cast<uint16_t>(2068 + 2 * m), static_cast<uint16_t>(1960 + 20 * m));
        }
        prepare();
        folder.write("PIXELDRV.EXE", pixeldrv_exe());
        folder.write("GLYPHS.MRV", kit_glyphs());
        recorder.answer = nullptr;
        drivers_register_entry_points();
        stand_ins.pictures[RealmBuilder::START_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::RESUME_PICTURE] = [](uint16_t page) {
            paint_sheet_picture(kit_gfx_page_segment(page));
        };
        stand_ins.pictures[RealmBuilder::STARTUP_PICTURE] = [](uint16_t page) {
            paint_startup_picture(kit_gfx_page_segment(page));
        };
        ScrollStyle question = box(263, 3, 6, 31);
        question.options_on = 2;
        question.options = {4, 5, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
        question.background = 30 + 2;
        stand_ins.items[RealmBuilder::STAGE_STYLE_ITEM] =
            style_item({box(292, 1, 3, 3), box(298, 2, 4, 5), question});
        stand_ins.items[RealmBuilder::STAGE_TEXT_ITEM] =
            stage_text_item({{STAGE_1 | 1, "A PRACTICE DUEL WAITS FOR YOU, AS THE SEASON TURNS."},
                             {STAGE_1 | 2, "YOU WON THE DUEL.\r\x8C"
                                           "WELL FOUGHT."},
                             {STAGE_1 | 3, "WHAT NOW?"},
                             {STAGE_1 | 4, "ONCE MORE"},
                             {STAGE_1 | 5, "ENOUGH"}});
        stand_ins.items[RealmBuilder::CELL_LIST_ITEM] =
            cell_list_item({"", "\xFF\xEE\xDD\xCC\xBB\xAA\x99\x88\x77\x66"});
        // The run is led by its events: keys go in once each wait has
        // flushed the keys typed ahead, or once the prompt or the hint is up.
        auto title_start = programs.on_start;
        programs.on_start = [this, title_start](const std::string& module) {
            title_start(module);
            if (module == "title") {
                runtime_hooks.realm_trace_hook = [](TraceId id) {
                    static_cast<RealmScreensRun*>(current)->event(id);
                };
            }
        };
    }
    void shot(const std::string& name)
    {
        if (seen_.count(name) == 0) {
            seen_[name] = kit_page_ppm(0xA000);
        }
    }
    virtual void event(TraceId id)
    {
        traces.push_back(id);
        if (id == SETUP_TABLES) {
            // The start text is up.
            start_shots.push_back(kit_page_ppm(0xA000));
        }
        if (id == WAIT_IDLE && !at_waits.empty()) {
            // The practice box as it waits.
            shot("box_292");
            for (uint16_t k : at_waits.front()) {
                host.push_key(k);
            }
            at_waits.pop_front();
        } else if (id == FILL_RECT && realm16(static_cast<uint16_t>(cpu.sp + 8)) == 190 &&
                   !at_prompts.empty()) {
            host.push_key(at_prompts.front());
            at_prompts.pop_front();
        } else if (id == MENU) {
            shot("box_298_prompt");
        } else if (id == DRAW_SCROLL && !after_.empty()) {
            shot(after_);
            after_.clear();
        } else if (id == MUSIC_EFFECTS || id == FULL_GRAPHICS || id == CALIBRATE || id == NEW_GAME) {
            if (id == MUSIC_EFFECTS) {
                shot("menu_263_hint");
            }
            after_ = id == MUSIC_EFFECTS   ? "alt_v"
                     : id == FULL_GRAPHICS ? "alt_z"
                     : id == CALIBRATE     ? "alt_j"
                                           : "alt_n";
            if (id == NEW_GAME) {
                host.push_key(SPACE);
            }
            if (id == CALIBRATE) {
                stick_phase_ = 1;
                passes_ = 0;
                frames_at_calibrate_ = host.frames;
            }
        } else if (id == ABORT_CHECK && stick_phase_ > 0 && ++passes_ == 40) {
            // Each of the three waits sees its button on its fortieth pass;
            // the host runs its frames meanwhile.
            host.joystick_script[0].buttons = stick_phase_ == 3 ? 2 : 1;
            passes_ = 0;
            if (stick_phase_ == 1) {
                frames_waited_ = host.frames - frames_at_calibrate_;
            }
        } else if (id == DELAY && stick_phase_ == 1) {
            host.joystick_script[0].buttons = 0;
            stick_phase_ = 2;
        } else if (id == OPTION_BOX && stick_phase_ == 2 && host.joystick_script[0].buttons == 1) {
            host.joystick_script[0].buttons = 0;
            stick_phase_ = 3;
        } else if (id == DRAW_SCROLL && stick_phase_ != 0) {
            stick_phase_ = 0;
            host.joystick_script[0].buttons = 0;
        }
    }
    // Independent of the references: each screen where the layout rules
    // put its boxes and texts in the kit's font 3. The three scrolls at
    // their style's x 60, y 60, width 200 (text colour 1, fill 7, frame
    // 14); the menu's second row highlighted in colour 4 under the pointer,
    // which stands 18 pixels left of the box; the menu's hint and the
    // handlers' option boxes white, framed and centred.
    void expect_run_layouts()
    {
        const GlyphFont font = kit_glyph_font(3);
        auto expect = [this](const char* name, const ExpectedScreen& e) {
            expect_screen_layout(indexed_from_page_ppm(seen_[name]), e, name);
        };
        ScrollBoxLayout practice{
            60, 60, 200, "A PRACTICE DUEL WAITS FOR YOU, AS THE SEASON TURNS.", {}, &font, 1, 7, 14};
        ExpectedScreen e292;
        paint_scroll_box(e292, practice);
        expect("box_292", e292);
        ScrollBoxLayout outcome = practice;
        outcome.text = "YOU WON THE DUEL.\r\x8CWELL FOUGHT.";
        ExpectedScreen e298;
        paint_scroll_box(e298, outcome);
        expect("box_298_prompt", e298);
        ScrollBoxLayout menu = practice;
        menu.text = "WHAT NOW?";
        menu.options = {"ONCE MORE", "ENOUGH"};
        ExpectedScreen e263;
        paint_scroll_box(e263, menu);
        // Down has moved the pointer to the second row.
        const int row = scroll_option_row(menu, 1);
        e263.recolour({60 + 4, row, 200 - 8, 10}, 1, 4);
        e263.unknown({60 - 18, row, 22, 7});
        paint_white_text_box(e263, font, "USE THE ARROW KEYS", 190, 9, 191, 189, 199);
        expect("menu_263_hint", e263);
        // The option box of each handler as its last text left it.
        const std::pair<const char*, const char*> boxes[] = {
            {"alt_v", "MUSIC ONLY"}, {"alt_z", "FULL GRAPHICS ON"}, {"alt_j", "PRESS BUTTON 1"}};
        for (const auto& b : boxes) {
            ExpectedScreen e;
            paint_white_text_box(e, font, b.second, 94, 13, 96, 93, 107);
            expect(b.first, e);
        }
        // Alt+N's box is as wide as its question and 23 rows high; the
        // answer line is centred below the question.
        ExpectedScreen en;
        const int x = centred_x(font, "START A NEW GAME?"), w = text_width(font, "START A NEW GAME?");
        en.fill({x - 5, 94, w + 10, 23}, 15);
        en.text(font, x, 96, "START A NEW GAME?", 0);
        en.text(font, centred_x(font, "ENTER YES, SPACE NO"), 106, "ENTER YES, SPACE NO", 0);
        en.outline({x - 5, 93, w + 11, 25}, 0);
        expect("alt_n", en);
    }
    std::deque<std::vector<uint16_t>> at_waits;
    std::deque<uint16_t> at_prompts;
    std::map<std::string, std::vector<uint8_t>> seen_;
    std::vector<std::vector<uint8_t>> start_shots;
    std::string after_;
    int stick_phase_ = 0, passes_ = 0;
    uint64_t frames_at_calibrate_ = 0, frames_waited_ = 0;
};

TEST_F(RealmScreensRun, PracticeDuelTheOutcomesPromptTheMenuAndItsHotKeys)
{
    programs.title_codes = {1};
    title_leaves = {
        {{hand_over::START_WITH_DUEL, 1}, {hand_over::JOYSTICK_PRESENT, 1}, {hand_over::FULL_GRAPHICS, 0}}};
    host.set_joystick({FakeJoystickState{}});
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    at_waits = {{ENTER}, {F1}, {DOWN}, {ALT_Z}, {ALT_J}, {ALT_N}, {DOWN, ENTER}};
    // The outcome's box waits for its prompt; the menu for its hint.
    at_prompts = {ENTER, ALT_V};
    frame_budget = 200000;
    host.record_pictures = true;
    EXPECT_EQ(run(), 0);
    expect_wait_record(host, "tests/game/realm/screens/waits/idle_prompt_menu_hot_keys.txt",
                       "hand-over " + std::to_string(hand_over_hash()) + "\n");
    EXPECT_TRUE(at_waits.empty());
    EXPECT_TRUE(at_prompts.empty());
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel"}));
    for (const char* name :
         {"box_292", "box_298_prompt", "menu_263_hint", "alt_v", "alt_z", "alt_j", "alt_n"}) {
        ASSERT_EQ(seen_.count(name), 1u) << name;
        expect_reference_image(std::string("tests/game/realm/screens/reference/run_") + name + ".ppm",
                               seen_[name]);
    }
    expect_run_layouts();
    EXPECT_EQ(hand_over16(hand_over::FULL_GRAPHICS), 1);
    EXPECT_EQ(hand_over16(hand_over::SOUND_EFFECTS_MODE), 1);
    EXPECT_EQ(hand_over16(hand_over::TITLE_SEEN), 0);
    EXPECT_EQ(count_trace(CALIBRATE), 1);
    EXPECT_GT(frames_waited_, 0u) << "the calibration's waits let the host run";
    // The tables load at start and again after the fight.
    EXPECT_EQ(stand_ins.calls_of("realm_load_file_to_buffer").size(), 8u);
    // The boxes' sounds reach the driver (command 40 + sound) while the
    // sound mode is 0.
    std::vector<uint16_t> commands = recorder.sound_commands();
    for (uint16_t c : {43, 44, 46}) {
        EXPECT_NE(std::find(commands.begin(), commands.end(), c), commands.end()) << c;
    }
}

// The run also shows the start-up screen, at start and again after the
// fight: one of the eight start texts, centred on line 100 in colour 7,
// the screen black around it. Independent: the layout of each of the kit's
// eight texts in font 3 is held against the screen; exactly one is there.
TEST_F(RealmScreensRun, EnterOnTheFirstRowGoesBackToTheTitle)
{
    programs.title_codes = {1, 0};
    title_leaves = {{{hand_over::START_WITH_DUEL, 1}}, {}};
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    at_waits = {{ENTER}, {ENTER}, {ENTER}};
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(at_waits.empty());
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel", "title"}));
    EXPECT_EQ(hand_over16(hand_over::TITLE_SEEN), 1);
    ASSERT_EQ(start_shots.size(), 2u) << "at start and after the fight";
    const char* names[2] = {"start_up", "start_up_after_fight"};
    const GlyphFont font = kit_glyph_font(3);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        expect_reference_image(std::string("tests/game/realm/screens/reference/") + names[i] + ".ppm",
                               start_shots[i]);
        const IndexedScreen shot = indexed_from_page_ppm(start_shots[i]);
        int shown = 0;
        for (const std::string& text : RealmBuilder::start_texts()) {
            ExpectedScreen e;
            e.fill({0, 0, 320, 200}, 0);
            e.text(font, centred_x(font, text), 100, text, 7);
            shown += screen_layout_misses(shot, e) == 0 ? 1 : 0;
        }
        EXPECT_EQ(shown, 1) << "one of the start texts";
    }
}

// The overview screens from menu 263 on: three active persons with
// families (the player's wife held by house 2, a son of house 2 tied to
// the player), the portrait sheet on the picture page. Each step's picture
// is taken a fixed number of frames after the previous key (the first
// after the menu's wait begins), then its keys go in. The log notes, per
// step, the boxes' and menus' styles, the sound commands and a digest of
// the driver's draws. Beside the references, the scrolls and the map are
// held to their layouts (expect_scroll_layouts, expect_map_layout).
class RealmOverviewRun : public RealmScreensRun {
  public:
    struct Step {
        std::string name;
        std::vector<uint16_t> keys;
    };
    struct Outcome {
        int result = 0;
        std::map<std::string, std::vector<uint8_t>> pictures;
        std::string log;
        std::set<TraceId> traces;
    };
    RealmOverviewRun() : RealmScreensRun(true)
    {
        host.on_frame = [this](uint64_t frame) {
            if (due_ != 0 && frame >= due_ && !steps_.empty()) {
                note_step(steps_.front().name);
                shot(steps_.front().name);
                for (uint16_t k : steps_.front().keys) {
                    host.push_key(k);
                }
                steps_.pop_front();
                due_ = frame + STEP_FRAMES;
            }
        };
    }
    Outcome play(uint16_t stage, std::vector<Step> steps)
    {
        stage_ = stage;
        steps_.assign(steps.begin(), steps.end());
        programs.title_codes = {1};
        title_leaves = {{{hand_over::START_WITH_DUEL, 1}, {hand_over::FULL_GRAPHICS, 0}}};
        fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
        at_waits = {{ENTER}, {ENTER}};
        frame_budget = 20000;
        Outcome out;
        out.result = run();
        out.pictures = seen_;
        out.log = log_;
        out.traces.insert(traces.begin(), traces.end());
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " steps left";
        return out;
    }

  protected:
    static constexpr uint64_t STEP_FRAMES = 40;
    void event(TraceId id) override
    {
        if (!at_menu_ && id == MENU) {
            at_menu_ = true;
            persons();
        }
        if (at_menu_ && due_ == 0 && id == WAIT_IDLE) {
            due_ = host.frames + 6;
        }
        if (std::find(std::begin(BOX_IDS), std::end(BOX_IDS), id) != std::end(BOX_IDS) || id == MENU ||
            id == STATUS_SCROLL || id == STRATEGIC_MAP) {
            styles_ += " " + hex(id) + "/" + std::to_string(realm16(static_cast<uint16_t>(cpu.sp + 4)));
        }
        uint16_t segment = static_cast<uint16_t>(id >> 16);
        if (segment == 0x168C || segment == 0x2990) {
            // The drawing layer: the routine and its first eight words.
            ++draws_;
            mix(static_cast<uint16_t>(id));
            for (uint16_t w = 0; w < 8; ++w) {
                mix(realm16(static_cast<uint16_t>(cpu.sp + 4 + 2 * w)));
            }
        }
        RealmScreensRun::event(id);
    }
    void mix(uint16_t w)
    {
        for (int b = 0; b < 2; ++b) {
            digest_ = (digest_ ^ ((w >> (8 * b)) & 0xFF)) * 16777619u;
        }
    }
    static std::string hex(uint32_t v)
    {
        char b[12];
        std::snprintf(b, sizeof b, "%X", v);
        return b;
    }
    // The styles, the sounds and the drawing layer's calls since the last
    // step.
    void note_step(const std::string& name)
    {
        std::string sounds;
        for (size_t i = sounds_seen_; i < recorder.sound.size(); ++i) {
            if (recorder.sound[i].entry == 1) {
                sounds += " " + std::to_string(recorder.sound[i].argument);
            }
        }
        log_ += name + ": styles" + styles_ + "; sounds" + sounds + "; draws " + std::to_string(draws_) +
                " " + hex(digest_) + "\n";
        styles_.clear();
        sounds_seen_ = recorder.sound.size();
        draws_ = 0;
        digest_ = 2166136261u;
    }
    void persons()
    {
        pc_write16(REALM_DATA_SEGMENT, REALM_GAME_STAGE, stage_);
        pc_write16(REALM_DATA_SEGMENT, REALM_PERSON_COUNT, 6);
        const int16_t troops[6] = {60, 30, 100, 20, 20, 20};
        for (int k = 0; k < 6; ++k) {
            PersonRecord p;
            p.name_index = static_cast<int16_t>(k);
            p.troops = troops[k];
            p.generalship = static_cast<int16_t>(10 + 20 * k);
            p.swordsmanship = 20;
            p.honor = static_cast<int16_t>(40 - 5 * k);
            p.land = 17;
            p.age = static_cast<int16_t>(250 + 100 * k);
            p.location = static_cast<int16_t>(k);
            p.province = static_cast<int16_t>(k + 1);
            if (k == 0) {
                p.family[0] = 0x1000 | 2u << 7 | 250u << 13;
            } else if (k == 2) {
                p.family[0] = 0x400 | 3 | 0u << 7 | 120u << 13;
            }
            write_person(PersonAreaKind::live, k, p);
            write_person(PersonAreaKind::kept, k, p);
            pc_write16(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k),
                       k < 3 ? 1 : 0);
        }
        // Provinces 1 and 4 the player's, 2 person 1's, 3 person 2's.
        for (uint16_t p = 1; p <= 48; ++p) {
            uint8_t owner = p == 1 || p == 4 ? 0 : p == 2 ? 1 : p == 3 ? 2 : 8;
            pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(REALM_PROVINCE_OWNERS + p), owner);
        }
        paint_portrait_sheet(kit_gfx_page_segment(2));
    }
    static constexpr TraceId BOX_IDS[] = {0x1CEC0002, 0x1CEC00AA, 0x1CEC014E, 0x1CEC01F6};
    static constexpr TraceId STATUS_SCROLL = 0x2209000E, STRATEGIC_MAP = 0x23390000;
    std::deque<Step> steps_;
    uint16_t stage_ = 1;
    bool at_menu_ = false;
    uint64_t due_ = 0;
    std::string styles_, log_;
    size_t sounds_seen_ = 0;
    int draws_ = 0;
    uint32_t digest_ = 2166136261u;
};

constexpr uint16_t ESC = 0x011B, F2 = 0x3C00, F3 = 0x3D00, RIGHT = 0x4D00;

// Every routine of the overview screens, their key reader, boxes, drawing
// and tables that the runs reach, each under its own code segment.
const std::vector<TraceId>& overview_routines()
{
    static const std::vector<TraceId> ids = {
        0x100004A8, 0x10000574, 0x100005B8, 0x100005CA, 0x10000602, 0x133F09CA, 0x1568000A, 0x156800E2,
        0x156805E8, 0x15680CCC, 0x156810CA, 0x168C0158, 0x168C02E4, 0x168C04FC, 0x168C0604, 0x168C068C,
        0x1CEC00AA, 0x1CEC02B8, 0x1CEC072C, 0x1CEC0846, 0x1CEC107E, 0x1CEC11CA, 0x1CEC1246, 0x1CEC1A94,
        0x1EAA0006, 0x1EAA01BC, 0x1EAA04A2, 0x1EAA0BF6, 0x1EAA10AC, 0x1EAA113E, 0x1EAA11E2, 0x1EAA12F4,
        0x1EAA13F4, 0x1EAA17B8, 0x1EAA17F6, 0x202E066A, 0x202E06AA, 0x202E0868, 0x202E0974, 0x202E0B4A,
        0x2209000E, 0x22090544, 0x22091266, 0x22091292, 0x23390000, 0x233903A8, 0x233904C6, 0x23390522,
        0x233905F4, 0x2339070C, 0x261B000C, 0x270609DC, 0x290B01FA, 0x290B02AE, 0x290B0466, 0x290B0498,
        0x2990008A, 0x299000F2, 0x29900158, 0x299002EC, 0x29900400, 0x299005A6, 0x29F7000E, 0x29F70030,
        0x29FD000A, 0x29FD0098, 0x29FD00F8,
    };
    return ids;
}

// The overview's tables written over the builder's defaults leave the
// maps' texts and the portrait places as they were.
TEST(RealmKitTables, OverviewTablesKeepTheMapsTextsAndThePortraitPlaces)
{
    RealmBuilder b;
    write_overview_tables(
        {[&b](uint16_t at, uint16_t v) { b.put16(at, v); }, [&b](uint16_t at, uint8_t v) { b.put8(at, v); }});
    auto text = [&b](uint16_t table, int n) {
        std::string t;
        for (uint16_t at = b.get16(static_cast<uint16_t>(table + 2 * n)); b.get8(at) != 0; ++at) {
            t.push_back(static_cast<char>(b.get8(at)));
        }
        return t;
    };
    EXPECT_EQ(text(REALM_PROVINCE_WORD_TEXTS, 49), "T0");
    EXPECT_EQ(text(REALM_PROVINCE_WORD_TEXTS, 52), "T3");
    EXPECT_EQ(text(REALM_GIVEN_NAME_TEXTS, 15), "G15");
    EXPECT_EQ(text(REALM_PROVINCE_WORD_TEXTS, 12), "P12");
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(b.get16(static_cast<uint16_t>(9328 + 2 * k)), k < 5 ? 64 * k : k == 5 ? 0 : 64) << k;
        EXPECT_EQ(b.get16(static_cast<uint16_t>(9348 + 2 * k)), k < 5 ? 0 : 100) << k;
    }
}

const std::vector<RealmOverviewRun::Step>& menu_steps()
{
    static const std::vector<RealmOverviewRun::Step> steps = {
        {"menu", {F1}},         {"status", {DOWN}},     {"status_row1", {ENTER}},    {"page", {ENTER}},
        {"status_back", {ESC}}, {"menu_again", {F3}},   {"summary", {ENTER}},        {"menu_summary", {F2}},
        {"map", {RIGHT}},       {"map_right", {ENTER}}, {"menu_map", {DOWN, ENTER}},
    };
    return steps;
}

// Person k's portrait of the kit's sheet at (x, y), from the places of the
// kit's tables, but for its name band (rows 90 to 97) and, unless `foot`,
// the two rows below it, where a choice pointer may stand.
void paint_portrait(ExpectedScreen& e, int k, int x, int y, bool foot = false)
{
    static const IndexedScreen sheet = [] {
        constexpr uint16_t SCRATCH = 0x9000;
        paint_portrait_sheet(SCRATCH);
        return indexed_page(SCRATCH);
    }();
    for (int r = 0; r < 100; ++r) {
        if (r >= 90 && (r < 98 || !foot)) {
            continue;
        }
        for (int c = 0; c < 64; ++c) {
            e.fill({x + c, y + r, 1, 1},
                   sheet.at(RealmBuilder::portrait_x(k) + c, RealmBuilder::portrait_y(k) + r));
        }
    }
}

// The persons of the run by rank: person 2 (100 troops), 0 (60), 1 (30).
constexpr int RANKED[3] = {2, 0, 1};

// Independent of the references: the Status Scroll's three portraits on
// their falling diagonal from (32, 20), 96 right and 25 down each, and the
// Summary Scroll's in one row at y 10 with its footer (stages 1 and 2) of
// the labels in colour 1 at x 10 and the values in colour 0 at x 20, every
// 10 rows from 151; the pointer, the names and the background are the
// list's and the tiles'.
void expect_scroll_layouts(RealmOverviewRun::Outcome& out, uint16_t stage)
{
    const GlyphFont font = kit_glyph_font(3);
    for (const char* name : {"status", "status_row1", "status_back"}) {
        if (out.pictures.count(name) == 0) {
            continue;
        }
        ExpectedScreen e;
        for (int i = 0; i < 3; ++i) {
            paint_portrait(e, RANKED[i], 32 + 96 * i, 20 + 25 * i);
        }
        expect_screen_layout(indexed_from_page_ppm(out.pictures[name]), e, name);
    }
    ExpectedScreen e;
    for (int i = 0; i < 3; ++i) {
        paint_portrait(e, RANKED[i], 32 + 96 * i, 10);
    }
    if (stage <= 2) {
        e.text(font, 10, 151, "CHALLENGE", 1);
        e.text(font, 20, 161, "NOTHING", 0);
        e.text(font, 10, 171, "THREAT", 1);
        e.text(font, 20, 181, "NOTHING", 0);
    }
    expect_screen_layout(indexed_from_page_ppm(out.pictures["summary"]), e, "summary");
}

// Independent of the references: the Strategic Map on black with each
// province the stand-in's rectangle of the overview tables in its owner's
// colour of the kit's table (4 the player's, 2 person 1's, 1 person 2's, 8
// nobody's), the cursor province in that colour or its highlight 14 as the
// blink left it, and the panel: cleared, the province's two lines centred
// at rows 20 and 30 in colour 15, its holder's portrait at (10, 0).
void expect_map_layout(const std::vector<uint8_t>& picture, uint16_t cursor, int holder,
                       const std::string& what)
{
    const GlyphFont font = kit_glyph_font(3);
    const uint8_t owner_colours[9] = {4, 2, 1, 5, 6, 9, 10, 11, 8};
    auto owner = [](uint16_t p) { return p == 1 || p == 4 ? 0 : p == 2 ? 1 : p == 3 ? 2 : 8; };
    const IndexedScreen shot = indexed_from_page_ppm(picture);
    ExpectedScreen e;
    e.fill({0, 0, 320, 200}, 0);
    for (uint16_t p = 1; p <= 48; ++p) {
        ProvinceRect r = overview_province_rect(p);
        uint8_t colour = owner_colours[owner(p)];
        if (p == cursor && shot.at(r.x, r.y) == 14) {
            colour = 14;
        }
        e.fill({r.x, r.y, r.w, r.h}, colour);
    }
    e.fill({0, 0, 260, 50}, 0);
    e.fill({10, 50, 64, 50}, 0);
    const std::string line1 = overview_province_text(cursor) + " LAND",
                      line2 = overview_name_part_text(cursor) + " OF";
    e.text(font, centred_x(font, line1), 20, line1, 15);
    e.text(font, centred_x(font, line2), 30, line2, 15);
    paint_portrait(e, holder, 10, 0, true);
    e.unknown({0, 90, 320, 8});
    expect_screen_layout(shot, e, what);
}

// The run's pictures and log against the references; a second run of the
// same keys is held to the same ones.
void expect_menu_run(RealmOverviewRun::Outcome& out)
{
    EXPECT_EQ(out.result, 0);
    for (const RealmOverviewRun::Step& s : menu_steps()) {
        ASSERT_EQ(out.pictures.count(s.name), 1u) << s.name;
        if (s.name != "menu_map") {
            expect_reference_image("tests/game/realm/screens/reference/overview_" + s.name + ".ppm",
                                   out.pictures[s.name]);
        }
    }
    expect_scroll_layouts(out, 1);
    // The cursor from the player's province 1 Right to person 1's 2.
    expect_map_layout(out.pictures["map"], 1, 0, "map");
    expect_map_layout(out.pictures["map_right"], 2, 1, "map_right");
    // After the map the menu is drawn as after the Summary Scroll.
    EXPECT_EQ(out.pictures["menu_map"], out.pictures["menu_summary"]);
    expect_reference_image("tests/game/realm/screens/reference/overview_run.log",
                           std::vector<uint8_t>(out.log.begin(), out.log.end()));
}

TEST_F(RealmOverviewRun, ScrollsPageSummaryAndMapFromTheMenu)
{
    testing::internal::CaptureStderr();
    Outcome out = play(1, menu_steps());
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors.find("recode: "), std::string::npos) << errors;
    EXPECT_EQ(programs.log, (std::vector<std::string>{"title", "duel"}));
    expect_menu_run(out);
    for (TraceId id : overview_routines()) {
        EXPECT_EQ(out.traces.count(id), 1u) << hex(id);
    }
}

TEST_F(RealmOverviewRun, ASecondRunGivesTheSamePicturesAndLog)
{
    Outcome out = play(1, menu_steps());
    expect_menu_run(out);
}

TEST_F(RealmOverviewRun, AtTheLastStageTheSummaryHasNoFooterAndThePageCountsProvinces)
{
    const std::vector<Step> steps = {
        {"menu", {F1}},       {"status", {DOWN}},   {"status_row1", {ENTER}},        {"page", {ESC}},
        {"menu_again", {F3}}, {"summary", {ENTER}}, {"menu_summary", {DOWN, ENTER}},
    };
    Outcome out = play(3, steps);
    EXPECT_EQ(out.result, 0);
    for (const char* name : {"page", "summary"}) {
        ASSERT_EQ(out.pictures.count(name), 1u) << name;
        expect_reference_image(std::string("tests/game/realm/screens/reference/overview_stage3_") + name +
                                   ".ppm",
                               out.pictures[name]);
    }
    expect_scroll_layouts(out, 3);
}

} // namespace
