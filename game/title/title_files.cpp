// The title's file layer and picture loaders: named items found in the
// open DataArchive or else opened as plain files, the decoder's 512-byte
// refill, and pictures onto a page, into the work buffer or into memory. A
// file that fails ends the module with 99 and says why on standard error.
#include <cstdio>
#include <string>

#include "drivers/picture.h"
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

constexpr uint16_t DS = TITLE_DATA_SEGMENT;

// The data segment's words, through the title's one pair of accessors.
constexpr auto word = title_ds16;
constexpr auto set_word = title_set_ds16;
uint16_t ss_word(uint16_t offset)
{
    return pc_title_mem_read16(cpu.ss, offset);
}
void set_ss_word(uint16_t offset, uint16_t value)
{
    pc_title_mem_write16(cpu.ss, offset, value);
}

TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// A text of the data segment, for the messages of standard error; bounded
// so that a text without its zero ends at the segment.
std::string ds_text(uint16_t offset)
{
    std::string text;
    for (uint32_t at = offset; at < 0x10000u && text.size() < 256; ++at) {
        auto c = static_cast<char>(pc_title_mem_read8(DS, static_cast<uint16_t>(at)));
        if (c == '\0') {
            break;
        }
        text += c;
    }
    return text;
}

[[noreturn]] void exit_module(int status)
{
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    mod_title_exit(status);
}

// A picture the buffers cannot hold, or one whose data ran out: the file's
// name and the reason, text mode, 99.
[[noreturn]] void picture_failure(uint16_t name, const char* reason)
{
    title_call(title_set_video_mode, 0x45C4, {3});
    std::fprintf(stderr, "overture: %s: %s\n", ds_text(name).c_str(), reason);
    exit_module(MODULE_EXIT_FILE_ERROR);
}

// Calls a decoder stub as the program did: SP - 4 marks where its
// callbacks build their frames.
template <typename F>
auto decoder_call(F stub)
{
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    auto result = stub();
    callback_stack_top = cpu.sp;
    return result;
}

bool picture_damaged()
{
    return pic_picture_damaged(&title_picture_layout);
}

// Opens the item and reads its header; the width must fit the row buffer.
uint16_t open_picture(uint16_t name, uint16_t ret)
{
    title_call(title_open_data_item, ret, {name, 0});
    uint16_t handle = cpu.ax;
    title_call(title_picture_from_file, static_cast<uint16_t>(ret + 6), {handle});
    return handle;
}

void decode_row(uint16_t name)
{
    int result = decoder_call([] { return pic_title_decode_row(TITLE_PICTURE_ROW_BUFFER); });
    if (result == PIC_DAMAGED) {
        picture_failure(name, "the picture's data ends early");
    }
}

void read_row_header(uint16_t name)
{
    decoder_call([] { return pic_title_read_header(); });
    if (picture_damaged()) {
        picture_failure(name, "the picture's data ends early");
    }
    if (word(TITLE_PICTURE_WIDTH) > TITLE_PICTURE_ROW_SIZE) {
        picture_failure(name, "the picture is wider than 320 pixels");
    }
}

} // namespace

void title_file_fatal_error()
{
    title_enter(id(0x45B9));
    TitleFrame f;
    uint16_t name = f.arg(0);
    title_call(title_set_video_mode, 0x45C4, {3});
    // Handle 2 shows only under DOS_DEBUG: the same message for the user.
    auto error = static_cast<int16_t>(word(TITLE_ERRNO));
    auto count = static_cast<int16_t>(word(TITLE_ERROR_MESSAGE_COUNT));
    int16_t index = error >= 0 && error < count ? error : count;
    std::string message = ds_text(word(static_cast<uint16_t>(TITLE_ERROR_MESSAGES + 2 * index)));
    std::string named = name != 0 && pc_title_mem_read8(DS, name) != 0 ? ds_text(name) + ": " : "";
    title_call(rtl_title_print_error, 0x45CD, {name});
    std::fprintf(stderr, "overture: %s%s\n", named.c_str(), message.c_str());
    exit_module(MODULE_EXIT_FILE_ERROR);
}

// The error number of the failed operation survives the mode switch.
void title_set_video_mode()
{
    title_enter(id(0x45E5));
    TitleFrame f(14);
    uint16_t kept = word(TITLE_ERRNO);
    uint16_t block = f.local_offset(14);
    set_ss_word(block, static_cast<uint16_t>(f.arg(0) & 0xFFu));
    title_call(rtl_title_interrupt_call, 0x4605, {0x10, block, block});
    set_word(TITLE_ERRNO, kept);
    f.leave();
    title_return();
}

void title_open_data_item()
{
    title_enter(id(0x40F4));
    TitleFrame f(TITLE_ARCHIVE_ENTRY_SIZE + 2);
    uint16_t name = f.arg(0);
    uint16_t entry = f.local_offset(TITLE_ARCHIVE_ENTRY_SIZE);
    uint16_t handle = f.local_offset(TITLE_ARCHIVE_ENTRY_SIZE + 2);
    title_call(title_file_find_entry, 0x4106, {name, entry});
    if (cpu.ax == 1) {
        uint16_t archive = word(TITLE_ARCHIVE_HANDLE);
        uint16_t low = ss_word(static_cast<uint16_t>(entry + TITLE_ARCHIVE_ENTRY_OFFSET));
        uint16_t high = ss_word(static_cast<uint16_t>(entry + TITLE_ARCHIVE_ENTRY_OFFSET + 2));
        title_call(title_file_seek, 0x4121, {archive, low, high});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x412D, {name});
        }
        cpu.ax = word(TITLE_ARCHIVE_HANDLE);
    } else {
        title_call(rtl_title_dos_open, 0x4147, {name, f.arg(1), handle});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x4153, {name});
        }
        cpu.ax = ss_word(handle);
    }
    f.leave();
    title_return();
}

// A directory read short of its count or of an entry ends the search: a
// damaged archive holds no more entries than it has bytes for.
void title_file_find_entry()
{
    title_enter(id(0x4694));
    TitleFrame f(4);
    uint16_t name = f.arg(0);
    uint16_t entry = f.arg(1);
    uint16_t count = f.local_offset(2);
    uint16_t got = f.local_offset(4);
    uint16_t archive = word(TITLE_ARCHIVE_HANDLE);
    cpu.ax = 0;
    if (archive != TITLE_NO_ARCHIVE) {
        title_call(title_file_seek, 0x46AE, {archive, 0, 0});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x46B8, {0});
        }
        set_ss_word(got, 0);
        title_call(rtl_title_dos_read, 0x46CE, {archive, count, cpu.ss, 2, got});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x46D8, {0});
        }
        if (ss_word(got) < 2) {
            set_ss_word(count, 0);
        }
        bool found = false;
        for (;;) {
            uint16_t n = ss_word(count);
            set_ss_word(count, static_cast<uint16_t>(n - 1));
            if (n == 0) {
                break;
            }
            set_ss_word(got, 0);
            title_call(rtl_title_dos_read, 0x4701, {archive, entry, cpu.ds, TITLE_ARCHIVE_ENTRY_SIZE, got});
            if (cpu.ax != 0) {
                title_call(title_file_fatal_error, 0x470B, {0});
            }
            if (ss_word(got) < TITLE_ARCHIVE_ENTRY_SIZE) {
                break;
            }
            title_call(rtl_title_string_compare_nocase_bounded, 0x471E,
                       {entry, name, TITLE_ARCHIVE_NAME_SIZE});
            if (cpu.ax == 0) {
                found = true;
                break;
            }
        }
        cpu.ax = found ? 1 : 0;
    }
    f.leave();
    title_return();
}

// The archive's own handle stays open for the next item.
void title_close_file()
{
    title_enter(id(0x419D));
    TitleFrame f;
    uint16_t handle = f.arg(0);
    if (handle != word(TITLE_ARCHIVE_HANDLE)) {
        title_call(rtl_title_dos_close, 0x41AE, {handle});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x41BA, {0});
        }
    }
    f.leave();
    title_return();
}

void title_open_archive()
{
    title_enter(id(0x461C));
    TitleFrame f(2);
    uint16_t handle = f.local_offset(2);
    title_call(rtl_title_dos_open, 0x4630, {f.arg(0), 0x8000, handle});
    if (cpu.ax != 0) {
        cpu.ax = 0;
    } else {
        set_word(TITLE_ARCHIVE_HANDLE, ss_word(handle));
        cpu.ax = 1;
    }
    f.leave();
    title_return();
}

void title_close_archive()
{
    title_enter(id(0x4656));
    TitleFrame f;
    uint16_t archive = word(TITLE_ARCHIVE_HANDLE);
    if (archive != TITLE_NO_ARCHIVE) {
        title_call(rtl_title_dos_close, 0x4668, {archive});
        if (cpu.ax != 0) {
            title_call(title_file_fatal_error, 0x4674, {0});
        }
        set_word(TITLE_ARCHIVE_HANDLE, TITLE_NO_ARCHIVE);
    }
    f.leave();
    title_return();
}

void title_file_seek()
{
    title_enter(id(0x4759));
    TitleFrame f(14);
    uint16_t block = f.local_offset(14);
    set_ss_word(block, 0x4200);
    set_ss_word(static_cast<uint16_t>(block + 2), f.arg(0));
    set_ss_word(static_cast<uint16_t>(block + 4), f.arg(2));
    set_ss_word(static_cast<uint16_t>(block + 6), f.arg(1));
    title_call(rtl_title_dos_call, 0x477B, {block, block});
    cpu.ax = ss_word(static_cast<uint16_t>(block + 12)) == 0 ? 0 : ss_word(block);
    f.leave();
    title_return();
}

void title_picture_from_file()
{
    title_enter(id(0x4501));
    TitleFrame f;
    set_word(TITLE_PICTURE_FILE_HANDLE, f.arg(0));
    set_word(TITLE_PICTURE_INPUT_POSITION, word(TITLE_PICTURE_INPUT_END));
    set_word(TITLE_PICTURE_REFILL_ROUTINE, TITLE_REFILL_OFFSET);
    set_word(static_cast<uint16_t>(TITLE_PICTURE_REFILL_ROUTINE + 2), TITLE_CODE_SEGMENT);
    f.leave();
    title_return();
}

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
    TitleFrame f(2, true);
    uint16_t got = f.local_offset(2);
    set_ss_word(got, 0);
    title_call(
        rtl_title_dos_read, 0x45A0,
        {word(TITLE_PICTURE_FILE_HANDLE), TITLE_PICTURE_INPUT_BUFFER, cpu.ds, TITLE_PICTURE_INPUT_SIZE, got});
    set_word(TITLE_PICTURE_INPUT_POSITION, TITLE_PICTURE_INPUT_BUFFER);
    cpu.ax = ss_word(got);
    f.leave();
    title_far_return();
}

void title_load_picture()
{
    title_enter(id(0x4411));
    TitleFrame f;
    title_call(title_load_picture_to_page, 0x441F, {f.arg(1), f.arg(0)});
    f.leave();
    title_return();
}

// Row by row onto the page; a page holds 200 rows.
void title_load_picture_to_page()
{
    title_enter(id(0x42D3));
    TitleFrame f(4);
    uint16_t page = f.arg(0);
    uint16_t name = f.arg(1);
    uint16_t handle = open_picture(name, 0x42E3);
    read_row_header(name);
    if (static_cast<int16_t>(word(TITLE_PICTURE_HEIGHT)) > 200) {
        picture_failure(name, "the picture is taller than 200 rows");
    }
    for (int16_t row = 0; row < static_cast<int16_t>(word(TITLE_PICTURE_HEIGHT)); ++row) {
        decode_row(name);
        title_gate(GFX_PUT_ROW, 0x4322,
                   {TITLE_PICTURE_ROW_BUFFER, page, static_cast<uint16_t>(row), word(TITLE_PICTURE_WIDTH)});
    }
    title_call(title_close_file, 0x433D, {handle});
    f.leave();
    title_return();
}

void title_load_picture_to_work()
{
    title_enter(id(0x4392));
    TitleFrame f(4);
    uint16_t name = f.arg(0);
    uint16_t handle = open_picture(name, 0x43A0);
    read_row_header(name);
    title_gate(GFX_IMAGE_BEGIN, 0x43BF, {word(TITLE_PICTURE_WIDTH), word(TITLE_PICTURE_HEIGHT)});
    for (int16_t row = 0; row < static_cast<int16_t>(word(TITLE_PICTURE_HEIGHT)); ++row) {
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
    uint16_t handle = open_picture(name, 0x4352);
    decoder_call([] { return pic_title_read_header_word(); });
    if (picture_damaged()) {
        picture_failure(name, "the picture's data ends early");
    }
    uint32_t length = word(TITLE_PICTURE_LENGTH);
    bool nibbles = (pc_title_mem_read8(DS, TITLE_PICTURE_NIBBLE_MODE) & 1u) != 0;
    uint32_t bytes = nibbles ? 2u * ((length + 1u) / 2u) : length;
    if (bytes > capacity) {
        picture_failure(name, "the picture is larger than its buffer");
    }
    int result =
        decoder_call([&] { return pic_title_decode_pixels(offset, segment, static_cast<uint16_t>(length)); });
    if (result == PIC_DAMAGED) {
        picture_failure(name, "the picture's data ends early");
    }
    title_call(title_close_file, 0x4380, {handle});
    cpu.ax = word(TITLE_PICTURE_LENGTH);
    f.leave();
    title_return();
}
