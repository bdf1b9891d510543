// The duel's game files and pictures: a name is looked for in the data
// archive first, then opened as a plain file; pictures go row by row onto
// a page. Every file error ends the duel with 99 (the shared layer of
// game/common with the duel's offsets and its skipping override).
#include "game/common/common_files.h"
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/programs/picture_stubs.h"
#include "rtl/rtl_duel.h"

namespace {

// Binds the shared file and picture code to this program: one constant descriptor holds the
// callbacks, data offsets and call identifiers, and the public routines pass it on to their common
// counterparts. The shared code can call back through the descriptor into these same routines, so
// control may pass through this layer more than once for one picture. The archive is opened before
// the first picture is loaded and closed after the last bout.
void exit_program(int status)
{
    mod_duel_exit(status);
}

FileFamily make_files()
{
    // Value-initialised, so a field not assigned below is zero or null. A field newly added to
    // FileFamily therefore compiles without a word here and must be filled in by hand if the
    // shared code uses it.
    FileFamily m{};
    m.program = "clash";
    m.data_segment = DUEL_DATA_SEGMENT;
    m.enter = duel_enter;
    m.exit = exit_program;
    m.gate = mod_duel_driver_gate;
    m.gate_put_row = GFX_PUT_ROW;
    // These pointers name the duel's wrappers, not the common functions, because a wrapper takes
    // no argument and supplies the descriptor itself.
    m.seek = duel_seek_file;
    m.find_entry = duel_find_archive_member;
    m.fatal_error = duel_fatal_file_error;
    m.set_video_mode = duel_set_video_mode;
    m.picture_source = duel_set_picture_source;
    m.close_file = duel_close_game_file;
    m.open_item = duel_open_game_file;
    m.picture_to_page = duel_open_picture;
    m.dos_open = rtl_duel_dos_open;
    m.dos_close = rtl_duel_dos_close;
    m.dos_read = rtl_duel_dos_read;
    m.dos_call = rtl_duel_dos_call;
    m.interrupt_call = rtl_duel_interrupt_call;
    m.compare_nocase = rtl_duel_compare_text_nocase;
    m.print_error = rtl_duel_print_error;
    m.read_header = pic_duel_read_header;
    m.decode_row = pic_duel_decode_row;
    m.layout = &duel_picture_layout;
    m.archive_handle = DUEL_ARCHIVE_HANDLE;
    m.errno_word = DUEL_ERRNO;
    m.error_messages = DUEL_ERROR_MESSAGES;
    m.error_message_count = DUEL_ERROR_MESSAGE_COUNT;
    m.picture_handle = DUEL_PICTURE_FILE_HANDLE;
    m.input_position = DUEL_PICTURE_INPUT_POSITION;
    m.input_end = DUEL_PICTURE_INPUT_END;
    m.refill_routine = DUEL_PICTURE_REFILL_ROUTINE;
    m.refill_offset = DUEL_REFILL_OFFSET;
    m.code_segment = DUEL_CODE_SEGMENT;
    m.picture_width = DUEL_PICTURE_WIDTH;
    m.picture_height = DUEL_PICTURE_HEIGHT;
    m.row_buffer = DUEL_PICTURE_ROW_BUFFER;
    // Identifiers and return offsets go together by routine: ret_item_find, 0x20F8, lies between
    // the start of id_open_item at 0x20E6 and that of id_close_file at 0x2170. A changed value
    // should stay within its routine's range.
    m.id_fatal_error = duel_id(0x24C6);
    m.id_set_video_mode = duel_id(0x24E8);
    m.id_open_item = duel_id(0x20E6);
    m.id_find_entry = duel_id(0x256E);
    m.id_close_file = duel_id(0x2170);
    m.id_open_archive = duel_id(0x2518);
    m.id_close_archive = duel_id(0x2548);
    m.id_seek = duel_id(0x260A);
    m.id_picture_source = duel_id(0x243C);
    m.id_load_picture = duel_id(0x236E);
    m.id_picture_to_page = duel_id(0x2260);
    m.ret_fatal_video = 0x24D0;
    m.ret_fatal_print = 0x24D9;
    m.ret_video_interrupt = 0x2508;
    m.ret_item_find = 0x20F8;
    m.ret_item_seek = 0x2113;
    m.ret_item_seek_fatal = 0x211F;
    m.ret_item_open = 0x2139;
    m.ret_item_open_fatal = 0x2145;
    m.ret_find_seek = 0x2588;
    m.ret_find_seek_fatal = 0x2592;
    m.ret_find_count = 0x25A8;
    m.ret_find_count_fatal = 0x25B2;
    m.ret_find_entry = 0x25CB;
    m.ret_find_entry_fatal = 0x25D5;
    m.ret_find_compare = 0x25E8;
    m.ret_close = 0x2181;
    m.ret_close_fatal = 0x218D;
    m.ret_archive_open = 0x252C;
    m.ret_archive_close = 0x255A;
    m.ret_archive_close_fatal = 0x2566;
    m.ret_seek_call = 0x262C;
    m.ret_load_to_page = 0x237C;
    m.ret_page_open = 0x2270;
    m.ret_page_put_row = 0x22B0;
    m.ret_page_close = 0x22CB;
    return m;
}

// Built by a function call at start-up, so a static initialiser in another source file must not
// use the routines below: it could run first and find the descriptor still zeroed.
const FileFamily files = make_files();

} // namespace

// Can come back to its caller, so code after a call to it must not assume that the program has
// ended.
void duel_fatal_file_error()
{
    common_fatal_file_error(files);
    // Skipped by the override hook: the routine returns as the hook left it.
}

// Takes the mode as its argument; duel_main's page failure passes 3 so that its message appears in
// text mode.
void duel_set_video_mode()
{
    common_set_video_mode(files);
}

void duel_open_game_file()
{
    common_open_item(files);
}

void duel_find_archive_member()
{
    common_find_entry(files);
}

void duel_close_game_file()
{
    common_close_file(files);
}

// duel_main calls this before the backdrop and the sprite sheets are loaded, and
// duel_close_archive only once the bouts are over.
void duel_open_archive()
{
    common_open_archive(files);
}

void duel_close_archive()
{
    common_close_archive(files);
}

void duel_seek_file()
{
    common_file_seek(files);
}

void duel_set_picture_source()
{
    common_picture_source(files);
}

// Takes a name and a page number: duel_main puts the backdrop on page 3, and duel_setup_scene puts
// each sheet on page 2, over the one before.
void duel_load_picture()
{
    common_load_picture(files);
}

void duel_open_picture()
{
    common_picture_to_page(files);
}
