// The per-module descriptor of the game programs' C run-time: where each
// program keeps the library's variables, the TraceIds of its members, its
// hook policy and its format-engine switches. Every family is written once
// over this record; a module's members are thin wrappers passing its record.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "machine/pc/cpu.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"

// The segment the programs' code was loaded at.
constexpr uint16_t RTL_CODE_SEGMENT = 0x27CC;

constexpr uint8_t RTL_HANDLE_DEVICE = 0x40;
constexpr uint8_t RTL_HANDLE_TEXT = 0x80;
constexpr uint8_t RTL_HANDLE_APPEND = 0x20;

constexpr uint8_t RTL_STREAM_READ = 0x01;
constexpr uint8_t RTL_STREAM_WRITE = 0x02;
constexpr uint8_t RTL_STREAM_UNBUFFERED = 0x04;
constexpr uint8_t RTL_STREAM_OWN_BUFFER = 0x08;
constexpr uint8_t RTL_STREAM_EOF = 0x10;
constexpr uint8_t RTL_STREAM_ERROR = 0x20;
constexpr uint8_t RTL_STREAM_STRING = 0x40;
constexpr uint8_t RTL_STREAM_READ_WRITE = 0x80;
constexpr uint8_t RTL_STREAM_RUNTIME_BUFFER = 0x01;

constexpr uint16_t RTL_HEAP_END = 0xFFFE;
constexpr uint16_t RTL_HEAP_REQUEST_LIMIT = 0xFFEE;

// Offsets of the format engine's words (RtlFormatState); 0 = not carried.
struct RtlFormatOffsets {
    uint16_t alternate, out_stream, pointer_conversion, upper_case, size_flags, plus_sign, left_adjust,
        arg_ptr, blank_sign, precision_given, unsigned_value, out_count, out_errors, precision,
        pointer_default_precision, convert_buffer, width, prefix_radix, pad_char;
};

// Where two copies of the format engine were written differently.
struct RtlFormatSwitches {
    bool zero_pad_strings;      // %05s pads with '0'
    bool pointer_width_split;   // %p with a width splits it between the halves
    bool short_pointer_h;       // %hp prints one word
    bool size_then_unknown_run; // a size letter before an unknown conversion starts the run at the letter
};

// TraceIds of the members (0: the module has no such member, or its
// callers report it).
struct RtlTraceIds {
    TraceId startup, init, restore_vectors, run_routine_table, run_far_routine_table;
    TraceId message_text, message_write, error_banner, fatal_error_exit, stack_check, null_pointer_check;
    TraceId parse_command_line, build_environment, startup_alloc, find_environment_value;
    TraceId error_code_return, minus_one_return, dos_error_return, dos_error_to_errno;
    TraceId dos_create, dos_open, dos_close, dos_read, dos_write, file_seek, dos_call, interrupt_call;
    TraceId is_device, read_key, key_available;
    TraceId heap_alloc, heap_search, heap_expand, heap_grow, heap_get_memory, heap_break, heap_resize_segment,
        stack_available;
    TraceId file_write, file_write_direct, file_write_text_return, file_write_raw, file_write_free_stack;
    TraceId stream_get_buffer, stream_flush_char, stream_temp_buffer;
    TraceId format_engine, format_to_string, format_to_string_va, print_error, format_read_number,
        format_char_in_set, format_put_char, format_put_padding, format_put_text, format_string_field,
        format_integer, format_float, format_number_field, format_put_sign, format_put_hex_prefix;
    TraceId string_length, string_copy, string_append, string_copy_bounded, string_compare_bounded,
        string_compare_nocase_bounded, far_copy, long_to_text, long_to_text_core, int_to_text, int_to_text_10,
        int_to_text_2, int_to_text_16, text_to_long, text_to_long_inner, absolute_value;
    TraceId long_multiply, long_divide, random_seed, random_next;
    TraceId bounded_copy_by_caller; // reported before a call of the bounded copy
    TraceId current_time, time_conversion, time_zone_setup, time_zone_body, time_text_to_long, daylight_test;
    // Files.
    TraceId dos_return_zero, bios_keyboard;
    // Time and strings.
    TraceId environment_compare; // the lookup's bounded compare, reported before each one
    TraceId string_upper, string_compare_nocase, memory_move, port_read_byte, set_jump, long_jump;
    // Long arithmetic.
    TraceId long_remainder, ulong_divide, long_multiply_assign, long_divide_assign;
    TraceId long_divide_by_caller; // reported before a call of the long divide
    // Streams.
    TraceId stream_flush, stream_end_temp_buffer, format_print, stream_open, stream_find_free,
        stream_open_file, file_open, file_create_attribute, stream_read, stream_fill, stream_close,
        stream_free_buffer, file_close, file_remove, file_read, memory_copy;
    // Errors and heap.
    TraceId heap_free, heap_search_fail, dos_free_memory;
};

struct RtlModule {
    const char* name;
    uint16_t data_segment;
    uint16_t code_segment; // CS as loaded (0: RTL_CODE_SEGMENT)
    TraceHook RuntimeHooks::*trace_hook;
    OverrideHook RuntimeHooks::*override_hook;
    bool override_skips; // a non-zero override answer takes the call

    // Calls through stored near pointers (the caller pushed the return
    // offset) and far pointers; empty: the unknown-call report (FFFFh).
    void (*near_call)(uint16_t offset);
    void (*far_call)(uint16_t segment, uint16_t offset);

    // Start-up constants.
    uint16_t stack_offset, zero_area, zero_area_size;
    uint16_t main_return; // return offset pushed before main
    void (*main)();
    uint16_t divide_routine; // the library's int 0 routine
    uint16_t near_table_first, near_table_end, far_table_first, far_table_end;
    uint16_t near_table_return, far_table_return, banner_hook_return, exit_routine_return;
    // Return offsets the start-up pushes (0: the battle's layout, offsets
    // from the start-up's own): the stack-overflow banner and message, the
    // initialisation, the environment and the argument set-up.
    uint16_t overflow_banner_return, overflow_message_return, init_return, environment_return,
        arguments_return;
    // Return offsets inside the initialisation (0: the battle's layout): the
    // two floating-point start-up calls, the far and the near table walk.
    uint16_t init_float_return, init_float_second_return, init_far_table_return, init_near_table_return;
    uint16_t float_first_args; // AX and DX/DS of the first floating-point call; 0: DX = DS = PSP
    bool empty_setup;          // the environment and argument set-up are empty routines
    // When set, main's status goes straight to the module exit (signed);
    // else the program ends through int 21h AH=4Ch.
    void (*module_exit)(int code);

    // RtlGlobals.
    uint16_t data_size, stack_top, exit_routine, segment_table, segment_table_last, file_info_marker,
        saved_divide_vector, errno_word, psp_segment, dos_major, dos_minor, dos_error, handle_count,
        handle_flags, argc, argv, envp, program_name, extra_vector, banner_hook, stack_limit, return_save,
        error_map, heap, getch_slot, float_hook, float_args, message_table;

    // Streams.
    uint16_t stream_table, stream_extra_table;
    bool extra_by_handle;
    uint16_t stream_buffer_count, stdout_buffer, stderr_buffer, temp_buffer, temp_saved_flag;

    // Formatted output.
    RtlFormatOffsets format;
    RtlFormatSwitches format_switches;
    uint16_t format_buffer_size; // the engine's text buffer below BP (0: 354)
    uint16_t format_frame_size;  // what the engine's stack probe reserves (0: 356)
    uint16_t format_flag_chars, null_text_far, null_text_near, float_convert_hook, float_trim_hook,
        float_point_hook, float_sign_hook, error_separator, error_line_end, error_texts, error_text_count;

    // Random numbers and time.
    uint16_t random_seed;
    uint16_t timezone, daylight, tzname_std, tzname_dst, tz_done, tz_variable_name, month_end_days,
        char_classes;

    // Code offsets of the divide instructions whose faults are reported.
    uint16_t long_divide_fault;

    // The return offset the environment builder pushes for its allocation
    // (0: the builder's own offset).
    uint16_t environment_alloc_return;
    bool environment_counts_empty; // an empty block counts one empty string

    RtlTraceIds ids;

    // Files.
    uint16_t write_stack_minimum; // free stack a text write needs (0: 168)
    // Time and strings.
    uint16_t time_conversion_return; // the current time calls the conversion with its arguments (0: inline)
    bool char_classes_signed;        // a character indexes its class sign-extended
    bool string_word_append;         // the append moves words and answers the destination
    uint16_t key_check_ax;           // AX of the key check's DOS call (0: 0B00h)
    // Long arithmetic.
    bool far_members; // a call between the module's members pushes its code segment
    void (*long_multiply_member)();
    void (*long_divide_member)();
    // Code offsets of the word divides after the first (long_divide_fault):
    // the single-word path's second (0: the first error's answer is the
    // result) and the shifted path's.
    uint16_t long_divide_low_fault, long_divide_shifted_fault;
    uint16_t long_remainder_fault, long_remainder_low_fault, long_remainder_shifted_fault;
    uint16_t ulong_divide_fault, ulong_divide_low_fault, ulong_divide_shifted_fault;
    // Non-zero: the divide forms q times the divisor by calling its multiply
    // (the return offset), with no carry test.
    uint16_t long_divide_multiply_return;
    // Return offsets of the calls of the multiply and the divide (random
    // number: 0, the product without the call).
    uint16_t random_multiply_return, multiply_assign_return, divide_assign_return;
    // Streams.
    uint16_t last_stream, file_mask, default_mode, temp_directory, temp_separator;
    // Only stdout takes a static buffer, and not on a device; a stream the
    // heap cannot serve writes unbuffered (the melee's flush of a character).
    bool stdout_only_static;
    // The integer to text converts in any radix through the long conversion,
    // signed in radix 10 (the title's and the strategic program's copy).
    uint16_t int_to_text_divide;  // code offset of its first divide
    bool print_error_length_body; // perror measures its texts with the string length's body
    // Errors and heap.
    // The heap's own words (the battle keeps them inside its descriptor).
    uint16_t far_heap_first, far_heap_last, heap_quantum, heap_passes;
    bool heap_walk_on_at_end;        // after growing, the search walks on at the new end word
    bool heap_resize_takes_cx;       // the segment resize takes its segment in CX, not from the frame
    bool heap_refusal_answers_break; // a refused get memory answers the break in AX
    uint16_t message_lookup_return;  // the message write's call of the lookup (0: write + 6)
    bool message_lookup_inline;      // the lookup is part of the write, its TraceId reported there
    uint16_t banner_first_return, banner_second_return; // 0: banner + 6 and + 16
    uint16_t fatal_banner_return, fatal_message_return; // 0: the fatal exit's own offset
    // The environment and argument set-up as the program's named members
    // (empty: the family's).
    void (*build_environment_member)();
    void (*parse_command_line_member)();
    uint16_t restore_float_return; // the vector restore's floating-point call (0: its offset + 10h)
};

// ---- Entering and leaving members ----

// Sets CS and reports the TraceId (0: its callers report it); true when the
// module's override took the call.
bool rtl_enter(const RtlModule& m, TraceId id);

// push bp; mov bp, sp ... mov sp, bp; pop bp.
struct RtlFrame {
    RtlFrame()
    {
        pc_push(cpu.bp);
        cpu.bp = cpu.sp;
    }
    uint16_t arg(int index) const;
    void leave() const
    {
        cpu.sp = cpu.bp;
        cpu.bp = pc_pop();
    }
};

// The near return: pops the return offset, and callee-popped bytes.
inline void rtl_return(uint16_t popped = 0)
{
    pc_pop();
    cpu.sp = static_cast<uint16_t>(cpu.sp + popped);
}

// A near call of a member as the DOS program made it: the arguments pushed
// last first, the return offset, the body, then the caller removes them.
template <typename F>
void rtl_call(uint16_t return_offset, std::initializer_list<uint16_t> args, F body)
{
    const uint16_t* last = args.begin() + args.size();
    while (last != args.begin()) {
        pc_push(*--last);
    }
    pc_push(return_offset);
    body();
    cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size());
}

// ---- Data-segment access ----

inline uint8_t rtl_read8(const RtlModule& m, uint16_t offset)
{
    return pc_read8(m.data_segment, offset);
}
inline void rtl_write8(const RtlModule& m, uint16_t offset, uint8_t value)
{
    pc_write8(m.data_segment, offset, value);
}
inline uint16_t rtl_read16(const RtlModule& m, uint16_t offset)
{
    return pc_read16(m.data_segment, offset);
}
inline void rtl_write16(const RtlModule& m, uint16_t offset, uint16_t value)
{
    pc_write16(m.data_segment, offset, value);
}
inline uint16_t rtl_add(uint16_t a, int b)
{
    return static_cast<uint16_t>(a + b);
}

// ---- Reaching DOS, stored pointers and the end of the program ----

// Raises the interrupt on the CpuState; true when the carry came back set.
bool rtl_interrupt(uint8_t number);

// A call through a stored near pointer (return offset pushed here).
void rtl_call_near_pointer(const RtlModule& m, uint16_t offset, uint16_t return_offset);
// A call through a stored far pointer (return address 27CC:return pushed).
void rtl_call_far_pointer(const RtlModule& m, uint16_t segment, uint16_t offset, uint16_t return_offset);

// The module's exit with the status: int 21h AH=4Ch, which the module's
// DOS terminate takes; does not return.
[[noreturn]] void rtl_exit_program(const RtlModule& m, uint8_t status);

// The emulated divide error of the instruction at the code offset; comes
// back only where a handler of the program took it (its answer in DX:AX).
void rtl_divide_error(const RtlModule& m, uint16_t code_offset);
