// Buffered streams over the handle layer: the flush, the melee's end of a
// print's temporary buffer, the title's open (mode text, free record, the
// open of a file with its create and truncate rules), its item read with
// the fill, its close with the temporary file's removal; the text-mode
// read of a handle the fill sits on, and the block copy the item read uses.
#include "rtl/rtl_streams.h"

#include "rtl/rtl_families.h"

namespace {

// The low word of a trace id serves as the routine's offset, and delta is the distance to the
// return point inside it.
uint16_t ret(TraceId id, int delta)
{
    return rtl_add(static_cast<uint16_t>(id), delta);
}

// A stream record is 8 bytes: next-character pointer at 0, characters left at 2, buffer base at 4,
// flag byte at 6 and handle byte at 7. The accessors below rely on this layout.
uint8_t flag_of(const RtlModule& m, uint16_t stream)
{
    return rtl_read8(m, rtl_add(stream, 6));
}
void set_flag(const RtlModule& m, uint16_t stream, uint8_t flag)
{
    rtl_write8(m, rtl_add(stream, 6), flag);
}
void add_flag(const RtlModule& m, uint16_t stream, uint8_t bits)
{
    set_flag(m, stream, static_cast<uint8_t>(flag_of(m, stream) | bits));
}

// The record's handle byte, widened as a signed byte wherever it indexes.
uint16_t handle_of(const RtlModule& m, uint16_t stream)
{
    // A free record's FFh widens to FFFFh, which fails the handle_count test in rtl_file_read and
    // rtl_file_close.
    return static_cast<uint16_t>(static_cast<int8_t>(rtl_read8(m, rtl_add(stream, 7))));
}

// Each stream has a 6-byte side record: flag byte at 0, buffer size at 2, temporary file number at
// 4. It is found by handle or by the stream's place in the table; for the record at stream_table +
// 16 the place is 16 / 8 = 2, and its side record starts at 12.
uint16_t extra_of(const RtlModule& m, uint16_t stream)
{
    uint16_t key =
        m.extra_by_handle ? handle_of(m, stream) : static_cast<uint16_t>((stream - m.stream_table) / 8);
    return rtl_add(m.stream_extra_table, 6 * key);
}

bool extra_buffer(const RtlModule& m, uint16_t stream)
{
    return (rtl_read8(m, extra_of(m, stream)) & RTL_EXTRA_BUFFER) != 0;
}

// A buffer of any kind, and one the stream fills or writes in blocks.
bool has_buffer(const RtlModule& m, uint16_t stream)
{
    // An unbuffered stream counts here but not in has_block_buffer. So the fill does not ask for
    // another buffer for it, while rtl_stream_read still takes the direct path.
    return (flag_of(m, stream) & (RTL_STREAM_UNBUFFERED | RTL_STREAM_OWN_BUFFER)) != 0 ||
           extra_buffer(m, stream);
}
bool has_block_buffer(const RtlModule& m, uint16_t stream)
{
    return (flag_of(m, stream) & RTL_STREAM_OWN_BUFFER) != 0 || extra_buffer(m, stream);
}

bool in_use(uint8_t flag)
{
    return (flag & RTL_STREAM_IN_USE) != 0;
}

uint16_t ptr_of(const RtlModule& m, uint16_t stream)
{
    return rtl_read16(m, stream);
}
uint16_t cnt_of(const RtlModule& m, uint16_t stream)
{
    return rtl_read16(m, rtl_add(stream, 2));
}
uint16_t base_of(const RtlModule& m, uint16_t stream)
{
    return rtl_read16(m, rtl_add(stream, 4));
}
void set_ptr(const RtlModule& m, uint16_t stream, uint16_t value)
{
    rtl_write16(m, stream, value);
}
void set_cnt(const RtlModule& m, uint16_t stream, uint16_t value)
{
    rtl_write16(m, rtl_add(stream, 2), value);
}
void set_base(const RtlModule& m, uint16_t stream, uint16_t value)
{
    rtl_write16(m, rtl_add(stream, 4), value);
}

uint8_t handle_flags(const RtlModule& m, uint16_t handle)
{
    return rtl_read8(m, rtl_add(m.handle_flags, handle));
}
void set_handle_flags(const RtlModule& m, uint16_t handle, uint8_t value)
{
    rtl_write8(m, rtl_add(m.handle_flags, handle), value);
}

// The limit of FFFFh ends the count even when the segment holds no zero byte.
uint16_t text_length(const RtlModule& m, uint16_t text)
{
    uint16_t n = 0;
    while (n != 0xFFFF && rtl_read8(m, rtl_add(text, n)) != 0) {
        ++n;
    }
    return n;
}

// int 21h with the data segment as DS; true when the carry came back set.
bool dos(const RtlModule& m, uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx)
{
    // DS is put back, but AX, CX and DX keep what DOS answered, and callers read them right after:
    // a handle or error code in AX, attributes in CX, device information in DX.
    uint16_t saved_ds = cpu.ds;
    cpu.ds = m.data_segment;
    cpu.ax = ax;
    cpu.bx = bx;
    cpu.cx = cx;
    cpu.dx = dx;
    bool failed = rtl_interrupt(0x21);
    cpu.ds = saved_ds;
    return failed;
}

// A failure through the AX-or-minus-one return: the error mapped, -1.
void fail_with(const RtlModule& m, uint16_t code)
{
    // AX and carry are set as a failed DOS call leaves them, so that codes made up here, such as
    // 0900h for a handle out of range, go through the same mapping as DOS's own.
    cpu.ax = code;
    cpu.cf = 1;
    rtl_minus_one_form(m);
}

// This and the call helpers below go through rtl_call with a return offset inside the caller and
// the arguments in the order the callee's frame reads them. The answer is what the callee left in
// AX.
uint16_t call_write(const RtlModule& m, TraceId caller, int where, uint16_t handle, uint16_t buffer,
                    uint16_t count)
{
    rtl_call(ret(caller, where), {handle, buffer, count}, [&] { rtl_file_write(m); });
    return cpu.ax;
}

uint16_t call_read(const RtlModule& m, TraceId caller, int where, uint16_t handle, uint16_t buffer,
                   uint16_t count)
{
    rtl_call(ret(caller, where), {handle, buffer, count}, [&] { rtl_file_read(m); });
    return cpu.ax;
}

uint16_t call_fill(const RtlModule& m, TraceId caller, int where, uint16_t stream)
{
    rtl_call(ret(caller, where), {stream}, [&] { rtl_stream_fill(m); });
    return cpu.ax;
}

uint16_t call_flush(const RtlModule& m, TraceId caller, int where, uint16_t stream)
{
    rtl_call(ret(caller, where), {stream}, [&] { rtl_stream_flush(m); });
    return cpu.ax;
}

bool call_is_device(const RtlModule& m, TraceId caller, int where, uint16_t handle)
{
    rtl_call(ret(caller, where), {handle}, [&] { rtl_is_device(m); });
    return cpu.ax != 0;
}

} // namespace

// ---- Flush and the melee's temporary buffer ----

void rtl_stream_flush(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_flush)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(0);
    uint16_t result = 0;
    uint16_t base = base_of(m, stream);
    // Output is pending just for a stream that is writing and not reading, and that has a block
    // buffer. For others, what follows merely resets the pointers, which drops any input not yet
    // taken.
    if ((flag_of(m, stream) & (RTL_STREAM_READ | RTL_STREAM_WRITE)) == RTL_STREAM_WRITE &&
        has_block_buffer(m, stream)) {
        // The pending bytes are those between base and pointer: base 2000h and pointer 2010h write
        // 16. The test is signed, so a difference of 8000h or more writes nothing, and a short
        // write counts as an error.
        uint16_t n = static_cast<uint16_t>(ptr_of(m, stream) - base);
        if (static_cast<int16_t>(n) > 0 &&
            call_write(m, m.ids.stream_flush, 0x30, handle_of(m, stream), base, n) != n) {
            add_flag(m, stream, RTL_STREAM_ERROR);
            result = 0xFFFF;
        }
    }
    // Done after a failed write too, so the unwritten bytes are dropped and the error shows in the
    // flag and in the -1 result.
    set_ptr(m, stream, base);
    set_cnt(m, stream, 0);
    cpu.ax = result;
    f.leave();
    rtl_return();
}

// flag from the temporary buffer's grant, stream.
void rtl_stream_end_temp_buffer(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_end_temp_buffer)) {
        return;
    }
    RtlFrame f;
    uint16_t granted = f.arg(0), stream = f.arg(1);
    uint16_t handle = handle_of(m, stream);
    TraceId id = m.ids.stream_end_temp_buffer;
    // Takes the temporary buffer away from the stream. It has to follow the flush, which needs the
    // base to find the pending bytes; the flush has already set the count to zero.
    auto release = [&] {
        uint16_t extra = extra_of(m, stream);
        rtl_write8(m, extra, 0);
        rtl_write16(m, rtl_add(extra, 2), 0);
        set_ptr(m, stream, 0);
        set_base(m, stream, 0);
    };
    uint16_t out = rtl_add(m.stream_table, 8);
    // Without a grant the stream keeps its buffer; it is flushed if that is the temporary one and
    // the handle is a device.
    if (granted == 0) {
        if (base_of(m, stream) == m.temp_buffer && call_is_device(m, id, 0x20, handle)) {
            call_flush(m, id, 0x30, stream);
        }
    } else if (stream == out) {
        // For the table's second record, output to a device is flushed and the buffer released,
        // while output to a file stays buffered for later prints.
        if (call_is_device(m, id, 0x50, handle)) {
            call_flush(m, id, 0x60, stream);
            release();
        }
    } else if (stream == rtl_add(m.stream_table, 16) || stream == rtl_add(m.stream_table, 32)) {
        // The third and fifth records are flushed whatever their handle is, and get back the
        // unbuffered bit that was saved in temp_saved_flag.
        call_flush(m, id, 0x80, stream);
        add_flag(m, stream, static_cast<uint8_t>(rtl_read8(m, m.temp_saved_flag) & RTL_STREAM_UNBUFFERED));
        release();
    }
    f.leave();
    rtl_return();
}

// ---- Opening ----

// path, mode text.
void rtl_stream_open(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_open)) {
        return;
    }
    RtlFrame f;
    rtl_call(ret(m.ids.stream_open, 0x0C), {}, [&] { rtl_stream_find_free(m); });
    uint16_t stream = cpu.ax;
    // With no free record AX is already 0, which is the null result; otherwise the AX of
    // rtl_stream_open_file is passed on.
    if (stream != 0) {
        rtl_call(ret(m.ids.stream_open, 0x1C), {f.arg(0), f.arg(1), stream},
                 [&] { rtl_stream_open_file(m); });
    }
    f.leave();
    rtl_return();
}

void rtl_stream_find_free(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_find_free)) {
        return;
    }
    // last_stream is the address of the last record itself, not the end of the table, so the
    // record is examined before the comparison stops the loop.
    uint16_t last = rtl_read16(m, m.last_stream);
    cpu.ax = 0;
    for (uint16_t stream = m.stream_table;; stream = rtl_add(stream, 8)) {
        if (!in_use(flag_of(m, stream))) {
            set_ptr(m, stream, 0);
            set_cnt(m, stream, 0);
            set_base(m, stream, 0);
            set_flag(m, stream, 0);
            // The record is reset but not marked in use. That happens in rtl_stream_open_file once
            // the file is open, so a failed open leaves the record free.
            rtl_write8(m, rtl_add(stream, 7), 0xFF);
            cpu.ax = stream;
            break;
        }
        if (stream == last) {
            break;
        }
    }
    rtl_return();
}

// path, mode text, stream.
void rtl_stream_open_file(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_open_file)) {
        return;
    }
    RtlFrame f;
    uint16_t path = f.arg(0), mode = f.arg(1), stream = f.arg(2);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    uint16_t open_flags = 0;
    uint8_t stream_flag = 0;
    // The first letter must be r, w or a, otherwise the open fails with a null result before DOS
    // is asked.
    switch (rtl_read8(m, mode)) {
    case 'r':
        stream_flag = RTL_STREAM_READ;
        break;
    case 'w':
        open_flags = 0x0301;
        stream_flag = RTL_STREAM_WRITE;
        break;
    case 'a':
        open_flags = 0x0109;
        stream_flag = RTL_STREAM_WRITE;
        break;
    default:
        cpu.ax = 0;
        return done();
    }
    // One plus sign and one of b or t are taken in either order, so "r+b" and "rb+" mean the same.
    // The first character that does not fit ends the scan without an error: in "rbt" the t is
    // ignored and the mode stays binary.
    for (uint16_t p = rtl_add(mode, 1);; p = rtl_add(p, 1)) {
        uint8_t c = rtl_read8(m, p);
        if (c == '+' && (open_flags & RTL_OPEN_ACCESS) != RTL_OPEN_READ_WRITE) {
            // The access bits alone are swapped, so whatever else w or a put into the flags stays.
            open_flags = static_cast<uint16_t>((open_flags & ~RTL_OPEN_ACCESS) | RTL_OPEN_READ_WRITE);
            stream_flag = RTL_STREAM_READ_WRITE;
        } else if ((c == 'b' || c == 't') && (open_flags & (RTL_OPEN_TEXT | RTL_OPEN_BINARY)) == 0) {
            open_flags |= c == 'b' ? RTL_OPEN_BINARY : RTL_OPEN_TEXT;
        } else {
            break;
        }
    }
    // The permission 1A4h has bit 80h set, the bit rtl_file_create_attribute tests, so a new file
    // is writable unless file_mask takes that bit away.
    rtl_call(ret(m.ids.stream_open_file, 0x70), {path, open_flags, 0x1A4}, [&] { rtl_file_open(m); });
    if (static_cast<int16_t>(cpu.ax) < 0) {
        cpu.ax = 0;
        return done();
    }
    uint16_t handle = cpu.ax;
    set_flag(m, stream, stream_flag);
    rtl_write16(m, m.stream_buffer_count, rtl_add(rtl_read16(m, m.stream_buffer_count), 1));
    uint16_t extra = extra_of(m, stream);
    rtl_write8(m, extra, 0);
    rtl_write16(m, rtl_add(extra, 4), 0);
    set_cnt(m, stream, 0);
    set_ptr(m, stream, 0);
    set_base(m, stream, 0);
    rtl_write8(m, rtl_add(stream, 7), pc_lo(handle));
    cpu.ax = stream;
    done();
}

// Register routine: CX = permission in, CX = DOS attribute out.
void rtl_file_create_attribute(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_create_attribute)) {
        return;
    }
    // The bits in file_mask are removed from the permission. If 80h remains the attribute is 0,
    // else 1, which is DOS's read-only: 1A4h with a mask of 0 gives 0, with a mask of 80h it gives
    // 1.
    cpu.ax = static_cast<uint16_t>(cpu.cx & ~rtl_read16(m, m.file_mask));
    cpu.cx = (cpu.ax & 0x80) != 0 ? 0 : 1;
    rtl_return();
}

// path, open flags, permission.
void rtl_file_open(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_open)) {
        return;
    }
    RtlFrame f;
    uint16_t path = f.arg(0), flags = f.arg(1), permission = f.arg(2);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    const uint8_t share = 0;
    uint8_t access = static_cast<uint8_t>(flags & RTL_OPEN_ACCESS);
    // Without an explicit text or binary flag the module's default mode decides, and text applies
    // when its bit 8000h is clear.
    bool text = (flags & RTL_OPEN_TEXT) != 0 || ((flags & (RTL_OPEN_TEXT | RTL_OPEN_BINARY)) == 0 &&
                                                 (rtl_read16(m, m.default_mode) & 0x8000) == 0);
    uint8_t file_flag = text ? RTL_HANDLE_TEXT : 0;
    uint16_t open_ax = static_cast<uint16_t>(0x3D00 | access | share);
    auto fail = [&](uint16_t code) {
        fail_with(m, code);
        done();
    };
    // Create with the attribute; the handle stays when it serves the
    // access asked for, else the file is opened again.
    auto create = [&](uint16_t attribute) {
        // DOS creates a file with a read-write handle. For any other access the file is closed and
        // opened again, and a read-only attribute would make an open for writing fail, so that bit
        // is held back here.
        uint16_t cx = attribute;
        if (share != 0 || access != RTL_OPEN_READ_WRITE) {
            cx &= ~1u;
        }
        if (dos(m, 0x3C00, 0, cx, path)) {
            return false;
        }
        if (share == 0 && access == RTL_OPEN_READ_WRITE) {
            return true;
        }
        dos(m, 0x3E00, cpu.ax, 0, 0);
        // AX now holds the new handle, or DOS's error code when the answer is false; the callers
        // use it either way.
        return !dos(m, open_ax, 0, 0, path);
    };
    bool device = false;
    if (dos(m, open_ax, 0, 0, path)) {
        // Error 2 is DOS's file not found. Any other failure, or a missing create flag, ends the
        // open with DOS's code.
        if (cpu.ax != 2 || (flags & RTL_OPEN_CREATE) == 0) {
            return fail(cpu.ax);
        }
        // The attribute routine takes and returns its value in CX, so no arguments go on the
        // stack.
        cpu.cx = permission;
        rtl_call(ret(m.ids.file_open, 0x40), {}, [&] { rtl_file_create_attribute(m); });
        uint16_t attribute = cpu.cx;
        if (!create(attribute)) {
            return fail(cpu.ax);
        }
        // The attribute call overwrites AX, so the handle is kept aside and put back. The
        // read-only bit goes on here, after create has finished opening the file.
        uint16_t handle = cpu.ax;
        if ((attribute & 1) != 0 && dos(m, 0x4301, 0, static_cast<uint16_t>(attribute | 1), path)) {
            return fail(cpu.ax);
        }
        cpu.ax = handle;
    } else {
        uint16_t handle = cpu.ax;
        // The open succeeded, so the file exists. With create and exclusive both asked for that is
        // a failure, and the handle is closed first.
        if ((flags & (RTL_OPEN_CREATE | RTL_OPEN_EXCLUSIVE)) == (RTL_OPEN_CREATE | RTL_OPEN_EXCLUSIVE)) {
            dos(m, 0x3E00, handle, 0, 0);
            return fail(0x1100);
        }
        // Function 4400h reports a device in bit 7 of DX. A device skips both the truncation and
        // the Ctrl-Z check below.
        dos(m, 0x4400, handle, 0, 0);
        device = (cpu.dx & 0x80) != 0;
        cpu.ax = handle;
        if (device) {
            file_flag |= RTL_HANDLE_DEVICE;
        } else if ((flags & RTL_OPEN_TRUNCATE) != 0) {
            if (access != 0) {
                // Writing zero bytes cuts the file at the current position, which is its start
                // just after the open.
                dos(m, 0x4000, handle, 0, 0);
                cpu.ax = handle;
            } else {
                // A handle without write access cannot truncate, so the file is closed and created
                // afresh with the attributes it had, as read into CX by function 4300h.
                dos(m, 0x3E00, handle, 0, 0);
                dos(m, 0x4300, 0, 0, path);
                if (!create(cpu.cx)) {
                    return fail(cpu.ax);
                }
            }
        } else if (text && access == RTL_OPEN_READ_WRITE) {
            // A Ctrl-Z at the end goes, so that appended text follows the
            // last line.
            uint16_t look = rtl_add(cpu.sp, -2);
            // The scratch byte lies on the program's stack, because DOS needs an address in the
            // data segment. SP is lowered over it to keep later pushes off it.
            cpu.sp = look;
            // Cleared first, so that an empty file, where the read delivers nothing, is not
            // mistaken for one ending in Ctrl-Z.
            rtl_write8(m, look, 0);
            dos(m, 0x4202, handle, 0xFFFF, 0xFFFF);
            dos(m, 0x3F00, handle, 1, look);
            if (rtl_read8(m, look) == 0x1A) {
                // The read moved the position past the last byte, so the step back to one before
                // the end is repeated before the zero-length write cuts the file there.
                dos(m, 0x4202, handle, 0xFFFF, 0xFFFF);
                dos(m, 0x4000, handle, 0, look);
            }
            // The check moved the file position; the caller expects to start at the beginning.
            dos(m, 0x4200, handle, 0, 0);
            cpu.sp = rtl_add(look, 2);
            cpu.ax = handle;
        }
    }
    uint16_t handle = cpu.ax;
    if (!device) {
        // Asked for files and not for devices; bit 0 of CX is the read-only attribute.
        dos(m, 0x4300, 0, 0, path);
        if ((cpu.cx & 1) != 0) {
            file_flag |= RTL_HANDLE_READ_ONLY;
        }
        if ((flags & RTL_OPEN_APPEND) != 0) {
            file_flag |= RTL_HANDLE_APPEND;
        }
    }
    // Each open handle needs a byte in the flag table. DOS may give a number the table has no room
    // for, and such a handle is closed again before the failure is reported.
    if (handle >= rtl_read16(m, m.handle_count)) {
        dos(m, 0x3E00, handle, 0, 0);
        return fail(0x1800);
    }
    set_handle_flags(m, handle, static_cast<uint8_t>(file_flag | RTL_HANDLE_OPEN));
    cpu.ax = handle;
    done();
}

// ---- Reading ----

// handle, buffer, count: the handle layer's read, text mode dropping CR
// before LF and stopping at Ctrl-Z.
void rtl_file_read(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_read)) {
        return;
    }
    RtlFrame f;
    // Reserves a word below BP, where look is the place for the one byte read ahead when a block
    // ends in CR.
    cpu.sp = rtl_add(cpu.sp, -2);
    uint16_t look = rtl_add(cpu.bp, -1);
    uint16_t handle = f.arg(0), buffer = f.arg(1), count = f.arg(2);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    if (handle >= rtl_read16(m, m.handle_count)) {
        fail_with(m, 0x0900);
        return done();
    }
    cpu.ax = 0;
    // Once Ctrl-Z has been met the flag stays set, and further reads return 0 without asking DOS.
    if (count == 0 || (handle_flags(m, handle) & RTL_HANDLE_EOF) != 0) {
        return done();
    }
    if (dos(m, 0x3F00, handle, count, buffer)) {
        // The DOS code keeps its low byte and gets 9 as its high byte: 0006h becomes 0906h before
        // the mapping.
        pc_set_hi(cpu.ax, 9);
        fail_with(m, cpu.ax);
        return done();
    }
    uint8_t flags = handle_flags(m, handle);
    // A binary handle is finished here, with DOS's own byte count still in AX.
    if ((flags & RTL_HANDLE_TEXT) == 0) {
        return done();
    }
    flags = static_cast<uint8_t>(flags & ~RTL_HANDLE_CRLF);
    uint16_t left = cpu.ax;
    // The handle flag records whether this block began with LF, and is worked out anew on each
    // text read that delivers data.
    if (left != 0 && rtl_read8(m, buffer) == 0x0A) {
        flags |= RTL_HANDLE_CRLF;
    }
    set_handle_flags(m, handle, flags);
    // The text is squeezed in place; out does not overtake in, so no unread byte is overwritten.
    // The four bytes A, CR, LF, B become A, LF, B and the result is 3.
    uint16_t in = buffer, out = buffer;
    auto store = [&](uint8_t byte) {
        rtl_write8(m, out, byte);
        out = rtl_add(out, 1);
    };
    for (; left != 0; --left) {
        uint8_t byte = rtl_read8(m, in);
        in = rtl_add(in, 1);
        if (byte == 0x1A) {
            // Whatever follows the Ctrl-Z in the block is dropped and not counted.
            set_handle_flags(m, handle, static_cast<uint8_t>(handle_flags(m, handle) | RTL_HANDLE_EOF));
            break;
        }
        if (byte != 0x0D) {
            store(byte);
            continue;
        }
        if (left != 1) {
            // The next byte is still in the block. A CR before LF is skipped here and the LF is
            // stored by the next round; a CR before anything else is kept.
            if (rtl_read8(m, in) != 0x0A) {
                store(0x0D);
            }
            continue;
        }
        // A CR ends the block: the next byte decides.
        if ((flags & RTL_HANDLE_DEVICE) != 0) {
            // Bit 5 of DX is set for a device in raw mode. If it is clear, one more byte is read
            // off and discarded; in both modes the CR then becomes a single LF.
            dos(m, 0x4400, handle, 0, 0);
            if ((cpu.dx & 0x20) == 0 && dos(m, 0x3F00, handle, 1, look)) {
                break;
            }
            store(0x0A);
            continue;
        }
        rtl_write8(m, look, 0);
        if (dos(m, 0x3F00, handle, 1, look)) {
            break;
        }
        uint8_t next = rtl_read8(m, look);
        if (cpu.ax == 0) {
            // The file ends right after the CR, so it is an ordinary character and stays.
            store(0x0D);
        } else if (count == 1 && next == 0x0A) {
            // For a one-byte read the LF itself is delivered. Dropping the CR and stepping back
            // would leave a count of 0, which callers take as the end of the file.
            store(0x0A);
        } else {
            // The byte read ahead goes back by moving the file position one down, so the next read
            // starts with it. If it is LF the CR is dropped, since the LF follows in that read.
            dos(m, 0x4201, handle, 0xFFFF, 0xFFFF);
            if (next != 0x0A) {
                store(0x0D);
            }
        }
    }
    cpu.ax = static_cast<uint16_t>(out - buffer);
    done();
}

// stream: a buffer for reading, on the first fill.
void rtl_stream_fill(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_fill)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(0);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    uint8_t flag = flag_of(m, stream);
    // The answer for each refusal and failure below is -1; the stream's flag tells an end of file
    // from an error.
    cpu.ax = 0xFFFF;
    if (!in_use(flag) || (flag & RTL_STREAM_STRING) != 0) {
        return done();
    }
    if ((flag & RTL_STREAM_WRITE) != 0) {
        add_flag(m, stream, RTL_STREAM_ERROR);
        return done();
    }
    // A read-write stream counts as reading from here on, which keeps rtl_stream_flush from
    // writing its input back.
    add_flag(m, stream, RTL_STREAM_READ);
    uint16_t extra = extra_of(m, stream);
    rtl_write8(m, extra, static_cast<uint8_t>(rtl_read8(m, extra) & ~0x04));
    if (!has_buffer(m, stream)) {
        rtl_call(ret(m.ids.stream_fill, 0x40), {stream}, [&] { rtl_stream_get_buffer(m); });
    } else {
        set_ptr(m, stream, base_of(m, stream));
    }
    // The base and the size in the side record are read after the buffer has been obtained, as on
    // a first fill they are not set earlier.
    uint16_t n = call_read(m, m.ids.stream_fill, 0x60, handle_of(m, stream), base_of(m, stream),
                           rtl_read16(m, rtl_add(extra, 2)));
    if (n == 0 || n == 0xFFFF) {
        add_flag(m, stream, n == 0 ? RTL_STREAM_EOF : RTL_STREAM_ERROR);
        // A count of zero sends the next character read back to the fill and not to stale bytes.
        set_cnt(m, stream, 0);
        cpu.ax = 0xFFFF;
        return done();
    }
    // The first character is handed out at once: after a read of 100 bytes the count is 99 and the
    // pointer is one past the base. It is returned as 0 to 255, so a byte of FFh differs from the
    // failure value FFFFh.
    set_cnt(m, stream, static_cast<uint16_t>(n - 1));
    uint16_t ptr = ptr_of(m, stream);
    cpu.ax = rtl_read8(m, ptr);
    set_ptr(m, stream, rtl_add(ptr, 1));
    done();
}

// buffer, item size, item count, stream: the complete items read.
void rtl_stream_read(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_read)) {
        return;
    }
    RtlFrame f;
    uint16_t buffer = f.arg(0), size = f.arg(1), count = f.arg(2), stream = f.arg(3);
    auto done = [&] {
        f.leave();
        rtl_return();
    };
    TraceId id = m.ids.stream_read;
    uint16_t total = static_cast<uint16_t>(size * count);
    uint16_t remaining = total;
    auto result = [&] {
        // The division drops a partial item: with size 10 and 25 bytes read the result is 2,
        // though the last 5 bytes are already in the caller's memory. Size is not zero here, since
        // that case returns before result can run.
        cpu.ax = static_cast<uint16_t>(static_cast<uint16_t>(total - remaining) / size);
        done();
    };
    if (size == 0 || count == 0) {
        cpu.ax = 0;
        return done();
    }
    uint16_t handle = handle_of(m, stream);
    // Reads straight into the caller's memory until all came or the file
    // ends or fails.
    auto direct = [&] {
        while (remaining != 0) {
            // A read may bring less than was asked for without being at the end, as text mode
            // removes characters, so the loop goes on until a read gives 0 or fails.
            uint16_t n = call_read(m, id, 0x40, handle, buffer, remaining);
            if (n == 0 || n == 0xFFFF) {
                add_flag(m, stream, n == 0 ? RTL_STREAM_EOF : RTL_STREAM_ERROR);
                break;
            }
            remaining = static_cast<uint16_t>(remaining - n);
            buffer = rtl_add(buffer, n);
        }
        result();
    };
    if (!has_buffer(m, stream)) {
        // A binary read in whole buffer sizes gains nothing from a buffer, so the stream is left
        // without one.
        if ((handle_flags(m, handle) & RTL_HANDLE_TEXT) == 0 && remaining % RTL_STREAM_BUFFER_SIZE == 0) {
            return direct();
        }
        // One character as a character read takes it; the fill gives the
        // stream its buffer.
        uint16_t cnt = static_cast<uint16_t>(cnt_of(m, stream) - 1);
        // A fresh stream has a count of 0, which becomes FFFFh and is negative as a signed word.
        // That leads to the fill, which sets the count itself.
        set_cnt(m, stream, cnt);
        uint16_t c;
        if (static_cast<int16_t>(cnt) < 0) {
            c = call_fill(m, id, 0x20, stream);
        } else {
            uint16_t ptr = ptr_of(m, stream);
            c = rtl_read8(m, ptr);
            set_ptr(m, stream, rtl_add(ptr, 1));
        }
        if (c == 0xFFFF) {
            // The fill has already set the stream's end or error flag, so no item is all there is
            // to report.
            cpu.ax = 0;
            return done();
        }
        rtl_write8(m, buffer, pc_lo(c));
        buffer = rtl_add(buffer, 1);
        remaining = static_cast<uint16_t>(remaining - 1);
    }
    // Asked again, because the fill above may have given the stream a block buffer. Without one
    // the rest goes straight to the caller's memory.
    if (!has_block_buffer(m, stream)) {
        return direct();
    }
    while (remaining != 0) {
        uint16_t cnt = cnt_of(m, stream);
        if (cnt != 0) {
            // What the buffer still holds comes first, at most what is wanted, which keeps the
            // bytes in file order before any new read.
            uint16_t n = remaining < cnt ? remaining : cnt;
            uint16_t ptr = ptr_of(m, stream);
            rtl_call(ret(id, 0x80), {buffer, ptr, n}, [&] { rtl_memory_copy(m); });
            set_ptr(m, stream, rtl_add(ptr, n));
            set_cnt(m, stream, static_cast<uint16_t>(cnt - n));
            buffer = rtl_add(buffer, n);
            remaining = static_cast<uint16_t>(remaining - n);
        } else if (remaining < RTL_STREAM_BUFFER_SIZE) {
            // For a small rest the fill loads the buffer and returns its first character, and the
            // next round copies the others from there.
            uint16_t c = call_fill(m, id, 0xA0, stream);
            if (c == 0xFFFF) {
                break;
            }
            rtl_write8(m, buffer, pc_lo(c));
            buffer = rtl_add(buffer, 1);
            remaining = static_cast<uint16_t>(remaining - 1);
        } else {
            // With the buffer empty, a large rest bypasses it in multiples of 512 bytes: 1300 asks
            // for 1024, and if all of it comes the other 276 go through the buffer.
            uint16_t n = call_read(m, id, 0xC0, handle, buffer, static_cast<uint16_t>(remaining & 0xFE00));
            if (n == 0 || n == 0xFFFF) {
                add_flag(m, stream, n == 0 ? RTL_STREAM_EOF : RTL_STREAM_ERROR);
                break;
            }
            remaining = static_cast<uint16_t>(remaining - n);
            buffer = rtl_add(buffer, n);
        }
    }
    result();
}

// ---- Closing ----

// stream: its heap buffer goes back.
void rtl_stream_free_buffer(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_free_buffer)) {
        return;
    }
    RtlFrame f;
    uint16_t stream = f.arg(0);
    uint8_t flag = flag_of(m, stream);
    // A buffer the stream got from elsewhere is not the heap's to take back, so just the
    // own-buffer flag leads to the free. Clearing it makes a second call do nothing.
    if (in_use(flag) && (flag & RTL_STREAM_OWN_BUFFER) != 0) {
        rtl_call(ret(m.ids.stream_free_buffer, 0x18), {base_of(m, stream)}, [&] { rtl_heap_free(m); });
        set_flag(m, stream, static_cast<uint8_t>(flag_of(m, stream) & ~RTL_STREAM_OWN_BUFFER));
        set_ptr(m, stream, 0);
        set_base(m, stream, 0);
        set_cnt(m, stream, 0);
    }
    f.leave();
    rtl_return();
}

// handle.
void rtl_file_close(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_close)) {
        return;
    }
    RtlFrame f;
    uint16_t handle = f.arg(0);
    if (handle >= rtl_read16(m, m.handle_count)) {
        fail_with(m, 0x0900);
    } else if (dos(m, 0x3E00, handle, 0, 0)) {
        fail_with(m, cpu.ax);
    } else {
        // The flags are cleared after DOS has closed the handle; a failed close leaves them as
        // they were.
        set_handle_flags(m, handle, 0);
        cpu.ax = 0;
    }
    f.leave();
    rtl_return();
}

// path.
void rtl_file_remove(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.file_remove)) {
        return;
    }
    RtlFrame f;
    if (dos(m, 0x4100, 0, 0, f.arg(0))) {
        fail_with(m, cpu.ax);
    } else {
        cpu.ax = 0;
    }
    f.leave();
    rtl_return();
}

// The name of a temporary file: the directory prefix, the separator unless
// the prefix starts with a backslash, then the number. The buffer is 10
// bytes; false when prefix and separator would not leave it room.
static bool temp_name(const RtlModule& m, uint16_t name, uint16_t number, TraceId id)
{
    constexpr uint16_t NAME_SIZE = 10;
    // The longest number: a sign, five digits and the terminator.
    constexpr uint16_t NUMBER_ROOM = 7;
    uint16_t prefix = text_length(m, m.temp_directory);
    bool backslash = rtl_read8(m, m.temp_directory) == '\\';
    uint16_t length = backslash ? prefix : static_cast<uint16_t>(prefix + text_length(m, m.temp_separator));
    // The number is written at this offset into the name, over what was copied there: after a
    // prefix of a lone backslash, number 12 gives \12.
    uint16_t start = backslash ? 1 : 2;
    // A length of 9 is the longest that leaves room for the terminator. The number's end is 2 + 7
    // = 9 at most, within the 10 bytes.
    if (length >= NAME_SIZE || start + NUMBER_ROOM > NAME_SIZE) {
        return false;
    }
    uint16_t out = name;
    for (uint16_t i = 0; i < prefix; ++i) {
        rtl_write8(m, out, rtl_read8(m, rtl_add(m.temp_directory, i)));
        out = rtl_add(out, 1);
    }
    if (!backslash) {
        for (uint16_t p = m.temp_separator; rtl_read8(m, p) != 0; p = rtl_add(p, 1)) {
            rtl_write8(m, out, rtl_read8(m, p));
            out = rtl_add(out, 1);
        }
    }
    rtl_write8(m, out, 0);
    rtl_call(ret(id, 0x90), {number, rtl_add(name, start), 10}, [&] { rtl_int_to_text_by_stage(m); });
    return true;
}

// stream: flushed, its buffer freed, its handle closed and its temporary
// file removed; the record is free afterwards whatever failed.
void rtl_stream_close(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.stream_close)) {
        return;
    }
    RtlFrame f;
    constexpr uint16_t NAME_SIZE = 10;
    // The name is built on the program's stack so that DOS can reach it through the data segment;
    // leaving the frame drops it.
    cpu.sp = static_cast<uint16_t>(cpu.sp - NAME_SIZE);
    uint16_t name = cpu.sp;
    uint16_t stream = f.arg(0);
    TraceId id = m.ids.stream_close;
    // A stream that is not open, or one over a string, has no file to close and gives -1.
    uint16_t result = 0xFFFF;
    uint8_t flag = flag_of(m, stream);
    if (in_use(flag) && (flag & RTL_STREAM_STRING) == 0) {
        // The flush comes first, while both the buffer and the handle it writes to still exist.
        // Its result stands unless a later step fails.
        result = call_flush(m, id, 0x20, stream);
        // The side record may be looked up by handle, so the number is fetched before the buffer
        // and the handle are given up. Zero means there is no temporary file to remove.
        uint16_t number = rtl_read16(m, rtl_add(extra_of(m, stream), 4));
        rtl_call(ret(id, 0x30), {stream}, [&] { rtl_stream_free_buffer(m); });
        rtl_call(ret(id, 0x40), {handle_of(m, stream)}, [&] { rtl_file_close(m); });
        if (static_cast<int16_t>(cpu.ax) < 0) {
            result = 0xFFFF;
        } else if (number != 0) {
            // A name that does not fit is not removed: no other file may
            // go in its place.
            if (!temp_name(m, name, number, id)) {
                result = 0xFFFF;
            } else {
                rtl_call(ret(id, 0xA0), {name}, [&] { rtl_file_remove(m); });
                if (cpu.ax != 0) {
                    result = 0xFFFF;
                }
            }
        }
    }
    set_flag(m, stream, 0);
    cpu.ax = result;
    f.leave();
    rtl_return();
}
