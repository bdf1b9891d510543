// The run-time's numbered messages on handle 2, the error banner, the fatal
// run-time error path, the stack check and the null-pointer check.
#include "rtl/rtl_families.h"

// Looks up numbered texts in the module's message table and writes them through DOS, then builds
// the failure paths on that. The stack check ends the program through the fatal path, which writes
// the banner, then the message, and exits with 255; the null-pointer check writes a banner and a
// message but returns. Arguments and return offsets travel on the emulated stack, so the order of
// the pushes matters. A return offset left 0 in the module record falls back to one derived from
// the routine's TraceId.
static uint16_t or_default(uint16_t value, uint16_t fallback)
{
    return value != 0 ? value : fallback;
}

// A damaged table without its FFFFh end is searched once round the
// segment, not for ever.
static uint16_t lookup(const RtlModule& m, uint16_t n)
{
    // An entry is a number word, then its text with a zero end; the next number follows directly.
    // The answer is the offset of the text, or 0 for an unknown number.
    uint16_t entry = m.message_table;
    uint32_t scanned = 0;
    for (;;) {
        uint16_t number = rtl_read16(m, entry);
        if (number == n) {
            return rtl_add(entry, 2);
        }
        if (number == 0xFFFF) {
            return 0;
        }
        entry = rtl_add(entry, 2);
        // Counts the two number bytes and the closing zero; the text bytes are counted one by one
        // below.
        scanned += 3;
        while (rtl_read8(m, entry) != 0 && scanned <= 0x10000) {
            entry = rtl_add(entry, 1);
            ++scanned;
        }
        if (scanned > 0x10000) {
            return 0;
        }
        entry = rtl_add(entry, 1);
    }
}

void rtl_message_text(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.message_text)) {
        return;
    }
    RtlFrame f;
    cpu.es = m.data_segment;
    cpu.ax = lookup(m, f.arg(0));
    f.leave();
    rtl_return();
}

void rtl_message_write_body(const RtlModule& m)
{
    RtlFrame f;
    uint16_t n = f.arg(0);
    uint16_t text;
    // With the inline switch the lookup is still reported to rtl_enter, but its answer is ignored
    // and no call frame is built.
    if (m.message_lookup_inline) {
        rtl_enter(m, m.ids.message_text);
        cpu.es = m.data_segment;
        text = lookup(m, n);
    } else if (m.ids.message_text != 0) {
        rtl_call(or_default(m.message_lookup_return, rtl_add(static_cast<uint16_t>(m.ids.message_write), 6)),
                 {n}, [&] { rtl_message_text(m); });
        text = cpu.ax;
    } else {
        text = lookup(m, n);
    }
    if (text != 0) {
        uint16_t count = 0;
        while (count != 0xFFFF && rtl_read8(m, rtl_add(text, count)) != 0) {
            ++count;
        }
        // DOS function 40h takes the text at DS:DX, so DS must point at the module's data for the
        // call and come back afterwards.
        uint16_t saved_ds = cpu.ds;
        cpu.ds = m.data_segment;
        cpu.ax = 0x4000;
        cpu.bx = 2;
        cpu.cx = count;
        cpu.dx = text;
        rtl_interrupt(0x21);
        cpu.ds = saved_ds;
    }
    f.leave();
    rtl_return();
}

void rtl_message_write(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.message_write)) {
        return;
    }
    rtl_message_write_body(m);
}

static void write_message(const RtlModule& m, uint16_t n, uint16_t return_offset)
{
    rtl_call(return_offset, {n}, [&] { rtl_message_write(m); });
}

void rtl_error_banner_body(const RtlModule& m)
{
    uint16_t base = static_cast<uint16_t>(m.ids.error_banner);
    write_message(m, 252, or_default(m.banner_first_return, rtl_add(base, 6)));
    uint16_t hook = rtl_read16(m, m.banner_hook);
    if (hook != 0) {
        rtl_call_near_pointer(m, hook, m.banner_hook_return);
    }
    write_message(m, 255, or_default(m.banner_second_return, rtl_add(base, 16)));
    rtl_return();
}

void rtl_error_banner(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.error_banner)) {
        return;
    }
    rtl_error_banner_body(m);
}

[[noreturn]] void rtl_fatal_error(const RtlModule& m, uint16_t number)
{
    uint16_t own = static_cast<uint16_t>(m.ids.fatal_error_exit);
    // The number pushed here is the message write's argument.
    pc_push(number);
    // The banner pops just its own return offset, which leaves the number on top of the stack for
    // the message write.
    pc_push(or_default(m.fatal_banner_return, own));
    rtl_error_banner(m);
    pc_push(or_default(m.fatal_message_return, own));
    rtl_message_write(m);
    cpu.ax = 255;
    pc_push(255);
    if (m.module_exit != nullptr) {
        // Every exit routine of these programs is the module's exit.
        pc_push(m.exit_routine_return);
        m.module_exit(255);
        rtl_exit_program(m, 255);
    }
    uint16_t routine = rtl_read16(m, m.exit_routine);
    if (m.near_call == nullptr) {
        rtl_call_near_pointer(m, routine, m.exit_routine_return); // the unknown-call report
    }
    // The library's exit code is the module's exit: the program ends with 255.
    pc_push(m.exit_routine_return);
    rtl_exit_program(m, 255);
}

void rtl_fatal_error_exit(const RtlModule& m)
{
    rtl_enter(m, m.ids.fatal_error_exit);
    cpu.ax = 2;
    rtl_fatal_error(m, cpu.ax);
}

void rtl_stack_check(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stack_check)) {
        return;
    }
    uint16_t size = cpu.ax;
    // Dropping the return offset first makes SP the caller's own, so the frame is measured and
    // reserved from there.
    pc_pop();
    // The first test catches a wrap: SP 0100h less 0164h would give FF9Ch and pass the limit.
    if (cpu.sp < size || static_cast<uint16_t>(cpu.sp - size) < rtl_read16(m, m.stack_limit)) {
        rtl_fatal_error(m, 0);
    }
    cpu.sp = static_cast<uint16_t>(cpu.sp - size);
}

void rtl_null_pointer_check(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.null_pointer_check)) {
        return;
    }
    uint8_t sum = 0;
    // The first 42h bytes of the data segment must XOR to 55h; a write through a null pointer
    // usually breaks that sum.
    for (uint16_t i = 0; i < 0x42; ++i) {
        sum = static_cast<uint8_t>(sum ^ rtl_read8(m, i));
    }
    if (sum == 0x55) {
        cpu.ax = rtl_read8(m, 0x41);
    } else {
        uint16_t own = static_cast<uint16_t>(m.ids.null_pointer_check);
        rtl_call(rtl_add(own, 0x16), {}, [&] { rtl_error_banner(m); });
        write_message(m, 1, rtl_add(own, 0x1D));
        cpu.ax = 1;
    }
    rtl_return();
}
