// The fake DOS, the machine reset, the calling helpers and the program
// runs of the module rig.
#include "tests/support/module_rig.h"

#include "machine/pc/interrupts.h"
#include "machine/programs/modules.h"

// Runs emulated 16-bit routines and whole programs inside a test, with a fake DOS behind their
// interrupts. Interrupts are answered from, and recorded in, the state this pointer names;
// ModuleRig::use() sets it along with the registers and the hook, so it comes before call(). The
// call helpers build the stack frame a caller would and check the stack afterwards. A program's
// exit either throws, to be caught by rig_exit_status(), or is added to a list by ProgramRun,
// whose prepare_process() lays out the process data that a run then reads.
FakeDos* fake_dos = nullptr;

namespace {

uint16_t dos_date_cx(FakeDos& d, bool second)
{
    // A second year of 0 means the test set no second date, and the first one is given again.
    return second && d.second_year != 0 ? d.second_year : d.date_year;
}

void serve21(FakeDos& d)
{
    uint8_t ah = pc_hi(cpu.ax);
    uint8_t al = pc_lo(cpu.ax);
    switch (ah) {
    case 0x08:
        pc_set_lo(cpu.ax, d.key);
        break;
    case 0x0B:
        pc_set_lo(cpu.ax, d.key_ready);
        break;
    case 0x2A: {
        // False on the first read and true on later ones, so a test can let the date change
        // between two reads.
        bool second = d.date_reads++ > 0;
        cpu.cx = dos_date_cx(d, second);
        bool other = second && d.second_year != 0;
        cpu.dx = static_cast<uint16_t>(((other ? d.second_month : d.date_month) << 8) |
                                       (other ? d.second_day : d.date_day));
        break;
    }
    case 0x2C:
        cpu.cx = static_cast<uint16_t>((d.hour << 8) | d.minute);
        cpu.dx = static_cast<uint16_t>((d.second << 8) | d.hundredths);
        break;
    case 0x30:
        cpu.ax = d.dos_version;
        cpu.bx = cpu.cx = 0;
        break;
    case 0x25:
        // Vector n lies at 0000:4n, offset first and then segment; that of 0x21 is at 0x84.
        pc_write16(0, static_cast<uint16_t>(al * 4), cpu.dx);
        pc_write16(0, static_cast<uint16_t>(al * 4 + 2), cpu.ds);
        break;
    case 0x35:
        cpu.bx = pc_read16(0, static_cast<uint16_t>(al * 4));
        cpu.es = pc_read16(0, static_cast<uint16_t>(al * 4 + 2));
        break;
    case 0x3C:
    case 0x3D: {
        std::string name;
        for (uint16_t p = cpu.dx; pc_read8(cpu.ds, p) != 0; ++p) {
            name += static_cast<char>(pc_read8(cpu.ds, p));
        }
        // The one name that fails, for create and open alike: carry set and code 2, file not
        // found.
        if (name == "missing") {
            cpu.cf = 1;
            cpu.ax = 2;
            break;
        }
        // DOS keeps handles 0 to 4 for the standard devices, so files get the lowest free number
        // from 5 up.
        int h = 5;
        while (d.files.count(h) != 0) {
            ++h;
        }
        // An opened file contains its own name, so what a program reads shows which file it
        // opened. A created one starts empty.
        d.files[h] = FakeFile{ah == 0x3D ? name : std::string(), 0};
        cpu.ax = static_cast<uint16_t>(h);
        break;
    }
    case 0x3E:
        // Closing one of the handles 0 to 4 succeeds although it has no entry; a higher unknown
        // one gives code 6, invalid handle.
        if (d.files.erase(cpu.bx) == 0 && cpu.bx > 4) {
            cpu.cf = 1;
            cpu.ax = 6;
        }
        break;
    case 0x3F: {
        auto it = d.files.find(cpu.bx);
        if (it == d.files.end()) {
            cpu.cf = 1;
            cpu.ax = 6;
            break;
        }
        uint16_t n = 0;
        // At the file's end the loop stops short and AX gives the bytes really read, 0 when none
        // are left.
        while (n < cpu.cx && it->second.position < it->second.bytes.size()) {
            pc_write8(cpu.ds, static_cast<uint16_t>(cpu.dx + n),
                      static_cast<uint8_t>(it->second.bytes[it->second.position++]));
            ++n;
        }
        cpu.ax = n;
        break;
    }
    case 0x40: {
        // Recorded before the error and the limit are looked at, so it shows what the program
        // asked for.
        d.write_sizes.push_back(cpu.cx);
        if (d.write_error != 0) {
            cpu.cf = 1;
            cpu.ax = d.write_error;
            break;
        }
        uint16_t n = cpu.cx;
        // A negative limit means none. A short write answers the smaller count with carry clear,
        // as DOS does on a full disk.
        if (d.write_limit >= 0 && n > d.write_limit) {
            n = static_cast<uint16_t>(d.write_limit);
        }
        for (uint16_t i = 0; i < n; ++i) {
            // Collected by handle, apart from `files`: what is written can't be read back through
            // the handle.
            d.written[cpu.bx] += static_cast<char>(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)));
        }
        cpu.ax = n;
        break;
    }
    case 0x42: {
        auto it = d.files.find(cpu.bx);
        if (it == d.files.end()) {
            cpu.cf = 1;
            cpu.ax = 6;
            break;
        }
        // CX:DX is a signed distance: 0xFFFF:0xFFFE is -2, which with AL = 2 ends two bytes before
        // the file's end. The new position goes back in DX:AX.
        int64_t offset = static_cast<int32_t>((static_cast<uint32_t>(cpu.cx) << 16) | cpu.dx);
        int64_t base = al == 0   ? 0
                       : al == 1 ? it->second.position
                                 : static_cast<int64_t>(it->second.bytes.size());
        it->second.position = static_cast<uint32_t>(base + offset);
        cpu.ax = static_cast<uint16_t>(it->second.position);
        cpu.dx = static_cast<uint16_t>(it->second.position >> 16);
        break;
    }
    case 0x44:
        // Bit 7 of the answer marks a character device. The mask has one bit for each of the
        // handles 0 to 4: 0x06 makes handles 1 and 2 devices; higher handles are files.
        cpu.dx = cpu.ax = (cpu.bx < 5 && ((d.device_info_handles >> cpu.bx) & 1) != 0) ? 0x80D3 : 0x0002;
        break;
    case 0x48:
        // Blocks are handed out one after another, BX counting paragraphs: from 0x5000, a request
        // for 0x10 answers 0x5000 and the next one 0x5010.
        cpu.ax = d.next_block;
        d.next_block = static_cast<uint16_t>(d.next_block + cpu.bx);
        break;
    case 0x4A:
        if (d.refuse_resize) {
            cpu.cf = 1;
            cpu.ax = 8;
        }
        break;
    case 0x4C:
        // The exception leaves the emulated program at once, as a real exit would never return to
        // it.
        throw ProgramExit{al};
    case 0x59: // a service that fails
        cpu.cf = 1;
        cpu.ax = 5;
        break;
    default:
        break;
    }
}

} // namespace

int fake_interrupt(uint8_t number)
{
    FakeDos& d = *fake_dos;
    d.interrupts.push_back(number);
    // Cleared up front, so a service only touches carry when it fails and functions without a case
    // count as successful.
    cpu.cf = 0;
    if (number == 0x21) {
        d.calls.push_back(cpu.ax);
        serve21(d);
        return 1;
    }
    if (number == 0x20) {
        throw ProgramExit{-1};
    }
    // Interrupts other than DOS add one to each register, so a test can see that values went in
    // and came back out.
    cpu.ax = static_cast<uint16_t>(cpu.ax + 1);
    cpu.bx = static_cast<uint16_t>(cpu.bx + 1);
    cpu.cx = static_cast<uint16_t>(cpu.cx + 1);
    cpu.dx = static_cast<uint16_t>(cpu.dx + 1);
    return 1;
}

namespace {

[[noreturn]] void exit_by_throwing(void*, int code)
{
    throw ProgramExit{code};
}

} // namespace

void link_exit_throwing(RigProgram program)
{
    switch (program) {
    case RigProgram::title: {
        // Static because init is given its address and the program uses the link after this
        // function has returned.
        static TitleModuleLink link{};
        link.exit = exit_by_throwing;
        link.game_folder = ".";
        mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &link);
        break;
    }
    case RigProgram::duel:
    case RigProgram::battle: {
        // Duel and battle have the same link type and share this one.
        static FightModuleLink link{};
        link.exit = exit_by_throwing;
        link.game_folder = ".";
        if (program == RigProgram::duel) {
            mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &link);
        } else {
            mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &link);
        }
        break;
    }
    case RigProgram::melee: {
        static MeleeModuleLink link{};
        link.exit = exit_by_throwing;
        link.game_folder = ".";
        mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &link);
        break;
    }
    }
}

// The hook slots may point at this case's functions and state: nothing of
// them reaches the next case.
void ModuleRig::TearDown()
{
    machine_test_reset();
}

ModuleRig::~ModuleRig()
{
    machine_test_reset();
    fake_dos = nullptr;
}

void ModuleRig::use(uint16_t data_segment, uint16_t stack)
{
    ds = data_segment;
    // Stack and data share a segment, so near pointers to either work through DS.
    cpu.ss = cpu.ds = cpu.es = ds;
    cpu.sp = stack;
    // A recognisable value, which makes a routine that fails to restore BP show up in call().
    cpu.bp = 0x1111;
    fake_dos = &dos;
    runtime_hooks.interrupt_hook = fake_interrupt;
}

void ModuleRig::call(void (*routine)(), std::initializer_list<uint16_t> args, uint16_t popped)
{
    // Pushed from last to first, so the first argument ends up next to the return address, where
    // the routine looks for it.
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
    // Taken above the arguments but below the return offset: a near return brings SP back to
    // exactly this, plus `popped` if the routine removes arguments itself.
    uint16_t before = cpu.sp;
    uint16_t bp = cpu.bp;
    pc_push(0xCAFE);
    routine();
    EXPECT_EQ(cpu.sp, static_cast<uint16_t>(before + popped)) << "stack after the routine";
    EXPECT_EQ(cpu.bp, bp) << "BP preserved";
    // Drops the arguments still there: with two of them, 4 bytes if the routine popped none and 0
    // if it popped 4.
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size() - popped);
}

std::string ModuleRig::dos_read(uint16_t handle, uint16_t n, uint16_t buffer)
{
    cpu.ax = 0x3F00;
    cpu.bx = handle;
    cpu.cx = n;
    cpu.dx = buffer;
    // Goes through the interrupt path a program would use. The handle must be open, since AX is
    // then taken as the number of bytes read.
    pc_soft_interrupt(0x21);
    std::string out;
    for (uint16_t i = 0; i < cpu.ax; ++i) {
        out += static_cast<char>(get8(static_cast<uint16_t>(buffer + i)));
    }
    return out;
}

void ModuleRig::put_text(uint16_t offset, const std::string& text)
{
    // Runs one past the text to write the closing zero.
    for (size_t i = 0; i <= text.size(); ++i) {
        pc_write8(ds, static_cast<uint16_t>(offset + i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    }
}

std::string ModuleRig::text_at(uint16_t offset, uint16_t segment)
{
    // Segment 0 stands for the rig's own data segment.
    if (segment == 0) {
        segment = ds;
    }
    std::string s;
    for (uint16_t p = offset; pc_read8(segment, p) != 0; ++p) {
        s += static_cast<char>(pc_read8(segment, p));
    }
    return s;
}

// --- program runs ------------------------------------------------------------

namespace {

MainFrame current_main;

std::string text_of(uint16_t segment, uint16_t offset)
{
    std::string s;
    for (; pc_read8(segment, offset) != 0; ++offset) {
        s += static_cast<char>(pc_read8(segment, offset));
    }
    return s;
}

void record_exit(void* user_data, int code)
{
    static_cast<std::vector<int>*>(user_data)->push_back(code);
}

} // namespace

ProgramRun::ProgramRun()
{
    // The frame is kept outside the object, so it has to be emptied or the last run's arguments
    // would still be in it.
    current_main = MainFrame{};
}

void ProgramRun::prepare_process(const std::vector<std::string>& environment, const std::string& program_path,
                                 const std::string& tail)
{
    // The PSP holds the segment where memory ends at offset 2 and the environment's segment at
    // 0x2C.
    pc_write16(PSP, 2, 0x9FFF);
    pc_write16(PSP, 0x2C, ENVIRONMENT);
    std::string block;
    for (const std::string& entry : environment) {
        block += entry;
        block += '\0';
    }
    // The block's end, the count of strings behind it, the program's path.
    block += std::string("\0\x01\0", 3) + program_path + '\0';
    pc_copy_in(ENVIRONMENT, 0, reinterpret_cast<const uint8_t*>(block.data()),
               static_cast<uint32_t>(block.size()));
    // The length byte doesn't count the carriage return that closes the tail. Text and return
    // share 0x81 to 0xFF, so at most 126 characters fit.
    pc_write8(PSP, 0x80, static_cast<uint8_t>(tail.size()));
    std::string terminated = tail + '\r';
    pc_copy_in(PSP, 0x81, reinterpret_cast<const uint8_t*>(terminated.data()),
               static_cast<uint32_t>(terminated.size()));
}

int ProgramRun::run(RigProgram program, uint16_t stack_pointer)
{
    static TitleModuleLink title{};
    static FightModuleLink fight{};
    static MeleeModuleLink melee{};
    switch (program) {
    case RigProgram::title:
        // Filled afresh on each run, so nothing set on the static link by an earlier one lingers.
        // It points to this object's exit list, which must outlive the run.
        title = TitleModuleLink{};
        title.exit = record_exit;
        title.game_folder = ".";
        title.user_data = &exits;
        mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &title);
        return mod_title_run(PSP, 0x3000, stack_pointer);
    case RigProgram::duel:
    case RigProgram::battle:
        fight = FightModuleLink{};
        fight.exit = record_exit;
        fight.game_folder = ".";
        fight.user_data = &exits;
        if (program == RigProgram::duel) {
            mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fight);
            return mod_duel_run(PSP, 0x3000, stack_pointer);
        }
        mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fight);
        return mod_battle_run(PSP, 0x3000, stack_pointer);
    case RigProgram::melee:
        melee = MeleeModuleLink{};
        melee.exit = record_exit;
        melee.game_folder = ".";
        melee.user_data = &exits;
        mod_melee_init(pc_mem(MELEE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &melee);
        return mod_melee_run(PSP, 0x3000, stack_pointer);
    }
    return -1;
}

void ProgramRun::read_main_frame(bool texts)
{
    MainFrame& m = current_main;
    // Expects SP as it is on entry to main, with nothing pushed yet: return offset, then argc,
    // argv and envp.
    m.return_offset = pc_read16(cpu.ss, cpu.sp);
    m.argc = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 2));
    m.argv = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4));
    m.envp = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 6));
    if (!texts) {
        return;
    }
    for (uint16_t i = 0; i < m.argc; ++i) {
        // argv is a near pointer to a table of near pointers, both read through DS.
        m.args.push_back(text_of(cpu.ds, pc_read16(cpu.ds, static_cast<uint16_t>(m.argv + 2 * i))));
    }
    m.first_environment_entry = text_of(cpu.ds, pc_read16(cpu.ds, m.envp));
}

MainFrame& ProgramRun::main_frame()
{
    return current_main;
}

void rig_call_far(void (*routine)(), uint16_t return_segment, std::initializer_list<uint16_t> args,
                  bool check_bp)
{
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
    uint16_t before = cpu.sp;
    uint16_t bp = cpu.bp;
    // Segment first, so that the offset lies on top, as a far return pops them.
    pc_push(return_segment);
    pc_push(0xCAFE);
    routine();
    // Unlike call(), this has no allowance for a routine that removes its own arguments: they must
    // still be there.
    EXPECT_EQ(cpu.sp, before) << "stack after the far routine";
    if (check_bp) {
        EXPECT_EQ(cpu.bp, bp) << "BP preserved";
    }
    cpu.sp = static_cast<uint16_t>(before + 2 * args.size());
}

int rig_exit_status(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ProgramExit& e) {
        return e.status;
    }
    // The body came back without an exit. Interrupt 0x20 also reports -1, so the two look the same
    // here.
    return -1;
}

int rig_exit_status(const std::function<void()>& body, std::string* err)
{
    testing::internal::CaptureStderr();
    int status = rig_exit_status(body);
    std::string text = testing::internal::GetCapturedStderr();
    // The text is fetched even when nobody wants it, because that is what ends the capture.
    if (err != nullptr) {
        *err = text;
    }
    return status;
}

RigGfxCall rig_gfx_call(int entry)
{
    RigGfxCall call{entry, {}, cpu.ax, cpu.bx, cpu.cx, cpu.dx};
    for (int i = 0; i < 8; ++i) {
        // A far call leaves offset and segment on top, so arguments start at SP + 4. Eight words
        // are read however many were passed; those beyond the entry's own arguments are just what
        // lay on the stack.
        call.args.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4 + 2 * i)));
    }
    return call;
}

void rig_load_image(const std::vector<uint8_t>& image, uint16_t code_segment, uint32_t limit)
{
    // The MZ header's size in paragraphs, then the load module behind it.
    uint32_t header = 16u * (image[8] | image[9] << 8);
    // Stops at the file's end or at `limit`, whichever comes first. Bytes are copied as they
    // stand, with no relocation applied.
    for (uint32_t i = 0; header + i < image.size() && i < limit; ++i) {
        // The segment goes up by one for every 16 bytes and the offset stays below 16, so an image
        // over 64 KB loads without wrapping: byte 0x12345 goes to segment + 0x1234, offset 5.
        pc_write8(static_cast<uint16_t>(code_segment + i / 16), static_cast<uint16_t>(i % 16),
                  image[header + i]);
    }
}
