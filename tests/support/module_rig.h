// A small emulated machine for a game program's native routines: the data
// segment also holds the stack, a fake int 21h answers from host buffers,
// calls are made as the DOS program made them (arguments, return offset),
// and a program's module exit can be linked to throw. Every case starts
// from the machine's reset state, so a binary runs whole in one process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/programs/module_links.h"
#include "tests/support/machine_fixture.h"

// What a linked module exit or a fake int 21h 4Ch throws.
struct ProgramExit {
    int status;
};

struct FakeFile {
    std::string bytes;
    uint32_t position = 0;
};

struct FakeDos {
    std::map<int, std::string> written; // by handle
    std::map<int, FakeFile> files;      // by handle
    std::vector<uint16_t> calls;        // AX of every int 21h
    std::vector<uint8_t> interrupts;    // every interrupt number
    std::vector<uint16_t> write_sizes;  // CX of every write
    int write_limit = -1;               // bytes a write accepts; -1 all
    uint16_t write_error = 0;           // a DOS error for every write
    bool refuse_resize = false;
    uint16_t next_block = 0x6000;
    uint16_t date_year = 1990, date_month = 1, date_day = 1;
    uint16_t second_year = 0, second_month = 0, second_day = 0; // the second date read (0: same)
    uint8_t hour = 0, minute = 0, second = 0;
    uint8_t key = 'k';
    uint8_t key_ready = 0;
    uint16_t dos_version = 0x0005;
    uint16_t device_info_handles = 0x1F; // handles 0-4 that are devices (bit per handle)
    int date_reads = 0;
    uint8_t hundredths = 0;
};

// The fake DOS of the running case (set by ModuleRig::use).
extern FakeDos* fake_dos;

// The interrupt hook of the fake DOS: int 21h from fake_dos, int 20h throws
// ProgramExit{-1}, any other interrupt adds 1 to AX, BX, CX and DX.
int fake_interrupt(uint8_t number);

enum class RigProgram { title, duel, battle, melee };

// Initialises the program's module on its data segment with a link whose
// exit throws ProgramExit with the status.
void link_exit_throwing(RigProgram program);

// Built on MachineTest: every case starts from the machine's reset.
// A far call from return_segment:CAFEh with the arguments (first nearest
// the top); checks that the routine popped its far return and, when asked,
// kept BP. The caller removes the arguments.
void rig_call_far(void (*routine)(), uint16_t return_segment, std::initializer_list<uint16_t> args,
                  bool check_bp = true);
// The status a body ends the program with (ProgramExit), -1 when it returns.
int rig_exit_status(const std::function<void()>& body);
// The same, with what the body wrote to standard error.
int rig_exit_status(const std::function<void()>& body, std::string* err);

// A call to the graphics entry as the recorders see it: the eight words
// above the far return and the registers of the entries that take them.
struct RigGfxCall {
    int entry;
    std::vector<uint16_t> args;
    uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};
RigGfxCall rig_gfx_call(int entry);

// An MZ image's load module placed at code_segment, at most limit bytes
// of it (the rest of the memory stays as it is).
void rig_load_image(const std::vector<uint8_t>& image, uint16_t code_segment, uint32_t limit = 0xFFFFFFFFu);

class ModuleRig : public MachineTest {
  protected:
    ~ModuleRig() override;
    // The machine's files close before a derived rig's game folder goes:
    // Windows keeps the folder of a file that is still open.
    void TearDown() override;

    FakeDos dos;
    uint16_t ds = 0;

    // Runs on the data segment: DS = ES = SS, SP = stack, BP = 1111h, the
    // fake DOS on the interrupt hook.
    void use(uint16_t data_segment, uint16_t stack = 0xF000);

    // Near call with the arguments (first nearest the top); checks that
    // the routine popped its return offset (and `popped` bytes more).
    void call(void (*routine)(), std::initializer_list<uint16_t> args, uint16_t popped = 0);

    // At most n bytes read by int 21h from the handle where it stands,
    // through DS:buffer.
    std::string dos_read(uint16_t handle, uint16_t n, uint16_t buffer = 4000);

    void put_text(uint16_t offset, const std::string& text);
    std::string text_at(uint16_t offset, uint16_t segment = 0);
    void put16(uint16_t offset, uint16_t value) { pc_write16(ds, offset, value); }
    uint16_t get16(uint16_t offset) { return pc_read16(ds, offset); }
    uint8_t get8(uint16_t offset) { return pc_read8(ds, offset); }
    void put8(uint16_t offset, uint8_t value) { pc_write8(ds, offset, value); }
    uint32_t dx_ax() const { return (static_cast<uint32_t>(cpu.dx) << 16) | cpu.ax; }
};

// main's frame as a program's C start-up hands it over.
struct MainFrame {
    uint16_t return_offset = 0, argc = 0, argv = 0, envp = 0;
    std::vector<std::string> args;
    std::string first_environment_entry;
};

// A game program run as a module through its C start-up, on the DOS
// process frame the machine prepares; the link's exit records the codes.
class ProgramRun : public ModuleRig {
  protected:
    static constexpr uint16_t PSP = 0x27BC;
    static constexpr uint16_t ENVIRONMENT = 0x2000;

    ProgramRun();

    // The environment block (its entries, each ended by a zero byte), the
    // program's path behind it, and the command tail at PSP:80h.
    void prepare_process(const std::vector<std::string>& environment, const std::string& program_path,
                         const std::string& tail);

    // Initialises and runs the module; answers its run's result.
    int run(RigProgram program, uint16_t stack_pointer = 0x0800);

    // For a fake main: main's frame at SS:SP, with the argument and
    // environment texts when `texts`.
    static void read_main_frame(bool texts = true);
    static MainFrame& main_frame();

    std::vector<int> exits;
};
