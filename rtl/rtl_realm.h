// The strategic program's members of the run-time families (data segment
// 41E2h, code loaded at 37FAh). They are far routines; the strategic
// program calls its override hook and goes on whatever it answers.
#pragma once

#include "rtl/rtl_module.h"

constexpr uint16_t RTL_REALM_CODE_SEGMENT = 0x37FA;

extern const RtlModule realm_rtl;

void rtl_realm_string_length();
void rtl_realm_string_copy();
void rtl_realm_string_append();
void rtl_realm_far_copy();
void rtl_realm_string_compare_nocase_bounded();
void rtl_realm_long_multiply();

// Time and strings.
void rtl_realm_string_upper();
void rtl_realm_string_compare_nocase();
void rtl_realm_memory_move();

// Long arithmetic, number conversion and random numbers (seed at
// DS:13564/13566).
void rtl_realm_long_divide();
void rtl_realm_long_remainder();
void rtl_realm_ulong_divide();
void rtl_realm_long_multiply_assign();
void rtl_realm_long_divide_assign();
void rtl_realm_int_to_text();
// The conversion stage of rtl_realm_int_to_text, entered by its jump.
void rtl_realm_long_to_text_core();
void rtl_realm_random_seed();
void rtl_realm_random_next();

// Streams.
void rtl_realm_memory_copy();
