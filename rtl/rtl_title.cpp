// The title's run-time record and the wrappers of its members.
#include "rtl/rtl_title.h"

#include "machine/pc/entry_points.h"
#include "machine/programs/modules.h"
#include "rtl/rtl_families.h"

namespace {

// All of the title's routines share one code segment, so the table below needs only their offsets.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// Gives the program's main the plain function type that m.main stores.
void title_call_main()
{
    PC_ENTRY(title_main)();
}

// Whatever segment and offset arrive, the same entry point is called and receives both.
void title_far_call(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(title_picture_refill)(segment, offset);
}

// Builds the descriptor that the shared run-time routines take as their first argument. A field
// not set here keeps the default of RtlModule, and several routines choose their path by whether a
// field is zero, so a forgotten one changes behaviour without a compile error.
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
    // The area runs from 9598 up to, but not including, 20368. The time zone ready word at 17542
    // lies inside it, and time_zone_once needs that word to be 0 at the start.
    m.zero_area = 9598;
    m.zero_area_size = 10770;
    m.main_return = 0x5096;
    m.main = title_call_main;
    m.module_exit = mod_title_exit;
    m.divide_routine = 0x509A;
    // First and end are equal for both tables, so neither has an entry.
    m.near_table_first = m.near_table_end = m.far_table_first = m.far_table_end = 9378;
    m.far_table_return = 0x5224;
    m.overflow_banner_return = 0x5031;
    m.overflow_message_return = 0x5037;
    m.init_return = 0x507D;
    m.environment_return = 0x5082;
    m.arguments_return = 0x5085;
    // Goes with the environment and command line members further down, which are empty routines in
    // this program.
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
    // A reference into m, so the ids set through it are part of the returned record.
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
    // Files.
    m.errno_word = 8183;
    m.dos_error = 8194;
    m.error_map = 8512;
    m.stack_limit = 9348;
    m.write_stack_minimum = 169;
    m.error_separator = 8500;
    m.error_line_end = 8503;
    m.error_texts = 9124;
    m.error_text_count = 9200;
    i.print_error = id(0x557E);
    i.dos_error_to_errno = id(0x5A7C);
    i.dos_open = id(0x5878);
    i.dos_close = id(0x584A);
    i.dos_read = id(0x5890);
    i.dos_return_zero = id(0x5A56);
    i.error_code_return = id(0x5A5E);
    i.minus_one_return = id(0x5A69);
    i.file_write = id(0x5E36);
    i.file_write_direct = id(0x5F2A);
    i.file_write_text_return = id(0x5F1C);
    i.file_write_raw = id(0x5EDC);
    i.stack_available = id(0x6366);
    i.interrupt_call = id(0x560C);
    i.dos_call = id(0x568A);
    // Time and strings.
    m.timezone = 9278;
    m.daylight = 9282;
    // These two words hold the offsets of the name buffers, not the names; time_zone_work reads
    // the words and copies through them.
    m.tzname_std = 9284;
    m.tzname_dst = 9286;
    m.tz_variable_name = 9266;
    // Room for 13 words up to the variable name at 9266, that is, indexes 0 to 12.
    m.month_end_days = 9240;
    m.char_classes = 8242; // the class of c at 8243 + c
    // Bytes from 80h up count as negative, so FFh finds its class at 8242 and the digit 0, code
    // 48, at 8291.
    m.char_classes_signed = true;
    // Being nonzero, this makes time_zone_setup run the zone work only once instead of at each
    // conversion.
    m.tz_done = 17542;
    // Being nonzero, this sends rtl_current_time through a full call of rtl_date_to_seconds. The
    // offset lies 3Dh past the start of current_time.
    m.time_conversion_return = 0x573B;
    m.getch_slot = 8814;
    m.key_check_ax = 0x0BFF;
    m.string_word_append = true;
    i.current_time = id(0x56FE);
    i.time_conversion = id(0x5F96);
    i.time_zone_setup = id(0x63D0);
    // The zone work adds fixed distances to this offset for its return addresses, for example
    // 63E0h + 08h for the environment search, so it must be the true start of the routine.
    i.time_zone_body = id(0x63E0);
    i.daylight_test = id(0x6490);
    i.find_environment_value = id(0x6790);
    i.environment_compare = id(0x68B2);
    // Shares its offset with environment_compare: one routine serves under both ids.
    i.string_compare_bounded = id(0x68B2);
    i.text_to_long = id(0x678C);
    i.text_to_long_inner = id(0x68EC);
    i.key_available = id(0x55FC);
    i.port_read_byte = id(0x56F0);
    i.long_jump = id(0x5829);
    i.set_jump = id(0x580C);
    // Long arithmetic: the random step calls the multiply.
    m.long_multiply_member = rtl_title_long_multiply;
    // A return address inside random_next, 13h bytes past its start.
    m.random_multiply_return = 0x57F9;
    // Streams.
    m.stream_table = 8532;
    m.stream_extra_table = 8692;
    m.extra_by_handle = false;
    m.last_stream = 8812;
    m.stream_buffer_count = 9202;
    m.file_mask = 8185;
    m.default_mode = 9350;
    m.temp_directory = 8238;
    m.temp_separator = 8240;
    m.int_to_text_divide = 0x658B;
    i.stream_open = id(0x52E2);
    i.stream_find_free = id(0x5CFE);
    i.stream_open_file = id(0x5B98);
    i.file_open = id(0x61C2);
    i.file_create_attribute = id(0x6355);
    i.stream_read = id(0x530A);
    i.stream_fill = id(0x5AAA);
    i.stream_get_buffer = id(0x6156);
    i.stream_close = id(0x5228);
    i.stream_flush = id(0x5C90);
    i.stream_free_buffer = id(0x5B6A);
    i.file_close = id(0x5D38);
    i.file_remove = id(0x60AC);
    i.file_read = id(0x5D58);
    i.memory_copy = id(0x57A8);
    i.int_to_text = id(0x5F5E);
    i.long_to_text_core = id(0x6566);
    // Errors and heap.
    m.heap = 9204;
    m.far_heap_first = 9352;
    m.far_heap_last = 9356;
    m.heap_quantum = 9358;
    m.heap_passes = 9362;
    m.segment_table_last = 8156;
    m.banner_hook = 8510;
    // The same value as the start of init: the return address of a call that ends right before a
    // routine is that routine's first byte.
    m.exit_routine_return = 0x50B8;
    m.message_lookup_inline = true;
    m.banner_first_return = 0x59C4;
    m.banner_second_return = 0x59D6;
    m.fatal_banner_return = 0x50AD;
    m.fatal_message_return = 0x50B0;
    // These members are the wrappers defined below, so shared code that works from the descriptor
    // reaches the title's own versions.
    m.build_environment_member = rtl_title_build_environment;
    m.parse_command_line_member = rtl_title_parse_command_line;
    i.message_text = id(0x5A02);
    i.message_write = id(0x5A2D);
    i.error_banner = id(0x59BA);
    i.heap_alloc = id(0x638A);
    i.heap_free = id(0x6378);
    i.heap_search = id(0x6605);
    i.heap_search_fail = id(0x66D3);
    i.heap_expand = id(0x66E8);
    i.heap_grow = id(0x6722);
    i.heap_get_memory = id(0x6744);
    i.heap_break = id(0x67EE);
    i.heap_resize_segment = id(0x685C);
    i.dos_free_memory = id(0x58B4);
    return m;
}

} // namespace

// constinit makes the build fail unless the whole table is a constant, so it is ready before any
// start-up code of other units runs. The extern declaration in the header gives this const object
// external linkage.
constinit const RtlModule title_rtl = make_title();

// Unlike the other wrappers, this one hands a result back to its C++ caller. The rest return void
// and take no parameters.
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

// The zone set-up calls the same shared routine with a count of 3 to store the zone names.
void rtl_title_string_copy_bounded()
{
    rtl_string_copy_bounded(title_rtl);
}

// Also stored in the descriptor as the multiply member, so its signature must keep matching that
// field.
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

// Files.
void rtl_title_dos_error_to_errno()
{
    rtl_dos_error_to_errno(title_rtl);
}

void rtl_title_dos_open()
{
    rtl_dos_open(title_rtl);
}

void rtl_title_dos_close()
{
    rtl_dos_close(title_rtl);
}

void rtl_title_dos_read()
{
    rtl_dos_read(title_rtl);
}

// This and the next two are tails that other routines jump to, so they rely on a frame and a carry
// flag that are already set.
void rtl_title_dos_return_zero()
{
    rtl_dos_return_zero(title_rtl);
}

void rtl_title_dos_return_code()
{
    rtl_dos_return_code(title_rtl);
}

void rtl_title_dos_return_value()
{
    rtl_dos_return_value(title_rtl);
}

void rtl_title_file_write()
{
    rtl_file_write(title_rtl);
}

void rtl_title_file_write_raw()
{
    rtl_file_write_raw(title_rtl);
}

void rtl_title_stack_available()
{
    rtl_stack_available(title_rtl);
}

void rtl_title_interrupt_call()
{
    rtl_int86_call(title_rtl);
}

// Takes register blocks in memory: the input block and the output block are passed by offset.
void rtl_title_dos_call()
{
    rtl_dos_call(title_rtl);
}

void rtl_title_print_error()
{
    rtl_print_error(title_rtl);
}

// Time and strings.
void rtl_title_current_time()
{
    rtl_current_time(title_rtl);
}

// Expects six words on the stack: years since 1980, month, day, hour, minute and second. The month
// counts from 1 here, unlike in the daylight record.
void rtl_title_date_to_seconds()
{
    rtl_date_to_seconds(title_rtl);
}

// Does nothing once the ready word is set. To pick up a changed time zone variable, the next
// wrapper is the one that repeats the work.
void rtl_title_set_time_zone_once()
{
    rtl_set_time_zone_once(title_rtl);
}

void rtl_title_set_time_zone()
{
    rtl_set_time_zone(title_rtl);
}

// Takes the offset of a time record in the stack segment and answers 1 or 0 in AX. It applies the
// date rule alone and does not look at the daylight flag; its callers test that first.
void rtl_title_is_daylight_saving()
{
    rtl_is_daylight_saving(title_rtl);
}

// Leaves the offset of the value in AX, or 0, which the zone set-up takes as no variable.
void rtl_title_find_environment_value()
{
    rtl_find_environment_value(title_rtl);
}

void rtl_title_string_compare_bounded()
{
    rtl_string_compare_bounded(title_rtl);
}

// The 32-bit number comes back in DX:AX; the zone set-up reads the hours from there.
void rtl_title_text_to_long()
{
    rtl_text_to_long(title_rtl);
}

void rtl_title_key_available()
{
    rtl_key_available(title_rtl);
}

void rtl_title_port_read_byte()
{
    rtl_port_read_byte(title_rtl);
}

void rtl_title_long_jump()
{
    rtl_long_jump(title_rtl);
}

void rtl_title_set_jump()
{
    rtl_set_jump(title_rtl);
}

// Streams.
void rtl_title_stream_open()
{
    rtl_stream_open(title_rtl);
}

void rtl_title_stream_find_free()
{
    rtl_stream_find_free(title_rtl);
}

void rtl_title_stream_open_file()
{
    rtl_stream_open_file(title_rtl);
}

void rtl_title_file_open()
{
    rtl_file_open(title_rtl);
}

void rtl_title_file_create_attribute()
{
    rtl_file_create_attribute(title_rtl);
}

void rtl_title_stream_read()
{
    rtl_stream_read(title_rtl);
}

void rtl_title_stream_fill()
{
    rtl_stream_fill(title_rtl);
}

void rtl_title_stream_get_buffer()
{
    rtl_stream_get_buffer(title_rtl);
}

void rtl_title_stream_close()
{
    rtl_stream_close(title_rtl);
}

void rtl_title_stream_flush()
{
    rtl_stream_flush(title_rtl);
}

void rtl_title_stream_free_buffer()
{
    rtl_stream_free_buffer(title_rtl);
}

void rtl_title_file_close()
{
    rtl_file_close(title_rtl);
}

void rtl_title_file_remove()
{
    rtl_file_remove(title_rtl);
}

void rtl_title_file_read()
{
    rtl_file_read(title_rtl);
}

void rtl_title_memory_copy()
{
    rtl_memory_copy(title_rtl);
}

void rtl_title_int_to_text()
{
    rtl_int_to_text_by_stage(title_rtl);
}

// Errors and heap.
void rtl_title_build_environment()
{
    rtl_empty_routine(title_rtl, title_rtl.ids.build_environment);
}

void rtl_title_parse_command_line()
{
    rtl_empty_routine(title_rtl, title_rtl.ids.parse_command_line);
}

// The message lookup is part of this routine here, so it has no wrapper of its own although the
// table holds an id for it.
void rtl_title_message_write()
{
    rtl_message_write(title_rtl);
}

void rtl_title_error_banner()
{
    rtl_error_banner(title_rtl);
}

void rtl_title_fatal_error_exit()
{
    rtl_fatal_error_exit(title_rtl);
}

void rtl_title_heap_alloc()
{
    rtl_heap_alloc(title_rtl);
}

void rtl_title_heap_free()
{
    rtl_heap_free(title_rtl);
}

void rtl_title_heap_search()
{
    rtl_heap_search(title_rtl);
}

void rtl_title_heap_expand()
{
    rtl_heap_expand(title_rtl);
}

void rtl_title_heap_grow()
{
    rtl_heap_grow(title_rtl);
}

void rtl_title_heap_get_memory()
{
    rtl_heap_get_memory(title_rtl);
}

void rtl_title_heap_break()
{
    rtl_heap_break(title_rtl);
}

void rtl_title_heap_resize_segment()
{
    rtl_heap_resize_segment(title_rtl);
}

void rtl_title_dos_free_memory()
{
    rtl_dos_free_memory(title_rtl);
}
