// The whole game's synthetic folder.
#include "tests/support/whole_game_folder.h"

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/realm/core/realm_data.h"
#include "game/realm/events/events_data.h"
#include "game/realm/maps/maps_data.h"
#include "game/realm/screens/screens_data.h"
#include "machine/pc/memory.h"
#include "sound/adlib_driver.h"
#include "sound/mt32_driver.h"
#include "sound/speaker_driver.h"
#include "sound/tandy_driver.h"
#include "tests/support/clash_kit.h"
#include "tests/support/data_archive.h"
#include "tests/support/game_folder.h"
#include "tests/support/melee_whole_run.h"
#include "tests/support/mrv_builder_drivers.h"
#include "tests/support/mz_builder.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_maps_kit.h"
#include "tests/support/realm_screens_kit.h"
#include "tests/support/realm_tables.h"
#include "tests/support/title_kit.h"
#include "tests/support/warfield_builder.h"

namespace {

// Every card's tune is A4, C5 and E5, about a third of a second each (the
// AdLib's 20 ticks a note). The title's show and page (28, 86), the
// strategic game's sounds (its table below: 40-66) and values (80-84), the
// fights' music (80) play it; on the speaker only the page does (below).
constexpr uint16_t TITLE_PAGE_COMMAND = 86;
const std::vector<uint16_t>& tune_commands()
{
    static const std::vector<uint16_t> commands = [] {
        std::vector<uint16_t> out{28, TITLE_PAGE_COMMAND};
        for (uint16_t n = 40; n <= 66; n = static_cast<uint16_t>(n + 2)) {
            out.push_back(n);
        }
        for (uint16_t n = 80; n <= 84; n = static_cast<uint16_t>(n + 2)) {
            out.push_back(n);
        }
        return out;
    }();
    return commands;
}

std::vector<uint8_t> joined(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

void write_driver(GameFolder& folder, char letter, MrvBuilder& mrv)
{
    // The title's jump table links the drivers' entries from 51 on.
    mrv.code8(46, KIT_SOUND_FIRST);
    folder.write(sound_driver_file(letter), MzBuilder().image(mrv.bytes()).build());
}

// The speaker's and the Tandy's tables name fewer handlers than there are
// commands: the rest are the first handler's.
void fill_commands(MrvBuilder& mrv, uint16_t table, int handlers, int16_t highest, uint16_t first)
{
    for (int n = 2 * handlers; n <= highest; n += 2) {
        mrv.command(table, static_cast<uint16_t>(n), first);
    }
}

// The AdLib's tune 1 (handler 1457).
constexpr uint16_t ADLIB_TUNE = 1457;

// The speaker's tune (handler 626) holds the program while it plays, so
// only the title's page, which the title plays as its hold after the
// captions, gets it; every other command a tone of A4 that the timer plays
// on (handler 914). A note's reloads are in periods of 126 timer ticks
// (9470 a second): voice C the melody, A and B with it; its count is in
// firings of voice C.
constexpr uint16_t SPEAKER_TUNE_HANDLER = 626, SPEAKER_TUNE = 776;
constexpr uint16_t SPEAKER_TONE_HANDLER = 914, SPEAKER_TONE = 256;
struct SpeakerNote {
    uint8_t reload;
    uint16_t count;
};
constexpr SpeakerNote SPEAKER_NOTES[3] = {{22, 143}, {18, 175}, {14, 225}};

// The Tandy's piece (handler 1089, voices 0-2 from these streams): voice 0
// plays the tune, the other two streams are empty and do not start. A
// period is the chip's 3579545 / 32 Hz over the note's.
constexpr uint16_t TANDY_TUNE_HANDLER = 1089, TANDY_VOICE_STREAMS[3] = {5982, 6020, 6058};
constexpr uint16_t TANDY_PERIODS[3] = {254, 214, 170};

// The MT-32's tune 1 (handler 1556, records 0-2 from these sequences):
// record 0 plays the tune on channel 1 (MIDI notes 69, 72, 76), the other
// two end at once.
constexpr uint16_t MT32_TUNE_HANDLER = 1556, MT32_TUNE_SEQUENCES[3] = {3660, 3684, 3728};

void write_sound_drivers(GameFolder& folder)
{
    AdlibMrvBuilder adlib;
    for (uint16_t n : tune_commands()) {
        adlib.command(ADLIB_COMMAND_TABLE, n, ADLIB_TUNE);
    }
    write_driver(folder, 'A', adlib);

    SpeakerMrvBuilder speaker;
    fill_commands(speaker, SPK_COMMAND_TABLE, SPK_HANDLER_COUNT, SPK_HIGHEST_COMMAND, spk_handlers[0]);
    for (uint16_t n : tune_commands()) {
        speaker.command(SPK_COMMAND_TABLE, n,
                        n == TITLE_PAGE_COMMAND ? SPEAKER_TUNE_HANDLER : SPEAKER_TONE_HANDLER);
    }
    for (uint16_t k = 0; k < 3; ++k) {
        const SpeakerNote& note = SPEAKER_NOTES[k];
        speaker.note(static_cast<uint16_t>(SPEAKER_TUNE + 6 * k), note.count, note.reload, note.reload,
                     note.reload);
    }
    // A word of 0 after the last note ends the tune; the tone's one segment
    // (priority 5, 60 ticks, no noise, the divisor of 440 Hz) is followed
    // by an empty one, its end.
    speaker.segment(SPEAKER_TONE, 5, 60, 0, 2712, 0);
    write_driver(folder, 'I', speaker);

    TandyMrvBuilder tandy;
    fill_commands(tandy, TANDYDRV_COMMAND_TABLE, TANDYDRV_HANDLER_COUNT, TANDYDRV_HIGHEST_COMMAND,
                  tandydrv_handlers[0]);
    for (uint16_t n : tune_commands()) {
        tandy.command(TANDYDRV_COMMAND_TABLE, n, TANDY_TUNE_HANDLER);
    }
    tandy.stream(TANDY_VOICE_STREAMS[0], joined({tandy_event(20, TANDY_PERIODS[0]),
                                                 tandy_event(20, TANDY_PERIODS[1]),
                                                 tandy_event(20, TANDY_PERIODS[2]),
                                                 {0x00}}));
    tandy.stream(TANDY_VOICE_STREAMS[1], {0x00});
    tandy.stream(TANDY_VOICE_STREAMS[2], {0x00});
    write_driver(folder, 'T', tandy);

    Mt32MrvBuilder mt32;
    for (uint16_t n : tune_commands()) {
        mt32.command(MT32_COMMAND_TABLE, n, MT32_TUNE_HANDLER);
    }
    // Program 0, velocity 100, then the notes; a wait of 0 ends a record.
    mt32.sequence(MT32_TUNE_SEQUENCES[0], {0xFC, 0x00, 0xF9, 100, 20, 69, 20, 72, 20, 76, 0x00, 0x00});
    mt32.sequence(MT32_TUNE_SEQUENCES[1], {0x00, 0x00});
    mt32.sequence(MT32_TUNE_SEQUENCES[2], {0x00, 0x00});
    write_driver(folder, 'R', mt32);
}

// A picture the kit's painter draws onto a page, as a file.
std::vector<uint8_t> painted(void (*paint)(uint16_t segment))
{
    constexpr uint16_t SCRATCH = 0x8000;
    pc_fill(SCRATCH, 0, 0, 64000);
    paint(SCRATCH);
    std::vector<uint8_t> pixels(64000);
    pc_copy_out(pixels.data(), SCRATCH, 0, 64000);
    return pic_encode_pixels(320, 200, std::move(pixels));
}

// A page of one colour with a frame: backgrounds, panels and emblems.
std::vector<uint8_t> plain_page(uint8_t colour, uint8_t frame)
{
    std::vector<uint8_t> pixels(64000, colour);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            if (x % 64 == 0 || y % 50 == 0) {
                pixels[static_cast<size_t>(y) * 320 + x] = frame;
            }
        }
    }
    return pic_encode_pixels(320, 200, std::move(pixels));
}

// Every box and menu of stage 1-3 a style of its own: a scroll whose nine
// options the menus' flags pick, text n "MESSAGE n".
constexpr uint16_t ALL_STAGES = 0x7000, OPTION_TEXTS = 480;

void write_stage_tables(GameFolder& folder)
{
    std::vector<std::pair<uint16_t, std::string>> texts;
    std::vector<ScrollStyle> styles;
    for (uint16_t n = 0; n < OPTION_TEXTS; ++n) {
        styles.push_back(realm_kit_box_style(static_cast<uint16_t>(ALL_STAGES | n), n, 9, OPTION_TEXTS));
        texts.push_back({styles.back().key, "MESSAGE " + std::to_string(n)});
    }
    for (uint16_t i = 0; i < 9; ++i) {
        texts.push_back(
            {static_cast<uint16_t>(ALL_STAGES | (OPTION_TEXTS + i)), "CHOICE " + std::to_string(i)});
    }
    realm_stage_tables_write(folder, texts, styles);
}

// The names the kit's builder leaves empty: the data files (empty
// archives, so each picture is a file of its own) and the pictures.
struct RealmName {
    uint16_t at;
    const char* name;
};
const RealmName realm_files[] = {
    {REALM_EMBLEM_PANEL_FILE, "EP.DAT"},
    {REALM_REBEL_FILE, "RB.DAT"},
    {REALM_LORD_FILE, "LD.DAT"},
    {REALM_FREE_LORD_FILE, "FL.DAT"},
    {REALM_NEW_PERSON_PORTRAIT_FILE, "NP.DAT"},
    {REALM_SUCCESSOR_PORTRAIT_FILE, "SP.DAT"},
    {REALM_PORTRAIT_FILE, "PT.DAT"},
    {REALM_OWNER6_FILE, "O6.DAT"},
    {REALM_OWNER7_FILE, "O7.DAT"},
    {REALM_SUCCESSOR_FILE, "SU.DAT"},
    {REALM_FINAL_FILE, "FN.DAT"},
};
constexpr const char* EMBLEM_PANEL_PICTURE = "EPANEL.PIC";
constexpr const char* PORTRAIT_PICTURE = "PT.PIC";
constexpr const char* FINAL_PICTURE = "FN.PIC";
constexpr const char* EMBLEM_PREFIXES[3] = {"EA", "EB", "EC"};
constexpr const char* EMBLEM_SUFFIX = ".PIC";
constexpr int EMBLEM_COUNT = 16;

// Every province the same map: open ground, the seat the walk starts on,
// and east of it a road whose ground offers a melee.
ProvinceFileBuilder whole_game_province()
{
    using Road = WholeGameRoad;
    ProvinceFileBuilder province;
    province.cell(Road::SEAT_STRIP, Road::ROW) = Road::SEAT_CODE;
    province.area(Road::FIRST_STRIP, Road::ROW - 1, Road::LAST_STRIP, Road::ROW + 1, Road::GROUND_CODE);
    for (int y = Road::TOP; y <= Road::BOTTOM; ++y) {
        province.runs.push_back(
            {static_cast<uint8_t>(y), Road::LEFT, static_cast<uint16_t>(Road::RIGHT - Road::LEFT + 1)});
    }
    return province;
}

// The 48 provinces as blocks of an 8 by 6 grid with a black gap round each
// (28 rows each: the map data's buffer holds no more).
StrategicMapBuilder whole_game_strategic_map()
{
    StrategicMapBuilder map;
    for (int p = 1; p <= REALM_PROVINCES; ++p) {
        WholeGameBlock b = whole_game_block(p);
        for (int y = b.top; y <= b.bottom; ++y) {
            map.runs[static_cast<size_t>(p)].push_back({static_cast<uint8_t>(y),
                                                        static_cast<uint16_t>(b.left),
                                                        static_cast<uint16_t>(b.right - b.left + 1)});
        }
    }
    return map;
}

void write_realm(GameFolder& folder)
{
    RealmBuilder realm;
    realm.put_save_texts();
    // The road's ground offers the melee the melee's kit builds.
    realm.put16(static_cast<uint16_t>(REALM_ROAD_MELEE_MISSIONS + 2 * WholeGameRoad::KIND),
                MeleeWholeRunKit::MISSION);
    write_realm_tables({[&](uint16_t at, uint16_t v) { realm.put16(at, v); },
                        [&](uint16_t at, uint8_t v) { realm.put8(at, v); }});
    for (const RealmName& f : realm_files) {
        realm.put_text(f.at, f.name);
        folder.write(f.name, DataArchiveWriter().build());
    }
    realm.put_text(REALM_EMBLEM_PANEL_PICTURE, EMBLEM_PANEL_PICTURE);
    realm.put_text(REALM_PORTRAIT_PICTURE, PORTRAIT_PICTURE);
    realm.put_text(REALM_FINAL_PICTURE, FINAL_PICTURE);
    const uint16_t prefixes[3] = {REALM_EMBLEM_PREFIX_1, REALM_EMBLEM_PREFIX_2, REALM_EMBLEM_PREFIX_3};
    for (int s = 0; s < 3; ++s) {
        realm.put_text(prefixes[s], EMBLEM_PREFIXES[s]);
        for (int n = 0; n < EMBLEM_COUNT; ++n) {
            folder.write(std::string(EMBLEM_PREFIXES[s]) + std::to_string(n) + EMBLEM_SUFFIX,
                         plain_page(static_cast<uint8_t>(32 + 16 * s + n), 15));
        }
    }
    realm.put_text(REALM_EMBLEM_SUFFIX, EMBLEM_SUFFIX);
    folder.write("REALM.EXE", realm.build());

    folder.write(EMBLEM_PANEL_PICTURE, plain_page(3, 14));
    folder.write(PORTRAIT_PICTURE, painted(paint_sheet_picture));
    folder.write(FINAL_PICTURE, plain_page(5, 15));
    folder.write(RealmBuilder::STARTUP_PICTURE, painted(paint_startup_picture));
    folder.write(RealmBuilder::START_PICTURE, painted(paint_sheet_picture));
    folder.write(RealmBuilder::RESUME_PICTURE, painted(paint_sheet_picture));
    for (const char* archive : {RealmBuilder::STARTUP_FILE, RealmBuilder::START_DATA_FILE,
                                RealmBuilder::RESUME_DATA_FILE, RealmBuilder::PICTURE_LIBRARY}) {
        folder.write(archive, DataArchiveWriter().build());
    }
    write_stage_tables(folder);
    std::map<int, ProvinceFileBuilder> provinces;
    for (int p = 1; p <= 48; ++p) {
        provinces[p] = whole_game_province();
    }
    realm_maps_kit_write(folder, whole_game_strategic_map(), provinces, realm_sprite_sheet_picture());
}

} // namespace

WholeGameBlock whole_game_block(int p)
{
    int left = 40 * ((p - 1) % 8), top = 33 * ((p - 1) / 8);
    return {left + 1, top + 2, left + 38, top + 29};
}

void whole_game_folder_write(GameFolder& folder)
{
    OvertureBuilder overture;
    const uint16_t tables[3] = {758, 764, 770};
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 3; ++i) {
            overture.put16(static_cast<uint16_t>(tables[t] + 2 * i), WHOLE_GAME_SEATS[t][i]);
        }
    }
    TitleKitOptions title;
    title.sound_letter = 0;
    title_kit_write(folder, overture, title);
    write_sound_drivers(folder);
    write_realm(folder);
    clash_kit_write_own(folder);
    warfield_kit_write(folder);
    melee_kit_write_own(folder, melee_kit_brawl(MeleeWholeRunKit::MISSION, true));
}
