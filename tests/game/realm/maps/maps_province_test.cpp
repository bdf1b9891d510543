// The province maps: the set-up's cuts and block, a province's data with
// the grid adapted to the stage, and the map drawn from its runs and its
// marker groups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_maps_rig.h"

namespace {

constexpr uint16_t PLAYER_PROVINCE = 12, PERSON4_PROVINCE = 7;

// Fixture for the tests of set-up, loading and drawing. A test fills `provinces`, calls setup(),
// which writes the files before the program's own set-up reads them, and only then load(). A
// province added after setup() would not be in those files.
class RealmProvinceMaps : public RealmMapsRig {
  protected:
    RealmProvinceMaps()
    {
        load_image();
        set_stage(1);
        set_person_word(0, REALM_PERSON_PROVINCE, PLAYER_PROVINCE);
        set_person_word(4, REALM_PERSON_PROVINCE, PERSON4_PROVINCE);
        // Each cut (entry 2) answers with the next number, so an image's handle tells its place in
        // the order of cutting: the first is 0x8001, the one for marker k is 0x8001 + k. The other
        // entries answer 0.
        graphics_answer = [this](int entry) -> uint16_t { return entry == 2 ? ++images_ : 0; };
    }
    void setup()
    {
        write_files();
        ASSERT_EQ(exit_status([&] { call_far(realm_province_map_setup); }), -1);
    }
    // Loads province n into the block that setup() obtained. The stage and the persons' provinces
    // must be set beforehand, since the grid is adapted to them during the load.
    void load(int n)
    {
        ASSERT_EQ(exit_status([&] { call_far(load_province_map, {static_cast<uint16_t>(n)}); }), -1);
    }
    uint16_t images_ = 0x8000;
};

TEST_F(RealmProvinceMaps, SetUpCutsTheImagesAndTakesTheBlock)
{
    setup();
    auto cuts = gate_words(2, 5);
    // The 42 markers are cut first, then four walker images for each of eight directions. The
    // loops below rely on this order to index `cuts`.
    ASSERT_EQ(cuts.size(), 42u + 32u);
    for (int k = 0; k < 42; ++k) {
        EXPECT_EQ(cuts[static_cast<size_t>(k)],
                  (std::vector<uint16_t>{1, RealmBuilder::marker_x(k), RealmBuilder::marker_y(k), 17, 15}));
        EXPECT_EQ(ds16(static_cast<uint16_t>(REALM_PROVINCE_IMAGES_WORD + 2 * k)), 0x8001 + k);
    }
    for (int d = 0; d < 8; ++d) {
        for (int f = 0; f < 4; ++f) {
            EXPECT_EQ(cuts[static_cast<size_t>(42 + 4 * d + f)],
                      (std::vector<uint16_t>{1, RealmBuilder::walker_x(d, f), RealmBuilder::walker_y(d, f),
                                             18, 14}));
        }
        // A direction's row is 12 bytes, six words, for only four cuts. The last two words repeat
        // the third and the second, so stepping through a row gives images 0, 1, 2, 3, 2, 1.
        auto row = static_cast<uint16_t>(REALM_WALK_IMAGES + 12 * d);
        EXPECT_EQ(ds16(row + 8), ds16(row + 4));
        EXPECT_EQ(ds16(row + 10), ds16(row + 2));
    }
    // Only the order of these two entries matters here, so the other calls are left out. Each must
    // come exactly once, 16 before 8.
    std::vector<int> order;
    for (int g : gates()) {
        if (g == 16 || g == 8) {
            order.push_back(g);
        }
    }
    EXPECT_EQ(order, (std::vector<int>{16, 8}));
    EXPECT_EQ(count(17), 96); // the sheet's rows onto page 1
    // The block begins at offset 0 of its segment. Its segment is checked only for being set, as
    // its value depends on the allocation.
    EXPECT_EQ(ds16(REALM_PROVINCE_DATA_PTR), 0);
    EXPECT_NE(ds16(REALM_PROVINCE_DATA_PTR + 2), 0);
    // Set-up leaves the reload mark at 1. A load clears it to 0, which the grid test checks.
    EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::PROVINCE_RELOAD), 1);
    EXPECT_EQ(ds16(REALM_ARCHIVE_HANDLE), 0xFFFF);
}

TEST_F(RealmProvinceMaps, TheGridByStageAndProvince)
{
    // One code per column of row 3. The last three, 53, 7 and 255, must stay as they are in every
    // case, which shows that only particular codes are replaced.
    const uint8_t codes[] = {29, 102, 103, 104, 105, 106, 107, 108, 109, 53, 7, 255};
    ProvinceFileBuilder file;
    for (size_t c = 0; c < sizeof codes; ++c) {
        file.cell(static_cast<int>(c), 3) = codes[c];
    }
    provinces[PLAYER_PROVINCE] = file;
    provinces[PERSON4_PROVINCE] = file;
    provinces[30] = file;
    setup();
    struct Case {
        uint16_t stage;
        int province;
        std::vector<uint8_t> become; // the codes that read 53 afterwards
    };
    // At stage 1 the player's province keeps 102 to 106, while person 4's keeps only 102. At stage
    // 2 the player's keeps 29 and 106 to 109, and person 4's keeps 102 and 106. Any other province
    // loses all of 29 and 102 to 109 at both stages. At stage 3 nothing changes.
    const Case cases[] = {
        {1, PLAYER_PROVINCE, {29, 107, 108, 109}},
        {1, PERSON4_PROVINCE, {29, 103, 104, 105, 106, 107, 108, 109}},
        {1, 30, {29, 102, 103, 104, 105, 106, 107, 108, 109}},
        {2, PLAYER_PROVINCE, {102, 103, 104, 105}},
        {2, PERSON4_PROVINCE, {29, 103, 104, 105, 107, 108, 109}},
        {2, 30, {29, 102, 103, 104, 105, 106, 107, 108, 109}},
        {3, PLAYER_PROVINCE, {}},
        {3, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(c.province));
        set_stage(c.stage);
        // The second load of the same province must give the same grid as the first.
        for (int twice = 0; twice < 2; ++twice) {
            load(c.province);
            for (size_t i = 0; i < sizeof codes; ++i) {
                bool becomes = false;
                for (uint8_t b : c.become) {
                    becomes = becomes || b == codes[i];
                }
                EXPECT_EQ(grid_cell(static_cast<int>(i), 3), becomes ? 53 : codes[i]) << int(codes[i]);
            }
        }
        EXPECT_EQ(ds16(REALM_ON_HOME_PROVINCE), c.province == PLAYER_PROVINCE ? 1 : 0);
        EXPECT_EQ(ds16(REALM_ON_PERSON4_PROVINCE), c.province == PERSON4_PROVINCE ? 1 : 0);
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::PROVINCE_SHOWN), c.province);
        EXPECT_EQ(pc_read16(HAND_OVER_SEGMENT, hand_over::PROVINCE_RELOAD), 0);
    }
    // Both the player's and person 4's: the player's rows.
    set_person_word(4, REALM_PERSON_PROVINCE, PLAYER_PROVINCE);
    set_stage(2);
    load(PLAYER_PROVINCE);
    EXPECT_EQ(grid_cell(5, 3), 106);
    // This cell decides whose rules applied: at stage 2 code 102 becomes 53 on the player's
    // province but would stay 102 on person 4's. The 106 above stays under both.
    EXPECT_EQ(grid_cell(1, 3), 53);
}

TEST_F(RealmProvinceMaps, TheScriptFollowsTheRuns)
{
    ProvinceFileBuilder with_runs, without;
    with_runs.runs = {{5, 10, 20}, {6, 12, 30}};
    provinces[1] = with_runs;
    provinces[2] = without;
    setup();
    load(1);
    uint16_t block = ds16(REALM_PROVINCE_DATA_PTR + 2);
    // The runs start at offset 400. Two runs of five bytes and one closing byte put the script at
    // 400 + 10 + 1 = 411. Without runs only the closing byte remains, hence 401 below.
    EXPECT_EQ(ds16(REALM_PROVINCE_MAP_RUNS), 400);
    EXPECT_EQ(ds16(REALM_MARKER_SCRIPT), 411);
    EXPECT_EQ(ds16(REALM_MARKER_SCRIPT + 2), block);
    load(2);
    EXPECT_EQ(ds16(REALM_MARKER_SCRIPT), 401);
}

// The map of a province: background, runs, each group's items.
class RealmProvinceDrawing : public RealmProvinceMaps {
  protected:
    // The screen, x, y and image handle of each image drawn, in drawing order.
    std::vector<std::vector<uint16_t>> images() const { return gate_words(GFX_DRAW_IMAGE, 4); }
    RealmProvinceDrawing()
    {
        // The text is copied during the call, because the memory it is read from may hold
        // something else by the time the test looks.
        stand_ins.on_call = [this](const RealmStandInCall& c) {
            if (c.name == "realm_draw_text") {
                written_.push_back(text_at(c.words[3]) + "@" + std::to_string(c.words[1]) + "," +
                                   std::to_string(c.words[2]));
            }
        };
    }
    // The texts written, as they read when written, with their places.
    std::vector<std::string> texts() const { return written_; }
    std::vector<std::string> written_;
    std::string text_at(uint16_t offset) const
    {
        std::string t;
        for (uint16_t at = offset; ds8(at) != 0; ++at) {
            t += static_cast<char>(ds8(at));
        }
        return t;
    }
    void draw(int n)
    {
        gate_calls.clear();
        stand_ins.calls.clear();
        written_.clear();
        call_far(realm_draw_province_map, {static_cast<uint16_t>(n)});
    }
    // The handle set-up stored for a marker kind, read from the program's own table, so setup()
    // must have run.
    uint16_t image(int kind) const
    {
        return ds16(static_cast<uint16_t>(REALM_PROVINCE_IMAGES_WORD + 2 * kind));
    }
};

TEST_F(RealmProvinceDrawing, GroupsOfMarkers)
{
    ProvinceFileBuilder file;
    // A run is given as row, x and width: this one becomes the fill at x 100, y 50, 10 wide and 1
    // high that is expected below.
    file.runs = {{50, 100, 10}};
    // The odd cases stand between ordinary groups: an empty one, and an unknown kind whose item
    // holds FFh, the byte that closes a script. If either upset the stepping, the groups after it
    // would be missing or misread.
    file.groups = {{24, {{10, 20, 0}, {30, 40, 0}}},
                   {3, {}},
                   {45, {{0xFF, 0xFF, 0}}}, // stepped over: its item is no group
                   {30, {{100, 50, 5}}},
                   {38, {{200, 10, 0}}},
                   {39, {{60, 70, 2}}},
                   {41, {{1, 2, 0}}}};
    provinces[30] = file;
    setup();
    load(30);
    draw(30);
    uint16_t main = ds16(REALM_MAIN_SCREEN);
    // Kind 24 shows image 25 on this province, which is neither the player's nor person 4's. Kinds
    // 38 and 39 draw no image, only text.
    EXPECT_EQ(images(), (std::vector<std::vector<uint16_t>>{{main, 10, 20, image(25)},
                                                            {main, 30, 40, image(25)},
                                                            {main, 100, 50, image(30)},
                                                            {main, 1, 2, image(41)}}));
    // Kind 30 writes its item's index 14 right of and 16 below the item, so 100,50 gives 114,66.
    // Kind 38 writes the province's number 3 right and 3 down, and kind 39 writes its text at the
    // item itself.
    EXPECT_EQ(texts(), (std::vector<std::string>{"P5@114,66", "P30@203,13", "T2@60,70"}));
    auto fills = stand_ins.calls_of("realm_fill_rect");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(std::vector<uint16_t>(fills[0].words.begin(), fills[0].words.begin() + 6),
              (std::vector<uint16_t>{main, 0, 0, 320, 200, 10}));
    EXPECT_EQ(std::vector<uint16_t>(fills[1].words.begin(), fills[1].words.begin() + 6),
              (std::vector<uint16_t>{main, 100, 50, 10, 1, 9}));
    EXPECT_EQ(stand_ins.calls_of("realm_draw_line").size(), 4u);
    auto copies = gate_words(GFX_COPY_RECT);
    ASSERT_FALSE(copies.empty());
    // The last copy takes the whole screen to the background screen.
    EXPECT_EQ(copies.back(),
              (std::vector<uint16_t>{main, 0, 0, 320, 200, ds16(REALM_BACKGROUND_SCREEN), 0, 0}));
    EXPECT_EQ(ds16(REALM_MARKER_KIND), 41);
}

// A script without its closing FFh ends where the data ends.
TEST_F(RealmProvinceDrawing, AScriptCutByTheEndOfTheData)
{
    ProvinceFileBuilder file;
    file.groups = {{5, {{10, 20, 0}}}, {6, {{30, 40, 0}, {50, 60, 0}}}};
    std::vector<uint8_t> bytes = file.bytes();
    // The first item of the second group is still complete, yet the expected images below hold
    // nothing of that group: one that runs past the end is dropped whole.
    bytes.resize(bytes.size() - 4); // the second group's last item and the FFh
    folder.write(RealmBuilder::PROVINCE_ARCHIVE, {});
    // The encoded length is that of the shortened data, so the end of the data falls inside the
    // script.
    folder.write(realm_province_file_name(9),
                 pic_encode_short(0, static_cast<uint16_t>(bytes.size()), bytes));
    setup();
    // setup() writes the kit's files, so the archive is emptied again for province 9 to come from
    // its own file.
    folder.write(RealmBuilder::PROVINCE_ARCHIVE, {});
    load(9);
    draw(9);
    EXPECT_EQ(images(), (std::vector<std::vector<uint16_t>>{{ds16(REALM_MAIN_SCREEN), 10, 20, image(5)}}));
}

// Owner labels: who is named, by kind, stage and province.
TEST_F(RealmProvinceDrawing, OwnerLabels)
{
    // Person k gets name 10 + k, so a label's number tells whom it names: G13 is person 3.
    for (int k = 0; k < 6; ++k) {
        set_person_word(k, REALM_PERSON_NAME_INDEX, static_cast<uint16_t>(10 + k));
    }
    const std::string hero = "HERO";
    // The loop runs one past the last letter to write the closing zero.
    for (size_t i = 0; i <= hero.size(); ++i) {
        pc_write8(HAND_OVER_SEGMENT, static_cast<uint16_t>(hand_over::PLAYER_NAME + i),
                  i < hero.size() ? static_cast<uint8_t>(hero[i]) : 0);
    }
    ProvinceFileBuilder file;
    file.groups = {
        {27, {{10, 10, 0}, {20, 20, 3}, {30, 30, 7}}}, {28, {{40, 40, 0}, {50, 50, 2}}}, {29, {{60, 60, 0}}}};
    provinces[PLAYER_PROVINCE] = file;
    provinces[PERSON4_PROVINCE] = file;
    provinces[30] = file;
    setup();
    struct Case {
        uint16_t stage;
        int province;
        std::vector<std::string> names;
    };
    // Labels stand 18 right of and 4 below their item. On the player's province at stage 1, kind
    // 27 names the player for index 0 and person 3 for index 3, but nobody for index 7, and kind
    // 28 names person 5 for index 0. At stage 2 kind 27 falls silent, and kind 28 names the player
    // and person 2. Kind 29 has a label there from stage 2 on.
    const Case cases[] = {
        {1, PLAYER_PROVINCE, {"HERO@28,14", "G13@38,24", "G15@58,44"}},
        {1, PERSON4_PROVINCE, {"G14@28,14"}},
        {1, 30, {}},
        {2, PLAYER_PROVINCE, {"HERO@58,44", "G12@68,54", "N12@78,64"}},
        {2, PERSON4_PROVINCE, {"G14@58,44"}},
        {3, PLAYER_PROVINCE, {"N12@78,64"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(c.province));
        set_stage(c.stage);
        // Drawing does not load, so each case loads its province anew after the stage is set.
        load(c.province);
        draw(c.province);
        EXPECT_EQ(texts(), c.names);
    }
}

} // namespace
