// The duel's copy of the C run-time (CLASH.EXE, data segment 2DF6h): its
// members over the families with the duel's offsets and TraceIds, and the
// duel's far-call gate. A non-zero override answer takes the call.
#pragma once

#include <cstdint>

#include "rtl/rtl_module.h"

extern const RtlModule duel_rtl;

// The C start-up (1000:35BE); passes main's AX to the module's exit.
int rtl_duel_startup();
// The duel's far-call gate: its two picture refill routines.
void duel_picture_refill(uint16_t segment, uint16_t offset);
void rtl_duel_init();
void rtl_duel_run_routine_table();
void rtl_duel_run_far_routine_table();
void rtl_duel_message_write_entry();
void rtl_duel_message_write();
void rtl_duel_error_banner_entry();
void rtl_duel_error_banner();
void rtl_duel_parse_command_line();
void rtl_duel_build_environment();
void rtl_duel_find_environment_value();
void rtl_duel_dos_error_to_errno_entry();
void rtl_duel_dos_error_to_errno();
void rtl_duel_dos_open();
void rtl_duel_dos_close();
void rtl_duel_dos_read();
void rtl_duel_interrupt_call();
void rtl_duel_file_write_entry();
void rtl_duel_file_write();
void rtl_duel_file_write_raw();
void rtl_duel_string_length_entry();
void rtl_duel_string_length();
void rtl_duel_string_copy_entry();
void rtl_duel_string_copy();
void rtl_duel_string_append();
void rtl_duel_string_copy_bounded();
void rtl_duel_int_to_text();
void rtl_duel_absolute_value();
void rtl_duel_long_multiply();
void rtl_duel_current_time();

// Files.
void rtl_duel_dos_call();
void rtl_duel_bios_keyboard();
void rtl_duel_read_key();

// Random numbers (seed at DS:10854/10856).
void rtl_duel_random_next();
void rtl_duel_random_seed();

// inp(), the bounded compare without letter case, perror().
void rtl_duel_port_read_byte();
void rtl_duel_compare_text_nocase();
void rtl_duel_print_error();
