// The strategic program's run-time record and its far members. The
// families are written with the near frame; a far member drops the return
// segment for the body, which then reads its arguments where the near form
// has them and leaves the stack as the far return would.
#include "rtl/rtl_realm.h"

#include "machine/programs/modules.h"
#include "rtl/rtl_families.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x202E, offset);
}

constexpr RtlModule make_realm()
{
    RtlModule m{};
    m.name = "strategic";
    m.data_segment = REALM_DATA_SEGMENT;
    m.code_segment = RTL_REALM_CODE_SEGMENT;
    m.trace_hook = &RuntimeHooks::realm_trace_hook;
    m.override_hook = &RuntimeHooks::realm_override_hook;
    m.override_skips = false;
    RtlTraceIds& i = m.ids;
    i.string_length = id(0x06DC);
    i.string_copy = id(0x06AA);
    i.string_append = id(0x066A);
    i.far_copy = id(0x0868);
    i.string_compare_nocase_bounded = id(0x091C);
    i.long_multiply = id(0x0B4A);
    // Time and strings.
    m.string_word_append = true;
    i.string_upper = id(0x0974);
    i.string_compare_nocase = id(0x08DA);
    i.memory_move = id(0x0996);
    // Long arithmetic.
    m.far_members = true;
    m.long_multiply_member = rtl_realm_long_multiply;
    m.long_divide_member = rtl_realm_long_divide;
    m.long_divide_fault = 0x0AF2;
    m.long_divide_low_fault = 0x0AF9;
    m.long_divide_shifted_fault = 0x0B16;
    m.long_remainder_fault = 0x0BC0;
    m.long_remainder_low_fault = 0x0BC5;
    m.long_remainder_shifted_fault = 0x0BE7;
    m.ulong_divide_fault = 0x0C7C;
    m.ulong_divide_low_fault = 0x0C83;
    m.ulong_divide_shifted_fault = 0x0CA0;
    m.multiply_assign_return = 0x0C5A;
    m.divide_assign_return = 0x0C36;
    m.random_multiply_return = 0x0A31;
    m.random_seed = 13564;
    i.long_divide = id(0x0AAE);
    i.long_remainder = id(0x0B7E);
    i.ulong_divide = id(0x0C68);
    i.long_multiply_assign = id(0x0C44);
    i.long_divide_assign = id(0x0C20);
    i.int_to_text = id(0x06F8);
    i.long_to_text_core = id(0x150E);
    m.int_to_text_divide = 0x1533;
    i.random_seed = id(0x0A0A);
    i.random_next = id(0x0A1C);
    // Streams.
    i.memory_copy = id(0x09DE);
    return m;
}

template <typename F>
void far_member(F body)
{
    uint16_t offset = pc_pop();
    pc_pop(); // the return segment
    pc_push(offset);
    body();
}

} // namespace

constinit const RtlModule realm_rtl = make_realm();

void rtl_realm_string_length()
{
    far_member([] { rtl_string_length(realm_rtl, true); });
}

void rtl_realm_string_copy()
{
    far_member([] { rtl_string_copy(realm_rtl, true); });
}

void rtl_realm_string_append()
{
    far_member([] { rtl_string_append(realm_rtl); });
}

void rtl_realm_far_copy()
{
    far_member([] { rtl_far_copy(realm_rtl); });
}

void rtl_realm_string_compare_nocase_bounded()
{
    far_member([] { rtl_string_compare_nocase_bounded(realm_rtl); });
}

void rtl_realm_long_multiply()
{
    far_member([] { rtl_long_multiply(realm_rtl); });
}

// Time and strings.
void rtl_realm_string_upper()
{
    far_member([] { rtl_string_upper(realm_rtl); });
}

void rtl_realm_string_compare_nocase()
{
    far_member([] { rtl_string_compare_nocase(realm_rtl); });
}

void rtl_realm_memory_move()
{
    far_member([] { rtl_memory_move(realm_rtl); });
}

// Long arithmetic.
void rtl_realm_long_divide()
{
    far_member([] { rtl_long_divide(realm_rtl); });
}

void rtl_realm_long_remainder()
{
    far_member([] { rtl_long_remainder(realm_rtl); });
}

void rtl_realm_ulong_divide()
{
    far_member([] { rtl_ulong_divide(realm_rtl); });
}

void rtl_realm_long_multiply_assign()
{
    far_member([] { rtl_long_multiply_assign(realm_rtl); });
}

void rtl_realm_long_divide_assign()
{
    far_member([] { rtl_long_divide_assign(realm_rtl); });
}

void rtl_realm_int_to_text()
{
    far_member([] { rtl_int_to_text_by_stage(realm_rtl); });
}

void rtl_realm_long_to_text_core()
{
    // Entered by a jump from an entry whose frame (BP, then SI and DI) lies
    // above the far return address: the return segment goes as in
    // far_member, the frame moving up by its word.
    uint16_t di = pc_pop(), si = pc_pop(), bp = pc_pop(), offset = pc_pop();
    pc_pop();
    pc_push(offset);
    pc_push(bp);
    cpu.bp = cpu.sp;
    pc_push(si);
    pc_push(di);
    rtl_long_to_text_stage(realm_rtl);
}

void rtl_realm_random_seed()
{
    far_member([] { rtl_random_seed(realm_rtl); });
}

void rtl_realm_random_next()
{
    far_member([] { rtl_random_next(realm_rtl); });
}

// Streams.
void rtl_realm_memory_copy()
{
    far_member([] { rtl_memory_copy(realm_rtl); });
}
