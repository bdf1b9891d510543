// The melee's files and pictures: a name is looked for in the data archive
// first, then opened as a plain file; pictures go row by row onto a 400-row
// page, into the work buffer or come from memory. The shared layer of
// game/common with the melee's offsets and its skipping override; every
// file error ends the melee with 99 and a "brawl: " line.
#include "game/common/common_files.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
#include "machine/programs/picture_stubs.h"
#include "rtl/rtl_melee.h"

namespace {

// Fills the family's exit slot: the shared layer gives a status and it goes unchanged to
// mod_melee_exit.
void exit_program(int status)
{
    mod_melee_exit(status);
}

// Builds the one table that ties the shared file layer to the melee. The value-initialised start
// leaves a field that gets no assignment here at zero, so a new field in FileFamily compiles
// without a word but stays empty until it is set below.
FileFamily make_files()
{
    FileFamily m{};
    m.program = "brawl";
    m.data_segment = MELEE_DATA_SEGMENT;
    m.enter = melee_enter;
    m.exit = exit_program;
    m.gate = mod_melee_driver_gate;
    m.gate_put_row = GFX_PUT_ROW;
    m.seek = melee_file_seek;
    m.find_entry = melee_file_find_entry;
    m.fatal_error = melee_fatal_error;
    m.set_video_mode = melee_set_video_mode;
    m.picture_source = melee_picture_from_file;
    m.close_file = melee_close_file;
    m.open_item = melee_open_data_item;
    // The slot and the routine have different names: picture_to_page is melee_load_picture, which
    // takes a page and a name. melee_load_picture_by_name is the one that leads to
    // common_load_picture.
    m.picture_to_page = melee_load_picture;
    m.dos_open = rtl_melee_dos_open;
    m.dos_close = rtl_melee_dos_close;
    m.dos_read = rtl_melee_dos_read;
    m.dos_call = rtl_melee_dos_call;
    m.interrupt_call = rtl_melee_interrupt_call;
    m.compare_nocase = rtl_melee_string_compare_nocase_bounded;
    m.print_error = rtl_melee_print_error;
    m.read_header = pic_melee_read_header;
    m.decode_row = pic_melee_decode_row;
    m.layout = &melee_picture_layout;
    m.archive_handle = MELEE_ARCHIVE_HANDLE;
    m.errno_word = MELEE_ERRNO;
    m.error_messages = MELEE_ERROR_MESSAGES;
    m.error_message_count = MELEE_ERROR_MESSAGE_COUNT;
    m.picture_handle = MELEE_PICTURE_HANDLE;
    m.input_position = MELEE_PICTURE_INPUT_POSITION;
    m.input_end = MELEE_PICTURE_INPUT_END;
    m.refill_routine = MELEE_REFILL_ROUTINE;
    m.refill_offset = MELEE_FILE_REFILL;
    m.code_segment = MELEE_CODE_SEGMENT;
    m.picture_width = MELEE_PICTURE_WIDTH;
    m.picture_height = MELEE_PICTURE_HEIGHT;
    m.row_buffer = MELEE_PICTURE_ROW_BUFFER;
    // The ids are of the kind that the melee's other routines pass to melee_enter at their start.
    // The wrappers at the end of this file make no such call themselves, so the entry ids of the
    // file routines are kept here.
    m.id_fatal_error = melee_id(0xDE9E);
    m.id_set_video_mode = melee_id(0xDEC0);
    m.id_open_item = melee_id(0xDAFE);
    m.id_find_entry = melee_id(0xDF46);
    m.id_close_file = melee_id(0xDB88);
    m.id_open_archive = melee_id(0xDEF0);
    m.id_close_archive = melee_id(0xDF20);
    m.id_seek = melee_id(0xDFE2);
    m.id_picture_source = melee_id(0xDE14);
    m.id_load_picture = melee_id(0xDD46);
    m.id_picture_to_page = melee_id(0xDC78);
    // Return offsets are plain numbers, not ids, like the second argument of melee_call elsewhere.
    // Each group lies inside its routine: the five ret_item values, 0xDB10 to 0xDB54, fall between
    // id_open_item at 0xDAFE and the next routine, id_create_file at 0xDB5E.
    m.ret_fatal_video = 0xDEA8;
    m.ret_fatal_print = 0xDEB1;
    m.ret_video_interrupt = 0xDEE0;
    m.ret_item_find = 0xDB10;
    m.ret_item_seek = 0xDB2B;
    m.ret_item_seek_fatal = 0xDB37;
    m.ret_item_open = 0xDB48;
    m.ret_item_open_fatal = 0xDB54;
    m.ret_find_seek = 0xDF60;
    m.ret_find_seek_fatal = 0xDF6A;
    m.ret_find_count = 0xDF80;
    m.ret_find_count_fatal = 0xDF8A;
    m.ret_find_entry = 0xDFA3;
    m.ret_find_entry_fatal = 0xDFAD;
    m.ret_find_compare = 0xDFC0;
    m.ret_close = 0xDB9A;
    m.ret_close_fatal = 0xDBA6;
    m.ret_archive_open = 0xDF04;
    m.ret_archive_close = 0xDF32;
    m.ret_archive_close_fatal = 0xDF3E;
    m.ret_seek_call = 0xE004;
    m.ret_load_to_page = 0xDD54;
    m.ret_page_open = 0xDC8A;
    m.ret_page_put_row = 0xDCBC;
    m.ret_page_close = 0xDCD2;
    m.max_picture_rows = 400;
    m.dos_create = rtl_melee_dos_create;
    m.dos_write = rtl_melee_dos_write;
    m.far_copy = rtl_melee_far_copy;
    m.create_file = melee_create_file;
    m.file_refill = melee_file_refill_buffer;
    m.input_buffer = MELEE_PICTURE_INPUT_BUFFER;
    m.memory_source = MELEE_PICTURE_SOURCE;
    m.memory_refill_offset = MELEE_MEMORY_REFILL;
    m.id_create_file = melee_id(0xDB5E);
    m.id_read_file = melee_id(0xDBAC);
    m.id_read_file_far = melee_id(0xDBF0);
    m.id_write_file = melee_id(0xDC36);
    m.id_load_picture_page = melee_id(0xDD58);
    m.id_load_to_work = melee_id(0xDCD8);
    m.id_from_memory = melee_id(0xDDB2);
    m.id_first_block = melee_id(0xDE66);
    // Taken from the same constants as refill_offset and memory_refill_offset, so the id and the
    // offset of a refill routine cannot drift apart.
    m.id_file_refill = melee_id(MELEE_FILE_REFILL);
    m.id_memory_refill = melee_id(MELEE_MEMORY_REFILL);
    return m;
}

// Filled once and then constant; the wrappers below all pass this same table. It may be filled at
// run time before main, so a static initialiser in another source file must not call a wrapper:
// the table could still be all zero.
const FileFamily files = make_files();

} // namespace

void melee_fatal_error()
{
    common_fatal_file_error(files);
}

void melee_set_video_mode()
{
    common_set_video_mode(files);
}

// Also sits in the open_item slot, so the shared layer can come back through it and meets the same
// table again.
void melee_open_data_item()
{
    common_open_item(files);
}

void melee_file_find_entry()
{
    common_find_entry(files);
}

void melee_close_file()
{
    common_close_file(files);
}

// The start-up pictures open the archive with its name before the four sets are loaded and close
// it after the last one.
void melee_open_archive()
{
    common_open_archive(files);
}

void melee_close_archive()
{
    common_close_archive(files);
}

void melee_file_seek()
{
    common_file_seek(files);
}

void melee_create_file()
{
    common_create_file(files);
}

void melee_read_file()
{
    common_read_file(files);
}

void melee_read_file_far()
{
    common_read_file_far(files);
}

void melee_write_file()
{
    common_write_file(files);
}

void melee_picture_from_file()
{
    common_picture_source(files);
}

// Called with a page and a picture name for each start-up set, before the images are cut from that
// page.
void melee_load_picture()
{
    common_picture_to_page(files);
}

void melee_load_picture_by_name()
{
    common_load_picture(files);
}

void melee_load_picture_page()
{
    common_load_picture_page(files);
}

void melee_load_picture_to_work()
{
    common_load_picture_to_work(files);
}

void melee_decode_picture_from_memory()
{
    common_decode_from_memory(files);
}

void melee_picture_first_block()
{
    common_picture_first_block(files);
}

void melee_file_refill_buffer()
{
    common_file_refill(files);
}

// The file refill has a function slot besides its offset and id; this one is known to the table by
// offset and id alone.
void melee_memory_refill_buffer()
{
    common_memory_refill(files);
}

// The one wrapper with C++ parameters: the segment and offset go on unchanged beside the table.
void melee_picture_refill(uint16_t segment, uint16_t offset)
{
    common_picture_refill(files, segment, offset);
}
