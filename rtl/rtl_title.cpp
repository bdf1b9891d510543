// The title's run-time record and the wrappers of its members.
#include "rtl/rtl_title.h"

#include "machine/entry_points.h"
#include "machine/modules.h"
#include "rtl/rtl_families.h"

namespace {

constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

void title_call_main()
{
    PC_ENTRY(title_main)();
}

void title_far_call(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(title_picture_refill)(segment, offset);
}

constexpr RtlModule make_title()
{
    RtlModule m{};
    m.name = "title";
    m.data_segment = TITLE_DATA_SEGMENT;
    m.trace_hook = &RuntimeHooks::title_trace_hook;
    m.override_hook = nullptr;
    m.override_skips = false;
    // Its near table entries have no dispatcher: the unknown-call report.
    m.near_call = nullptr;
    m.far_call = title_far_call;
    m.stack_offset = 0x4F8E;
    m.zero_area = 9598;
    m.zero_area_size = 10770;
    m.main_return = 0x5096;
    m.main = title_call_main;
    m.module_exit = mod_title_exit;
    m.divide_routine = 0x509A;
    m.near_table_first = m.near_table_end = m.far_table_first = m.far_table_end = 9378;
    m.far_table_return = 0x5224;
    m.overflow_banner_return = 0x5031;
    m.overflow_message_return = 0x5037;
    m.init_return = 0x507D;
    m.environment_return = 0x5082;
    m.arguments_return = 0x5085;
    m.empty_setup = true;
    m.init_float_return = 0x50F4;
    m.init_float_second_return = 0x510A;
    m.init_far_table_return = 0x5172;
    m.init_near_table_return = 0x517B;
    m.float_hook = 9366;
    m.float_first_args = 9370;
    m.float_args = 9374;
    m.data_size = 8070;
    m.stack_top = 8072;
    m.exit_routine = 8074;
    m.segment_table = 8076;
    m.file_info_marker = 8158;
    m.saved_divide_vector = 8171;
    m.psp_segment = 8189;
    m.dos_major = 8191;
    m.dos_minor = 8192;
    m.handle_count = 8196;
    m.handle_flags = 8198;
    m.argc = 8218;
    m.argv = 8220;
    m.envp = 8222;
    m.message_table = 9388;
    m.random_seed = 8506;
    RtlTraceIds& i = m.ids;
    i.startup = id(0x5006);
    i.init = id(0x50B8);
    i.build_environment = id(0x0499);
    i.parse_command_line = id(0x0498);
    i.run_routine_table = id(0x5205);
    i.run_far_routine_table = id(0x5214);
    i.fatal_error_exit = id(0x59DA);
    i.string_length = id(0x5562);
    i.string_copy = id(0x5530);
    i.string_append = id(0x54F0);
    i.far_copy = id(0x56D2);
    i.string_compare_nocase_bounded = id(0x5750);
    i.string_copy_bounded = id(0x6764);
    i.long_multiply = id(0x58C2);
    i.random_seed = id(0x57D4);
    i.random_next = id(0x57E6);
    // Long arithmetic: the random step calls the multiply.
    m.long_multiply_member = rtl_title_long_multiply;
    m.random_multiply_return = 0x57F9;
    return m;
}

} // namespace

constinit const RtlModule title_rtl = make_title();

int rtl_title_startup()
{
    return rtl_startup(title_rtl);
}

void rtl_title_init()
{
    rtl_init(title_rtl);
}

void rtl_title_run_routine_table()
{
    rtl_run_routine_table(title_rtl);
}

void rtl_title_run_far_routine_table()
{
    rtl_run_far_routine_table(title_rtl);
}

void rtl_title_string_length()
{
    rtl_string_length(title_rtl, true);
}

void rtl_title_string_copy()
{
    rtl_string_copy(title_rtl, true);
}

void rtl_title_string_append()
{
    rtl_string_append(title_rtl);
}

void rtl_title_far_copy()
{
    rtl_far_copy(title_rtl);
}

void rtl_title_string_compare_nocase_bounded()
{
    rtl_string_compare_nocase_bounded(title_rtl);
}

void rtl_title_string_copy_bounded()
{
    rtl_string_copy_bounded(title_rtl);
}

void rtl_title_long_multiply()
{
    rtl_long_multiply(title_rtl);
}

void rtl_title_random_seed()
{
    rtl_random_seed(title_rtl);
}

void rtl_title_random_next()
{
    rtl_random_next(title_rtl);
}
