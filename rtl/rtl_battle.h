// The field battle's copy of the C run-time (WARFIELD.EXE, data segment
// 3109h): its members, each a thin wrapper over its family with the
// battle's offsets and TraceIds. The battle ignores its override's answer.
#pragma once

#include "rtl/rtl_module.h"

extern const RtlModule battle_rtl;

// The C start-up (1000:6F18); ends through the module's exit.
int rtl_battle_startup();
void rtl_battle_init();
void rtl_battle_restore_vectors();
void rtl_battle_run_routine_table();
void rtl_battle_run_far_routine_table();
void rtl_battle_message_text();
void rtl_battle_message_write();
void rtl_battle_error_banner();
void rtl_battle_fatal_error_exit();
void rtl_battle_stack_check();
void rtl_battle_null_pointer_check();
void rtl_battle_parse_command_line();
void rtl_battle_build_environment();
void rtl_battle_startup_alloc();
void rtl_battle_error_code_return();
void rtl_battle_minus_one_return();
void rtl_battle_dos_error_return();
void rtl_battle_dos_error_to_errno();
void rtl_battle_dos_create();
void rtl_battle_dos_open();
void rtl_battle_dos_close();
void rtl_battle_dos_read();
void rtl_battle_dos_write();
void rtl_battle_file_seek();
void rtl_battle_dos_call();
void rtl_battle_interrupt_call();
void rtl_battle_is_device();
void rtl_battle_read_key();
void rtl_battle_heap_alloc();
void rtl_battle_heap_search();
void rtl_battle_heap_expand();
void rtl_battle_heap_grow();
void rtl_battle_heap_get_memory();
void rtl_battle_heap_break();
void rtl_battle_heap_resize_segment();
void rtl_battle_stack_available();
void rtl_battle_file_write();
void rtl_battle_file_write_raw();
// The end and the binary path of write, entered in write's frame (the
// dispatcher's 8108 and 8116): they return to write's caller.
void rtl_battle_file_write_finish();
void rtl_battle_file_write_binary();
void rtl_battle_stream_get_buffer();
void rtl_battle_stream_flush_char();
void rtl_battle_stream_flush();
void rtl_battle_format_engine();
void rtl_battle_format_to_string();
void rtl_battle_format_to_string_va();
void rtl_battle_print_error();
void rtl_battle_format_read_number();
void rtl_battle_format_char_in_set();
void rtl_battle_format_put_char();
void rtl_battle_format_put_padding();
void rtl_battle_format_put_text();
void rtl_battle_format_string_field();
void rtl_battle_format_integer();
void rtl_battle_format_float();
void rtl_battle_format_number_field();
void rtl_battle_format_put_sign();
void rtl_battle_format_put_hex_prefix();
void rtl_battle_string_length();
void rtl_battle_string_compare_nocase_bounded();
void rtl_battle_far_copy();
void rtl_battle_long_to_text();
void rtl_battle_long_to_text_core();
void rtl_battle_long_multiply();
void rtl_battle_long_divide();
