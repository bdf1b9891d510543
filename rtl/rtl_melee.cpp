// The melee's run-time record and the wrappers of its members shared with
// the battle's and the duel's families.
#include "rtl/rtl_melee.h"

#include "rtl/rtl_families.h"

#include "machine/pc/entry_points.h"
#include "machine/programs/modules.h"

namespace {

// The record's far_call, which rtl_call_far_pointer runs after it has pushed the code segment and
// then the return offset. It pushes nothing itself and forwards both halves of the pointer
// unchanged; with far_call left null the same call would end in the unknown-call report.
void melee_far_call(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(melee_picture_refill)(segment, offset);
}

// The near counterpart: rtl_call_near_pointer has pushed only a return offset, with no segment,
// before it comes here. A caller that skips that push leaves the target without a return offset of
// its own to pop.
void melee_near_call(uint16_t offset)
{
    PC_ENTRY(melee_dispatch)(offset);
}

// Takes the same code offsets as the return and fault fields of the record, but pairs them with
// the fixed segment 1000h, not with the 27CCh that rtl_enter puts in CS. An id therefore cannot be
// compared with a live CS value.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// Builds the whole record as a constant expression, so nothing in here may need run-time work. The
// functions named are only stored as addresses; that is why the record can point to wrappers which
// themselves use the record.
constexpr RtlModule make_melee()
{
    // The empty braces clear every field, and zero has a meaning in many of them. A code_segment
    // of 0 selects RTL_CODE_SEGMENT, far_members stays false so that member calls push a bare
    // return offset, and an id of 0 makes rtl_enter report nothing.
    RtlModule m{};
    m.name = "melee";
    // The data offsets below, written in decimal, are relative to this segment: rtl_read16 and its
    // companions add it to each access.
    m.data_segment = 0x3886;
    m.trace_hook = &RuntimeHooks::melee_trace_hook;
    m.override_hook = &RuntimeHooks::melee_override_hook;
    // When rtl_enter answers true, a member such as the long multiply returns at once, before its
    // frame and its rtl_return. Nothing in the skipped body then removes the return offset or the
    // arguments.
    m.override_skips = true;
    m.stack_offset = 0xAF0E;
    m.zero_area = 21832;
    // The area ends at 21832 + 22984 = 44816, which is AF10h, one word above the stack_offset of
    // AF0Eh. Changing any one of the three numbers breaks this relation.
    m.zero_area_size = 22984;
    m.main_return = 0xE0B3;
    m.main = mod_melee_main_entry;
    m.module_exit = mod_melee_exit;
    m.divide_routine = 0xE0B7;
    // First and end are equal for both tables, so each is an empty range.
    m.near_table_first = m.near_table_end = m.far_table_first = m.far_table_end = 21312;
    m.near_table_return = 0xE22F;
    m.far_table_return = 0xE242;
    m.far_call = melee_far_call;
    m.overflow_banner_return = 0xE04D;
    m.overflow_message_return = 0xE053;
    m.init_return = 0xE09A;
    m.environment_return = 0xE09F;
    m.arguments_return = 0xE0A2;
    m.init_float_return = 0xE112;
    m.init_float_second_return = 0xE128;
    m.init_far_table_return = 0xE190;
    m.init_near_table_return = 0xE199;
    m.float_first_args = 21304;
    m.float_hook = 21300;
    m.float_args = 21308;
    m.data_size = 19972;
    m.stack_top = 19974;
    m.exit_routine = 19976;
    m.segment_table = 19978;
    m.file_info_marker = 20060;
    m.saved_divide_vector = 20073;
    m.dos_minor = 20094;
    m.extra_vector = 20134;
    m.message_table = 21622;
    m.errno_word = 20085;
    m.psp_segment = 20091;
    m.dos_major = 20093;
    m.dos_error = 20096;
    m.handle_count = 20098;
    m.handle_flags = 20100;
    m.argc = 20120;
    m.argv = 20122;
    m.envp = 20124;
    m.program_name = 20126;
    m.stack_limit = 20142;
    m.return_save = 20144;
    m.error_map = 20146;
    m.getch_slot = 20772;
    m.stream_table = 20168;
    m.stream_extra_table = 20328;
    m.extra_by_handle = true;
    m.stream_buffer_count = 20166;
    m.temp_buffer = 29566;
    m.temp_saved_flag = 29350;
    // No pointer-conversion words in this copy.
    m.format = {29384, 29386, 0,     29376, 29378, 29380, 29374, 29366, 29354, 29356,
                29358, 29360, 29362, 29382, 0,     29368, 29370, 29372, 29364};
    // Both sizes must be given, since 0 selects 354 and 356. This copy's are two bytes smaller
    // each, and the frame is still the buffer plus one word.
    m.format_buffer_size = 352;
    m.format_frame_size = 354;
    m.format_flag_chars = 20464;
    m.null_text_far = 20450;
    m.null_text_near = 20457;
    m.float_convert_hook = 20492;
    m.float_trim_hook = 20494;
    m.float_point_hook = 20498;
    m.float_sign_hook = 20500;
    // The values follow the member order of RtlFormatSwitches. Here %05s is not padded with '0'
    // and %p with a width is not split, while %hp prints one word and a size letter before an
    // unknown conversion starts the run.
    m.format_switches = {false, false, true, true};
    // The seed takes two words, the low one here and the high one at 20910.
    m.random_seed = 20908;
    m.month_end_days = 20800;
    // A reference, not a copy: the assignments through i land in the record that is returned.
    RtlTraceIds& i = m.ids;
    i.startup = id(0xE022);
    i.init = id(0xE0D6);
    i.build_environment = id(0xE432);
    m.environment_alloc_return = 0xE467;
    m.environment_counts_empty = true;
    i.startup_alloc = id(0xE4EC);
    i.run_routine_table = id(0xE223);
    i.run_far_routine_table = id(0xE232);
    i.restore_vectors = id(0xE1F6);
    i.parse_command_line = id(0xE2A4);
    i.format_engine = id(0xE92A);
    i.format_integer = id(0xEBEE);
    i.format_string_field = id(0xED24);
    i.format_float = id(0xEE12);
    i.format_put_char = id(0xEEB4);
    i.format_put_padding = id(0xEEF6);
    i.format_put_text = id(0xEF54);
    i.format_number_field = id(0xEFBC);
    i.format_char_in_set = id(0xF044);
    i.format_put_sign = id(0xF082);
    i.format_put_hex_prefix = id(0xF09A);
    i.find_environment_value = id(0xF6B2);
    i.error_code_return = id(0xE536);
    i.minus_one_return = id(0xE541);
    i.dos_error_return = id(0xE54E);
    i.dos_error_to_errno = id(0xE554);
    i.dos_close = id(0xFD32);
    i.dos_create = id(0xFD47);
    i.dos_open = id(0xFD60);
    i.dos_write = id(0xFD7F);
    i.dos_read = id(0xFD78);
    i.file_seek = id(0xF16E);
    i.is_device = id(0xF708);
    i.key_available = id(0xF7AA);
    i.stack_available = id(0xF310);
    i.file_write_raw = id(0xF28E);
    i.stream_temp_buffer = id(0xE786);
    i.string_length = id(0xF5D2);
    i.far_copy = id(0xF89C);
    i.long_to_text_core = id(0xFC9A);
    i.text_to_long = id(0xF650);
    i.text_to_long_inner = id(0xF654);
    i.random_seed = id(0xFCFA);
    i.long_multiply = id(0xFE40);
    i.random_next = id(0xFD0C);
    i.daylight_test = id(0xFA58);
    // Files.
    i.file_write = id(0xF1E8);
    i.file_write_direct = id(0xF2DC);
    i.file_write_text_return = id(0xF2CE);
    i.dos_call = id(0xF854);
    i.interrupt_call = id(0xF7D6);
    // One more than the 168 that a zero would select.
    m.write_stack_minimum = 169;
    // Time and strings.
    m.timezone = 20838;
    m.daylight = 20842;
    m.tzname_std = 20844;
    m.tzname_dst = 20846;
    m.tz_variable_name = 20826;
    m.char_classes = 20508; // the class of c at 20509 + c
    // Sign extension lets the index go below the table's start: FFh counts as -1 and reads 20508,
    // and 80h counts as -128 and reads 20381.
    m.char_classes_signed = true;
    i.current_time = id(0xF8BA);
    i.time_conversion = id(0xFB2C);
    i.time_zone_body = id(0xF9A8);
    i.string_copy_bounded = id(0xF5EE);
    // Long arithmetic and the dispatcher of stored near pointers.
    // Streams.
    m.stdout_buffer = 29566;
    // stdout_buffer and temp_buffer hold the same offset, 29566, so data put in one is seen
    // through the other.
    m.stdout_only_static = true;
    m.error_separator = 20766;
    m.error_line_end = 20769;
    m.error_texts = 21220;
    m.error_text_count = 21296;
    i.stream_flush_char = id(0xE5F0);
    i.stream_flush = id(0xE8C2);
    i.stream_end_temp_buffer = id(0xE834);
    i.print_error = id(0xF72C);
    i.format_print = id(0xE5B4);
    m.print_error_length_body = true;
    // Errors and heap.
    m.near_call = melee_near_call;
    // The wrapper, not the family function, because call_member takes a function without
    // parameters. The divide and the random step reach it this way, and each such call passes
    // through rtl_enter with the multiply's own id.
    m.long_multiply_member = rtl_melee_long_multiply;
    m.long_divide_fault = 0xFDE2;
    // Being non-zero, this lets the single-word path go on after a first divide error: a divisor
    // of 0 raises one at FDE2h and then another here.
    m.long_divide_low_fault = 0xFDE9;
    m.long_divide_shifted_fault = 0xFE07;
    // Non-zero makes the divide check its estimate through the multiply member. For 3FFFDh /
    // 1FFFFh both are shifted once, 1FFFEh / FFFFh gives 2, the product 3FFFEh exceeds the
    // dividend, and the quotient is lowered to 1.
    m.long_divide_multiply_return = 0xFE18;
    m.random_multiply_return = 0xFD1F;
    // ids.long_divide stays 0, so the divide itself only sets CS on entry and neither reports nor
    // asks the override.
    i.long_divide_by_caller = id(0xFD9C);
    // Errors and heap.
    m.heap = 20470;
    m.far_heap_first = 20480;
    m.far_heap_last = 20484;
    m.heap_quantum = 20486;
    m.heap_passes = 20490;
    m.segment_table_last = 20058;
    m.banner_hook = 20140;
    m.banner_hook_return = 0xE25B;
    m.exit_routine_return = 0xE0D5;
    // The default, write + 6, would be E4C9h; this copy's call returns ten bytes into the write.
    m.message_lookup_return = 0xE4CD;
    // The defaults would be E24Ch and E256h, counted from the banner at E246h; the two calls here
    // return 10 and 28 bytes in.
    m.banner_first_return = 0xE250;
    m.banner_second_return = 0xE262;
    m.fatal_banner_return = 0xE0CA;
    m.fatal_message_return = 0xE0CD;
    // The default would be E206h, 10h past the restore's own offset.
    m.restore_float_return = 0xE203;
    i.message_text = id(0xE498);
    i.message_write = id(0xE4C3);
    i.error_banner = id(0xE246);
    i.fatal_error_exit = id(0xE266);
    i.stack_check = id(0xE26C);
    i.null_pointer_check = id(0xE282);
    i.heap_alloc = id(0xF334);
    i.heap_search = id(0xF37D);
    i.heap_expand = id(0xF460);
    i.heap_grow = id(0xF49A);
    i.heap_get_memory = id(0xF4BC);
    i.heap_break = id(0xF4DC);
    i.heap_resize_segment = id(0xF54A);
    return m;
}

} // namespace

// constinit stops the build if the record ever needs run-time initialisation, so other static
// initialisers can read it in any order. The extern declaration in the header gives this const
// object external linkage.
constinit const RtlModule melee_rtl = make_melee();

// Like the other wrappers it has no C++ parameters: a member finds its arguments in the emulated
// registers and on the emulated stack, which must be set up before the call.
void rtl_melee_parse_command_line()
{
    rtl_parse_command_line(melee_rtl);
}

void rtl_melee_find_environment_value()
{
    rtl_find_environment_value(melee_rtl);
}

void rtl_melee_dos_error_to_errno()
{
    rtl_dos_error_to_errno(melee_rtl);
}

void rtl_melee_dos_error_return()
{
    rtl_dos_error_return(melee_rtl);
}

void rtl_melee_dos_close()
{
    rtl_dos_close(melee_rtl);
}

void rtl_melee_dos_create()
{
    rtl_dos_create(melee_rtl);
}

void rtl_melee_dos_open()
{
    rtl_dos_open(melee_rtl);
}

void rtl_melee_dos_write()
{
    rtl_dos_write(melee_rtl);
}

void rtl_melee_dos_read_entry()
{
    rtl_dos_read(melee_rtl);
}

// The plain name is the body here, and the one ending in _entry goes through rtl_dos_read.
// Swapping them changes which family function runs.
void rtl_melee_dos_read()
{
    rtl_dos_read_body(melee_rtl);
}

void rtl_melee_file_seek()
{
    rtl_file_seek(melee_rtl);
}

void rtl_melee_is_device()
{
    rtl_is_device(melee_rtl);
}

void rtl_melee_key_available()
{
    rtl_key_available(melee_rtl);
}

void rtl_melee_stack_available()
{
    rtl_stack_available(melee_rtl);
}

void rtl_melee_file_write_raw()
{
    rtl_file_write_raw(melee_rtl);
}

void rtl_melee_stream_temp_buffer()
{
    rtl_stream_temp_buffer(melee_rtl);
}

void rtl_melee_format_read_number()
{
    rtl_format_read_number(melee_rtl);
}

void rtl_melee_string_length_entry()
{
    rtl_string_length(melee_rtl, true);
}

void rtl_melee_string_length()
{
    rtl_string_length_body(melee_rtl, true);
}

void rtl_melee_string_copy()
{
    rtl_string_copy(melee_rtl, true);
}

void rtl_melee_string_compare_bounded()
{
    rtl_string_compare_bounded(melee_rtl);
}

void rtl_melee_string_compare_nocase_bounded()
{
    rtl_string_compare_nocase_bounded(melee_rtl);
}

void rtl_melee_far_copy()
{
    rtl_far_copy(melee_rtl);
}

// Only long_to_text_core has an id in this record; ids.long_to_text is 0.
void rtl_melee_long_to_text()
{
    rtl_long_to_text(melee_rtl);
}

void rtl_melee_text_to_long()
{
    rtl_text_to_long(melee_rtl);
}

void rtl_melee_text_to_long_inner()
{
    rtl_text_to_long_inner(melee_rtl);
}

// The one argument word becomes the low half of the seed and the high half is cleared, so a seed
// of FFFFh is 65535 and not -1. AX returns the argument.
void rtl_melee_random_seed()
{
    rtl_random_seed(melee_rtl);
}

// After a seed of 1 the new seed is 214013 + 2531011 = 2745024, whose high word 41 is the answer
// in AX. DX keeps the high word with its top bit, which AX loses.
void rtl_melee_random_next()
{
    rtl_random_next(melee_rtl);
}

void rtl_melee_is_daylight_saving()
{
    rtl_is_daylight_saving(melee_rtl);
}

// The only wrapper that hands back a C++ value; the others leave their results in the emulated
// machine.
int rtl_melee_startup()
{
    return rtl_startup(melee_rtl);
}

void rtl_melee_init()
{
    rtl_init(melee_rtl);
}

void rtl_melee_build_environment()
{
    rtl_build_environment(melee_rtl);
}

void rtl_melee_startup_alloc()
{
    rtl_startup_alloc(melee_rtl);
}

void rtl_melee_run_routine_table()
{
    rtl_run_routine_table(melee_rtl);
}

void rtl_melee_run_far_routine_table()
{
    rtl_run_far_routine_table(melee_rtl);
}

void rtl_melee_restore_vectors()
{
    rtl_restore_vectors(melee_rtl);
}

void rtl_melee_format_engine()
{
    rtl_format_engine(melee_rtl);
}

void rtl_melee_format_integer()
{
    rtl_format_integer(melee_rtl);
}

void rtl_melee_format_string_field()
{
    rtl_format_string_field(melee_rtl);
}

void rtl_melee_format_float()
{
    rtl_format_float(melee_rtl);
}

void rtl_melee_format_put_char()
{
    rtl_format_put_char(melee_rtl);
}

void rtl_melee_format_put_padding()
{
    rtl_format_put_padding(melee_rtl);
}

void rtl_melee_format_put_text()
{
    rtl_format_put_text_body(melee_rtl);
}

void rtl_melee_format_number_field()
{
    rtl_format_number_field_body(melee_rtl);
}

void rtl_melee_format_char_in_set()
{
    rtl_format_char_in_set(melee_rtl);
}

void rtl_melee_format_put_sign()
{
    rtl_format_put_sign(melee_rtl);
}

void rtl_melee_format_put_hex_prefix()
{
    rtl_format_put_hex_prefix(melee_rtl);
}

// Removes its two long arguments itself, so callers must not drop them again. For 10002h times 3
// the low product is 6 and the cross sum 3, giving 0003:0006 in DX:AX. BX is overwritten with the
// second operand's low word, and CX too unless both high words are zero.
void rtl_melee_long_multiply()
{
    rtl_long_multiply(melee_rtl);
}

// Files.
void rtl_melee_file_write()
{
    rtl_file_write(melee_rtl);
}

void rtl_melee_file_write_finish()
{
    rtl_file_write_finish(melee_rtl);
}

void rtl_melee_file_write_binary()
{
    rtl_file_write_binary(melee_rtl);
}

void rtl_melee_dos_call()
{
    rtl_dos_call(melee_rtl);
}

void rtl_melee_interrupt_call()
{
    rtl_interrupt_call(melee_rtl);
}

void rtl_melee_dos_return_code()
{
    rtl_dos_return_code(melee_rtl);
}

void rtl_melee_dos_return_value()
{
    rtl_dos_return_value(melee_rtl);
}

// Time and strings.
void rtl_melee_current_time()
{
    rtl_time_record(melee_rtl);
}

void rtl_melee_date_to_seconds()
{
    rtl_date_to_seconds(melee_rtl);
}

void rtl_melee_set_time_zone()
{
    rtl_set_time_zone(melee_rtl);
}

void rtl_melee_string_copy_bounded()
{
    rtl_string_copy_bounded(melee_rtl);
}

// Long arithmetic.
void rtl_melee_long_divide()
{
    // Negative operands are negated in place on the stack: -7 / 2 divides 7 by 2 and negates the
    // 3, so the quotient is cut toward zero. BX, SI and DI are restored, but CX may change through
    // the multiply.
    rtl_long_divide(melee_rtl);
}

// Streams.
void rtl_melee_stream_flush_char()
{
    rtl_stream_flush_char(melee_rtl);
}

void rtl_melee_stream_flush()
{
    rtl_stream_flush(melee_rtl);
}

void rtl_melee_stream_end_temp_buffer()
{
    rtl_stream_end_temp_buffer(melee_rtl);
}

void rtl_melee_print_error()
{
    rtl_print_error(melee_rtl);
}

void rtl_melee_format_print_entry()
{
    rtl_format_print(melee_rtl);
}

void rtl_melee_format_print()
{
    rtl_format_print_body(melee_rtl);
}

void rtl_melee_format_put_text_entry()
{
    rtl_format_put_text(melee_rtl);
}

void rtl_melee_format_number_field_entry()
{
    rtl_format_number_field(melee_rtl);
}

// Errors and heap.
void rtl_melee_message_text()
{
    rtl_message_text(melee_rtl);
}

void rtl_melee_message_write()
{
    rtl_message_write(melee_rtl);
}

void rtl_melee_error_banner()
{
    rtl_error_banner(melee_rtl);
}

void rtl_melee_fatal_error_exit()
{
    rtl_fatal_error_exit(melee_rtl);
}

void rtl_melee_stack_check()
{
    rtl_stack_check(melee_rtl);
}

void rtl_melee_null_pointer_check()
{
    rtl_null_pointer_check(melee_rtl);
}

void rtl_melee_heap_alloc()
{
    rtl_heap_alloc(melee_rtl);
}

void rtl_melee_heap_search()
{
    rtl_heap_search(melee_rtl);
}

void rtl_melee_heap_expand()
{
    rtl_heap_expand(melee_rtl);
}

void rtl_melee_heap_grow_entry()
{
    rtl_heap_grow(melee_rtl);
}

void rtl_melee_heap_grow()
{
    rtl_heap_grow_body(melee_rtl);
}

void rtl_melee_heap_get_memory()
{
    rtl_heap_get_memory(melee_rtl);
}

void rtl_melee_heap_break()
{
    rtl_heap_break(melee_rtl);
}

void rtl_melee_heap_resize_segment_entry()
{
    rtl_heap_resize_segment(melee_rtl);
}

void rtl_melee_heap_resize_segment()
{
    rtl_heap_resize_segment_body(melee_rtl);
}
