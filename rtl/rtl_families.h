// The families of the game programs' C run-time, each written once over a
// module's RtlModule record. Members work on the CpuState and the emulated
// stack as the DOS library did: the caller pushed the arguments and the
// return offset; a member pops the return offset (and, for the long
// arithmetic, its arguments) before it comes back.
#pragma once

#include <cstdint>

#include "rtl/rtl_module.h"

void rtl_dos_error_to_errno_body(const RtlModule& m);
void rtl_dos_error_to_errno(const RtlModule& m);
void rtl_error_code_form(const RtlModule& m);
void rtl_minus_one_form(const RtlModule& m);
void rtl_errno_form(const RtlModule& m);
void rtl_dos_error_return(const RtlModule& m);
void rtl_dos_create(const RtlModule& m);
void rtl_dos_open(const RtlModule& m);
void rtl_dos_close(const RtlModule& m);
void rtl_dos_read_body(const RtlModule& m);
void rtl_dos_read(const RtlModule& m);
void rtl_dos_write(const RtlModule& m);
void rtl_file_seek(const RtlModule& m);
void rtl_dos_call(const RtlModule& m);
void rtl_interrupt_call(const RtlModule& m);
void rtl_interrupt_call_four(const RtlModule& m);
void rtl_is_device(const RtlModule& m);
void rtl_read_key(const RtlModule& m);
void rtl_key_available(const RtlModule& m);
void rtl_string_length_body(const RtlModule& m, bool scan);
void rtl_string_length(const RtlModule& m, bool scan);
void rtl_string_copy_body(const RtlModule& m, bool word_copy);
void rtl_string_copy(const RtlModule& m, bool word_copy);
void rtl_string_append(const RtlModule& m);
void rtl_string_copy_bounded(const RtlModule& m);
void rtl_string_compare_bounded(const RtlModule& m);
void rtl_string_compare_nocase_bounded(const RtlModule& m);
void rtl_far_copy(const RtlModule& m);
void rtl_long_to_text(const RtlModule& m);
void rtl_long_to_text_core(const RtlModule& m);
void rtl_int_to_text(const RtlModule& m);
// The digits of value in the radix, zero-terminated, a '-' first when sign
// is set and the radix is 10; answers where the digits begin. Radix 0 is the
// conversion's divide error, radix 1 writes nothing.
uint16_t rtl_put_long_digits(const RtlModule& m, uint32_t value, uint16_t out, uint16_t radix, bool sign);
uint32_t rtl_text_to_long_value(const RtlModule& m, uint16_t text);
void rtl_text_to_long(const RtlModule& m);
void rtl_text_to_long_inner(const RtlModule& m); // the second entry
void rtl_absolute_value(const RtlModule& m);
uint32_t rtl_long_product(uint32_t a, uint32_t b);
void rtl_long_multiply(const RtlModule& m);
void rtl_long_divide(const RtlModule& m);
uint16_t rtl_random_step(const RtlModule& m);
void rtl_random_seed(const RtlModule& m);
void rtl_random_next(const RtlModule& m);
void rtl_message_text(const RtlModule& m);
void rtl_message_write_body(const RtlModule& m);
void rtl_message_write(const RtlModule& m);
void rtl_error_banner_body(const RtlModule& m);
void rtl_error_banner(const RtlModule& m);
[[noreturn]] void rtl_fatal_error(const RtlModule& m, uint16_t number);
void rtl_fatal_error_exit(const RtlModule& m);
void rtl_stack_check(const RtlModule& m);
void rtl_null_pointer_check(const RtlModule& m);
void rtl_parse_command_line(const RtlModule& m);
void rtl_startup_alloc(const RtlModule& m);
void rtl_build_environment(const RtlModule& m);
void rtl_find_environment_value(const RtlModule& m);
int rtl_startup(const RtlModule& m);
void rtl_run_routine_table(const RtlModule& m);
void rtl_run_far_routine_table(const RtlModule& m);
void rtl_init(const RtlModule& m);
void rtl_restore_vectors(const RtlModule& m);
void rtl_heap_alloc(const RtlModule& m);
void rtl_heap_search(const RtlModule& m);
void rtl_heap_expand(const RtlModule& m);
void rtl_heap_grow(const RtlModule& m);
void rtl_heap_get_memory(const RtlModule& m);
void rtl_heap_break(const RtlModule& m);
void rtl_heap_resize_segment(const RtlModule& m);
void rtl_stack_available(const RtlModule& m);
void rtl_file_write(const RtlModule& m);
void rtl_file_write_body(const RtlModule& m);
void rtl_file_write_raw(const RtlModule& m);
void rtl_stream_get_buffer(const RtlModule& m);
void rtl_stream_flush_char(const RtlModule& m);
void rtl_stream_temp_buffer(const RtlModule& m);
void rtl_format_put_char(const RtlModule& m);
void rtl_format_put_padding(const RtlModule& m);
void rtl_format_put_text(const RtlModule& m);
void rtl_format_put_sign(const RtlModule& m);
void rtl_format_put_hex_prefix(const RtlModule& m);
void rtl_format_char_in_set(const RtlModule& m);
void rtl_format_read_number(const RtlModule& m);
void rtl_format_number_field(const RtlModule& m);
void rtl_format_integer(const RtlModule& m);
void rtl_format_float(const RtlModule& m);
void rtl_format_string_field(const RtlModule& m);
void rtl_format_engine(const RtlModule& m);
void rtl_format_to_string(const RtlModule& m);
void rtl_format_to_string_va(const RtlModule& m);
void rtl_print_error(const RtlModule& m);
void rtl_current_time(const RtlModule& m);
void rtl_is_daylight_saving(const RtlModule& m);
uint32_t rtl_time_conversion(const RtlModule& m, uint16_t years_since_1980, uint16_t month, uint16_t day,
                             uint16_t hour, uint16_t minute, uint16_t second);

// Files.
void rtl_dos_return_zero(const RtlModule& m);
void rtl_dos_return_code(const RtlModule& m);
void rtl_dos_return_value(const RtlModule& m);
void rtl_int86_call(const RtlModule& m);
void rtl_bios_keyboard(const RtlModule& m);
void rtl_file_write_finish(const RtlModule& m);
void rtl_file_write_binary(const RtlModule& m);

// Time and strings.
void rtl_date_to_seconds(const RtlModule& m);
void rtl_set_time_zone(const RtlModule& m);
void rtl_set_time_zone_once(const RtlModule& m);
void rtl_time_record(const RtlModule& m);
void rtl_string_upper(const RtlModule& m);
void rtl_string_compare_nocase(const RtlModule& m);
void rtl_memory_move(const RtlModule& m);
void rtl_port_read_byte(const RtlModule& m);
void rtl_set_jump(const RtlModule& m);
void rtl_long_jump(const RtlModule& m);

// Long arithmetic.
void rtl_long_remainder(const RtlModule& m);
void rtl_ulong_divide(const RtlModule& m);
void rtl_long_multiply_assign(const RtlModule& m);
void rtl_long_divide_assign(const RtlModule& m);
// Integer to text through the 32-bit stage (value, buffer, radix; signed in
// radix 10); the stage alone takes DX:AX, CX = radix, DI = buffer, BL = the
// sign flag, with the entry's BP, SI and DI on the stack, and ends the entry.
void rtl_int_to_text_by_stage(const RtlModule& m);
void rtl_long_to_text_stage(const RtlModule& m);

// Streams.
void rtl_stream_flush(const RtlModule& m);
void rtl_stream_end_temp_buffer(const RtlModule& m);
void rtl_stream_open(const RtlModule& m);
void rtl_stream_find_free(const RtlModule& m);
void rtl_stream_open_file(const RtlModule& m);
void rtl_file_open(const RtlModule& m);
void rtl_file_create_attribute(const RtlModule& m);
void rtl_stream_read(const RtlModule& m);
void rtl_stream_fill(const RtlModule& m);
void rtl_stream_close(const RtlModule& m);
void rtl_stream_free_buffer(const RtlModule& m);
void rtl_file_close(const RtlModule& m);
void rtl_file_remove(const RtlModule& m);
void rtl_file_read(const RtlModule& m);
void rtl_memory_copy(const RtlModule& m);
void rtl_format_put_text_body(const RtlModule& m);
void rtl_format_number_field_body(const RtlModule& m);
void rtl_format_print(const RtlModule& m);
void rtl_format_print_body(const RtlModule& m);

// Errors and heap.
void rtl_heap_free(const RtlModule& m);
void rtl_heap_grow_body(const RtlModule& m);
void rtl_heap_resize_segment_body(const RtlModule& m);
void rtl_dos_free_memory(const RtlModule& m);
// An empty routine of the program: reported, then straight back.
void rtl_empty_routine(const RtlModule& m, TraceId id);
