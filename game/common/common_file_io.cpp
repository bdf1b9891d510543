// The fights' further file and picture routines, on the shared file
// family: whole files read, written and created, pictures kept open,
// decoded into the work buffer or from memory, the decoder's two refills
// and the far-call gate that reaches them. A read never runs past its
// buffer's 64 KB segment; a refill that fails delivers nothing, which the
// decoder takes as the end of the picture's data.
#include "drivers/picture.h"
#include "game/common/common_files.h"
#include "game/common/common_files_frame.h"
#include "machine/pc/flags.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"

namespace {

using namespace common_files_detail;

// A call's return offset, k bytes into the routine.
uint16_t ret(TraceId id, uint16_t k)
{
    return static_cast<uint16_t>(static_cast<uint16_t>(id) + k);
}

using Frame = common_files_detail::FileFrame;

void stack_check(const FileFamily& m, TraceId id, uint16_t size)
{
    // A family without a stack check leaves the pointer null, and the call is skipped.
    if (m.stack_check != nullptr) {
        cpu.ax = size;
        common_call(m.stack_check, ret(id, 6));
    }
}

// At most what is left of the buffer's segment, and never more than 65535.
uint16_t room_in_segment(uint16_t offset)
{
    // Offset FF00h leaves 100h bytes. Offset 0 would leave 10000h, which doesn't fit in a word, so
    // it answers FFFFh.
    return offset == 0 ? 0xFFFF : static_cast<uint16_t>(0x10000u - offset);
}

// (name, offset, segment): the item opened, read once, closed.
void read_into(const FileFamily& m, TraceId id, uint16_t name, uint16_t offset, uint16_t segment)
{
    common_call(m.open_item, ret(id, 0x10), {name, 0});
    uint16_t handle = cpu.ax;
    // The word for the byte count lies just below the stack pointer, which is lowered past it
    // before the call; otherwise the pushed arguments would overwrite it.
    uint16_t got = static_cast<uint16_t>(cpu.sp - 2);
    cpu.sp = static_cast<uint16_t>(cpu.sp - 2);
    set_ss_word(got, 0);
    common_call(m.dos_read, ret(id, 0x24), {handle, offset, segment, room_in_segment(offset), got});
    if (cpu.ax != 0) {
        common_call(m.fatal_error, ret(id, 0x30), {0});
    }
    // Taken before the word is given up, since the pushes for the close call reuse its place. The
    // count goes into AX only at the end, because the close call uses AX too.
    uint16_t count = ss_word(got);
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2);
    common_call(m.close_file, ret(id, 0x3A), {handle});
    cpu.ax = count;
}

// Opens the picture and reads its header (its width bounded by the row
// buffer); answers the handle.
uint16_t open_with_header(const FileFamily& m, TraceId id, uint16_t name)
{
    uint16_t handle = common_open_picture(m, name, ret(id, 0x10));
    common_read_row_header(m, name);
    return handle;
}

void rows_to_page(const FileFamily& m, TraceId id, uint16_t name, uint16_t page)
{
    if (static_cast<int16_t>(word(m, m.picture_height)) > static_cast<int16_t>(m.max_picture_rows)) {
        common_picture_failure(m, name, "the picture is taller than its page");
    }
    // One row buffer serves the whole picture, so each row has to reach the page before the next
    // is decoded. The height is compared as signed, so zero or less draws nothing.
    for (int16_t row = 0; row < static_cast<int16_t>(word(m, m.picture_height)); ++row) {
        common_decode_row(m, name);
        common_gate(m.gate, m.gate_put_row, ret(id, 0x50),
                    {m.row_buffer, page, static_cast<uint16_t>(row), word(m, m.picture_width)});
    }
}

} // namespace

void common_create_file(const FileFamily& m)
{
    if (m.enter(m.id_create_file)) {
        return;
    }
    Frame f(2, false);
    stack_check(m, m.id_create_file, 2);
    // The create call stores the handle here, while its AX carries only the error, with 0 for
    // success.
    uint16_t handle = f.local_offset(2);
    common_call(m.dos_create, ret(m.id_create_file, 0x14), {f.arg(0), 0, handle});
    if (cpu.ax != 0) {
        common_call(m.fatal_error, ret(m.id_create_file, 0x20), {f.arg(0)});
    }
    // Read before the frame is left, while the local word is still reserved.
    cpu.ax = ss_word(handle);
    f.leave();
    pc_pop();
}

void common_read_file(const FileFamily& m)
{
    if (m.enter(m.id_read_file)) {
        return;
    }
    Frame f(0, false);
    stack_check(m, m.id_read_file, 4);
    // The near form: the caller passes only an offset, and the program's data segment is supplied
    // here.
    read_into(m, m.id_read_file, f.arg(0), f.arg(1), m.data_segment);
    f.leave();
    pc_pop();
}

void common_read_file_far(const FileFamily& m)
{
    if (m.enter(m.id_read_file_far)) {
        return;
    }
    Frame f(0, false);
    stack_check(m, m.id_read_file_far, 4);
    // The far form takes the segment from the caller as its third argument.
    read_into(m, m.id_read_file_far, f.arg(0), f.arg(1), f.arg(2));
    f.leave();
    pc_pop();
}

void common_write_file(const FileFamily& m)
{
    if (m.enter(m.id_write_file)) {
        return;
    }
    Frame f(4, false);
    stack_check(m, m.id_write_file, 4);
    TraceId id = m.id_write_file;
    common_call(m.create_file, ret(id, 0x10), {f.arg(0)});
    uint16_t handle = cpu.ax;
    uint16_t got = f.local_offset(4);
    set_ss_word(got, 0);
    common_call(m.dos_write, ret(id, 0x28), {handle, f.arg(1), f.arg(2), f.arg(3), got});
    // Only an error code is fatal. A write that stores fewer bytes than asked still returns, and
    // the caller can tell by the count in AX.
    if (cpu.ax != 0) {
        common_call(m.fatal_error, ret(id, 0x34), {0});
    }
    common_call(m.close_file, ret(id, 0x40), {handle});
    cpu.ax = ss_word(got);
    f.leave();
    pc_pop();
}

// As the picture onto a page, but its handle stays open (the module's end
// closes it).
void common_load_picture_page(const FileFamily& m)
{
    if (m.enter(m.id_load_picture_page)) {
        return;
    }
    Frame f(4, false);
    stack_check(m, m.id_load_picture_page, 4);
    uint16_t name = f.arg(0);
    open_with_header(m, m.id_load_picture_page, name);
    rows_to_page(m, m.id_load_picture_page, name, f.arg(1));
    f.leave();
    pc_pop();
}

void common_load_picture_to_work(const FileFamily& m)
{
    if (m.enter(m.id_load_to_work)) {
        return;
    }
    Frame f(4, false);
    TraceId id = m.id_load_to_work;
    stack_check(m, id, 4);
    uint16_t name = f.arg(0);
    uint16_t handle = open_with_header(m, id, name);
    // The work buffer needs the picture's size before its first row. The row call below carries no
    // row number, so the rows must be sent in order from the top.
    common_gate(m.gate, m.gate_work_begin, ret(id, 0x30),
                {word(m, m.picture_width), word(m, m.picture_height)});
    for (int16_t row = 0; row < static_cast<int16_t>(word(m, m.picture_height)); ++row) {
        common_decode_row(m, name);
        common_gate(m.gate, m.gate_work_row, ret(id, 0x4A), {m.row_buffer});
    }
    common_call(m.close_file, ret(id, 0x64), {handle});
    common_gate(m.gate, m.gate_work_end, ret(id, 0x6B));
    f.leave();
    pc_pop();
}

void common_decode_from_memory(const FileFamily& m)
{
    if (m.enter(m.id_from_memory)) {
        return;
    }
    Frame f(4, false);
    stack_check(m, m.id_from_memory, 4);
    // The source is a far pointer whose offset starts at 0, so the picture has to begin at the
    // start of the segment passed in.
    set_word(m, m.memory_source, 0);
    set_word(m, static_cast<uint16_t>(m.memory_source + 2), f.arg(0));
    // Putting the read position at the end of the input buffer makes it look used up, so that the
    // first byte asked for brings in a refill.
    set_word(m, m.input_position, word(m, m.input_end));
    // The refill pointer, offset then segment, must name the memory refill before the header is
    // read, as the header already comes through the input buffer.
    set_word(m, m.refill_routine, m.memory_refill_offset);
    set_word(m, static_cast<uint16_t>(m.refill_routine + 2), m.code_segment);
    common_read_row_header(m, 0);
    rows_to_page(m, m.id_from_memory, 0, f.arg(1));
    f.leave();
    pc_pop();
}

void common_picture_first_block(const FileFamily& m)
{
    if (m.enter(m.id_first_block)) {
        return;
    }
    Frame f(0, false);
    // The refill takes no arguments and finds its file through this word, so the handle must be
    // stored before the call. The call is a far one because common_file_refill pops a far return
    // address.
    set_word(m, m.picture_handle, f.arg(0));
    program_call_far(m.file_refill, m.code_segment, ret(m.id_first_block, 0x0E), {});
    f.leave();
    pc_pop();
}

void common_file_refill(const FileFamily& m)
{
    if (m.enter(m.id_file_refill)) {
        return;
    }
    Frame f(2, true);
    uint16_t got = f.local_offset(2);
    // Zeroed first, so a read that fails without storing a count reports 0 bytes; the error code
    // in AX is not used.
    set_ss_word(got, 0);
    common_call(m.dos_read, ret(m.id_file_refill, 0x1A),
                {word(m, m.picture_handle), m.input_buffer, m.data_segment, 512, got});
    // The decoder continues at the start of the buffer, which now holds the new block.
    set_word(m, m.input_position, m.input_buffer);
    cpu.ax = ss_word(got);
    f.leave();
    pc_pop();
    pc_pop();
}

// 512 bytes from the picture in memory; the source's offset wraps within
// its segment.
void common_memory_refill(const FileFamily& m)
{
    if (m.enter(m.id_memory_refill)) {
        return;
    }
    Frame f(0, true);
    uint16_t offset = word(m, m.memory_source);
    uint16_t segment = word(m, static_cast<uint16_t>(m.memory_source + 2));
    common_call(m.far_copy, ret(m.id_memory_refill, 0x1C),
                {segment, offset, m.data_segment, m.input_buffer, 512});
    set_word(m, m.input_position, m.input_buffer);
    // Moves on by the 512 bytes just copied: FE00h goes to 0 in the same segment.
    set_word(m, m.memory_source, static_cast<uint16_t>(offset + 0x200));
    // The same count every time, since no length is kept for a picture in memory.
    cpu.ax = 512;
    f.leave();
    pc_pop();
    pc_pop();
}

void common_picture_refill(const FileFamily& m, uint16_t segment, uint16_t offset)
{
    // The refills are recognised under any of three segments, and the offset is then compared with
    // the low 16 bits of their ids. The pointer that common_decode_from_memory stores is therefore
    // matched only if memory_refill_offset equals that low word.
    bool ours = segment == 0 || segment == 0x1000 || segment == m.code_segment;
    if (ours && offset == static_cast<uint16_t>(m.id_memory_refill)) {
        common_memory_refill(m);
        return;
    }
    if (ours && offset == static_cast<uint16_t>(m.id_file_refill)) {
        common_file_refill(m);
        return;
    }
    // Any other target is not a refill of this family and is handed on with its address unchanged.
    pc_unknown_far_call(segment, offset);
}
