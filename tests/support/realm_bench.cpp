// The strategic program's whole-run bench.
#include "tests/support/realm_bench.h"

#include <algorithm>
#include <cstring>

#include "drivers/drivers.h"
#include "drivers/picture.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/maps/maps.h"
#include "game/realm/realm_registration.h"
#include "game/realm/screens/realm_screens.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/run.h"
#include "tests/support/fake_adlib.h"
#include "tests/support/glyphs_builder.h"
#include "tests/support/realm_tables.h"
#include "tests/support/title_kit.h"

RealmBench* RealmBench::current = nullptr;

namespace {

RealmBench::Told told_here(bool menu);

// The screens' boxes and menu, by TraceId.
constexpr TraceId BOXES[] = {0x1CEC0002, 0x1CEC00AA, 0x1CEC014E, 0x1CEC01F6};
constexpr TraceId MENU = 0x1CEC02B8;

void trace(TraceId id)
{
    RealmBench* self = RealmBench::current;
    self->traces.push_back(id);
    if (self->real_screens) {
        if (std::find(std::begin(BOXES), std::end(BOXES), id) != std::end(BOXES)) {
            self->told.push_back(told_here(false));
        } else if (id == MENU) {
            self->told.push_back(told_here(true));
        }
    }
}

RealmBench::Told told_here(bool menu)
{
    // Must run before SP is moved, since the arguments start behind the 4-byte far return address.
    // Ten words are copied whatever the routine's real argument count, so the last ones may be
    // other stack contents.
    RealmBench::Told t{pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)), {}, menu};
    for (uint16_t i = 0; i < 10; ++i) {
        t.words.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    return t;
}

// A box that records its message and answers Enter without a key.
void answering_box()
{
    RealmBench::current->told.push_back(told_here(false));
    // The Enter key as the BIOS reports it: scan code 1Ch in the high byte, character 0Dh in the
    // low one.
    cpu.ax = 0x1C0D;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

void answering_key()
{
    cpu.ax = 0x1C0D;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

void answering_menu()
{
    RealmBench* self = RealmBench::current;
    // The menu is recorded first, so the test's own menu_answer gets the complete entry. Without
    // one, the first offered choice is taken.
    self->told.push_back(told_here(true));
    cpu.ax = self->menu_answer ? self->menu_answer(self->told.back())
                               : RealmBench::first_offered(self->told.back());
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

uint16_t image_word(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<uint16_t>(image[at] | image[at + 1] << 8);
}
int16_t sword(const std::vector<uint8_t>& image, uint16_t at)
{
    return static_cast<int16_t>(image_word(image, at));
}
uint32_t dword(const std::vector<uint8_t>& image, uint16_t at)
{
    return image_word(image, at) | static_cast<uint32_t>(image_word(image, static_cast<uint16_t>(at + 2)))
                                       << 16;
}

} // namespace

// Checks a copy of the program's data segment and returns each broken rule as text followed by ";
// ". An empty string means that no rule was broken. The checks do not stop at the first fault, so
// one call can name several.
std::string realm_state_faults(const std::vector<uint8_t>& image)
{
    std::string faults;
    auto fault = [&faults](const std::string& what) { faults += what + "; "; };
    if (std::memcmp(&image[REALM_PERSONS], &image[REALM_KEPT_PERSONS], REALM_PERSON_AREA_SIZE) != 0) {
        fault("live and kept areas differ");
    }
    if (image_word(image, REALM_DISPATCH_MODE) != 0) {
        fault("DS:896 not 0");
    }
    if (image[REALM_PROVINCE_OWNERS] != 255) {
        fault("owner byte 0 not 255");
    }
    for (int p = 1; p <= 48; ++p) {
        if (image[REALM_PROVINCE_OWNERS + p] > 8) {
            fault("owner of " + std::to_string(p));
        }
    }
    uint16_t count = image_word(image, REALM_PERSON_COUNT);
    // The first person is the player, whose flag must be exactly 1 whatever the other flags say.
    if (count < 1 || count > 6 || image_word(image, REALM_PERSON_ACTIVE_FLAGS) != 1) {
        fault("count or the player's flag");
    }
    for (int k = 0; k < 6; ++k) {
        auto field = [&](uint16_t f) { return sword(image, realm_kept_person_field(k, f)); };
        bool active = image_word(image, static_cast<uint16_t>(REALM_PERSON_ACTIVE_FLAGS + 2 * k)) == 1;
        std::string who = "person " + std::to_string(k) + " ";
        // Slots that are inactive or beyond the count may hold any attributes; the relation and
        // family checks below still apply to them.
        if (active && k < count) {
            for (uint16_t f : {REALM_PERSON_TROOPS, REALM_PERSON_SWORDSMANSHIP, REALM_PERSON_GENERALSHIP,
                               REALM_PERSON_LAND}) {
                if (field(f) < 1 || field(f) > 128) {
                    fault(who + "field " + std::to_string(f) + " = " + std::to_string(field(f)));
                }
            }
            if (field(REALM_PERSON_HONOR) < 1) {
                fault(who + "honor");
            }
            for (int j = 0; j < 6; ++j) {
                int16_t r2 = field(static_cast<uint16_t>(REALM_PERSON_RELATION2 + 2 * j));
                if (r2 < 0 || r2 > 128) {
                    fault(who + "relation2 " + std::to_string(j));
                }
            }
        }
        // Starting at k + 1 looks at each pair once. Here a is what k holds about j and b what j
        // holds about k. At most one may be positive: 5 and 0 pass, 5 and 3 are a fault.
        for (int j = k + 1; j < 6; ++j) {
            for (uint16_t rel : {REALM_PERSON_RELATION1, REALM_PERSON_RELATION3}) {
                int16_t a = field(static_cast<uint16_t>(rel + 2 * j));
                int16_t b = sword(image, realm_kept_person_field(j, static_cast<uint16_t>(rel + 2 * k)));
                if (a > 0 && b > 0) {
                    fault(who + "pair " + std::to_string(j) + " of relation at " + std::to_string(rel));
                }
            }
        }
        // Family slots must be filled from the front: used, empty, used is a fault at the third
        // slot. The top four bits of a used slot must be zero, which is tested only while no gap
        // has come before it.
        bool gap = false;
        for (int i = 0; i < 4; ++i) {
            uint32_t slot =
                dword(image, realm_kept_person_field(k, static_cast<uint16_t>(REALM_PERSON_FAMILY + 4 * i)));
            if (slot == 0) {
                gap = true;
            } else if (gap) {
                fault(who + "family slot after a gap");
            } else if ((slot >> 28) != 0) {
                fault(who + "family slot age");
            }
        }
    }
    return faults;
}

RealmBench::RealmBench()
{
    current = this;
    // A fixed seed gives each bench the same start. The sound letter has to match the 'A' that
    // prepare() uses for the resident files and the sound driver's file name.
    host.host()->random_seed = 0x00012003;
    host.host()->sound_letter = 'A';
}

RealmBench::~RealmBench()
{
    recorder.uninstall();
    current = nullptr;
}

// Call this after setting the real_ flags, the map data and the program's tables, because all of
// them are read here, and before run(). Helpers that replace links or the start hook come after
// it, or their work is overwritten.
void RealmBench::prepare()
{
    folder.add_resident_files('A');
    // Resident files whose headers link a few entries each, as the game's do.
    folder.write("SUNDRY.EXE", kit_resident_driver(SERVICES_SEGMENT, KIT_SERVICES_FIRST, KIT_SERVICES_COUNT));
    folder.write("NAUDIO.MRV", kit_resident_driver(NO_SOUND_SEGMENT, KIT_SOUND_FIRST, KIT_SOUND_COUNT));
    folder.write(sound_driver_file('A'),
                 kit_resident_driver(SOUND_DRIVER_SEGMENT, KIT_SOUND_FIRST, KIT_SOUND_COUNT));
    folder.write("PIXELDRV.EXE", kit_resident_driver(GRAPHICS_SEGMENT, 0, 48, 0x40));
    folder.add_program_files();
    // The image is built at this moment; later changes to realm do not reach the written file.
    folder.write("REALM.EXE", realm.build());
    realm_register_entry_points();
    stand_ins.install_all();
    if (real_screens) {
        realm_screens_register_links();
    }
    if (real_events) {
        realm_events_register_links();
    }
    // The files, maps and travel: the program's own with real_maps, which
    // load the kit's archives; otherwise stand-ins.
    write_map_files();
    if (real_maps) {
        realm_maps_register_links();
        entry_points.pic_read_header = pic_read_header;
        entry_points.pic_read_header_word = pic_read_header_word;
        entry_points.pic_decode_pixels = pic_decode_pixels;
    }
    recorder.install();
    // The graphics driver answers: pages at 7000h + page, the page word 1.
    recorder.answer = [](int entry) {
        cpu.ax = 0;
        if (entry == 0) {
            cpu.ax = static_cast<uint16_t>(0x7000 + pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
        } else if (entry == 14) {
            cpu.ax = 1;
        }
        return true;
    };
    fake_adlib_install();
    programs.on_start = [this](const std::string& module) {
        if (module == "title") {
            // Each run of the title takes the next set of words, and the last set repeats: with
            // two sets, the third run uses the second again. There must be at least one set.
            const HandOverWords& words = title_leaves[std::min<size_t>(title_runs_, title_leaves.size() - 1)];
            ++title_runs_;
            // What every run of the title leaves, then the case's words.
            pc_write16(HAND_OVER_SEGMENT, hand_over::DIFFICULTY, 0);
            pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_716, 1);
            pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_116, 0);
            pc_write16(HAND_OVER_SEGMENT, hand_over::WORD_118, 1);
            // Written after the defaults, so a case can override any of them.
            for (auto [field, value] : words) {
                pc_write16(HAND_OVER_SEGMENT, field, value);
            }
            runtime_hooks.realm_trace_hook = trace;
            runtime_hooks.realm_turn_hook = [] {
                RealmBench* self = RealmBench::current;
                std::vector<uint8_t> image(REALM_IMAGE_SIZE);
                pc_copy_out(image.data(), REALM_DATA_SEGMENT, 0, REALM_IMAGE_SIZE);
                self->pass_snapshots.push_back(std::move(image));
                // With stop_after_passes at 3, the run ends right after the third snapshot is
                // stored; 0 sets no limit. The exception leaves the program from deep inside its
                // calls and is caught in run().
                if (self->stop_after_passes != 0 &&
                    static_cast<int>(self->pass_snapshots.size()) >= self->stop_after_passes) {
                    throw RealmStopRun{};
                }
            };
            return;
        }
        if (module == "duel" || module == "battle" || module == "melee") {
            FightSeen seen{module, {}};
            // Copies the first 1024 bytes before the outcome is written, so the test sees what the
            // program handed over. The word at offset n is element n / 2.
            for (uint16_t at = 0; at < 1024; at += 2) {
                seen.hand_over.push_back(pc_read16(HAND_OVER_SEGMENT, at));
            }
            fights_seen.push_back(seen);
            std::vector<uint8_t> image(REALM_IMAGE_SIZE);
            // The program's data lies parked in the segment named by the hand-over word, starting
            // 4 bytes in.
            pc_copy_out(image.data(), pc_read16(HAND_OVER_SEGMENT, hand_over::PARK_SEGMENT), 4,
                        REALM_IMAGE_SIZE);
            parked_images.push_back(std::move(image));
            FightScript script;
            // A fight without a script gets a default FightScript, so an unexpected fight still
            // shows in fights_seen.
            if (!fights.empty()) {
                script = fights.front();
                fights.pop_front();
            }
            for (auto [field, value] : script.outcome) {
                pc_write16(HAND_OVER_SEGMENT, field, value);
            }
            std::deque<int>& codes = module == "duel"     ? programs.duel_codes
                                     : module == "battle" ? programs.battle_codes
                                                          : programs.melee_codes;
            // Goes in front of any codes already queued for the module, so that the exit code
            // stays with this fight's outcome.
            codes.push_front(script.exit_code);
        }
    };
}

int RealmBench::run()
{
    host.now_step = 1000;
    try {
        return host.run_game(frame_budget);
    } catch (const RealmStopRun&) {
        // Tells a run stopped by the pass limit apart from one that ended with the game's own
        // result.
        return -3;
    }
}

void RealmBench::resident_drivers()
{
    // Replaces the small kit driver of the same name that prepare() wrote, so this has to come
    // after it. The recorder's canned answers are dropped because the real driver supplies its
    // own.
    folder.write("PIXELDRV.EXE", pixeldrv_exe());
    folder.write("GLYPHS.MRV", kit_glyphs());
    recorder.answer = nullptr;
    drivers_register_entry_points();
}

void RealmBench::press(uint16_t key, int times, uint64_t frames)
{
    for (int i = 0; i < times; ++i) {
        host.script_key(key, frames);
    }
}

uint16_t RealmBench::first_offered(const Told& menu)
{
    // The flags of the choices start at the fourth word, so ten words cover choices 0 to 6. Flags
    // 0, 0, 1 give choice 2; if none is set the answer is 0.
    for (size_t i = 0; i + 3 < menu.words.size(); ++i) {
        if (menu.words[3 + i] != 0) {
            return static_cast<uint16_t>(i);
        }
    }
    return 0;
}

void RealmBench::new_game(uint16_t difficulty)
{
    using namespace hand_over;
    programs.title_codes = {1};
    title_leaves = {{{START_KIND, 0}, {754, 5}, {756, 9}, {DIFFICULTY, difficulty}, {ATTRIBUTE_BONUS, 4}}};
    // Wraps the hook that prepare() installed, so it must be called after prepare(). The old hook
    // runs first and writes the title's words, then the hero's record is added to the hand-over
    // area.
    std::function<void(const std::string&)> title_start = programs.on_start;
    programs.on_start = [title_start](const std::string& module) {
        title_start(module);
        if (module == "title") {
            PersonRecord hero;
            hero.province = 12;
            write_person(PersonAreaKind::hand_over, 0, hero);
        }
    };
}

void RealmBench::train_then_trade(int passes)
{
    // A key word is the scan code over the character; the digit keys 1 to 9 have scan codes one
    // above the digit, so 1 gives 0231h.
    auto digit = [](int d) { return static_cast<uint16_t>((d + 1) << 8 | ('0' + d)); };
    fights = {{{{hand_over::FIGHT_WON, 1}}, 1}};
    press(digit(1));
    // One key is pressed for every two passes, the first included: 10 passes give the keys 1, 3,
    // 4, 3, 4.
    for (int turn = 1; turn < passes / 2; ++turn) {
        press(digit(turn % 2 == 1 ? 3 : 4));
    }
}

void RealmBench::boxes_answer(void (*box)())
{
    // The menu and the box without hotkeys keep their present links, unlike in quick_screens().
    realm_links.realm_message_wait = box;
    realm_links.realm_message_wait_options = box;
    realm_links.realm_message_box_number = box;
    realm_links.realm_read_key = box;
}

void RealmBench::write_tables()
{
    // The values go into the image under construction, so this has to run before prepare() writes
    // REALM.EXE.
    write_realm_tables({[this](uint16_t at, uint16_t v) { realm.put16(at, v); },
                        [this](uint16_t at, uint8_t v) { realm.put8(at, v); }});
}

void RealmBench::quick_screens()
{
    // Call this after prepare(), which sets up links of its own. The boxes and the menu still
    // record what they were told, while the key reader only returns Enter, so a run needs no
    // scripted keys for them.
    realm_links.realm_message_wait = answering_box;
    realm_links.realm_message_wait_no_hotkeys = answering_box;
    realm_links.realm_message_wait_options = answering_box;
    realm_links.realm_message_box_number = answering_box;
    realm_links.realm_read_key = answering_key;
    realm_links.realm_menu_choice = answering_menu;
}

uint16_t RealmBench::hand_over16(uint16_t offset) const
{
    return pc_read16(HAND_OVER_SEGMENT, offset);
}

uint16_t RealmBench::realm16(uint16_t offset) const
{
    return pc_read16(REALM_DATA_SEGMENT, offset);
}

int RealmBench::count_trace(TraceId id) const
{
    return static_cast<int>(std::count(traces.begin(), traces.end(), id));
}

void RealmBench::write_map_files()
{
    realm_maps_kit_write(folder, strategic_map, provinces, sprite_sheet);
}
