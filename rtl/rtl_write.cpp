// write() with the text-mode conversion of line feeds to CR LF through a
// buffer carved from the emulated stack, its chunk writer, and the stream
// buffer routines (a buffer for a stream, the slow path of putting a
// character, the melee's temporary buffer of its standard streams).
#include "rtl/rtl_families.h"

namespace {

// Carries out write and the stream output routines of a 16-bit C runtime on emulated registers and
// memory. Data for a text handle that holds a line feed passes through a stack buffer, which chunk
// hands to DOS as it fills; other data go to DOS directly. Write's frame is the shared state: BP-2
// counts the bytes DOS took, BP-4 the CRs put in, and BP-8 holds the SP to unwind to, so the
// helpers and separate entries need BP to be write's. The stream routines pick a buffer, pass
// pending bytes to rtl_file_write and judge success by the count it returns.
uint16_t local(int offset)
{
    return rtl_add(cpu.bp, offset);
}
uint16_t get_local(int offset)
{
    return pc_read16(cpu.ss, local(offset));
}
void set_local(int offset, uint16_t value)
{
    pc_write16(cpu.ss, local(offset), value);
}

// DOS takes the buffer from DS:DX, so DS is switched for the call and put back. AX, BX, CX and DX
// stay changed: AX holds the bytes taken or the error code, and a caller that needs the others
// must save them, as chunk does.
bool dos_write(const RtlModule& m, uint16_t handle, uint16_t buffer, uint16_t count)
{
    uint16_t saved_ds = cpu.ds;
    cpu.ds = m.data_segment;
    cpu.ax = 0x4000;
    cpu.bx = handle;
    cpu.cx = count;
    cpu.dx = buffer;
    bool failed = rtl_interrupt(0x21);
    cpu.ds = saved_ds;
    return !failed;
}

// Tells a device that took nothing because the data begin with Ctrl-Z from a write that failed to
// move any bytes. The flag table is indexed by handle, so the handle must already be checked
// against handle_count.
bool device_ctrl_z(const RtlModule& m, uint16_t handle, uint16_t buffer)
{
    return (rtl_read8(m, rtl_add(m.handle_flags, handle)) & RTL_HANDLE_DEVICE) != 0 &&
           rtl_read8(m, buffer) == 0x1A;
}

// The chunk writer inside write's frame (handle BP+4, buffer BP+6; the
// conversion buffer from DX to DI). False when it abandoned the conversion
// (AX and CF then hold write's result).
bool chunk(const RtlModule& m, uint16_t return_offset)
{
    pc_push(return_offset);
    rtl_enter(m, m.ids.file_write_raw);
    // dos_write overwrites BX and CX, and the conversion loop still needs BX as the end of its
    // buffer. On the abandoned path these words stay on the stack; text_unwind drops them by
    // reloading SP.
    pc_push(cpu.ax);
    pc_push(cpu.bx);
    pc_push(cpu.cx);
    uint16_t start = cpu.dx;
    uint16_t length = static_cast<uint16_t>(cpu.di - start);
    // A DOS write of 0 bytes sets the file's length to the current position, so an empty chunk
    // must not get that far.
    if (length != 0) {
        uint16_t handle = pc_read16(cpu.ss, rtl_add(cpu.bp, 4));
        bool ok = dos_write(m, handle, start, length);
        cpu.dx = start;
        if (!ok || cpu.ax == 0) {
            if (!ok) {
                // Only the high byte is replaced; DOS's own error code stays in AL.
                pc_set_hi(cpu.ax, 9);
                cpu.cf = 1;
            } else if (device_ctrl_z(m, handle, pc_read16(cpu.ss, rtl_add(cpu.bp, 6)))) {
                // AX is already 0, so write ends with 0 and no error. The byte tested is the first
                // of the caller's whole buffer, not of this chunk.
                cpu.cf = 0;
            } else {
                cpu.ax = 0x1C00;
                cpu.cf = 1;
            }
            return false;
        }
        // A partial count is added as it stands and the rest is not tried again; the shortfall
        // shows in finish_body's result.
        set_local(-2, static_cast<uint16_t>(get_local(-2) + cpu.ax));
    }
    cpu.cx = pc_pop();
    cpu.bx = pc_pop();
    cpu.ax = pc_pop();
    cpu.di = cpu.dx;
    pc_pop();
    return true;
}

// The text-mode end: SP from BP-8, SI and DI back.
void text_unwind()
{
    // SP was noted right after DI and SI were pushed, so this one load drops the conversion buffer
    // and whatever chunk left, and SI comes off first. AX and CF are not set here.
    cpu.sp = get_local(-8);
    cpu.si = pc_pop();
    cpu.di = pc_pop();
}

// Write's frame left, back to write's caller.
void leave_write()
{
    cpu.sp = cpu.bp;
    cpu.bp = pc_pop();
    rtl_return();
}

void error_return(const RtlModule& m)
{
    rtl_minus_one_form(m);
}

void direct_write_body(const RtlModule& m, uint16_t handle, uint16_t buffer, uint16_t count)
{
    // Answered without DOS, for which a count of 0 means cutting or extending the file at the
    // current position.
    if (count == 0) {
        cpu.ax = 0;
        return;
    }
    if (!dos_write(m, handle, buffer, count)) {
        pc_set_hi(cpu.ax, 9);
        cpu.cf = 1;
        error_return(m);
        return;
    }
    if (cpu.ax != 0) {
        return;
    }
    if (device_ctrl_z(m, handle, buffer)) {
        cpu.ax = 0;
        return;
    }
    cpu.ax = 0x1C00;
    cpu.cf = 1;
    error_return(m);
}

void direct_write(const RtlModule& m, uint16_t handle, uint16_t buffer, uint16_t count)
{
    rtl_enter(m, m.ids.file_write_direct);
    direct_write_body(m, handle, buffer, count);
}

// The text-mode end in write's frame: the bytes DOS took less the CRs put
// in (a borrow is a failure), the stack given back, SI and DI restored.
void finish_body(const RtlModule& m)
{
    // With 10 bytes of which 2 are line feeds, 12 are stored; if DOS takes all 12 the result is 12
    // - 2 = 10, the caller's own count. If it took only 1, 1 - 2 borrows and the write counts as
    // failed.
    uint16_t total = get_local(-2), inserted = get_local(-4);
    cpu.ax = static_cast<uint16_t>(total - inserted);
    cpu.cf = total < inserted ? 1 : 0;
    text_unwind();
    if (cpu.cf != 0) {
        error_return(m);
    }
}

void write_body(const RtlModule& m)
{
    RtlFrame f;
    cpu.sp = static_cast<uint16_t>(cpu.sp - 8);
    uint16_t handle = f.arg(0), buffer = f.arg(1), count = f.arg(2);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    // Must come before the flag lookup, which uses the handle as an index.
    if (handle >= rtl_read16(m, m.handle_count)) {
        cpu.ax = 0x0900;
        cpu.cf = 1;
        error_return(m);
        return done();
    }
    uint8_t flags = rtl_read8(m, rtl_add(m.handle_flags, handle));
    if ((flags & RTL_HANDLE_APPEND) != 0) {
        // DOS function 42h with AL = 2 and a zero offset: move to the end of the file before each
        // write on an append handle.
        cpu.ax = 0x4202;
        cpu.bx = handle;
        cpu.cx = cpu.dx = 0;
        if (rtl_interrupt(0x21)) {
            error_return(m);
            return done();
        }
    }
    if ((flags & RTL_HANDLE_TEXT) == 0) {
        direct_write(m, handle, buffer, count);
        return done();
    }
    set_local(-2, 0);
    set_local(-4, 0);
    pc_push(cpu.di);
    pc_push(cpu.si);
    set_local(-8, cpu.sp);
    if (count == 0) {
        text_unwind();
        cpu.ax = 0;
        return done();
    }
    bool line_feed = false;
    for (uint16_t i = 0; i < count && !line_feed; ++i) {
        line_feed = rtl_read8(m, rtl_add(buffer, i)) == 0x0A;
    }
    // Without a line feed there is nothing to insert, so the frame is unwound first and the
    // caller's buffer goes to DOS uncopied.
    if (!line_feed) {
        text_unwind();
        direct_write(m, handle, buffer, count);
        return done();
    }
    uint16_t base = static_cast<uint16_t>(m.ids.file_write);
    if (m.ids.stack_available != 0) {
        pc_push(rtl_add(base, 0x50));
        rtl_stack_available(m);
    } else {
        rtl_enter(m, m.ids.file_write_free_stack);
        uint16_t limit = rtl_read16(m, m.stack_limit);
        // An SP at or below the limit counts as 0 bytes free, as the plain subtraction would wrap
        // to a large number.
        cpu.ax = limit < cpu.sp ? static_cast<uint16_t>(cpu.sp - limit) : 0;
    }
    uint16_t minimum = m.write_stack_minimum != 0 ? m.write_stack_minimum : 168;
    if (cpu.ax < minimum) {
        rtl_fatal_error(m, 0);
    }
    // Either size leaves room below the buffer for chunk's pushes: with 552 bytes free a 512-byte
    // buffer leaves 40, less the 2-byte gap above it; with 168 free, 128 leaves the same.
    uint16_t size = cpu.ax < 552 ? 128 : 512;
    uint16_t end = rtl_add(cpu.sp, -2);
    uint16_t start = static_cast<uint16_t>(end - size);
    // SP moves below the buffer so that later pushes cannot land in it. The buffer is filled
    // through SS but dos_write reads it through the module's data segment, so the two must be the
    // same segment.
    cpu.sp = start;
    cpu.es = cpu.ss;
    cpu.dx = cpu.di = start;
    cpu.bx = end;
    auto store = [&](uint8_t byte) {
        // A full buffer is written only when one more byte arrives. With 128 bytes of room and 201
        // to store, this sends 128 and the call after the loop sends the last 73; a CR and its LF
        // may fall in different chunks.
        if (cpu.di == cpu.bx && !chunk(m, rtl_add(base, 0x80))) {
            return false;
        }
        pc_write8(cpu.ss, cpu.di, byte);
        cpu.di = rtl_add(cpu.di, 1);
        return true;
    };
    bool ok = true;
    for (uint16_t i = 0; ok && i < count; ++i) {
        uint8_t byte = rtl_read8(m, rtl_add(buffer, i));
        if (byte == 0x0A) {
            ok = store(0x0D);
            if (ok) {
                set_local(-4, static_cast<uint16_t>(get_local(-4) + 1));
            }
        }
        ok = ok && store(byte);
    }
    ok = ok && chunk(m, rtl_add(base, 0x90));
    if (!ok) {
        // chunk's verdict is write's result. With CF clear, the Ctrl-Z case, the answer is 0 even
        // if earlier chunks went out.
        uint16_t ax = cpu.ax;
        uint8_t cf = cpu.cf;
        text_unwind();
        cpu.ax = ax;
        cpu.cf = cf;
        if (cf != 0) {
            error_return(m);
        }
        return done();
    }
    rtl_enter(m, m.ids.file_write_text_return);
    finish_body(m);
    done();
}

uint16_t stream_index(const RtlModule& m, uint16_t stream)
{
    return static_cast<uint16_t>((stream - m.stream_table) / 8);
}

// Each stream has a 6-byte side record: flags at 0, a one-byte buffer at 1, the buffer size at 2.
// It is found by handle or by position in the stream table, depending on the module; by position,
// a stream 16 bytes in has index 2 and its record at 12.
uint16_t extra_of(const RtlModule& m, uint16_t stream)
{
    uint16_t key = m.extra_by_handle
                       ? static_cast<uint16_t>(static_cast<int8_t>(rtl_read8(m, rtl_add(stream, 7))))
                       : stream_index(m, stream);
    return rtl_add(m.stream_extra_table, 6 * key);
}

uint8_t stream_flag(const RtlModule& m, uint16_t stream)
{
    return rtl_read8(m, rtl_add(stream, 6));
}
void set_stream_flag(const RtlModule& m, uint16_t stream, uint8_t flag)
{
    rtl_write8(m, rtl_add(stream, 6), flag);
}

} // namespace

void rtl_file_write(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_write)) {
        return;
    }
    write_body(m);
}

void rtl_file_write_body(const RtlModule& m)
{
    write_body(m);
}

// The chunk writer as a member of its own, for a caller that holds write's
// frame (the dispatcher).
void rtl_file_write_raw(const RtlModule& m)
{
    // Taken off because chunk pushes it again itself and pops it on success, which completes the
    // near return.
    uint16_t return_offset = pc_pop();
    if (chunk(m, return_offset)) {
        return;
    }
    // Abandoned: the write itself ends here, back to write's caller.
    uint16_t ax = cpu.ax;
    uint8_t cf = cpu.cf;
    text_unwind();
    cpu.ax = ax;
    cpu.cf = cf;
    if (cf != 0) {
        error_return(m);
    }
    leave_write();
}

// The end and the binary path as entries of their own, run in the frame of
// the write that reached them (the melee's dispatcher calls them by offset):
// both leave write's frame and return to write's caller.
void rtl_file_write_finish(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_write_text_return)) {
        return;
    }
    finish_body(m);
    leave_write();
}

void rtl_file_write_binary(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_write_direct)) {
        return;
    }
    // The saved BP and the return offset lie between BP and the arguments, so the first one is at
    // BP+4.
    uint16_t handle = get_local(4), buffer = get_local(6), count = get_local(8);
    direct_write_body(m, handle, buffer, count);
    leave_write();
}

void rtl_stream_get_buffer(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_get_buffer)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(0);
    uint16_t extra = extra_of(m, stream);
    rtl_call(rtl_add(static_cast<uint16_t>(m.ids.stream_get_buffer), 0x14), {512},
             [&] { rtl_heap_alloc(m); });
    uint16_t base;
    if (cpu.ax != 0) {
        base = cpu.ax;
        set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_OWN_BUFFER);
        rtl_write16(m, rtl_add(extra, 2), 512);
    } else {
        // Without heap memory the stream falls back on the single byte in its side record, with a
        // size of 1.
        set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_UNBUFFERED);
        base = rtl_add(extra, 1);
        rtl_write16(m, rtl_add(extra, 2), 1);
    }
    rtl_write16(m, rtl_add(stream, 4), base);
    rtl_write16(m, stream, base);
    rtl_write16(m, rtl_add(stream, 2), 0);
    f.leave();
    rtl_return();
}

void rtl_stream_flush_char(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_flush_char)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(1);
    uint16_t handle = static_cast<uint16_t>(static_cast<int8_t>(rtl_read8(m, rtl_add(stream, 7))));
    uint8_t flag = stream_flag(m, stream);
    uint16_t base_id = static_cast<uint16_t>(m.ids.stream_flush_char);
    auto fail = [&] {
        set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_ERROR);
        cpu.ax = 0xFFFF;
        f.leave();
        rtl_return();
    };
    if ((flag & 0x83) == 0 || (flag & RTL_STREAM_STRING) != 0 || (flag & RTL_STREAM_READ) != 0) {
        return fail();
    }
    set_stream_flag(m, stream, static_cast<uint8_t>((flag | RTL_STREAM_WRITE) & ~RTL_STREAM_EOF));
    // An unbuffered stream, or one refused below, keeps this 0; only the buffered branch gives it
    // room again.
    rtl_write16(m, rtl_add(stream, 2), 0);
    uint16_t pending = 0, written = 0;
    bool static_taken = false;
    uint16_t extra = extra_of(m, stream);
    flag = stream_flag(m, stream);
    if ((flag & (RTL_STREAM_UNBUFFERED | RTL_STREAM_OWN_BUFFER)) == 0 &&
        (rtl_read8(m, extra) & RTL_STREAM_RUNTIME_BUFFER) == 0) {
        // The second and third stream records may use the runtime's static buffers; some modules
        // allow that for the second alone.
        bool standard = stream == rtl_add(m.stream_table, 8) ||
                        (!m.stdout_only_static && stream == rtl_add(m.stream_table, 16));
        if (standard) {
            rtl_call(rtl_add(base_id, 0x30), {handle}, [&] { rtl_is_device(m); });
            if (cpu.ax == 0) {
                rtl_write16(m, m.stream_buffer_count, rtl_add(rtl_read16(m, m.stream_buffer_count), 1));
                uint16_t buffer = stream == rtl_add(m.stream_table, 8) ? m.stdout_buffer : m.stderr_buffer;
                rtl_write16(m, rtl_add(stream, 4), buffer);
                rtl_write16(m, stream, buffer);
                rtl_write16(m, rtl_add(extra, 2), 512);
                rtl_write8(m, extra, RTL_STREAM_RUNTIME_BUFFER);
                static_taken = true;
            } else if (m.stdout_only_static) {
                // Settles the matter for good. In the other kind of module a device stream is left
                // unmarked, so it is written byte by byte and asked about again on the next call.
                set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_UNBUFFERED);
            }
        } else if (m.stdout_only_static) {
            // The heap's block, asked for here; without one the stream
            // writes unbuffered.
            rtl_call(rtl_add(base_id, 0x40), {512}, [&] { rtl_heap_alloc(m); });
            if (cpu.ax == 0) {
                set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_UNBUFFERED);
            } else {
                set_stream_flag(m, stream, stream_flag(m, stream) | RTL_STREAM_OWN_BUFFER);
                rtl_write16(m, rtl_add(stream, 4), cpu.ax);
                rtl_write16(m, stream, cpu.ax);
                rtl_write16(m, rtl_add(extra, 2), 512);
            }
        } else {
            rtl_call(rtl_add(base_id, 0x40), {stream}, [&] { rtl_stream_get_buffer(m); });
        }
    }
    flag = stream_flag(m, stream);
    if ((flag & RTL_STREAM_OWN_BUFFER) != 0 || (rtl_read8(m, extra) & RTL_STREAM_RUNTIME_BUFFER) != 0) {
        uint16_t base = rtl_read16(m, rtl_add(stream, 4));
        // With a full 512-byte buffer, pending is 512, the pointer becomes base + 1 and the count
        // 511, the new character being already counted. It is stored at base only after the old
        // bytes have been written.
        pending = static_cast<uint16_t>(rtl_read16(m, stream) - base);
        rtl_write16(m, stream, rtl_add(base, 1));
        rtl_write16(m, rtl_add(stream, 2), static_cast<uint16_t>(rtl_read16(m, rtl_add(extra, 2)) - 1));
        if (static_cast<int16_t>(pending) > 0) {
            rtl_call(rtl_add(base_id, 0x60), {handle, base, pending}, [&] { rtl_file_write(m); });
            written = cpu.ax;
        } else if (!(static_taken && m.stdout_only_static) &&
                   (rtl_read8(m, rtl_add(m.handle_flags, handle)) & RTL_HANDLE_APPEND) != 0) {
            rtl_call(rtl_add(base_id, 0x70), {handle, 0, 0, 2}, [&] { rtl_file_seek(m); });
        }
        rtl_write8(m, base, pc_lo(f.arg(0)));
    } else {
        pending = 1;
        // The character goes out straight from its argument slot at BP+4 on the emulated stack.
        rtl_call(rtl_add(base_id, 0x80), {handle, rtl_add(cpu.bp, 4), 1}, [&] { rtl_file_write(m); });
        written = cpu.ax;
    }
    // rtl_file_write leaves inserted CRs out of its count, so the comparison also holds in text
    // mode.
    if (written != pending) {
        return fail();
    }
    // Only the low byte is returned, so a character of FFh gives 00FFh and differs from the
    // failure value FFFFh.
    cpu.ax = pc_lo(f.arg(0));
    f.leave();
    rtl_return();
}

void rtl_stream_temp_buffer(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_temp_buffer)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(0);
    rtl_write16(m, m.stream_buffer_count, rtl_add(rtl_read16(m, m.stream_buffer_count), 1));
    uint16_t extra = extra_of(m, stream);
    uint8_t flag = stream_flag(m, stream);
    bool runtime = (rtl_read8(m, extra) & RTL_STREAM_RUNTIME_BUFFER) != 0;
    uint16_t out = rtl_add(m.stream_table, 8);
    cpu.ax = 0;
    auto take = [&] {
        rtl_write16(m, rtl_add(stream, 4), m.temp_buffer);
        rtl_write8(m, extra, RTL_STREAM_RUNTIME_BUFFER);
        rtl_write16(m, rtl_add(extra, 2), 512);
        // The full 512, not 511 as in rtl_stream_flush_char, because no character is stored yet.
        rtl_write16(m, rtl_add(stream, 2), 512);
        rtl_write16(m, stream, m.temp_buffer);
        cpu.ax = 1;
    };
    if (stream == out) {
        if ((flag & (RTL_STREAM_UNBUFFERED | RTL_STREAM_OWN_BUFFER)) == 0 && !runtime) {
            take();
            set_stream_flag(m, stream, flag | RTL_STREAM_WRITE);
        }
    } else if (stream == rtl_add(m.stream_table, 16) || stream == rtl_add(m.stream_table, 32)) {
        // There is one temporary buffer, so these streams get it only while the second stream does
        // not hold it. An unbuffered stream is accepted here, and its old flags are saved first
        // because the unbuffered bit is cleared.
        if ((flag & RTL_STREAM_OWN_BUFFER) == 0 && !runtime &&
            rtl_read16(m, rtl_add(out, 4)) != m.temp_buffer) {
            rtl_write8(m, m.temp_saved_flag, flag);
            take();
            set_stream_flag(m, stream,
                            static_cast<uint8_t>((flag & ~RTL_STREAM_UNBUFFERED) | RTL_STREAM_WRITE));
        }
    }
    f.leave();
    rtl_return();
}
