// The battle's files and pictures: a name is looked for in the data
// archive first, then opened as a plain file; pictures go row by row onto
// a page, into the work buffer, into memory or come from memory. The
// shared layer of game/common with the battle's offsets and its
// stack-checked frames; every file error ends the battle with 99 and a
// "warfield: " line.
#include "drivers/picture.h"
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/common/common_files.h"
#include "machine/pc/entry_points.h"
#include "machine/programs/picture_stubs.h"
#include "rtl/rtl_battle.h"

namespace {

// Binds the shared file and picture layer to the battle: one constant table holds its routines,
// data offsets, trace ids and return offsets, and nearly every public routine here just hands that
// table to its shared counterpart. The shared layer can call back through the table's pointers,
// which lead to these same wrappers and so to the same table. Only battle_load_picture_to_buffer
// has a body of its own, because it checks the decoded size against the target segment before any
// pixel is written.
bool enter(TraceId id)
{
    battle_enter(id);
    // battle_enter reports to the hooks but returns nothing, so this answer is the same for every
    // routine.
    return false;
}

void exit_program(int status)
{
    // Goes straight to mod_battle_exit: unlike battle_exit, it pushes no status and leaves
    // callback_stack_top alone.
    mod_battle_exit(status);
}

FileFamily make_files()
{
    // Value-initialised, so a plain member not assigned below stays zero or null.
    FileFamily m{};
    m.program = "warfield";
    m.data_segment = BATTLE_DATA_SEGMENT;
    m.enter = enter;
    m.exit = exit_program;
    m.gate = mod_battle_driver_gate;
    m.gate_put_row = 17;
    // These point at the battle's own wrappers, not at the shared functions, since the wrappers
    // take no parameters and supply the table themselves.
    m.seek = battle_file_seek;
    m.find_entry = battle_file_find_entry;
    m.fatal_error = battle_file_fatal_error;
    m.set_video_mode = battle_set_video_mode;
    m.picture_source = battle_picture_from_file;
    m.close_file = battle_close_file;
    m.open_item = battle_open_data_item;
    m.picture_to_page = battle_load_picture;
    m.dos_open = rtl_battle_dos_open;
    m.dos_close = rtl_battle_dos_close;
    m.dos_read = rtl_battle_dos_read;
    m.dos_call = rtl_battle_dos_call;
    m.interrupt_call = rtl_battle_interrupt_call;
    m.compare_nocase = rtl_battle_string_compare_nocase_bounded;
    m.print_error = rtl_battle_print_error;
    m.read_header = pic_battle_read_header;
    m.decode_row = pic_battle_decode_row;
    m.layout = &battle_picture_layout;
    m.archive_handle = BATTLE_ARCHIVE_HANDLE;
    m.errno_word = BATTLE_ERRNO;
    m.error_messages = BATTLE_ERROR_MESSAGES;
    m.error_message_count = BATTLE_ERROR_MESSAGE_COUNT;
    m.picture_handle = BATTLE_PICTURE_HANDLE;
    m.input_position = BATTLE_PICTURE_INPUT_POSITION;
    m.input_end = BATTLE_PICTURE_INPUT_END;
    m.refill_routine = BATTLE_REFILL_ROUTINE;
    // The same constant builds id_file_refill below, as BATTLE_MEMORY_REFILL does for the memory
    // refill; offset and trace id must change together.
    m.refill_offset = BATTLE_FILE_REFILL;
    m.code_segment = BATTLE_CODE_SEGMENT;
    m.picture_width = BATTLE_PICTURE_WIDTH;
    m.picture_height = BATTLE_PICTURE_HEIGHT;
    m.row_buffer = BATTLE_PICTURE_ROW_BUFFER;
    m.id_fatal_error = battle_id(0x6D94);
    m.id_set_video_mode = battle_id(0x6DB6);
    m.id_open_item = battle_id(0x697A);
    m.id_find_entry = battle_id(0x6E3C);
    m.id_close_file = battle_id(0x6A0A);
    m.id_open_archive = battle_id(0x6DE6);
    m.id_close_archive = battle_id(0x6E10);
    m.id_seek = battle_id(0x6ED8);
    m.id_picture_source = battle_id(0x6CFE);
    m.id_load_picture = battle_id(0x6C24);
    m.id_picture_to_page = battle_id(0x6B0A);
    // Return offsets for the emulated stack. Each lies behind the entry of the routine that makes
    // the call: 0x6D9E and 0x6DA7 belong to the fatal error at 0x6D94. They are not entry points.
    m.ret_fatal_video = 0x6D9E;
    m.ret_fatal_print = 0x6DA7;
    m.ret_video_interrupt = 0x6DD6;
    m.ret_item_find = 0x6990;
    m.ret_item_seek = 0x69AB;
    m.ret_item_seek_fatal = 0x69B7;
    m.ret_item_open = 0x69C8;
    m.ret_item_open_fatal = 0x69D4;
    m.ret_find_seek = 0x6E56;
    m.ret_find_seek_fatal = 0x6E60;
    m.ret_find_count = 0x6E76;
    m.ret_find_count_fatal = 0x6E80;
    m.ret_find_entry = 0x6E99;
    m.ret_find_entry_fatal = 0x6EA3;
    m.ret_find_compare = 0x6EB6;
    m.ret_close = 0x6A1E;
    m.ret_close_fatal = 0x6A2A;
    m.ret_archive_open = 0x6DFA;
    m.ret_archive_close = 0x6E1A;
    m.ret_archive_close_fatal = 0x6E26;
    m.ret_seek_call = 0x6EFA;
    m.ret_load_to_page = 0x6C32;
    m.ret_page_open = 0x6B1E;
    m.ret_page_put_row = 0x6B50;
    m.ret_page_close = 0x6B66;
    m.max_picture_rows = 200;
    m.stack_check = rtl_battle_stack_check;
    m.dos_create = rtl_battle_dos_create;
    m.dos_write = rtl_battle_dos_write;
    m.far_copy = rtl_battle_far_copy;
    m.create_file = battle_create_file;
    m.file_refill = battle_file_refill_buffer;
    m.input_buffer = BATTLE_PICTURE_INPUT_BUFFER;
    m.memory_source = BATTLE_PICTURE_SOURCE;
    m.memory_refill_offset = BATTLE_MEMORY_REFILL;
    m.id_create_file = battle_id(0x69DC);
    m.id_read_file = battle_id(0x6A32);
    m.id_read_file_far = battle_id(0x6A7A);
    m.id_write_file = battle_id(0x6AC4);
    m.id_load_picture_page = battle_id(0x6C3A);
    m.id_load_to_work = battle_id(0x6BB2);
    m.id_from_memory = battle_id(0x6C98);
    m.id_first_block = battle_id(0x6D58);
    m.id_file_refill = battle_id(BATTLE_FILE_REFILL);
    m.id_memory_refill = battle_id(BATTLE_MEMORY_REFILL);
    return m;
}

// Built during static initialisation; a wrapper called from another source file's static
// initialiser could still find it empty.
const FileFamily files = make_files();

} // namespace

void battle_file_fatal_error()
{
    common_fatal_file_error(files);
}

void battle_set_video_mode()
{
    common_set_video_mode(files);
}

void battle_open_data_item()
{
    common_open_item(files);
}

void battle_file_find_entry()
{
    common_find_entry(files);
}

void battle_close_file()
{
    common_close_file(files);
}

void battle_file_seek()
{
    common_file_seek(files);
}

void battle_create_file()
{
    common_create_file(files);
}

void battle_read_file()
{
    common_read_file(files);
}

// Uses the far variant of the shared read, whose trace id is 0x6A7A; battle_read_file has 0x6A32.
void battle_read_file_sized()
{
    common_read_file_far(files);
}

void battle_write_file()
{
    common_write_file(files);
}

void battle_picture_from_file()
{
    common_picture_source(files);
}

// Takes (page, name) on the emulated stack, as the unit image loader passes them. The similarly
// named common_load_picture belongs to battle_load_picture_default.
void battle_load_picture()
{
    common_picture_to_page(files);
}

void battle_load_picture_default()
{
    common_load_picture(files);
}

void battle_load_picture_page()
{
    common_load_picture_page(files);
}

void battle_load_picture_to_work()
{
    common_load_picture_to_work(files);
}

void battle_decode_picture_from_memory()
{
    common_decode_from_memory(files);
}

void battle_picture_first_block()
{
    common_picture_first_block(files);
}

void battle_file_refill_buffer()
{
    common_file_refill(files);
}

void battle_memory_refill_buffer()
{
    common_memory_refill(files);
}

// Takes its segment and offset as C++ parameters, unlike the wrappers above, which have none.
void battle_picture_refill(uint16_t segment, uint16_t offset)
{
    common_picture_refill(files, segment, offset);
}

// (offset, segment, name): the picture's pixels decoded into memory; they
// must fit what is left of the buffer's segment.
void battle_load_picture_to_buffer()
{
    battle_enter(battle_id(0x6B6E));
    BattleFrame f(2);
    // AX carries the same 2 bytes as the frame's locals into the stack check, so it is set
    // directly before the call.
    cpu.ax = 2;
    battle_call(rtl_battle_stack_check, 0x6B74);
    uint16_t offset = f.arg(0);
    uint16_t segment = f.arg(1);
    uint16_t name = f.arg(2);
    uint16_t handle = common_open_picture(files, name, 0x6B82);
    common_decoder_call([] { return pic_battle_read_header_word(); });
    // Checked before the count word is used, since a header cut short leaves no reliable length.
    // No failure branch here returns by itself; the code relies on common_picture_failure ending
    // the program.
    if (pic_picture_damaged(&battle_picture_layout)) {
        common_picture_failure(files, name, "the picture's data ends early");
    }
    uint32_t length = battle_ds16(BATTLE_PICTURE_COUNT_WORD);
    bool nibbles = (battle_ds8(static_cast<uint16_t>(battle_picture_layout.nibble_mode)) & 1u) != 0;
    // In nibble mode pixels come in pairs, so an odd count writes one byte more: 5 pixels need 6
    // bytes. The sum is 32 bits wide because 65535 rounds up to 65536.
    uint32_t bytes = nibbles ? 2u * ((length + 1u) / 2u) : length;
    // An exact fit passes: offset 0xFFF0 leaves 16 bytes, so 16 are accepted and 17 refused.
    // Beyond that the 16-bit offset would wrap to the start of the segment and overwrite what is
    // there.
    if (bytes > 0x10000u - offset) {
        common_picture_failure(files, name, "the picture is larger than its buffer");
    }
    // The data can also end in the middle of the pixels, after a good header, hence a second check
    // on the decoder's result.
    int result = common_decoder_call(
        [&] { return pic_battle_decode_pixels(offset, segment, static_cast<uint16_t>(length)); });
    if (result == PIC_DAMAGED) {
        common_picture_failure(files, name, "the picture's data ends early");
    }
    battle_call(battle_close_file, 0x6BA6, {handle});
    // Read again after the close, because that call leaves its own value in AX. The caller gets
    // the picture's count, without the byte added for an odd nibble picture.
    cpu.ax = battle_ds16(BATTLE_PICTURE_COUNT_WORD);
    f.leave();
    battle_return();
}
