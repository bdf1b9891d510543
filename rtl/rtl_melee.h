// The melee's members of the run-time families (BRAWL.EXE, data segment
// 3886h) that the battle's and the duel's programs share; the rest of the
// melee's copy joins the same families. A non-zero override answer takes
// the call.
#pragma once

#include "rtl/rtl_module.h"

extern const RtlModule melee_rtl;

int rtl_melee_startup();
void rtl_melee_init();
void rtl_melee_build_environment();
void rtl_melee_startup_alloc();
void rtl_melee_run_routine_table();
void rtl_melee_run_far_routine_table();
void rtl_melee_restore_vectors();
void rtl_melee_parse_command_line();
void rtl_melee_find_environment_value();
void rtl_melee_dos_error_to_errno();
void rtl_melee_dos_error_return();
void rtl_melee_dos_close();
void rtl_melee_dos_create();
void rtl_melee_dos_open();
void rtl_melee_dos_write();
void rtl_melee_dos_read_entry();
void rtl_melee_dos_read();
void rtl_melee_file_seek();
void rtl_melee_is_device();
void rtl_melee_key_available();
void rtl_melee_stack_available();
void rtl_melee_file_write_raw();
void rtl_melee_stream_temp_buffer();
void rtl_melee_format_read_number();
void rtl_melee_format_engine();
void rtl_melee_format_integer();
void rtl_melee_format_string_field();
void rtl_melee_format_float();
void rtl_melee_format_put_char();
void rtl_melee_format_put_padding();
void rtl_melee_format_put_text();
void rtl_melee_format_number_field();
void rtl_melee_format_char_in_set();
void rtl_melee_format_put_sign();
void rtl_melee_format_put_hex_prefix();

void rtl_melee_string_length_entry();
void rtl_melee_string_length();
void rtl_melee_string_copy();
void rtl_melee_string_compare_bounded();
void rtl_melee_string_compare_nocase_bounded();
void rtl_melee_far_copy();
void rtl_melee_long_to_text();
void rtl_melee_text_to_long();
void rtl_melee_text_to_long_inner(); // the second entry, F654h
void rtl_melee_long_multiply();
void rtl_melee_random_seed();
void rtl_melee_random_next();
void rtl_melee_is_daylight_saving();

// Files.
void rtl_melee_file_write();
// The end and the binary path of write, entered in write's frame (the
// dispatcher's F2CE and F2DC): they return to write's caller.
void rtl_melee_file_write_finish();
void rtl_melee_file_write_binary();
void rtl_melee_dos_call();
void rtl_melee_interrupt_call();
// Ends jumped to with write's or a wrapper's frame and the DOS carry.
void rtl_melee_dos_return_code();
void rtl_melee_dos_return_value();

// Time and strings.
void rtl_melee_current_time();
void rtl_melee_date_to_seconds();
void rtl_melee_set_time_zone();
void rtl_melee_string_copy_bounded();

// Long arithmetic. Its callers report the divide's TraceId
// (ids.long_divide_by_caller) and skip it on a non-zero override answer.
void rtl_melee_long_divide();

// Streams. The entries report and ask the override; the bodies do not.
void rtl_melee_stream_flush_char();
void rtl_melee_stream_flush();
void rtl_melee_stream_end_temp_buffer();
void rtl_melee_print_error();
void rtl_melee_format_print_entry();
void rtl_melee_format_print();
void rtl_melee_format_put_text_entry();
void rtl_melee_format_number_field_entry();

// Errors and heap. The grow and the segment resize have an entry that
// reports them and a body without the hook calls.
void rtl_melee_message_text();
void rtl_melee_message_write();
void rtl_melee_error_banner();
void rtl_melee_fatal_error_exit();
void rtl_melee_stack_check();
void rtl_melee_null_pointer_check();
void rtl_melee_heap_alloc();
void rtl_melee_heap_search();
void rtl_melee_heap_expand();
void rtl_melee_heap_grow_entry();
void rtl_melee_heap_grow();
void rtl_melee_heap_get_memory();
void rtl_melee_heap_break();
void rtl_melee_heap_resize_segment_entry();
void rtl_melee_heap_resize_segment();
