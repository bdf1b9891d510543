// The shared archive and item layer. A file that fails ends the program
// with 99 and says why on standard error as well as on handle 2, which
// shows only under DOS_DEBUG. A short read of the archive's count means no
// entries, a short entry read ends the search: a damaged archive holds no
// more entries than it has bytes for.
#include "game/common/common_files.h"
#include "game/common/common_files_frame.h"

#include "drivers/picture.h"

#include <cstdio>
#include <string>

#include "machine/pc/flags.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/programs/module_links.h"
#include "machine/programs/picture_stubs.h"

namespace {

using namespace common_files_detail;

// Finds a named item in the open archive or opens it as a plain file, and draws pictures read from
// it. Arguments travel on the emulated stack and results come back in cpu.ax, so an answer must be
// taken before the next call. common_open_archive leaves its handle in m.archive_handle, which the
// search, the item open and both closing routines test. A picture is opened, made the decoder's
// source, has its header checked, then goes row by row through m.row_buffer to the page. A routine
// returns at once when its m.enter hook answers true.
constexpr uint16_t ENTRY_SIZE = 24, ENTRY_NAME_SIZE = 12, ENTRY_POSITION = 20;
constexpr uint16_t NO_ARCHIVE = 0xFFFF;

// The same flag steers common_file_call, so the frame looks for its arguments where that call put
// them: BP+4 after a near call, BP+6 after a far one.
struct Frame : FileFrame {
    Frame(const FileFamily& m, uint16_t locals) : FileFrame(locals, m.far_routines) {}
};

uint16_t row_room(const FileFamily& m)
{
    return m.row_room != 0 ? m.row_room : 320;
}

// A text of the data segment, for the messages of standard error; bounded
// so that a text without its zero ends at the segment.
std::string ds_text(const FileFamily& m, uint16_t offset)
{
    std::string text;
    // The position is 32 bits wide so that it can reach 10000h and stop; 16 bits would wrap to the
    // segment's start. From FFF0h at most 16 characters are read.
    for (uint32_t at = offset; at < 0x10000u && text.size() < 256; ++at) {
        auto c = static_cast<char>(pc_mem_read8(m.data_segment, static_cast<uint16_t>(at)));
        if (c == '\0') {
            break;
        }
        text += c;
    }
    return text;
}

[[noreturn]] void exit_program(const FileFamily& m, int status)
{
    // The same mark as common_decoder_call sets, but not put back afterwards: m.exit must not
    // return, as the line after it makes a return undefined behaviour.
    callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
    m.exit(status);
    __builtin_unreachable();
}

} // namespace

// Calls near or far as m.far_routines says; `ret` is the return offset. The callee's answer, if it
// has one, is then in cpu.ax.
void common_file_call(const FileFamily& m, void (*routine)(), uint16_t ret,
                      std::initializer_list<uint16_t> args)
{
    if (m.far_routines) {
        program_call_far(routine, cpu.cs, ret, args);
    } else {
        program_call(routine, ret, args);
    }
}

// A name of 0 stands for a picture decoded from memory. The switch to mode 3, the 80-column text
// mode, comes before the message.
void common_picture_failure(const FileFamily& m, uint16_t name, const char* reason)
{
    common_file_call(m, m.set_video_mode, m.ret_fatal_video, {3});
    std::string what = name != 0 ? ds_text(m, name) : "the picture in memory";
    std::fprintf(stderr, "%s: %s: %s\n", m.program, what.c_str(), reason);
    exit_program(m, MODULE_EXIT_FILE_ERROR);
}

uint16_t common_open_picture(const FileFamily& m, uint16_t name, uint16_t ret)
{
    common_file_call(m, m.open_item, ret, {name, 0});
    // Kept at once, because the next call may change AX. No failure is tested here:
    // common_open_item passes its own failures to m.fatal_error.
    uint16_t handle = cpu.ax;
    common_file_call(m, m.picture_source, static_cast<uint16_t>(ret + 6), {handle});
    return handle;
}

void common_read_row_header(const FileFamily& m, uint16_t name)
{
    common_decoder_call([&] { return m.read_header(); });
    // Damage is tested before the width, since a header that was cut short gives no width worth
    // judging.
    if (pic_picture_damaged(m.layout)) {
        common_picture_failure(m, name, "the picture's data ends early");
    }
    uint16_t width = word(m, m.picture_width);
    // This must pass before any row is decoded, because rows go into the fixed m.row_buffer. With
    // m.row_room at 0 a width of 320 passes and 321 ends the program.
    if (width > row_room(m)) {
        std::string reason = "the picture is wider than " + std::to_string(row_room(m)) + " pixels";
        common_picture_failure(m, name, reason.c_str());
    }
    if (width == 0 && m.refuse_empty_rows) {
        common_picture_failure(m, name, "the picture's rows are empty");
    }
}

// Every call writes to the same m.row_buffer, so the caller must use a row before asking for the
// next one.
void common_decode_row(const FileFamily& m, uint16_t name)
{
    int result = common_decoder_call([&] { return m.decode_row(m.row_buffer); });
    if (result == PIC_DAMAGED) {
        common_picture_failure(m, name, "the picture's data ends early");
    }
}

void common_fatal_file_error(const FileFamily& m)
{
    if (m.enter(m.id_fatal_error)) {
        return;
    }
    Frame f(m, 0);
    uint16_t name = f.arg(0);
    common_file_call(m, m.set_video_mode, m.ret_fatal_video, {3});
    // Read after the mode switch, which works only because common_set_video_mode puts the error
    // number back.
    auto error = static_cast<int16_t>(word(m, m.errno_word));
    auto count = static_cast<int16_t>(word(m, m.error_message_count));
    // A number outside the table takes the entry just past the last counted one. With a count of
    // 35, error 2 reads the pointer at byte 4 of the table, while 40 or -1 read entry 35 at byte
    // 70.
    int16_t index = error >= 0 && error < count ? error : count;
    std::string message = ds_text(m, word(m, static_cast<uint16_t>(m.error_messages + 2 * index)));
    // The prefix is left out both for a name offset of 0 and for an empty name.
    std::string named = name != 0 && pc_mem_read8(m.data_segment, name) != 0 ? ds_text(m, name) + ": " : "";
    common_file_call(m, m.print_error, m.ret_fatal_print, {name});
    std::fprintf(stderr, "%s: %s%s\n", m.program, named.c_str(), message.c_str());
    exit_program(m, MODULE_EXIT_FILE_ERROR);
}

// The error number of the failed operation survives the mode switch.
void common_set_video_mode(const FileFamily& m)
{
    if (m.enter(m.id_set_video_mode)) {
        return;
    }
    Frame f(m, 14);
    uint16_t kept = word(m, m.errno_word);
    uint16_t block = f.local_offset(14);
    // The first word of the 14-byte register block is AX. Masking clears AH, which selects
    // interrupt 10h's set-mode function, and leaves the mode in AL: 3 gives 0003h. The same block
    // receives the registers afterwards.
    set_ss_word(block, static_cast<uint16_t>(f.arg(0) & 0xFFu));
    common_file_call(m, m.interrupt_call, m.ret_video_interrupt, {0x10, block, block});
    set_word(m, m.errno_word, kept);
    f.leave_and_return();
}

// Answers a handle in AX, positioned at the item's first byte. For an archived item this is the
// archive's shared handle, so opening another item moves the position under a reader that has not
// finished.
void common_open_item(const FileFamily& m)
{
    if (m.enter(m.id_open_item)) {
        return;
    }
    Frame f(m, ENTRY_SIZE + 2);
    uint16_t name = f.arg(0);
    uint16_t entry = f.local_offset(ENTRY_SIZE);
    uint16_t handle = f.local_offset(ENTRY_SIZE + 2);
    // The search fills `entry` on the stack and answers 1 when it holds the matching entry; its
    // position field is meaningful only then.
    common_file_call(m, m.find_entry, m.ret_item_find, {name, entry});
    if (cpu.ax == 1) {
        uint16_t archive = word(m, m.archive_handle);
        uint16_t low = ss_word(static_cast<uint16_t>(entry + ENTRY_POSITION));
        uint16_t high = ss_word(static_cast<uint16_t>(entry + ENTRY_POSITION + 2));
        mod_note_game_item(ds_text(m, name).c_str(), true);
        common_file_call(m, m.seek, m.ret_item_seek, {archive, low, high});
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_item_seek_fatal, {name});
        }
        // The seek left its result in AX, so the handle has to be loaded again as the answer.
        cpu.ax = word(m, m.archive_handle);
    } else {
        common_file_call(m, m.dos_open, m.ret_item_open, {name, f.arg(1), handle});
        // This stands between the open and the test of its result, so it must leave cpu.ax
        // unchanged.
        mod_note_game_item(ds_text(m, name).c_str(), false);
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_item_open_fatal, {name});
        }
        cpu.ax = ss_word(handle);
    }
    f.leave_and_return();
}

// Answers 1 in AX with the matching entry left in the caller's buffer, or 0. The first match wins
// when a name occurs twice.
void common_find_entry(const FileFamily& m)
{
    if (m.enter(m.id_find_entry)) {
        return;
    }
    Frame f(m, 4);
    uint16_t name = f.arg(0);
    uint16_t entry = f.arg(1);
    uint16_t count = f.local_offset(2);
    uint16_t got = f.local_offset(4);
    uint16_t archive = word(m, m.archive_handle);
    cpu.ax = 0;
    if (archive != NO_ARCHIVE) {
        // The handle is shared with the items and may stand anywhere in the archive, so each
        // search goes back to the count at the start.
        common_file_call(m, m.seek, m.ret_find_seek, {archive, 0, 0});
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_find_seek_fatal, {0});
        }
        set_ss_word(got, 0);
        common_file_call(m, m.dos_read, m.ret_find_count, {archive, count, cpu.ss, 2, got});
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_find_count_fatal, {0});
        }
        if (ss_word(got) < 2) {
            set_ss_word(count, 0);
            mod_note_game_archive_cut();
        }
        bool found = false;
        for (;;) {
            // The count is tested as it was before the decrement: a count of 3 reads three
            // entries, and a count of 0 reads none, leaving FFFFh in the local.
            uint16_t n = ss_word(count);
            set_ss_word(count, static_cast<uint16_t>(n - 1));
            if (n == 0) {
                break;
            }
            set_ss_word(got, 0);
            // The entry is written through DS here but common_open_item reads it back through SS,
            // so the two must hold the same segment.
            common_file_call(m, m.dos_read, m.ret_find_entry, {archive, entry, cpu.ds, ENTRY_SIZE, got});
            if (cpu.ax != 0) {
                common_file_call(m, m.fatal_error, m.ret_find_entry_fatal, {0});
            }
            if (ss_word(got) < ENTRY_SIZE) {
                mod_note_game_archive_cut();
                break;
            }
            common_file_call(m, m.compare_nocase, m.ret_find_compare, {entry, name, ENTRY_NAME_SIZE});
            if (cpu.ax == 0) {
                found = true;
                break;
            }
        }
        cpu.ax = found ? 1 : 0;
    }
    f.leave_and_return();
}

// The archive's own handle stays open for the next item.
void common_close_file(const FileFamily& m)
{
    if (m.enter(m.id_close_file)) {
        return;
    }
    Frame f(m, 0);
    uint16_t handle = f.arg(0);
    // With no archive open the word is FFFFh, so a plain file's handle differs from it and is
    // closed.
    if (handle != word(m, m.archive_handle)) {
        common_file_call(m, m.dos_close, m.ret_close, {handle});
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_close_fatal, {0});
        }
    }
    f.leave_and_return();
}

// Answers 1 in AX, or 0 when the open fails. Failure is not fatal here: without an archive,
// common_open_item goes on to plain files.
void common_open_archive(const FileFamily& m)
{
    if (m.enter(m.id_open_archive)) {
        return;
    }
    Frame f(m, 2);
    uint16_t handle = f.local_offset(2);
    uint16_t open_archive = word(m, m.archive_handle);
    if (m.reopen_closes_archive && open_archive != NO_ARCHIVE) {
        // Its handle would otherwise stay open for the rest of the run.
        common_file_call(m, m.dos_close, m.ret_archive_close, {open_archive});
        // Cleared before the new open, so that a failure leaves no archive instead of a handle
        // already closed.
        set_word(m, m.archive_handle, NO_ARCHIVE);
    }
    common_file_call(m, m.dos_open, m.ret_archive_open, {f.arg(0), 0x8000, handle});
    mod_note_game_archive(ds_text(m, f.arg(0)).c_str(), cpu.ax == 0);
    if (cpu.ax != 0) {
        cpu.ax = 0;
    } else {
        set_word(m, m.archive_handle, ss_word(handle));
        cpu.ax = 1;
    }
    f.leave_and_return();
}

void common_close_archive(const FileFamily& m)
{
    if (m.enter(m.id_close_archive)) {
        return;
    }
    Frame f(m, 0);
    uint16_t archive = word(m, m.archive_handle);
    if (archive != NO_ARCHIVE) {
        common_file_call(m, m.dos_close, m.ret_archive_close, {archive});
        if (cpu.ax != 0) {
            common_file_call(m, m.fatal_error, m.ret_archive_close_fatal, {0});
        }
        // Later searches then answer 0 without touching the file, and a second close skips the DOS
        // call.
        set_word(m, m.archive_handle, NO_ARCHIVE);
    }
    mod_note_game_archive(nullptr, false);
    f.leave_and_return();
}

// DOS function 42h from the start of the file: 0, or the DOS error code.
void common_file_seek(const FileFamily& m)
{
    if (m.enter(m.id_seek)) {
        return;
    }
    Frame f(m, 14);
    uint16_t block = f.local_offset(14);
    set_ss_word(block, 0x4200);
    // The arguments are handle, low word, high word, but DOS wants BX = handle, CX = high, DX =
    // low, hence the crossed order. Position 00012345h arrives as 2345h, 0001h and leaves as CX =
    // 0001h, DX = 2345h.
    set_ss_word(static_cast<uint16_t>(block + 2), f.arg(0));
    set_ss_word(static_cast<uint16_t>(block + 4), f.arg(2));
    set_ss_word(static_cast<uint16_t>(block + 6), f.arg(1));
    common_file_call(m, m.dos_call, m.ret_seek_call, {block, block});
    // The word at 12 is the carry flag. Without carry AX holds the low half of the new position,
    // which must not pass for an error code, so 0 replaces it.
    cpu.ax = ss_word(static_cast<uint16_t>(block + 12)) == 0 ? 0 : ss_word(block);
    f.leave_and_return();
}

void common_picture_source(const FileFamily& m)
{
    if (m.enter(m.id_picture_source)) {
        return;
    }
    Frame f(m, 0);
    set_word(m, m.picture_handle, f.arg(0));
    // Position equal to end marks the input buffer as used up, so bytes left from an earlier
    // picture are not taken for this one.
    set_word(m, m.input_position, word(m, m.input_end));
    // A far pointer, offset first and segment in the next word.
    set_word(m, m.refill_routine, m.refill_offset);
    set_word(m, static_cast<uint16_t>(m.refill_routine + 2), m.code_segment);
    f.leave_and_return();
}

// (name, page) to the loader's (page, name).
void common_load_picture(const FileFamily& m)
{
    if (m.enter(m.id_load_picture)) {
        return;
    }
    Frame f(m, 0);
    common_file_call(m, m.picture_to_page, m.ret_load_to_page, {f.arg(1), f.arg(0)});
    f.leave_and_return();
}

// Row by row onto the page; a page holds 200 rows.
void common_picture_to_page(const FileFamily& m)
{
    if (m.enter(m.id_picture_to_page)) {
        return;
    }
    Frame f(m, 4);
    if (m.stack_check != nullptr) {
        // The stack check takes the frame size in AX; it must match the locals given to Frame
        // above.
        cpu.ax = 4;
        common_file_call(m, m.stack_check, static_cast<uint16_t>(m.id_picture_to_page + 6), {});
    }
    uint16_t page = f.arg(0);
    uint16_t name = f.arg(1);
    uint16_t handle = common_open_picture(m, name, m.ret_page_open);
    common_read_row_header(m, name);
    // Height is compared as signed here and in the loop, so 8000h and above counts as negative and
    // draws no rows.
    if (static_cast<int16_t>(word(m, m.picture_height)) > static_cast<int16_t>(m.max_picture_rows)) {
        common_picture_failure(m, name,
                               m.max_picture_rows == 200 ? "the picture is taller than 200 rows"
                                                         : "the picture is taller than its page");
    }
    for (int16_t row = 0; row < static_cast<int16_t>(word(m, m.picture_height)); ++row) {
        common_decode_row(m, name);
        common_gate(m.gate, m.gate_put_row, m.ret_page_put_row,
                    {m.row_buffer, page, static_cast<uint16_t>(row), word(m, m.picture_width)});
    }
    // Goes through m.close_file and not straight to DOS, so that an archived picture leaves the
    // archive open.
    common_file_call(m, m.close_file, m.ret_page_close, {handle});
    f.leave_and_return();
}
