// The title program's members of the run-time families (data segment
// 2F4Fh). The title reports to its trace hook only; it has no override.
#pragma once

#include "rtl/rtl_module.h"

extern const RtlModule title_rtl;

int rtl_title_startup();
void rtl_title_init();
void rtl_title_run_routine_table();
void rtl_title_run_far_routine_table();
void rtl_title_string_length();
void rtl_title_string_copy();
void rtl_title_string_append();
void rtl_title_far_copy();
void rtl_title_string_compare_nocase_bounded();
void rtl_title_string_copy_bounded();
void rtl_title_long_multiply();
void rtl_title_random_seed();
void rtl_title_random_next();

// Files.
void rtl_title_dos_error_to_errno();
void rtl_title_dos_open();
void rtl_title_dos_close();
void rtl_title_dos_read();
// Ends jumped to with a wrapper's frame and the DOS carry.
void rtl_title_dos_return_zero();
void rtl_title_dos_return_code();
void rtl_title_dos_return_value();
void rtl_title_file_write();
void rtl_title_file_write_raw();
void rtl_title_stack_available();
void rtl_title_interrupt_call();
void rtl_title_dos_call();
// perror: the name, the message of the error number, on handle 2.
void rtl_title_print_error();

// Time and strings.
void rtl_title_current_time();
void rtl_title_date_to_seconds();
void rtl_title_set_time_zone_once();
void rtl_title_set_time_zone();
void rtl_title_is_daylight_saving();
void rtl_title_find_environment_value();
void rtl_title_string_compare_bounded();
void rtl_title_text_to_long();
void rtl_title_key_available();
void rtl_title_port_read_byte();
void rtl_title_long_jump();
void rtl_title_set_jump();

// Streams.
void rtl_title_stream_open();
void rtl_title_stream_find_free();
void rtl_title_stream_open_file();
void rtl_title_file_open();
void rtl_title_file_create_attribute();
void rtl_title_stream_read();
void rtl_title_stream_fill();
void rtl_title_stream_get_buffer();
void rtl_title_stream_close();
void rtl_title_stream_flush();
void rtl_title_stream_free_buffer();
void rtl_title_file_close();
void rtl_title_file_remove();
void rtl_title_file_read();
void rtl_title_memory_copy();
void rtl_title_int_to_text();

// Errors and heap. The message lookup exists only inside the write.
void rtl_title_build_environment();
void rtl_title_parse_command_line();
void rtl_title_message_write();
void rtl_title_error_banner();
void rtl_title_fatal_error_exit();
void rtl_title_heap_alloc();
void rtl_title_heap_free();
void rtl_title_heap_search();
void rtl_title_heap_expand();
void rtl_title_heap_grow();
void rtl_title_heap_get_memory();
void rtl_title_heap_break();
void rtl_title_heap_resize_segment();
void rtl_title_dos_free_memory();
