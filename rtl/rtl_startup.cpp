// The C start-up of the game programs: from the registers DOS leaves at
// program entry to main's argc, argv and envp, with the initialisation, the
// initialiser-table walkers and the restoring of the saved vectors.
#include "rtl/rtl_families.h"

#include "machine/pc/callback_stack.h"

// Zero in a return-offset field of the module record counts as not given, and the caller's
// computed offset takes its place.
static uint16_t or_default(uint16_t value, uint16_t fallback)
{
    return value != 0 ? value : fallback;
}

void rtl_empty_routine(const RtlModule& m, TraceId id)
{
    rtl_enter(m, id);
    rtl_return();
}

// The return offset goes on the stack first, since the member ends in rtl_return as a near-called
// routine would.
static void near_call_member(uint16_t return_offset, void (*member)(const RtlModule&), const RtlModule& m)
{
    pc_push(return_offset);
    member(m);
}

// The order matters: rtl_init reads the PSP segment stored here, and main's three arguments are
// read from words the setup stage comes before. Both early exits return 0, when rtl_enter answers
// true and when DOS is older than version 2.
int rtl_startup(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.startup)) {
        return 0;
    }
    uint16_t ds = m.data_segment;
    cpu.ax = 0x3000;
    rtl_interrupt(0x21);
    if (pc_lo(cpu.ax) < 2) {
        rtl_interrupt(0x20);
        return 0;
    }
    // DS still holds the PSP segment that DOS passed, so it is taken before DS moves to the data
    // segment. The word at PSP:2 is the segment just past the program's memory; the data segment
    // gets at most 1000h paragraphs, which is 64 KB.
    uint16_t psp = cpu.ds;
    uint16_t paragraphs = static_cast<uint16_t>(pc_read16(psp, 2) - ds);
    if (paragraphs > 0x1000) {
        paragraphs = 0x1000;
    }
    cpu.ss = ds;
    // Added in 32 bits so that a stack top beyond FFFFh shows up instead of wrapping to a low
    // offset.
    uint32_t sp = static_cast<uint32_t>(cpu.sp) + m.stack_offset;
    if (sp > 0xFFFF) {
        cpu.ds = ds;
        uint16_t start = static_cast<uint16_t>(m.ids.startup);
        rtl_call(or_default(m.overflow_banner_return, start), {}, [&] { rtl_error_banner(m); });
        rtl_call(or_default(m.overflow_message_return, start), {0}, [&] { rtl_message_write(m); });
        rtl_exit_program(m, 255);
    }
    cpu.sp = static_cast<uint16_t>(sp & 0xFFFE);
    rtl_write16(m, m.segment_table, cpu.sp);
    rtl_write16(m, m.stack_top, cpu.sp);
    // The highest offset, not the size: 1000h paragraphs give 10000h - 1 = FFFFh, which still fits
    // the word.
    rtl_write16(m, m.data_size, static_cast<uint16_t>(paragraphs * 16u - 1));
    uint16_t top = static_cast<uint16_t>(ds + paragraphs);
    pc_write16(psp, 2, top);
    // DOS function 4Ah resizes the block at ES to BX paragraphs, so the count runs from the PSP
    // and not from the data segment.
    cpu.es = psp;
    cpu.bx = static_cast<uint16_t>(top - psp);
    cpu.ax = 0x4A00;
    rtl_interrupt(0x21);
    rtl_write16(m, m.psp_segment, psp);
    cpu.ds = ds;
    cpu.es = ds;
    cpu.df = 0;
    for (uint16_t i = 0; i < m.zero_area_size; ++i) {
        rtl_write8(m, rtl_add(m.zero_area, i), 0);
    }
    cpu.ax = cpu.cx = 0;
    cpu.di = rtl_add(m.zero_area, m.zero_area_size);
    uint16_t base = static_cast<uint16_t>(m.ids.startup);
    near_call_member(or_default(m.init_return, rtl_add(base, 0x70)), rtl_init, m);
    cpu.ds = ds;
    // The module's own members run when both are given; one alone is not enough. In each of the
    // three branches a return offset is pushed before the member runs.
    if (m.build_environment_member != nullptr && m.parse_command_line_member != nullptr) {
        pc_push(m.environment_return);
        m.build_environment_member();
        pc_push(m.arguments_return);
        m.parse_command_line_member();
    } else if (m.empty_setup) {
        pc_push(m.environment_return);
        rtl_empty_routine(m, m.ids.build_environment);
        pc_push(m.arguments_return);
        rtl_empty_routine(m, m.ids.parse_command_line);
    } else {
        near_call_member(or_default(m.environment_return, rtl_add(base, 0x73)), rtl_build_environment, m);
        near_call_member(or_default(m.arguments_return, rtl_add(base, 0x76)), rtl_parse_command_line, m);
    }
    cpu.bp = 0;
    // Pushed right to left, so that argc lies nearest the return offset as a C main expects.
    pc_push(rtl_read16(m, m.envp));
    pc_push(rtl_read16(m, m.argv));
    pc_push(rtl_read16(m, m.argc));
    pc_push(m.main_return);
    m.main();
    // main came back: its AX is the program's status.
    if (m.module_exit != nullptr) {
        pc_push(cpu.ax);
        // A far routine done natively: its callbacks build below this.
        callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
        m.module_exit(static_cast<int16_t>(cpu.ax));
    }
    // Just the low byte of the status reaches DOS: 0102h ends the program with 2.
    rtl_exit_program(m, pc_lo(cpu.ax));
}

// SI is the first entry and DI the end, and the walk goes backwards: from 100h to 106h it takes
// 104h, 102h, then 100h. Zero entries are skipped, and SI equal to DI is an empty table.
void rtl_run_routine_table(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.run_routine_table)) {
        return;
    }
    while (cpu.si < cpu.di) {
        cpu.di = static_cast<uint16_t>(cpu.di - 2);
        uint16_t routine = rtl_read16(m, cpu.di);
        if (routine != 0) {
            // The routine may change SI and DI, which hold the walk's position, so both are put
            // back after the call.
            uint16_t di = cpu.di, si = cpu.si;
            rtl_call_near_pointer(m, routine, m.near_table_return);
            cpu.di = di;
            cpu.si = si;
        }
    }
    rtl_return();
}

// The same backward walk over four-byte entries, offset before segment; an entry is skipped when
// both words are zero.
void rtl_run_far_routine_table(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.run_far_routine_table)) {
        return;
    }
    while (cpu.si < cpu.di) {
        cpu.di = static_cast<uint16_t>(cpu.di - 4);
        uint16_t offset = rtl_read16(m, cpu.di), segment = rtl_read16(m, rtl_add(cpu.di, 2));
        if (offset != 0 || segment != 0) {
            uint16_t di = cpu.di, si = cpu.si;
            rtl_call_far_pointer(m, segment, offset, m.far_table_return);
            cpu.di = di;
            cpu.si = si;
        }
    }
    rtl_return();
}

// DOS function 25h takes the handler in DS:DX, so DS leaves the data segment for the call and is
// put back at the end.
static void set_vector(uint8_t number, uint16_t segment, uint16_t offset, uint16_t ds)
{
    cpu.ax = static_cast<uint16_t>(0x2500 | number);
    cpu.ds = segment;
    cpu.dx = offset;
    rtl_interrupt(0x21);
    cpu.ds = ds;
}

void rtl_init(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.init)) {
        return;
    }
    uint16_t ds = m.data_segment;
    cpu.ax = 0x3000;
    rtl_interrupt(0x21);
    rtl_write8(m, m.dos_major, pc_lo(cpu.ax));
    rtl_write8(m, m.dos_minor, pc_hi(cpu.ax));
    cpu.ax = 0x3500;
    rtl_interrupt(0x21);
    // Function 35h answers in ES:BX. The old divide vector is stored before set_vector replaces
    // it, as rtl_restore_vectors puts it back from here.
    rtl_write16(m, m.saved_divide_vector, cpu.bx);
    rtl_write16(m, rtl_add(m.saved_divide_vector, 2), cpu.es);
    set_vector(0, RTL_CODE_SEGMENT, m.divide_routine, ds);

    uint16_t psp = rtl_read16(m, m.psp_segment);
    uint16_t hook_segment = rtl_read16(m, rtl_add(m.float_hook, 2));
    if (hook_segment != 0) {
        uint16_t hook_offset = rtl_read16(m, m.float_hook);
        uint16_t init = static_cast<uint16_t>(m.ids.init);
        // BX tells the hook which call this is: 0 and then 3 here, 2 from rtl_restore_vectors. A
        // zero hook segment means there is no hook.
        cpu.bx = 0;
        if (m.float_first_args != 0) {
            cpu.es = psp;
            cpu.si = pc_read16(psp, 0x2C);
            cpu.ax = rtl_read16(m, m.float_first_args);
            cpu.ds = cpu.dx = rtl_read16(m, rtl_add(m.float_first_args, 2));
        } else {
            cpu.ds = cpu.dx = psp;
        }
        rtl_call_far_pointer(m, hook_segment, hook_offset,
                             or_default(m.init_float_return, rtl_add(init, 0x30)));
        if (cpu.cf != 0) {
            // The hook was called with another DS, so the data segment is put back before the
            // error exit.
            cpu.ds = ds;
            rtl_fatal_error_exit(m);
        }
        cpu.bx = 3;
        cpu.ax = rtl_read16(m, m.float_args);
        cpu.ds = cpu.dx = rtl_read16(m, rtl_add(m.float_args, 2));
        rtl_call_far_pointer(m, hook_segment, hook_offset,
                             or_default(m.init_float_second_return, rtl_add(init, 0x40)));
        cpu.ds = ds;
    }

    // PSP:2Ch holds the environment segment. Its strings end in a zero byte and an empty string
    // ends the list; the entry sought starts with the 12-byte marker, followed by a count byte and
    // that many handle flags.
    uint16_t env = pc_read16(psp, 0x2C);
    if (env != 0) {
        uint16_t p = 0;
        while (pc_read8(env, p) != 0) {
            bool match = true;
            for (uint16_t i = 0; match && i < 12; ++i) {
                match = pc_read8(env, rtl_add(p, i)) == rtl_read8(m, rtl_add(m.file_info_marker, i));
            }
            if (match) {
                // The count comes from outside: never past the flag table.
                uint16_t n = pc_read8(env, rtl_add(p, 12));
                uint16_t table = rtl_read16(m, m.handle_count);
                if (n > table) {
                    n = table;
                }
                for (uint16_t i = 0; i < n; ++i) {
                    uint8_t b = pc_read8(env, rtl_add(p, 13 + i));
                    // FFh stands for a flag of zero, because a real zero byte would end the
                    // environment string.
                    rtl_write8(m, rtl_add(m.handle_flags, i), b == 0xFF ? 0 : b);
                }
                break;
            }
            uint16_t scanned = 0;
            while (scanned < 0x7FFF && pc_read8(env, p) != 0) {
                p = rtl_add(p, 1);
                ++scanned;
            }
            if (pc_read8(env, p) != 0) {
                break; // longer than the scan takes
            }
            p = rtl_add(p, 1);
        }
    }

    // Done after the environment scan, so that for the five standard handles DOS's answer (bit 7
    // of DX) overrides an inherited device flag. A failed query leaves the flag clear.
    for (int handle = 4; handle >= 0; --handle) {
        uint16_t flags = rtl_add(m.handle_flags, handle);
        rtl_write8(m, flags, static_cast<uint8_t>(rtl_read8(m, flags) & ~RTL_HANDLE_DEVICE));
        cpu.ax = 0x4400;
        cpu.bx = static_cast<uint16_t>(handle);
        if (!rtl_interrupt(0x21) && (pc_lo(cpu.dx) & 0x80) != 0) {
            rtl_write8(m, flags, static_cast<uint8_t>(rtl_read8(m, flags) | RTL_HANDLE_DEVICE));
        }
    }

    uint16_t base = static_cast<uint16_t>(m.ids.init);
    // The walkers take their bounds in SI and DI, so these are loaded afresh for each table; the
    // far table runs before the near one.
    cpu.si = m.far_table_first;
    cpu.di = m.far_table_end;
    near_call_member(or_default(m.init_far_table_return, rtl_add(base, 0x110)), rtl_run_far_routine_table, m);
    cpu.si = m.near_table_first;
    cpu.di = m.near_table_end;
    near_call_member(or_default(m.init_near_table_return, rtl_add(base, 0x119)), rtl_run_routine_table, m);
    cpu.ds = cpu.ss;
    rtl_return();
}

void rtl_restore_vectors(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.restore_vectors)) {
        return;
    }
    uint16_t ds = m.data_segment;
    uint16_t hook_segment = rtl_read16(m, rtl_add(m.float_hook, 2));
    if (hook_segment != 0) {
        cpu.bx = 2;
        rtl_call_far_pointer(
            m, hook_segment, rtl_read16(m, m.float_hook),
            or_default(m.restore_float_return, rtl_add(static_cast<uint16_t>(m.ids.restore_vectors), 0x10)));
        cpu.ds = ds;
    }
    set_vector(0, rtl_read16(m, rtl_add(m.saved_divide_vector, 2)), rtl_read16(m, m.saved_divide_vector), ds);
    // The extra record holds an in-use byte, the vector number, then the handler's offset at 2 and
    // segment at 4.
    if (m.extra_vector != 0 && rtl_read8(m, m.extra_vector) != 0) {
        set_vector(rtl_read8(m, rtl_add(m.extra_vector, 1)), rtl_read16(m, rtl_add(m.extra_vector, 4)),
                   rtl_read16(m, rtl_add(m.extra_vector, 2)), ds);
    }
    rtl_return();
}
