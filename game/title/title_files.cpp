// The title's file layer and picture loaders: named items found in the
// open DataArchive or else opened as plain files, the decoder's 512-byte
// refill, and pictures onto a page, into the work buffer or into memory. A
// file that fails ends the module with 99 and says why on standard error.
#include <cstdio>
#include <string>

#include "drivers/picture.h"
#include "game/common/common_files.h"
#include "game/title/title.h"
#include "game/title/title_calls.h"
#include "game/title/title_entry.h"
#include "game/title/title_members.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/programs/picture_layout.h"
#include "machine/programs/picture_stubs.h"
#include "rtl/rtl_title.h"

namespace {

// Binds the shared file routines to the title's addresses, driver calls and runtime routines
// through one constant table, which the thin wrappers pass on. The routines written out here are
// the decoder's refill and two picture loaders, one feeding the driver row by row, the other
// decoding a block into the caller's memory. Both open the picture, read its header, decode and
// then close the file. They share the picture words in the data segment, which the header must
// fill before anyone reads a size from them.
constexpr uint16_t DS = TITLE_DATA_SEGMENT;

// The data segment's words, through the title's one pair of accessors.
constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;
// Frame locals lie on the emulated stack, so they are reached through SS rather than through the
// data segment.
uint16_t ss_word(uint16_t offset)
{
    return pc_title_mem_read16(cpu.ss, offset);
}
void set_ss_word(uint16_t offset, uint16_t value)
{
    pc_title_mem_write16(cpu.ss, offset, value);
}

bool enter(TraceId id)
{
    title_enter(id);
    return false; // the title has no override
}

// Goes straight to the module's exit; unlike title_exit it pushes no status and does not move
// callback_stack_top.
[[noreturn]] void exit_program(int status)
{
    mod_title_exit(status);
}

constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// Starts from a zeroed record and fills in what the shared code needs. The id_ values are offsets
// in segment 1000 for the trace, and the ret_ values are the return offsets for the calls the
// shared code makes on the title's behalf.
FileFamily make_files()
{
    FileFamily m{};
    m.program = "overture";
    m.data_segment = DS;
    m.enter = enter;
    m.exit = exit_program;
    m.gate = mod_title_driver_gate;
    m.gate_put_row = GFX_PUT_ROW;
    m.seek = title_file_seek;
    m.find_entry = title_file_find_entry;
    m.fatal_error = title_file_fatal_error;
    m.set_video_mode = title_set_video_mode;
    m.picture_source = title_picture_from_file;
    m.close_file = title_close_file;
    m.open_item = title_open_data_item;
    m.picture_to_page = title_load_picture_to_page;
    m.dos_open = rtl_title_dos_open;
    m.dos_close = rtl_title_dos_close;
    m.dos_read = rtl_title_dos_read;
    m.dos_call = rtl_title_dos_call;
    m.interrupt_call = rtl_title_interrupt_call;
    m.compare_nocase = rtl_title_string_compare_nocase_bounded;
    m.print_error = rtl_title_print_error;
    m.read_header = pic_title_read_header;
    m.decode_row = pic_title_decode_row;
    m.layout = &title_picture_layout;
    m.archive_handle = TITLE_ARCHIVE_HANDLE;
    m.errno_word = TITLE_ERRNO;
    m.error_messages = TITLE_ERROR_MESSAGES;
    m.error_message_count = TITLE_ERROR_MESSAGE_COUNT;
    m.picture_handle = TITLE_PICTURE_FILE_HANDLE;
    m.input_position = TITLE_PICTURE_INPUT_POSITION;
    m.input_end = TITLE_PICTURE_INPUT_END;
    m.refill_routine = TITLE_PICTURE_REFILL_ROUTINE;
    m.refill_offset = TITLE_REFILL_OFFSET;
    m.code_segment = TITLE_CODE_SEGMENT;
    m.picture_width = TITLE_PICTURE_WIDTH;
    m.picture_height = TITLE_PICTURE_HEIGHT;
    m.row_buffer = TITLE_PICTURE_ROW_BUFFER;
    m.id_fatal_error = id(0x45B9);
    m.id_set_video_mode = id(0x45E5);
    m.id_open_item = id(0x40F4);
    m.id_find_entry = id(0x4694);
    m.id_close_file = id(0x419D);
    m.id_open_archive = id(0x461C);
    m.id_close_archive = id(0x4656);
    m.id_seek = id(0x4759);
    m.id_picture_source = id(0x4501);
    m.id_load_picture = id(0x4411);
    m.id_picture_to_page = id(0x42D3);
    m.ret_fatal_video = 0x45C4;
    m.ret_fatal_print = 0x45CD;
    m.ret_video_interrupt = 0x4605;
    m.ret_item_find = 0x4106;
    m.ret_item_seek = 0x4121;
    m.ret_item_seek_fatal = 0x412D;
    m.ret_item_open = 0x4147;
    m.ret_item_open_fatal = 0x4153;
    m.ret_find_seek = 0x46AE;
    m.ret_find_seek_fatal = 0x46B8;
    m.ret_find_count = 0x46CE;
    m.ret_find_count_fatal = 0x46D8;
    m.ret_find_entry = 0x4701;
    m.ret_find_entry_fatal = 0x470B;
    m.ret_find_compare = 0x471E;
    m.ret_close = 0x41AE;
    m.ret_close_fatal = 0x41BA;
    m.ret_archive_open = 0x4630;
    m.ret_archive_close = 0x4668;
    m.ret_archive_close_fatal = 0x4674;
    m.ret_seek_call = 0x477B;
    m.ret_load_to_page = 0x441F;
    m.ret_page_open = 0x42E3;
    m.ret_page_put_row = 0x4322;
    m.ret_page_close = 0x433D;
    return m;
}

// Built during static initialisation, so the wrappers below must not be called from another file's
// static initialiser.
const FileFamily files = make_files();

void decode_row(uint16_t name)
{
    common_decode_row(files, name);
}

} // namespace

// The shared routine must end the program: control coming back from it would be undefined
// behaviour.
void title_file_fatal_error()
{
    common_fatal_file_error(files);
    __builtin_unreachable();
}

void title_set_video_mode()
{
    common_set_video_mode(files);
}

void title_open_data_item()
{
    common_open_item(files);
}

void title_file_find_entry()
{
    common_find_entry(files);
}

void title_close_file()
{
    common_close_file(files);
}

void title_open_archive()
{
    common_open_archive(files);
}

void title_close_archive()
{
    common_close_archive(files);
}

void title_file_seek()
{
    common_file_seek(files);
}

void title_picture_from_file()
{
    common_picture_source(files);
}

// Turns the far address of a refill routine into a native call. The offset must match, and the
// segment may be the running code segment, 0 or 1000h, since masking with EFFFh clears only the
// 1000h bit. Segment 2000h, for example, goes to the unknown-call handler.
void title_picture_refill(uint16_t segment, uint16_t offset)
{
    if (offset == TITLE_REFILL_OFFSET && (segment == TITLE_CODE_SEGMENT || (segment & 0xEFFFu) == 0)) {
        title_file_refill_buffer();
        return;
    }
    pc_unknown_far_call(segment, offset);
}

// A read that fails delivers nothing, which the decoder takes as the end
// of the picture's data.
void title_file_refill_buffer()
{
    title_enter(id(0x4587));
    // A far frame, to match the far return at the end, which pops both offset and segment.
    TitleFrame f(2, true);
    uint16_t got = f.local_offset(2);
    // Zeroed before the read, so that a read which stores no count answers 0.
    set_ss_word(got, 0);
    title_call(
        rtl_title_dos_read, 0x45A0,
        {word(TITLE_PICTURE_FILE_HANDLE), TITLE_PICTURE_INPUT_BUFFER, cpu.ds, TITLE_PICTURE_INPUT_SIZE, got});
    // The input position goes back to the start of the buffer after each read, whatever the read
    // delivered.
    set_word(TITLE_PICTURE_INPUT_POSITION, TITLE_PICTURE_INPUT_BUFFER);
    // The count is taken from the local and not from what the read left in AX.
    cpu.ax = ss_word(got);
    f.leave();
    title_far_return();
}

void title_load_picture()
{
    common_load_picture(files);
}

void title_load_picture_to_page()
{
    common_picture_to_page(files);
}

// Builds the picture in the driver: the size is announced first, then each decoded row is handed
// over from the row buffer, and the image is ended once the file is closed.
void title_load_picture_to_work()
{
    title_enter(id(0x4392));
    TitleFrame f(4);
    uint16_t name = f.arg(0);
    uint16_t handle = common_open_picture(files, name, 0x43A0);
    // Must come before GFX_IMAGE_BEGIN, which is given the width and height words.
    common_read_row_header(files, name);
    title_gate(GFX_IMAGE_BEGIN, 0x43BF, {word(TITLE_PICTURE_WIDTH), word(TITLE_PICTURE_HEIGHT)});
    // The height is compared as a signed number, so 0 or anything from 8000h up adds no rows.
    for (int16_t row = 0; row < static_cast<int16_t>(word(TITLE_PICTURE_HEIGHT)); ++row) {
        // Each row is decoded into the same buffer, so it has to be handed over before the next
        // one is decoded.
        decode_row(name);
        title_gate(GFX_IMAGE_ADD_ROW, 0x43D9, {TITLE_PICTURE_ROW_BUFFER});
    }
    title_call(title_close_file, 0x43F4, {handle});
    title_gate(GFX_IMAGE_END, 0x43FB);
    f.leave();
    title_return();
}

// The block must fit what its caller set aside: capacity bytes.
void title_load_picture_to_buffer(uint32_t capacity)
{
    title_enter(id(0x4344));
    TitleFrame f(2);
    uint16_t offset = f.arg(0);
    uint16_t segment = f.arg(1);
    uint16_t name = f.arg(2);
    uint16_t handle = common_open_picture(files, name, 0x4352);
    common_decoder_call([] { return pic_title_read_header_word(); });
    // Checked before the length is used, because a header cut short gives no length to rely on.
    if (pic_picture_damaged(&title_picture_layout)) {
        common_picture_failure(files, name, "the picture's data ends early");
    }
    uint32_t length = word(TITLE_PICTURE_LENGTH);
    bool nibbles = (pc_title_mem_read8(DS, TITLE_PICTURE_NIBBLE_MODE) & 1u) != 0;
    // In nibble mode the output is counted in pairs, so an odd length is rounded up: 7 needs 8
    // bytes, 8 stays 8. The 32-bit sum keeps a length of 65535 from wrapping to 0.
    uint32_t bytes = nibbles ? 2u * ((length + 1u) / 2u) : length;
    // The decoder is told only the length, not the capacity, so this test has to come before any
    // pixel is written.
    if (bytes > capacity) {
        common_picture_failure(files, name, "the picture is larger than its buffer");
    }
    int result = common_decoder_call(
        [&] { return pic_title_decode_pixels(offset, segment, static_cast<uint16_t>(length)); });
    if (result == PIC_DAMAGED) {
        common_picture_failure(files, name, "the picture's data ends early");
    }
    title_call(title_close_file, 0x4380, {handle});
    // Answers the length word from the header, not the rounded byte count. It is set after the
    // close, since that call may change AX.
    cpu.ax = word(TITLE_PICTURE_LENGTH);
    f.leave();
    title_return();
}
