// The module sequence. Each program gets a fresh DOS process frame at
// 2772h-27CCh; its exit unwinds to the routine that loaded it, which cleans
// up after it. A fight runs inside the strategic program's exit call.
#include "machine/programs/sequence.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "machine/pc/arena.h"
#include "machine/pc/bios.h"
#include "machine/pc/dos.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/time_base.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/jumps.h"
#include "machine/programs/module_links.h"
#include "machine/programs/module_records.h"
#include "machine/programs/module_waits.h"
#include "machine/programs/modules.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/run.h"

// Runs the game's programs one at a time in the same stretch of emulated DOS memory and picks the
// next one from the exit code. Each start goes through mod_prepare_dos, which builds environment,
// PSP and image; then a link and the input and timer records are set, the program runs, and the
// clean-up undoes this before the next one loads. Title and fights return normally and leave their
// code in a variable. The strategic program leaves by exceptions, and a fight runs nested inside
// it, so a fight's code has its own variable and module_exit_code steers the outer loop.
int module_exit_code = MODULE_EXIT_NOT_LOADED;
int fight_exit_code = MODULE_EXIT_NOT_LOADED;
void (*mod_duel_poll_hook)(uint16_t value) = nullptr;
void (*mod_melee_poll_hook)(uint16_t code_offset) = nullptr;

const RegisterRecord realm_start_registers{0x9754, 0x0000, 0x396A, 0x396A, 0x2773,
                                           0x80D3, 0xFFFF, 0x7FE5, 0x80D3};

namespace {

// The frame is a chain of blocks, each with a one-paragraph header: 2773h + 48h paragraphs of
// environment gives 27BBh, the program's header. Its block starts at 27BCh, and 7843h paragraphs
// more reach 9FFFh, the memory top. Changing one number means changing the sizes in
// mod_prepare_dos too.
constexpr uint16_t ENVIRONMENT_MCB = 0x2772;
constexpr uint16_t ENVIRONMENT_SEGMENT = 0x2773;
constexpr uint16_t PROGRAM_MCB = 0x27BB;
constexpr uint16_t MEMORY_TOP = 0x9FFF;

uint16_t duel_wait(void* user_data)
{
    mod_duel_wait(user_data);
    return 0;
}

void duel_poll_notify(void*, uint16_t value)
{
    // The hook is looked up at each poll, so it can be set or cleared while the link is in use.
    if (mod_duel_poll_hook != nullptr) {
        mod_duel_poll_hook(value);
    }
}

void melee_poll_notify(void*, uint16_t code_offset)
{
    if (mod_melee_poll_hook != nullptr) {
        mod_melee_poll_hook(code_offset);
    }
}

// The links are built before any host is known, so their game folder is filled in just before a
// program starts. The three fight links share mod_fight_set_exit_code, which stores the code and
// returns.
FightModuleLink duel_link{bios_duel_melee_service, duel_wait, duel_poll_notify,
                          mod_fight_set_exit_code, nullptr,   nullptr,
                          mod_duel_random,         nullptr};
FightModuleLink battle_link{bios_battle_service,     mod_battle_wait, nullptr,
                            mod_fight_set_exit_code, nullptr,         nullptr,
                            mod_battle_random_ticks, nullptr};
MeleeModuleLink melee_link{bios_duel_melee_service, mod_melee_wait, melee_poll_notify, nullptr,
                           mod_fight_set_exit_code, nullptr,        nullptr,           mod_melee_random_tens};
// Two callbacks here are the program's ways out: mod_realm_exit calls mod_fight_hand_over for
// codes 1 to 3 while a hand-over is armed, and mod_realm_exit_to_runner for the rest.
RealmModuleLink realm_link{bios_realm_clock,
                           bios_realm_key_ready,
                           bios_realm_read_key,
                           mod_realm_idle_wait,
                           nullptr,
                           mod_realm_random,
                           mod_realm_exit_to_runner,
                           mod_fight_hand_over,
                           nullptr,
                           nullptr,
                           1,
                           1,
                           mod_realm_wait_ticks};

const char* host_folder()
{
    return host_interface != nullptr ? host_interface->game_folder : ".";
}

void write_mcb(uint16_t segment, char type, uint16_t owner, uint16_t size)
{
    // DOS memory block header: type 'M' when another block follows and 'Z' for the last, then the
    // owner's PSP, then the size in paragraphs without the header itself.
    pc_write8(segment, 0, static_cast<uint8_t>(type));
    pc_write16(segment, 1, owner);
    pc_write16(segment, 3, size);
}

void write_text(uint16_t segment, uint16_t& offset, const char* text)
{
    // offset is advanced for the caller past the terminating zero, so successive calls pack their
    // strings one behind the other.
    for (; *text != '\0'; ++text) {
        pc_write8(segment, offset++, static_cast<uint8_t>(*text));
    }
    pc_write8(segment, offset++, 0);
}

void build_environment(const char* file_name)
{
    // 1152 bytes are the 48h paragraphs that mod_prepare_dos gives the environment block.
    pc_fill(ENVIRONMENT_SEGMENT, 0, 0, 1152);
    uint16_t at = 0;
    write_text(ENVIRONMENT_SEGMENT, at, "COMSPEC=Z:\\COMMAND.COM");
    write_text(ENVIRONMENT_SEGMENT, at, "PATH=Z:\\");
    write_text(ENVIRONMENT_SEGMENT, at, "PROMPT=$P$G");
    // A second zero after the last string ends the variable list. DOS then has a count word of 1
    // and the full path of the program.
    pc_write8(ENVIRONMENT_SEGMENT, at++, 0);
    pc_write16(ENVIRONMENT_SEGMENT, at, 0x0001);
    at = static_cast<uint16_t>(at + 2);
    char program_path[64];
    std::snprintf(program_path, sizeof program_path, "C:\\MORVANE\\%s", file_name);
    write_text(ENVIRONMENT_SEGMENT, at, program_path);
}

void build_psp()
{
    const uint16_t psp = PROGRAM_PSP_SEGMENT;
    pc_fill(psp, 0, 0, 256);
    pc_write8(psp, 0x00, 0xCD);
    pc_write8(psp, 0x01, 0x20);
    pc_write16(psp, 0x02, MEMORY_TOP);
    // Twelve bytes from 0000:0088 are the vectors 22h, 23h and 24h. They are saved before the
    // program can change them, and mod_module_end_cleanup copies them back.
    for (uint16_t i = 0; i < 12; ++i) {
        pc_write8(psp, static_cast<uint16_t>(0x0A + i), pc_read8(0, static_cast<uint16_t>(0x88 + i)));
    }
    // The handle table has twenty entries: the first five are the standard DOS handles and FFh
    // marks a free one. The words at 32h to 36h give its size and its far address, PSP:0018.
    const uint8_t handles[5] = {0x01, 0x01, 0x01, 0x00, 0x02};
    for (uint16_t i = 0; i < 20; ++i) {
        pc_write8(psp, static_cast<uint16_t>(0x18 + i), i < 5 ? handles[i] : 0xFF);
    }
    pc_write16(psp, 0x2C, ENVIRONMENT_SEGMENT);
    pc_write16(psp, 0x32, 20);
    pc_write16(psp, 0x34, 0x0018);
    pc_write16(psp, 0x36, psp);
    // The bytes CD 21 CB are int 21h and a far return, the PSP's call gate into DOS.
    pc_write8(psp, 0x50, 0xCD);
    pc_write8(psp, 0x51, 0x21);
    pc_write8(psp, 0x52, 0xCB);
    // The length byte leaves out the closing carriage return: " /NT" gives 4 at 80h, the text at
    // 81h to 84h and 0Dh at 85h. Without the option the length is 0 and the carriage return is at
    // 81h.
    bool no_title = host_interface != nullptr && host_interface->no_title != 0;
    const char* tail = no_title ? " /NT" : "";
    uint8_t length = static_cast<uint8_t>(std::strlen(tail));
    pc_write8(psp, 0x80, length);
    for (uint8_t i = 0; i < length; ++i) {
        pc_write8(psp, static_cast<uint16_t>(0x81 + i), static_cast<uint8_t>(tail[i]));
    }
    pc_write8(psp, static_cast<uint16_t>(0x81 + length), 0x0D);
}

void clear_records()
{
    // keyboard_data_segment is left as it is; set_records writes it again together with the next
    // keyboard record.
    keyboard_record = nullptr;
    timer_record = nullptr;
}

void set_records(const ModuleKeyboardRecord* keyboard, uint16_t keyboard_segment,
                 const ModuleTimerRecord* timer)
{
    keyboard_record = keyboard;
    keyboard_data_segment = keyboard_segment;
    timer_record = timer;
}

// A fight program that cannot be prepared: the strategic game goes on, so
// say what is wrong with its file and what to do about it.
void report_fight_not_loaded(const char* file_name)
{
    // Filled in by mod_game_file_fault and used below to choose the advice that fits the kind of
    // fault.
    RegularFileOpen state = RegularFileOpen::OPENED;
    // The fight's place in memory is free: the strategic program is parked.
    std::string fault = mod_game_file_fault(host_folder(), file_name, PROGRAM_LOAD_SEGMENT,
                                            mod_default_load_limit(PROGRAM_LOAD_SEGMENT), false, &state);
    // No fault found in the file itself still needs a message, since the caller knows that loading
    // failed.
    if (fault.empty()) {
        fault = mod_printable_name(file_name) + " could not be loaded";
    }
    std::string line = "tessarin: " + fault;
    line += ", so the strategic game goes on without the fight";
    line += mod_file_remedy_end(state, host_folder());
    line += "\n";
    std::fputs(line.c_str(), stderr);
}

// Runs a prepared fight program through its module and cleans up.
template <typename Link>
int run_prepared_fight(const char* file_name, const ExeLoadInfo& entry, uint16_t data_segment, Link* link,
                       void (*init)(uint8_t*, uint16_t, Link*), int (*run)(uint16_t, uint16_t, uint16_t),
                       const ModuleKeyboardRecord* keyboard, const ModuleTimerRecord* timer)
{
    link->game_folder = host_folder();
    current_data_segment = 0;
    init(pc_mem(data_segment, 0), HAND_OVER_SEGMENT, link);
    set_records(keyboard, data_segment, timer);
    // Preset so that a fight that ends without calling its exit callback counts as not loaded. The
    // code comes through mod_fight_set_exit_code; what run returns is not used.
    fight_exit_code = MODULE_EXIT_NOT_LOADED;
    run(PROGRAM_PSP_SEGMENT, entry.ss, entry.sp);
    clear_records();
    // Runs before the error report, so files and blocks are given back whatever the fight's code
    // was.
    mod_module_end_cleanup();
    // The fight's own line names only what it was reading, or nothing when
    // its text was in what is lost; the strategic game goes on, so say here
    // which game file to replace: the program itself when it is cut short
    // (it loads, and fails on what its lost data held), or its driver's
    // file that did not load, else after a file error the last game file
    // it looked for.
    if (fight_exit_code == MODULE_EXIT_FILE_ERROR || fight_exit_code == MODULE_EXIT_FAILURE) {
        std::string cut = mod_program_cut_short(file_name);
        std::string line = mod_game_overlay_line(host_folder());
        // A program that is cut short outranks the driver line, and the last file looked for is
        // the fallback for file errors alone. line may stay empty, and then nothing is printed.
        if (!cut.empty())
            line = "tessarin: " + cut + ": " + mod_file_remedy(RegularFileOpen::OPENED, host_folder()) + "\n";
        else if (line.empty() && fight_exit_code == MODULE_EXIT_FILE_ERROR)
            line = mod_game_file_note_line(host_folder());
        std::fputs(line.c_str(), stderr);
    }
    return fight_exit_code;
}

int run_battle(const ExeLoadInfo& entry)
{
    // The battle has no keyboard record, so keyboard_record stays null while it runs.
    return run_prepared_fight("WARFIELD.EXE", entry, BATTLE_DATA_SEGMENT, &battle_link, mod_battle_init,
                              mod_battle_run, nullptr, &battle_timer_record);
}

int run_melee(const ExeLoadInfo& entry)
{
    return run_prepared_fight("BRAWL.EXE", entry, MELEE_DATA_SEGMENT, &melee_link, mod_melee_init,
                              mod_melee_run, &melee_keyboard_record, &melee_timer_record);
}

// Throws past the strategic program's waiting frames to the catch in mod_realm_load, so the game
// is not resumed. The code must be set first, as mod_realm_load returns it from module_exit_code.
[[noreturn]] void end_the_game()
{
    module_exit_code = MODULE_EXIT_QUIT;
    throw RealmLoadJump{};
}

} // namespace

// Has to run before the next mod_prepare_dos: build_psp overwrites the saved vectors in the PSP
// with those then in the table, and a change made by the ended program would be kept.
void mod_module_end_cleanup()
{
    dos_close_all_handles();
    dos_arena_free_owner(PROGRAM_PSP_SEGMENT);
    for (uint16_t i = 0; i < 12; ++i) {
        pc_write8(0, static_cast<uint16_t>(0x88 + i),
                  pc_read8(PROGRAM_PSP_SEGMENT, static_cast<uint16_t>(0x0A + i)));
    }
}

bool mod_prepare_dos(const char* file_name, ExeLoadInfo* entry)
{
    char path[GAME_PATH_MAX];
    // Looked up before memory is touched, so a missing file leaves the emulated memory as it was.
    // A failure in the load further down comes after the frame has been rewritten.
    if (!mod_open_game_file(file_name, path)) {
        return false;
    }
    build_environment(file_name);
    write_mcb(ENVIRONMENT_MCB, 'M', PROGRAM_PSP_SEGMENT, 0x0048);
    build_psp();
    write_mcb(PROGRAM_MCB, 'Z', PROGRAM_PSP_SEGMENT, 0x7843);
    WholeFileRead read;
    if (!mod_load_exe_bounded(path, PROGRAM_LOAD_SEGMENT, mod_default_load_limit(PROGRAM_LOAD_SEGMENT), entry,
                              &read)) {
        // A file that opened but did not load as a program leaves no note here.
        if (read.why != RegularFileOpen::OPENED) {
            mod_note_game_file(file_name, read.why, read.error, read.size);
        }
        return false;
    }
    dos_arena_build(0x2700, 0xA000);
    return true;
}

void mod_title_set_exit_code(void*, int code)
{
    module_exit_code = code;
}

void mod_fight_set_exit_code(void*, int code)
{
    fight_exit_code = code;
}

// Must not return: mod_realm_exit would go on to std::exit and end the whole host process. The
// exception takes the code to mod_realm_load instead.
void mod_realm_exit_to_runner(void*, int code)
{
    module_exit_code = code;
    throw RealmLoadJump{};
}

int mod_title_load()
{
    ExeLoadInfo entry{};
    if (!mod_prepare_dos("OVERTURE.EXE", &entry)) {
        return MODULE_EXIT_NOT_LOADED;
    }
    // The link lives on this stack frame, which is enough because mod_title_run returns before the
    // function ends.
    TitleModuleLink link{dos_date_time_service,   bios_key_service, mod_title_wait, mod_title_random,
                         mod_title_set_exit_code, host_folder(),    nullptr};
    current_data_segment = 0;
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &link);
    set_records(nullptr, 0, &title_timer_record);
    module_exit_code = MODULE_EXIT_NOT_LOADED;
    mod_title_run(PROGRAM_PSP_SEGMENT, entry.ss, entry.sp);
    clear_records();
    mod_module_end_cleanup();
    return module_exit_code;
}

int mod_duel_load()
{
    ExeLoadInfo entry{};
    if (!mod_prepare_dos("CLASH.EXE", &entry)) {
        // The report is all that happens on a failed load. For mod_fight_hand_over the code
        // returned is one that is not a quit, so the strategic game starts again.
        report_fight_not_loaded("CLASH.EXE");
        return MODULE_EXIT_NOT_LOADED;
    }
    return run_prepared_fight("CLASH.EXE", entry, DUEL_DATA_SEGMENT, &duel_link, mod_duel_init, mod_duel_run,
                              &duel_keyboard_record, &duel_timer_record);
}

int mod_realm_load()
{
    // Stands as the result when the strategic program's main returns without an exit code.
    module_exit_code = MODULE_EXIT_NOT_LOADED;
    try {
        mod_realm_start();
    } catch (const RealmLoadJump&) {
    }
    clear_records();
    // The strategic program has a file table of its own beside the DOS handles, so both are
    // closed.
    dos_realm_close_all_handles();
    mod_module_end_cleanup();
    return module_exit_code;
}

// Does by hand the start-up work that comes before the program's main, both for the first start
// and for the return from a fight. The image is loaded afresh each time; after a fight, the
// program's call of mod_realm_restore_image brings back the parked data and throws to the resume
// point.
void mod_realm_start()
{
    ExeLoadInfo entry{};
    if (!mod_prepare_dos("REALM.EXE", &entry)) {
        module_exit_code = MODULE_EXIT_NOT_LOADED;
        throw RealmLoadJump{};
    }
    const uint16_t ds = REALM_DATA_SEGMENT;
    // Clears DS:3A48 to DS:8F5F (14920 + 21784 = 36704, or 8F60h). It has to come before the
    // program writes its own data there; the words set at 9754h and up lie beyond the range.
    pc_fill(ds, 0x3A48, 0, 21784);
    pc_write16(ds, 0x344A, 0xFFFF);
    pc_write16(ds, 0x344C, 0x975E);
    pc_write16(ds, 0x3450, 0x975E);
    // The divide error vector in place is copied into the data segment before the next two writes
    // replace it with 37FA:00B8.
    pc_write16(ds, 0x34AF, pc_read16(0, 0x0000));
    pc_write16(ds, 0x34B1, pc_read16(0, 0x0002));
    pc_write16(0, 0x0000, 0x00B8);
    pc_write16(0, 0x0002, 0x37FA);
    pc_write16(ds, 0x34C1, PROGRAM_PSP_SEGMENT);
    for (uint16_t at = 0x34CA; at <= 0x34CE; ++at) {
        pc_write8(ds, at, static_cast<uint8_t>(pc_read8(ds, at) | 0x40));
    }
    pc_write16(ds, 0x34C3, 5);
    // Shrinks the program's block so that dos_realm_alloc_block finds free memory above it. 27BCh
    // + 2A26h gives 51E2h, which is the data segment 41E2h plus 64 KB, and the PSP's memory top is
    // set to the same value.
    dos_arena_resize(PROGRAM_PSP_SEGMENT, 0x2A26);
    pc_write16(PROGRAM_PSP_SEGMENT, 0x0002, 0x51E2);
    pc_write16(ds, 0x9754, 0x00B2);
    pc_write16(ds, 0x9756, 0x37FA);
    pc_write16(ds, 0x9758, 0);
    pc_write16(ds, 0x975A, 0);
    pc_write16(ds, 0x975C, 0);
    realm_link.game_folder = host_folder();
    current_data_segment = 0;
    mod_realm_init(pc_mem(ds, 0), ds, HAND_OVER_SEGMENT, &realm_link);
    set_records(&realm_keyboard_record, ds, &realm_timer_record);
    // Comes last, since another call between here and the entry could change the registers main
    // starts with.
    pc_load_register_record(realm_start_registers, ds);
    PC_ENTRY(realm_main)();
    // A main that returns ends the strategic run with the code as it stands.
    throw RealmLoadJump{};
}

// Called from inside mod_realm_exit and never returns to it: each path ends in mod_realm_start or
// end_the_game. Kind 1 is the duel, 2 the battle, and any other value the melee.
void mod_fight_hand_over(void*, int fight_kind)
{
    // The strategic program is ended like any module, because the fight is loaded over it at the
    // same segment. Its data must already be parked by then.
    clear_records();
    dos_realm_close_all_handles();
    mod_module_end_cleanup();
    int code;
    if (fight_kind == 1) {
        code = mod_duel_load();
    } else {
        ExeLoadInfo entry{};
        if (fight_kind == 2) {
            if (!mod_prepare_dos("WARFIELD.EXE", &entry)) {
                report_fight_not_loaded("WARFIELD.EXE");
                mod_realm_start();
            }
            code = run_battle(entry);
        } else {
            bool prepared = mod_prepare_dos("BRAWL.EXE", &entry);
            code = MODULE_EXIT_NOT_LOADED;
            if (prepared) {
                code = run_melee(entry);
                // A quit in the melee ends the game before the duel that may follow is considered.
                // Other melee codes play no part in what comes next.
                if (code == MODULE_EXIT_QUIT) {
                    end_the_game();
                }
            } else {
                report_fight_not_loaded("BRAWL.EXE");
            }
            // Tested even when BRAWL.EXE did not load. Both words must agree, the first not 0 and
            // the second 1; otherwise the strategic game starts again at once.
            if (pc_read16(HAND_OVER_SEGMENT, hand_over::DUEL_AFTER_MELEE) != 0 &&
                pc_read16(HAND_OVER_SEGMENT, hand_over::DUEL_AFTER_MELEE_MODE) == 1) {
                code = mod_duel_load();
            } else {
                mod_realm_start();
            }
        }
    }
    // Reached after a duel or a battle; a code other than quit, a failed load included, leads back
    // to the strategic game.
    if (code == MODULE_EXIT_QUIT) {
        end_the_game();
    }
    mod_realm_start();
}

int mod_run_sequence()
{
    int code = mod_title_load();
    for (;;) {
        // MODULE_EXIT_DUEL is the code that starts the strategic program here, whichever program
        // gave it. A code other than these two, such as MODULE_EXIT_NOT_LOADED, ends the loop and
        // becomes the run's result.
        if (code == MODULE_EXIT_DUEL) {
            code = mod_realm_load();
        } else if (code == MODULE_EXIT_TITLE) {
            code = mod_title_load();
        } else {
            return code;
        }
    }
}

void mod_sequence_reset()
{
    module_exit_code = MODULE_EXIT_NOT_LOADED;
    fight_exit_code = MODULE_EXIT_NOT_LOADED;
    // The pointer belongs to the host of the earlier run; mod_realm_start sets it again, and the
    // fight links get theirs in run_prepared_fight.
    realm_link.game_folder = nullptr;
}
