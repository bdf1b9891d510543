// The shell of the title, duel, battle and melee programs. The four carry
// the same set with small differences, so the rules are written once here
// and each module's named routine is a thin wrapper with its own data
// segment, link, exit target and hooks.
#include "machine/programs/modules.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "machine/pc/arena.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/fatal.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/stack_memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/jumps.h"

namespace {

using ServiceFn = uint32_t (*)(void* user_data, int request);

// Makes one module the current one. These are single globals shared by all modules, so the last
// init wins, and a module's init must come before its run, which sets none of them.
void init_common(uint8_t* image, uint16_t data_segment, uint16_t hand_over, int (*hook)(uint8_t))
{
    data_segment_image = image;
    current_data_segment = data_segment;
    hand_over_segment = hand_over;
    runtime_hooks.interrupt_hook = hook;
    current_psp = PROGRAM_PSP_SEGMENT;
}

// Starts the program on a fresh register set; its exit unwinds back here.
template <typename Jump>
int run_common(uint8_t& running, uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer,
               int (*startup)())
{
    // The flag must be up before the startup runs: an exit from inside it reads the flag to choose
    // between unwinding to here and ending the process. The registers are cleared before the loads
    // below, so that those values survive.
    running = 1;
    pc_cpu_clear();
    // Kept apart from cpu.sp, which moves as the program runs; pc_palette_through_driver later
    // builds its frame below this mark.
    callback_stack_top = stack_pointer;
    cpu.sp = stack_pointer;
    // DOS starts an EXE program with DS and ES both at its PSP, and the startup code finds them so
    // here.
    cpu.es = psp;
    cpu.ds = psp;
    cpu.ss = stack_segment;
    cpu.cs = PROGRAM_LOAD_SEGMENT;
    try {
        int result = startup();
        running = 0;
        return result;
    } catch (const Jump&) {
        // Only this module's own jump type is caught; any other exception passes through and
        // leaves the flag set. The result is 1 whatever the exit code was, since the code itself
        // has already gone to the link in exit_common.
        running = 0;
        return 1;
    }
}

// Ends a module in a fixed order: close the handles if asked, report the code to the link, then
// leave. It never returns to its caller, so nothing placed after a call to it runs.
template <typename Jump, typename Link>
[[noreturn]] void exit_common(const Link* link, uint8_t running, bool close_handles, int code)
{
    if (close_handles) {
        dos_close_all_handles();
    }
    if (link != nullptr && link->exit != nullptr) {
        // The code is narrowed to a signed 16-bit value, so 0xFFFF taken from AX reaches the link
        // as -1, while 255 stays 255.
        link->exit(link->user_data, static_cast<int16_t>(code));
    }
    // With a run_common frame on the stack the throw unwinds to it, and its handler clears the
    // flag. Without one nothing would catch the jump, so the process ends instead, with the code
    // as it was given.
    if (running) {
        throw Jump{};
    }
    std::exit(code);
}

// The folder is stored again on each call, so a link replaced by a later init takes effect at
// once. The context must be made current before dos_int21, which takes no arguments and works on
// the current one.
int int21_common(DosContext& dos, const char* game_folder)
{
    dos.game_folder = game_folder;
    dos_set_context(&dos);
    return dos_int21();
}

// The fights' interrupt hook: clock, keys and equipment through the link's
// service, DOS through the module's context.
int fight_interrupt(uint8_t number, ServiceFn service, void* user_data, const char* game_folder,
                    DosContext& dos)
{
    // A result of 1 means the interrupt was answered here, and 0 means it was not.
    switch (number) {
    case 0x1A: {
        // Only function 0, reading the clock, is served; the other clock functions are left
        // unanswered.
        if (pc_hi(cpu.ax) != 0) {
            return 0;
        }
        // The tick count comes back as CX:DX, so 0x00123456 gives CX = 0x0012 and DX = 0x3456. AL
        // = 0 tells the program that midnight has not passed. Without a service the clock reads 0.
        uint32_t answer = service != nullptr ? service(user_data, 0x1A00) : 0;
        cpu.cx = static_cast<uint16_t>(answer >> 16);
        cpu.dx = static_cast<uint16_t>(answer);
        pc_set_lo(cpu.ax, 0);
        return 1;
    }
    case 0x16: {
        uint8_t function = pc_hi(cpu.ax);
        if (service == nullptr) {
            cpu.ax = 0;
            cpu.zf = 0;
            return 1;
        }
        // The function number is part of the request: AH = 0x01 asks the service for 0x1601.
        uint32_t answer = service(user_data, 0x1600 + function);
        cpu.ax = static_cast<uint16_t>(answer);
        // These two functions only look for a key and report through the zero flag, which the
        // service passes in the upper half: 0x00010000 sets ZF, meaning no key waits. Other
        // functions leave ZF as it was.
        if (function == 0x01 || function == 0x11) {
            cpu.zf = (answer >> 16) != 0 ? 1 : 0;
        }
        return 1;
    }
    case 0x11:
        cpu.ax = service != nullptr ? static_cast<uint16_t>(service(user_data, 0x1100)) : 0;
        return 1;
    case 0x21:
        return int21_common(dos, game_folder);
    default:
        return 0;
    }
}

// The hooked gate numbers: resident services (95-97) and sound (100-106).
// True when the gate is done; false leaves 95-97 to the module's own answer.
bool gate_hooks(int number)
{
    // A missing hook or an answer of 0 gives false, and the caller then answers and adjusts SP.
    // When the hook takes the call, SP is not touched here.
    if (number >= 95 && number <= 97) {
        return runtime_hooks.resident_services_hook != nullptr &&
               runtime_hooks.resident_services_hook(number) != 0;
    }
    // The sound hook counts its functions from 0, so gate 100 becomes 0 and gate 106 becomes 6.
    if (number >= 100 && number <= 106) {
        if (runtime_hooks.sound_driver_hook != nullptr &&
            runtime_hooks.sound_driver_hook(number - 100) != 0) {
            return true;
        }
        // Without a hook's answer, these two numbers return 0 in AX; the other sound numbers leave
        // AX unchanged.
        if (number == 102 || number == 105) {
            cpu.ax = 0;
        }
        // Drops the two words of the far return address, which the driver's own far return would
        // have popped.
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
        return true;
    }
    return false;
}

// The numbers whose answer goes into AX. For 95-97 this is reached only after gate_hooks has
// declined them.
bool answered_by_link(int number)
{
    return number == 90 || number == 91 || (number >= 95 && number <= 97);
}

// Gate numbers above the graphics entries, for a module whose keys come
// from its link's service.
void gate_service_numbers(int number, ServiceFn service, void* user_data)
{
    // A handled gate must end here: a sound number has already had its 4 bytes dropped, and the
    // addition below would drop them twice.
    if (gate_hooks(number)) {
        return;
    }
    if (answered_by_link(number)) {
        cpu.ax = service != nullptr ? static_cast<uint16_t>(service(user_data, number)) : 0;
    }
    // Also reached by numbers that nobody answers; they return with AX unchanged but the stack
    // still balanced.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

// A module without a service answers each request with 0 instead of failing.
uint32_t forward(ServiceFn service, void* user_data, int request)
{
    return service != nullptr ? service(user_data, request) : 0;
}

// --- title -----------------------------------------------------------------

TitleModuleLink* title_link = nullptr;
// Set and cleared by run_common through a reference, and read by exit_common. Each module has its
// own flag, so one module's exit does not depend on another's run.
uint8_t title_running = 0;
// The folder starts as null and is filled by int21_common. The two callbacks are the module's own,
// so a DOS terminate reaches the exit of the program that asked for it.
DosContext title_dos{nullptr, mod_title_service_call, mod_title_dos_terminate, nullptr};

// Slots 0 to title_setjmp_count - 1 hold keys in the order they were first seen. A slot is given
// back only by mod_modules_reset.
constexpr int TITLE_SETJMP_SLOTS = 4;
uint16_t title_setjmp_keys[TITLE_SETJMP_SLOTS];
int title_setjmp_count = 0;

// --- duel, battle, melee ---------------------------------------------------

FightModuleLink* duel_link = nullptr;
uint8_t duel_running = 0;
DosContext duel_dos{nullptr, mod_duel_service_call, mod_duel_dos_terminate, nullptr};

FightModuleLink* battle_link = nullptr;
uint8_t battle_running = 0;
DosContext battle_dos{nullptr, mod_battle_service_call, mod_battle_dos_terminate, nullptr};

MeleeModuleLink* melee_link = nullptr;
uint8_t melee_running = 0;
DosContext melee_dos{nullptr, mod_melee_service_call, mod_melee_dos_terminate, nullptr};

// This and the two helpers below turn a missing link into null, so the interrupt hooks and gates
// can run before init or after a reset.
template <typename Link>
ServiceFn service_of(const Link* link)
{
    return link != nullptr ? link->service : nullptr;
}
template <typename Link>
void* user_of(const Link* link)
{
    return link != nullptr ? link->user_data : nullptr;
}
template <typename Link>
const char* folder_of(const Link* link)
{
    return link != nullptr ? link->game_folder : nullptr;
}

// The four startup wrappers give run_common a plain function pointer of one shape for each
// program.
int title_startup()
{
    return PC_ENTRY(rtl_title_startup)();
}
int duel_startup()
{
    return PC_ENTRY(rtl_duel_startup)();
}
int battle_startup()
{
    return PC_ENTRY(rtl_battle_startup)();
}
int melee_startup()
{
    return PC_ENTRY(rtl_melee_startup)();
}

} // namespace

// --- title -----------------------------------------------------------------

void mod_title_init(uint8_t* image, uint16_t data_segment, uint16_t hand_over, TitleModuleLink* link)
{
    // Only the pointer is kept, so the link record must stay alive for as long as the module can
    // run. Unlike the fights, the title receives its data segment from the caller.
    title_link = link;
    init_common(image, data_segment, hand_over, mod_title_interrupt_hook);
}

int mod_title_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer)
{
    return run_common<TitleExitJump>(title_running, psp, stack_segment, stack_pointer, title_startup);
}

// The title leaves its DOS handles open on exit, while the three fights close theirs.
void mod_title_exit(int code)
{
    exit_common<TitleExitJump>(title_link, title_running, false, code);
}

// Shares the normal exit, so a program ended through DOS reports its code and unwinds in the same
// way.
void mod_title_dos_terminate(int code)
{
    mod_title_exit(code);
}

// Answers only the clock read and DOS. The title's keys do not come through here but through the
// link's `key` in mod_title_driver_gate.
int mod_title_interrupt_hook(uint8_t interrupt_number)
{
    if (interrupt_number == 0x1A && pc_hi(cpu.ax) == 0) {
        uint32_t answer = 0;
        if (title_link != nullptr && title_link->clock_random != nullptr) {
            // The clock answer is a random number of which only the low 16 bits are used:
            // 0x12345678 gives CX = 0 and DX = 0x5678.
            answer = title_link->clock_random(title_link->user_data);
        }
        cpu.cx = 0;
        cpu.dx = static_cast<uint16_t>(answer);
        pc_set_lo(cpu.ax, 0);
        return 1;
    }
    if (interrupt_number == 0x21) {
        return int21_common(title_dos, folder_of(title_link));
    }
    return 0;
}

// The first argument is ignored, since the link's own user data is passed on instead.
uint32_t mod_title_service_call(void*, int request)
{
    return forward(service_of(title_link), user_of(title_link), request);
}

void mod_title_driver_gate(int number)
{
    // Graphics entries 0-47 go to the override hook first, and the driver runs only if there is no
    // hook or it answers 0. SP is left to whichever of them runs.
    if (number >= 0 && number < 48) {
        if (runtime_hooks.graphics_override_hook == nullptr ||
            runtime_hooks.graphics_override_hook(number) == 0) {
            PC_ENTRY(gfx_entry)(number);
        }
        return;
    }
    if (gate_hooks(number)) {
        return;
    }
    if (answered_by_link(number)) {
        if (title_link != nullptr && title_link->key != nullptr) {
            cpu.ax = static_cast<uint16_t>(title_link->key(title_link->user_data, number));
        } else {
            // Without a key source, 90 answers 0xFFFF and the other linked numbers answer 0.
            cpu.ax = number == 90 ? 0xFFFF : 0;
        }
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

// Returns the slot of a key and registers it on first use, so keys A, B, A give 0, 1, 0. A fifth
// different key is fatal. No registers are saved here: the jump itself is the exception that
// mod_title_longjmp throws.
int mod_title_setjmp(uint16_t key)
{
    for (int i = 0; i < title_setjmp_count; ++i) {
        if (title_setjmp_keys[i] == key) {
            return i;
        }
    }
    if (title_setjmp_count == TITLE_SETJMP_SLOTS) {
        pc_fatal("overture: too many setjmp buffers\n");
    }
    title_setjmp_keys[title_setjmp_count] = key;
    // Returns the index just filled, then counts it.
    return title_setjmp_count++;
}

// Throws only for a registered key, so a jump to an unknown target stops with a message that names
// it. The value 1 follows the C rule that setjmp returns something other than 0 after a longjmp.
void mod_title_longjmp(uint16_t key)
{
    for (int i = 0; i < title_setjmp_count; ++i) {
        if (title_setjmp_keys[i] == key) {
            throw TitleLongJump{key, 1};
        }
    }
    pc_fatal("overture: longjmp to DS:%04X without its setjmp\n", key);
}

bool mod_title_running()
{
    return title_running != 0;
}

// --- duel ------------------------------------------------------------------

void mod_duel_init(uint8_t* image, uint16_t hand_over, FightModuleLink* link)
{
    duel_link = link;
    init_common(image, DUEL_DATA_SEGMENT, hand_over, mod_duel_interrupt_hook);
}

int mod_duel_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer)
{
    return run_common<DuelExitJump>(duel_running, psp, stack_segment, stack_pointer, duel_startup);
}

void mod_duel_exit(int code)
{
    // The trace must come first, because exit_common does not return.
    if (runtime_hooks.duel_trace_hook != nullptr) {
        runtime_hooks.duel_trace_hook(trace_id(0x1000, 0x3734));
    }
    exit_common<DuelExitJump>(duel_link, duel_running, true, code);
}

void mod_duel_dos_terminate(int code)
{
    mod_duel_exit(code);
}

int mod_duel_interrupt_hook(uint8_t interrupt_number)
{
    return fight_interrupt(interrupt_number, service_of(duel_link), user_of(duel_link), folder_of(duel_link),
                           duel_dos);
}

uint32_t mod_duel_service_call(void*, int request)
{
    return forward(service_of(duel_link), user_of(duel_link), request);
}

void mod_duel_driver_gate(int number)
{
    // Unlike the title's gate, this one does not ask the graphics override hook; the battle's gate
    // works the same way.
    if (number >= 0 && number < 48) {
        PC_ENTRY(gfx_entry)(number);
        return;
    }
    gate_service_numbers(number, service_of(duel_link), user_of(duel_link));
}

// --- battle ----------------------------------------------------------------

void mod_battle_init(uint8_t* image, uint16_t hand_over, FightModuleLink* link)
{
    battle_link = link;
    init_common(image, BATTLE_DATA_SEGMENT, hand_over, mod_battle_interrupt_hook);
}

int mod_battle_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer)
{
    return run_common<BattleExitJump>(battle_running, psp, stack_segment, stack_pointer, battle_startup);
}

void mod_battle_exit(int code)
{
    // The battle reports to its override hook too but never skips its exit.
    pc_hooks_enter(runtime_hooks.battle_trace_hook, runtime_hooks.battle_override_hook,
                   trace_id(0x1000, 0x708E));
    exit_common<BattleExitJump>(battle_link, battle_running, true, code);
}

void mod_battle_dos_terminate(int code)
{
    mod_battle_exit(code);
}

int mod_battle_interrupt_hook(uint8_t interrupt_number)
{
    return fight_interrupt(interrupt_number, service_of(battle_link), user_of(battle_link),
                           folder_of(battle_link), battle_dos);
}

uint32_t mod_battle_service_call(void*, int request)
{
    return forward(service_of(battle_link), user_of(battle_link), request);
}

void mod_battle_driver_gate(int number)
{
    if (number >= 0 && number < 48) {
        PC_ENTRY(gfx_entry)(number);
        return;
    }
    gate_service_numbers(number, service_of(battle_link), user_of(battle_link));
}

// --- melee -----------------------------------------------------------------

void mod_melee_init(uint8_t* image, uint16_t hand_over, MeleeModuleLink* link)
{
    melee_link = link;
    init_common(image, MELEE_DATA_SEGMENT, hand_over, mod_melee_interrupt_hook);
}

int mod_melee_run(uint16_t psp, uint16_t stack_segment, uint16_t stack_pointer)
{
    return run_common<MeleeExitJump>(melee_running, psp, stack_segment, stack_pointer, melee_startup);
}

void mod_melee_exit(int code)
{
    if (runtime_hooks.melee_trace_hook != nullptr) {
        runtime_hooks.melee_trace_hook(trace_id(0x1000, 0xE19A));
    }
    exit_common<MeleeExitJump>(melee_link, melee_running, true, code);
}

void mod_melee_dos_terminate(int code)
{
    mod_melee_exit(code);
}

int mod_melee_interrupt_hook(uint8_t interrupt_number)
{
    return fight_interrupt(interrupt_number, service_of(melee_link), user_of(melee_link),
                           folder_of(melee_link), melee_dos);
}

uint32_t mod_melee_service_call(void*, int request)
{
    return forward(service_of(melee_link), user_of(melee_link), request);
}

void mod_melee_driver_gate(int number)
{
    // A far jump takes 5 bytes: opcode, offset word, segment word. The constant 18127 is therefore
    // the segment word of entry 0, whose jump starts at 18124, and entry 2 has its segment at
    // 18127 + 10 = 18137. The table is read on every call, so a changed entry takes effect at
    // once.
    if (number >= 0 && number < 48) {
        // Entry n is a far jump in the melee's driver table; its segment
        // tells the resident driver from the melee's own.
        uint16_t segment = pc_read16(MELEE_DATA_SEGMENT, static_cast<uint16_t>(18127 + 5 * number));
        if (segment == GRAPHICS_SEGMENT) {
            PC_ENTRY(gfx_entry)(number);
        } else {
            PC_ENTRY(melee_driver_entry)(number);
        }
        return;
    }
    gate_service_numbers(number, service_of(melee_link), user_of(melee_link));
}

// When pc_hooks_enter returns true the melee's main is skipped, but mod_melee_run_with_registers
// still goes on to the exit with whatever AX then holds.
void mod_melee_main_entry()
{
    if (!pc_hooks_enter(runtime_hooks.melee_trace_hook, runtime_hooks.melee_override_hook,
                        trace_id(0x1000, 0x0010))) {
        PC_ENTRY(melee_main)();
    }
}

// --- waits, clock, random, notifications -------------------------------------

uint16_t mod_title_wait_counter(uint16_t value)
{
    // The counter is read after the wait, so ticks that passed during it are included. It is a
    // single byte and wraps after 256 ticks.
    if (title_link != nullptr && title_link->wait != nullptr) {
        title_link->wait(title_link->user_data, value);
    }
    return pc_read8(TITLE_DATA_SEGMENT, TITLE_TIMER_COUNTERS);
}

uint16_t mod_duel_wait_counter()
{
    // The duel's wait returns nothing, so the answer is the tick word as it stands once the wait
    // is over.
    if (duel_link != nullptr && duel_link->wait != nullptr) {
        duel_link->wait(duel_link->user_data);
    }
    return pc_read16(DUEL_DATA_SEGMENT, DUEL_TICK_COUNT);
}

uint16_t mod_battle_wait_counter()
{
    // Here the link's answer is returned as it is, and the tick word is read only when there is no
    // link to wait with.
    if (battle_link != nullptr && battle_link->wait != nullptr) {
        return battle_link->wait(battle_link->user_data);
    }
    return pc_read16(BATTLE_DATA_SEGMENT, BATTLE_TICK_COUNTER);
}

uint16_t mod_melee_wait_counter(uint16_t code_offset)
{
    // The link's answer is stored in the tick word first, so the result and the program's own
    // memory agree.
    if (melee_link != nullptr && melee_link->wait != nullptr) {
        pc_write16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT,
                   melee_link->wait(melee_link->user_data, code_offset));
    }
    return pc_read16(MELEE_DATA_SEGMENT, MELEE_TICK_COUNT);
}

// Prefers the link's random source, and asks the service for clock ticks only when there is none.
// With neither, the answer is 0. The result is returned and also left in DX:AX, high word in DX.
uint32_t mod_battle_read_clock()
{
    uint32_t answer = 0;
    if (battle_link != nullptr && battle_link->random != nullptr) {
        answer = battle_link->random(battle_link->user_data);
    } else if (battle_link != nullptr && battle_link->service != nullptr) {
        answer = battle_link->service(battle_link->user_data, 0x1A00);
        // Real ticks are also stored in the BIOS tick count at 0040:006C, low word first, for code
        // that reads it directly. A random answer is not stored there.
        pc_write16(0x0040, 0x006C, static_cast<uint16_t>(answer));
        pc_write16(0x0040, 0x006E, static_cast<uint16_t>(answer >> 16));
    }
    cpu.ax = static_cast<uint16_t>(answer);
    cpu.dx = static_cast<uint16_t>(answer >> 16);
    return answer;
}

// The mask keeps the result within 0 to 32767. Without a random source the caller's own value
// comes back unchanged.
uint16_t mod_duel_random_word(uint16_t value)
{
    if (duel_link != nullptr && duel_link->random != nullptr) {
        return static_cast<uint16_t>(duel_link->random(duel_link->user_data) & 0x7FFF);
    }
    return value;
}

// Takes the low 16 bits with no mask, so the range is up to the source: mod_melee_random_tens
// gives multiples of 10 from 0 to 990.
uint16_t mod_melee_random_word(uint16_t value)
{
    if (melee_link != nullptr && melee_link->random != nullptr) {
        return static_cast<uint16_t>(melee_link->random(melee_link->user_data));
    }
    return value;
}

void mod_battle_poll_notify()
{
    if (battle_link != nullptr && battle_link->poll_notify != nullptr) {
        battle_link->poll_notify(battle_link->user_data, 0);
    }
}

// The key state is read after the notification, so a change made during the callback is already
// seen.
uint8_t mod_duel_poll_notify(uint16_t value)
{
    if (duel_link != nullptr && duel_link->poll_notify != nullptr) {
        duel_link->poll_notify(duel_link->user_data, value);
    }
    return pc_read8(DUEL_DATA_SEGMENT, DUEL_KEY_HORIZONTAL);
}

// The call site decides which byte is polled: 0x9F4F gets the backspace state, and any other site
// gets the vertical stick position.
uint8_t mod_melee_poll_notify(uint16_t code_offset)
{
    if (melee_link != nullptr && melee_link->poll_notify != nullptr) {
        melee_link->poll_notify(melee_link->user_data, code_offset);
    }
    return pc_read8(MELEE_DATA_SEGMENT, code_offset == 0x9F4F ? MELEE_BACKSPACE_HELD : MELEE_KEY_STICK_Y);
}

void mod_melee_calibrate_notify()
{
    if (melee_link != nullptr && melee_link->calibrate_notify != nullptr) {
        melee_link->calibrate_notify(melee_link->user_data);
    }
}

// --- palette callbacks -------------------------------------------------------

namespace {
// The four modules' driver sees a far return address 27CCh:0000h.
void palette_through_driver(uint16_t word)
{
    // The gap of 2 puts the argument word directly below callback_stack_top.
    pc_palette_through_driver(word, 2, PROGRAM_LOAD_SEGMENT, 0x0000);
}
} // namespace

// The frame lies below callback_stack_top so that it never overwrites the
// live stack of the code that called the decoder.
void pc_palette_through_driver(uint16_t word, uint16_t gap, uint16_t return_segment, uint16_t return_offset)
{
    // Builds the far call by hand, from the top down. With callback_stack_top at 0x1000 and a gap
    // of 2, the word lies at 0x0FFE, a zero word at 0x0FFC, the return segment at 0x0FFA and the
    // return offset at 0x0FF8, where SP then points.
    uint16_t saved_sp = cpu.sp;
    uint16_t at = static_cast<uint16_t>(callback_stack_top - gap);
    pc_stack_write16(cpu.ss, at, word);
    pc_stack_write16(cpu.ss, static_cast<uint16_t>(at - 2), 0x0000);
    pc_stack_write16(cpu.ss, static_cast<uint16_t>(at - 4), return_segment);
    pc_stack_write16(cpu.ss, static_cast<uint16_t>(at - 6), return_offset);
    cpu.sp = static_cast<uint16_t>(at - 6);
    PC_ENTRY(gfx_entry)(25);
    // The driver's far return lands in the caller's code segment.
    cpu.cs = return_segment;
    // Restoring the saved value makes the result independent of how many bytes the driver entry
    // popped.
    cpu.sp = saved_sp;
}

// DS and SS both get the data segment, so r.sp is an offset within it. CS and the flags keep their
// present values.
void pc_load_register_record(const RegisterRecord& r, uint16_t data_segment)
{
    cpu.sp = r.sp;
    cpu.bp = r.bp;
    cpu.si = r.si;
    cpu.di = r.di;
    cpu.es = r.es;
    cpu.ax = r.ax;
    cpu.bx = r.bx;
    cpu.cx = r.cx;
    cpu.dx = r.dx;
    cpu.ds = data_segment;
    cpu.ss = data_segment;
}

void pic_title_palette(uint16_t word)
{
    palette_through_driver(word);
}
void pic_duel_palette(uint16_t word)
{
    palette_through_driver(word);
}
void pic_battle_palette(uint16_t word)
{
    palette_through_driver(word);
}
void pic_melee_palette(uint16_t word)
{
    palette_through_driver(word);
}

// --- run with registers ------------------------------------------------------

void mod_title_run_with_registers(const RegisterRecord& record)
{
    // The title has no fixed segment in this code, so init must have set current_data_segment. No
    // exit follows either: control returns to the caller when the main routine does.
    pc_load_register_record(record, current_data_segment);
    PC_ENTRY(title_main)();
}

void mod_duel_run_with_registers(const RegisterRecord& record)
{
    pc_load_register_record(record, DUEL_DATA_SEGMENT);
    PC_ENTRY(duel_main_entry)();
    // AX holds the main routine's result and becomes the exit code. Outside mod_duel_run the
    // running flag is 0, so once the link's exit callback returns, this ends the whole process.
    // The battle and the melee follow the same path.
    mod_duel_exit(cpu.ax);
}

void mod_battle_run_with_registers(const RegisterRecord& record)
{
    pc_load_register_record(record, BATTLE_DATA_SEGMENT);
    PC_ENTRY(battle_main)();
    mod_battle_exit(cpu.ax);
}

void mod_melee_run_with_registers(const RegisterRecord& record)
{
    pc_load_register_record(record, MELEE_DATA_SEGMENT);
    mod_melee_main_entry();
    mod_melee_exit(cpu.ax);
}

// Returns this module state to its start values. The DOS contexts keep their callbacks and lose
// only the folder. The globals set by init_common are not touched, so an init is needed before the
// next run.
void mod_modules_reset()
{
    title_link = nullptr;
    title_running = 0;
    title_dos.game_folder = nullptr;
    // A count of 0 frees all slots; the lookups never read past the count.
    title_setjmp_count = 0;
    std::fill(std::begin(title_setjmp_keys), std::end(title_setjmp_keys), uint16_t{0});
    duel_link = nullptr;
    duel_running = 0;
    duel_dos.game_folder = nullptr;
    battle_link = nullptr;
    battle_running = 0;
    battle_dos.game_folder = nullptr;
    melee_link = nullptr;
    melee_running = 0;
    melee_dos.game_folder = nullptr;
}
