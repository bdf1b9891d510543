// The archive and item layer that the title and the duel share: named items
// found in the open DataArchive or else opened as plain files, the seek,
// closing, the picture source and pictures onto a page row by row, the
// fatal file path. Written once over a record of each program's offsets,
// TraceIds, return offsets and hook policy; each program's named routines
// are thin wrappers.
#pragma once

#include <cstdint>

#include "game/common/common_call.h"
#include "machine/pc/callback_stack.h"
#include "machine/programs/picture_layout.h"

struct FileFamily {
    const char* program; // the prefix of its lines on standard error
    uint16_t data_segment;
    CommonEnter enter;
    CommonExit exit;
    CommonGate gate;
    int gate_put_row;
    // The program's own routines the layer calls.
    void (*seek)();
    void (*find_entry)();
    void (*fatal_error)();
    void (*set_video_mode)();
    void (*picture_source)();
    void (*close_file)();
    void (*open_item)();
    void (*picture_to_page)();
    // Its run-time's members.
    void (*dos_open)();
    void (*dos_close)();
    void (*dos_read)();
    void (*dos_call)();
    void (*interrupt_call)();
    void (*compare_nocase)();
    void (*print_error)();
    // The picture decoder's stubs and layout.
    uint16_t (*read_header)();
    int (*decode_row)(uint16_t offset);
    const PictureDecoderLayout* layout;
    // Data-segment words.
    uint16_t archive_handle, errno_word, error_messages, error_message_count;
    uint16_t picture_handle, input_position, input_end, refill_routine, refill_offset, code_segment;
    uint16_t picture_width, picture_height, row_buffer;
    // TraceIds.
    TraceId id_fatal_error, id_set_video_mode, id_open_item, id_find_entry, id_close_file, id_open_archive,
        id_close_archive, id_seek, id_picture_source, id_load_picture, id_picture_to_page;
    // Return offsets of the calls each routine makes.
    uint16_t ret_fatal_video, ret_fatal_print, ret_video_interrupt;
    uint16_t ret_item_find, ret_item_seek, ret_item_seek_fatal, ret_item_open, ret_item_open_fatal;
    uint16_t ret_find_seek, ret_find_seek_fatal, ret_find_count, ret_find_count_fatal, ret_find_entry,
        ret_find_entry_fatal, ret_find_compare;
    uint16_t ret_close, ret_close_fatal, ret_archive_open, ret_archive_close, ret_archive_close_fatal;
    uint16_t ret_seek_call, ret_load_to_page, ret_page_open, ret_page_put_row, ret_page_close;

    // ---- The fights' further routines (common_file_io.cpp) --------------------------
    // The rows a page holds; the run-time's stack check at the entry of the
    // file and picture routines (AX = the frame size), when the program has one.
    uint16_t max_picture_rows = 200;
    void (*stack_check)() = nullptr;
    void (*dos_create)() = nullptr;
    void (*dos_write)() = nullptr;
    void (*far_copy)() = nullptr;
    void (*create_file)() = nullptr;
    void (*file_refill)() = nullptr; // far
    uint16_t input_buffer = 0, memory_source = 0, memory_refill_offset = 0;
    int gate_work_begin = 31, gate_work_row = 30, gate_work_end = 29;
    // TraceIds; the calls' return offsets follow from each routine's own.
    TraceId id_create_file = 0, id_read_file = 0, id_read_file_far = 0, id_write_file = 0,
            id_load_picture_page = 0, id_load_to_work = 0, id_from_memory = 0, id_first_block = 0,
            id_file_refill = 0, id_memory_refill = 0;
};

void common_fatal_file_error(const FileFamily& m);
void common_set_video_mode(const FileFamily& m);
void common_open_item(const FileFamily& m);
void common_find_entry(const FileFamily& m);
void common_close_file(const FileFamily& m);
void common_open_archive(const FileFamily& m);
void common_close_archive(const FileFamily& m);
void common_file_seek(const FileFamily& m);
void common_picture_source(const FileFamily& m);
void common_load_picture(const FileFamily& m);
void common_picture_to_page(const FileFamily& m);

// The fights' further routines. Reads never run past their buffer's
// segment; (name, page) keeps the picture's handle open.
void common_create_file(const FileFamily& m);          // (name)
void common_read_file(const FileFamily& m);            // (name, buffer)
void common_read_file_far(const FileFamily& m);        // (name, offset, segment)
void common_write_file(const FileFamily& m);           // (name, offset, segment, count)
void common_load_picture_page(const FileFamily& m);    // (name, page)
void common_load_picture_to_work(const FileFamily& m); // (name)
void common_decode_from_memory(const FileFamily& m);   // (segment, page)
void common_picture_first_block(const FileFamily& m);  // (handle)
void common_file_refill(const FileFamily& m);          // far
void common_memory_refill(const FileFamily& m);        // far
// The far-call gate: the two refills at segment 0000h, 1000h or the code
// segment; anything else is the unknown call.
void common_picture_refill(const FileFamily& m, uint16_t segment, uint16_t offset);

// For a program's other loaders: a picture the buffers cannot hold, or
// whose data ran out, ends the run with 99 and a line naming the file.
[[noreturn]] void common_picture_failure(const FileFamily& m, uint16_t name, const char* reason);
// Opens the item and sets it as the picture source (its return offset and
// the next 6 bytes'); answers the handle.
uint16_t common_open_picture(const FileFamily& m, uint16_t name, uint16_t ret);
// The header; the width must fit the row buffer.
void common_read_row_header(const FileFamily& m, uint16_t name);
void common_decode_row(const FileFamily& m, uint16_t name);
// A decoder stub's call: SP - 4 marks where its callbacks build frames.
template <typename F>
auto common_decoder_call(F stub)
{
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    auto result = stub();
    callback_stack_top = cpu.sp;
    return result;
}
