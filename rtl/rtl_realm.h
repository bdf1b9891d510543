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

// Streams.
void rtl_realm_memory_copy();
