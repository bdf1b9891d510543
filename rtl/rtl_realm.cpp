// The strategic program's run-time record and its far members. The
// families are written with the near frame; a far member drops the return
// segment for the body, which then reads its arguments where the near form
// has them and leaves the stack as the far return would.
#include "rtl/rtl_realm.h"

#include "machine/modules.h"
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

// Streams.
void rtl_realm_memory_copy()
{
    far_member([] { rtl_memory_copy(realm_rtl); });
}
