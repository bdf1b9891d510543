// The strategic program's data files and loaders: items found in the open
// DataArchive or else opened as files of their own, handles positioned and
// closed, pictures onto a page row by row (the shared layer of game/common
// with the program's far routines and offsets), compressed data files into
// far buffers that must hold them, whole files into the saved games'
// buffer, and the decoder's 512-byte refill. Any failure ends the program
// with 99 and a line naming the file.
#include <algorithm>

#include "drivers/picture.h"
#include "game/common/common_files.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "machine/programs/module_links.h"
#include "machine/programs/picture_stubs.h"
#include "machine/programs/realm_files.h"
#include "rtl/rtl_realm.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return realm_trace_id(0x290B, offset);
}

// The run-time's file calls as the program makes them: far, words on the
// stack; they report no routine of their own.
void dos_open_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_open(f.arg(0), f.arg(1), f.arg(2));
    f.leave();
    realm_return();
}
void dos_create_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_create(f.arg(0), f.arg(1), f.arg(2));
    f.leave();
    realm_return();
}
void dos_close_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_close_handle(f.arg(0));
    f.leave();
    realm_return();
}
void dos_read_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_read(f.arg(0), f.arg(1), f.arg(2), f.arg(3), f.arg(4));
    f.leave();
    realm_return();
}
void dos_intdos_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_intdos(f.arg(0), f.arg(1));
    f.leave();
    realm_return();
}
void dos_int86_call()
{
    RealmFrame f;
    cpu.ax = dos_realm_int86(static_cast<uint8_t>(f.arg(0)), f.arg(1), f.arg(2));
    f.leave();
    realm_return();
}

bool enter(TraceId routine)
{
    realm_enter(routine);
    return false;
}

void exit_program(int status)
{
    mod_realm_exit(status);
}

FileFamily make_files()
{
    FileFamily m{};
    m.program = "realm";
    m.data_segment = REALM_DATA_SEGMENT;
    m.enter = enter;
    m.exit = exit_program;
    m.gate = mod_realm_driver_gate;
    m.gate_put_row = 17;
    m.seek = realm_seek_handle;
    m.find_entry = realm_find_archive_entry;
    m.fatal_error = file_error_exit;
    m.set_video_mode = realm_set_video_mode;
    m.picture_source = realm_set_picture_source;
    m.close_file = realm_close_data_item;
    m.open_item = realm_open_data_item;
    m.picture_to_page = realm_load_picture_to_page;
    m.dos_open = dos_open_call;
    m.dos_close = dos_close_call;
    m.dos_read = dos_read_call;
    m.dos_call = dos_intdos_call;
    m.interrupt_call = dos_int86_call;
    m.compare_nocase = rtl_realm_string_compare_nocase_bounded;
    m.print_error = nullptr;
    m.read_header = pic_realm_read_header;
    m.decode_row = pic_realm_decode_row;
    m.layout = &realm_picture_layout;
    m.far_routines = true;
    m.row_room = REALM_PICTURE_ROW_ROOM;
    m.refuse_empty_rows = true;
    m.reopen_closes_archive = true;
    m.archive_handle = REALM_ARCHIVE_HANDLE;
    m.errno_word = REALM_ERRNO;
    m.picture_handle = REALM_PICTURE_SOURCE_HANDLE;
    m.input_position = REALM_PICTURE_INPUT_POSITION;
    m.input_end = REALM_PICTURE_INPUT_END;
    m.refill_routine = REALM_PICTURE_REFILL_POINTER;
    m.refill_offset = REALM_READ_CHUNK_OFFSET;
    m.code_segment = REALM_FILES_CODE_SEGMENT;
    m.picture_width = REALM_PICTURE_WIDTH;
    m.picture_height = REALM_PICTURE_HEIGHT;
    m.row_buffer = REALM_PICTURE_ROW_BUFFER;
    m.id_set_video_mode = id(0x0434);
    m.id_open_item = id(0x0000);
    m.id_find_entry = id(0x04C0);
    m.id_close_file = id(0x0094);
    m.id_open_archive = id(0x0466);
    m.id_close_archive = id(0x0498);
    m.id_seek = id(0x0566);
    m.id_picture_source = id(0x037E);
    m.id_load_picture = id(0x02AE);
    m.id_picture_to_page = id(0x0198);
    m.ret_fatal_video = 0x0416;
    m.ret_video_interrupt = 0x0452;
    m.ret_item_find = 0x0012;
    m.ret_item_seek = 0x002E;
    m.ret_item_seek_fatal = 0x003A;
    m.ret_item_open = 0x004E;
    m.ret_item_open_fatal = 0x005A;
    m.ret_find_seek = 0x04DA;
    m.ret_find_seek_fatal = 0x04E4;
    m.ret_find_count = 0x04FA;
    m.ret_find_count_fatal = 0x0504;
    m.ret_find_entry = 0x051C;
    m.ret_find_entry_fatal = 0x0526;
    m.ret_find_compare = 0x053A;
    m.ret_close = 0x00A6;
    m.ret_close_fatal = 0x00B2;
    m.ret_archive_open = 0x047C;
    m.ret_archive_close = 0x04AA;
    m.ret_archive_close_fatal = 0x04B6;
    m.ret_seek_call = 0x0588;
    m.ret_load_to_page = 0x02BC;
    m.ret_page_open = 0x01A8;
    m.ret_page_put_row = 0x01F0;
    m.ret_page_close = 0x01F6;
    return m;
}

const FileFamily files = make_files();

uint16_t ds_word(uint16_t offset)
{
    return realm_ds16(offset);
}

// What each caller of realm_load_file_to_buffer set aside, by the segment
// it calls from: the Strategic Map's block, a province's, and the 60000
// bytes of the graphics tables for every other caller.
uint32_t load_room(uint16_t return_segment, uint16_t offset)
{
    uint32_t room = 60000;
    if (return_segment == realm_code_segment(0x2339)) {
        room = REALM_STRATEGIC_MAP_BYTES;
    } else if (return_segment == realm_code_segment(0x261B)) {
        room = REALM_PROVINCE_DATA_BYTES;
    }
    return std::min<uint32_t>(room, 0x10000u - offset);
}

} // namespace

void realm_open_data_file()
{
    common_open_archive(files);
}

void realm_close_data_file()
{
    common_close_archive(files);
}

void realm_open_data_item()
{
    common_open_item(files);
}

void realm_find_archive_entry()
{
    common_find_entry(files);
}

void realm_close_data_item()
{
    common_close_file(files);
}

void realm_seek_handle()
{
    common_file_seek(files);
}

void realm_set_video_mode()
{
    common_set_video_mode(files);
}

void realm_set_picture_source()
{
    common_picture_source(files);
}

void realm_load_picture()
{
    common_load_picture(files);
}

void realm_load_picture_to_page()
{
    common_picture_to_page(files);
}

// Text mode, "realm: " and the name (or the text at DS:0), exit 99.
void file_error_exit()
{
    realm_enter(id(0x040C));
    RealmFrame f;
    uint16_t name = f.arg(0);
    realm_call_far(realm_set_video_mode, 0x0416, {3});
    dos_realm_print_message(name != 0 ? name : REALM_FILE_ERROR_TEXT);
    mod_realm_exit(MODULE_EXIT_FILE_ERROR);
}

void realm_create_file()
{
    realm_enter(id(0x0066));
    RealmFrame f(2);
    uint16_t handle = f.local_offset(2);
    if (realm_call_far(dos_create_call, 0x007A, {f.arg(0), 0, handle}) != 0) {
        realm_call_far(file_error_exit, 0x0086, {f.arg(0)});
    }
    cpu.ax = f.local(2);
    f.leave();
    realm_return();
}

// Reads into the saved games' buffer, never past it.
void realm_read_whole_file()
{
    realm_enter(id(0x0104));
    RealmFrame f(4);
    uint16_t name = f.arg(0), offset = f.arg(1), segment = f.arg(2);
    uint16_t got = f.local_offset(4);
    uint16_t handle = realm_call_far(realm_open_data_item, 0x0114, {name, 0});
    f.set_local(2, handle);
    f.set_local(4, 0);
    auto room = static_cast<uint16_t>(std::min<uint32_t>(REALM_WHOLE_FILE_ROOM, 0x10000u - offset));
    if (realm_call_far(dos_read_call, 0x0136, {handle, offset, segment, room, got}) != 0) {
        realm_call_far(file_error_exit, 0x0142, {0});
    }
    realm_call_far(realm_close_data_item, 0x0150, {f.local(2)});
    cpu.ax = f.local(4);
    f.leave();
    realm_return();
}

// A failed read delivers nothing, which the decoder takes as the end of
// the data.
void realm_read_picture_chunk()
{
    realm_enter(id(REALM_READ_CHUNK_OFFSET));
    RealmFrame f(2);
    uint16_t got = f.local_offset(2);
    f.set_local(2, 0);
    realm_call_far(dos_read_call, 0x03FE,
                   {ds_word(REALM_PICTURE_SOURCE_HANDLE), REALM_PICTURE_INPUT_BUFFER, REALM_DATA_SEGMENT,
                    REALM_PICTURE_INPUT_SIZE, got});
    realm_set_ds16(REALM_PICTURE_INPUT_POSITION, REALM_PICTURE_INPUT_BUFFER);
    cpu.ax = f.local(2);
    f.leave();
    realm_return();
}

// The length word must describe a block the caller's buffer holds.
void realm_load_file_to_buffer()
{
    realm_enter(id(0x01FA));
    RealmFrame f(2);
    uint16_t offset = f.arg(0), segment = f.arg(1), name = f.arg(2);
    uint16_t return_segment = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 4));
    uint16_t handle = common_open_picture(files, name, 0x020A);
    f.set_local(2, handle);
    common_decoder_call([] { return pic_realm_read_header_word(); });
    if (pic_picture_damaged(&realm_picture_layout)) {
        common_picture_failure(files, name, "the file's data ends early");
    }
    uint32_t length = ds_word(REALM_PICTURE_LENGTH);
    bool nibbles = (realm_ds8(REALM_PICTURE_NIBBLE_MODE) & 1u) != 0;
    uint32_t bytes = nibbles ? length + (length & 1u) : length;
    if (length == 0) {
        common_picture_failure(files, name, "the file's length is 0");
    }
    if (bytes > load_room(return_segment, offset)) {
        common_picture_failure(files, name, "the file is larger than its buffer");
    }
    int result = common_decoder_call(
        [&] { return pic_realm_decode_pixels(offset, segment, static_cast<uint16_t>(length)); });
    if (result == PIC_DAMAGED) {
        common_picture_failure(files, name, "the file's data ends early");
    }
    realm_call_far(realm_close_data_item, 0x0238, {f.local(2)});
    cpu.ax = static_cast<uint16_t>(length);
    f.leave();
    realm_return();
}

// 512 bytes from the far source; its offset grows by 512 in its high byte.
void realm_picture_memory_refill()
{
    realm_enter(id(0x039C));
    RealmFrame f;
    realm_call_far(rtl_realm_far_copy, 0x03B6,
                   {ds_word(REALM_PICTURE_MEMORY_SOURCE + 2), ds_word(REALM_PICTURE_MEMORY_SOURCE),
                    REALM_DATA_SEGMENT, REALM_PICTURE_INPUT_BUFFER, REALM_PICTURE_INPUT_SIZE});
    realm_set_ds16(REALM_PICTURE_INPUT_POSITION, REALM_PICTURE_INPUT_BUFFER);
    uint16_t high = REALM_PICTURE_MEMORY_SOURCE + 1;
    realm_set_ds8(high, static_cast<uint8_t>(realm_ds8(high) + 2));
    cpu.ax = REALM_PICTURE_INPUT_SIZE;
    f.leave();
    realm_return();
}

void realm_picture_source_and_refill()
{
    realm_enter(id(0x03D2));
    RealmFrame f;
    realm_set_ds16(REALM_PICTURE_SOURCE_HANDLE, f.arg(0));
    realm_call_far(realm_read_picture_chunk, 0x03DE);
    f.leave();
    realm_return();
}
