// The field battle's run-time record and its member wrappers.
#include "rtl/rtl_battle.h"

#include "machine/pc/entry_points.h"
#include "rtl/rtl_families.h"

namespace {

// The ids in this record pair the fixed segment 0x1000 with a member's offset, so id(0x6F18) is
// trace_id(0x1000, 0x6F18).
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// A near pointer carries no segment, so the dispatcher gets the offset alone and has to recognise
// the target from it.
void battle_near_call(uint16_t offset)
{
    PC_ENTRY(battle_dispatch)(offset);
}

// The far gate passes both words on as they came. Nothing is checked here, so deciding what to do
// with an unexpected target is left to battle_picture_refill.
void battle_far_call(uint16_t segment, uint16_t offset)
{
    PC_ENTRY(battle_picture_refill)(segment, offset);
}

void battle_call_main()
{
    PC_ENTRY(battle_main)();
}

// Fills the record field by field in a constexpr function, which lets battle_rtl below be a
// compile-time constant. The shared families read their per-module differences from this record,
// so a wrong offset here misdirects a family for the battle alone.
constexpr RtlModule make_battle()
{
    // The empty braces give every field its initial value first; a field not assigned below keeps
    // that default, as key_check_ax does.
    RtlModule m{};
    m.name = "battle";
    m.data_segment = 0x3109;
    m.trace_hook = &RuntimeHooks::battle_trace_hook;
    m.override_hook = &RuntimeHooks::battle_override_hook;
    // The duel's record has true here, so a hook written for one module cannot be assumed to
    // behave the same in the other.
    m.override_skips = false;
    m.near_call = battle_near_call;
    m.far_call = battle_far_call;
    m.stack_offset = 0x7A5E;
    // The area runs from 9894 up to 9894 + 21434 = 31328 (0x7A60), two bytes past stack_offset
    // 0x7A5E. The duel's figures stand in the same relation. The stdout and stderr buffers and the
    // format words further down lie inside this range.
    m.zero_area = 9894;
    m.zero_area_size = 21434;
    m.main_return = 0x6FA8;
    m.main = battle_call_main;
    m.divide_routine = 0x6FAC;
    // First equals end, so the near and the far routine table are both empty ranges.
    m.near_table_first = m.near_table_end = m.far_table_first = m.far_table_end = 9674;
    m.near_table_return = 0x7123;
    m.far_table_return = 0x7136;
    m.banner_hook_return = 0x7151;
    m.exit_routine_return = 0x6FCA;
    m.data_size = 8730;
    m.stack_top = 8732;
    m.exit_routine = 8734;
    m.segment_table = 8736;
    // 8816 lies two bytes below file_info_marker at 8818, which puts the last entry right before
    // the marker.
    m.segment_table_last = 8816;
    m.file_info_marker = 8818;
    m.saved_divide_vector = 8831;
    m.errno_word = 8843;
    m.psp_segment = 8849;
    // The error mapping reads this as a single byte; the minor number is the next byte up, so a
    // word read here would mix the two.
    m.dos_major = 8851;
    m.dos_minor = 8852;
    m.dos_error = 8854;
    m.handle_count = 8856;
    // One byte per handle, indexed by the handle number: handle 4 has its flags at 8862. The next
    // field starts at 8878, twenty bytes on.
    m.handle_flags = 8858;
    m.argc = 8878;
    m.argv = 8880;
    m.envp = 8882;
    m.program_name = 8884;
    m.extra_vector = 8892;
    m.banner_hook = 8898;
    m.stack_limit = 8900;
    m.return_save = 8902;
    // A byte table indexed by the reduced DOS error code, 0 to 19. It takes bytes 8904 to 8923 and
    // ends right before stream_buffer_count at 8924.
    m.error_map = 8904;
    m.heap = 9228;
    // A word holding one waiting character. rtl_read_key takes a value below 256 as that character
    // and stores 0xFFFF to mark the slot empty.
    m.getch_slot = 9272;
    m.float_hook = 9662;
    m.float_args = 9670;
    m.message_table = 9684;
    m.stream_table = 8926;
    m.stream_extra_table = 9086;
    m.extra_by_handle = false;
    m.stream_buffer_count = 8924;
    m.stdout_buffer = 23580;
    m.stderr_buffer = 26274;
    // The list is positional: a value's place decides which format word it stands for, so entries
    // must not be reordered. The offsets go up by two, from 18990 to 19026, giving nineteen words.
    m.format = {18990, 18992, 18994, 18996, 18998, 19000, 19002, 19004, 19006, 19008,
                19010, 19012, 19014, 19016, 19018, 19020, 19022, 19024, 19026};
    // Positional as well; swapping two values changes which switch is on without any compile
    // error.
    m.format_switches = {true, true, false, false};
    m.format_flag_chars = 9222;
    m.null_text_far = 9208;
    m.null_text_near = 9215;
    m.float_convert_hook = 9250;
    m.float_trim_hook = 9252;
    m.float_point_hook = 9256;
    m.float_sign_hook = 9258;
    m.error_separator = 9266;
    m.error_line_end = 9269;
    m.error_texts = 9582;
    m.error_text_count = 9658;
    m.random_seed = 5906;
    // A code offset inside long_divide, which starts at 0x8768, and not a data offset like the
    // fields above.
    m.long_divide_fault = 0x87AC;
    // A reference, so the assignments below land in the record itself. With a copy, the returned
    // record would carry no ids.
    RtlTraceIds& i = m.ids;
    i.startup = id(0x6F18);
    i.init = id(0x6FCA);
    i.restore_vectors = id(0x70EA);
    i.run_routine_table = id(0x7117);
    i.run_far_routine_table = id(0x7126);
    i.message_text = id(0x7394);
    i.message_write = id(0x73BF);
    i.error_banner = id(0x713A);
    i.fatal_error_exit = id(0x715A);
    i.stack_check = id(0x7160);
    i.null_pointer_check = id(0x7176);
    i.parse_command_line = id(0x7198);
    i.build_environment = id(0x7326);
    i.startup_alloc = id(0x73E8);
    // This id and the next serve two kinds of entry: the forms called from inside a DOS member and
    // the ends that unwind the member's frame as well.
    i.error_code_return = id(0x7432);
    i.minus_one_return = id(0x743D);
    i.dos_error_return = id(0x744A);
    i.dos_error_to_errno = id(0x7450);
    i.dos_create = id(0x8713);
    i.dos_open = id(0x872C);
    i.dos_close = id(0x86FE);
    i.dos_read = id(0x8744);
    i.dos_write = id(0x874B);
    i.file_seek = id(0x7FA8);
    i.dos_call = id(0x85E0);
    i.interrupt_call = id(0x84BE);
    i.is_device = id(0x8400);
    i.read_key = id(0x84A6);
    i.heap_alloc = id(0x816E);
    i.heap_search = id(0x81B7);
    i.heap_expand = id(0x829A);
    i.heap_grow = id(0x82D4);
    i.heap_get_memory = id(0x82F6);
    i.heap_break = id(0x8316);
    i.heap_resize_segment = id(0x8384);
    i.stack_available = id(0x814A);
    i.file_write = id(0x8022);
    i.file_write_direct = id(0x8116);
    i.file_write_text_return = id(0x8108);
    i.file_write_raw = id(0x80C8);
    i.stream_get_buffer = id(0x7606);
    i.stream_flush_char = id(0x74B0);
    i.stream_flush = id(0x7672);
    i.format_engine = id(0x76E0);
    i.format_to_string = id(0x853C);
    i.format_to_string_va = id(0x8592);
    i.print_error = id(0x8424);
    i.format_read_number = id(0x7F00);
    i.format_char_in_set = id(0x7F80);
    i.format_put_char = id(0x7CD8);
    i.format_put_padding = id(0x7D16);
    i.format_put_text = id(0x7D74);
    i.format_string_field = id(0x7B34);
    i.format_integer = id(0x79FE);
    i.format_float = id(0x7C1C);
    i.format_number_field = id(0x7DDC);
    i.format_put_sign = id(0x7EBE);
    i.format_put_hex_prefix = id(0x7ED6);
    i.string_length = id(0x83DA);
    i.string_compare_nocase_bounded = id(0x8646);
    i.far_copy = id(0x8628);
    i.long_to_text = id(0x83F6);
    i.long_to_text_core = id(0x869E);
    i.long_multiply = id(0x8804);
    i.long_divide = id(0x8768);
    // Errors and heap.
    m.far_heap_first = 9238;
    m.far_heap_last = 9242;
    m.heap_quantum = 9244;
    m.heap_passes = 9248;
    // This switch and the two after it choose between variants in the shared heap code; the duel's
    // record leaves them at their default.
    m.heap_walk_on_at_end = true;
    m.heap_resize_takes_cx = true;
    m.heap_refusal_answers_break = true;
    return m;
}

} // namespace

// constinit makes the build fail if the record cannot be computed at compile time, so it is ready
// before any dynamic initialiser runs. The extern declaration in the header gives this const
// object external linkage.
constinit const RtlModule battle_rtl = make_battle();

// The one wrapper with a C++ result. The others are void; the DOS members, for instance, take
// their arguments from the machine stack and answer in cpu.ax.
int rtl_battle_startup()
{
    return rtl_startup(battle_rtl);
}

void rtl_battle_init()
{
    rtl_init(battle_rtl);
}

void rtl_battle_restore_vectors()
{
    rtl_restore_vectors(battle_rtl);
}

void rtl_battle_run_routine_table()
{
    rtl_run_routine_table(battle_rtl);
}

void rtl_battle_run_far_routine_table()
{
    rtl_run_far_routine_table(battle_rtl);
}

void rtl_battle_message_text()
{
    rtl_message_text(battle_rtl);
}

void rtl_battle_message_write()
{
    rtl_message_write(battle_rtl);
}

void rtl_battle_error_banner()
{
    rtl_error_banner(battle_rtl);
}

void rtl_battle_fatal_error_exit()
{
    rtl_fatal_error_exit(battle_rtl);
}

void rtl_battle_stack_check()
{
    rtl_stack_check(battle_rtl);
}

void rtl_battle_null_pointer_check()
{
    rtl_null_pointer_check(battle_rtl);
}

void rtl_battle_parse_command_line()
{
    rtl_parse_command_line(battle_rtl);
}

void rtl_battle_build_environment()
{
    rtl_build_environment(battle_rtl);
}

void rtl_battle_startup_alloc()
{
    rtl_startup_alloc(battle_rtl);
}

// Expects the carry and AX of the last DOS call. Carry clear gives AX = 0; carry set stores the C
// error number in errno_word and keeps the DOS code in AX.
void rtl_battle_error_code_return()
{
    rtl_error_code_form(battle_rtl);
    // The form does not return by itself, because open, close, read and write call it while their
    // frame is still open. As a member of its own it needs the return added here.
    rtl_return();
}

// With carry clear AX and DX pass through untouched; with carry set both become 0xFFFF after the
// error is mapped.
void rtl_battle_minus_one_return()
{
    rtl_minus_one_form(battle_rtl);
    rtl_return();
}

// Does not look at the carry: whatever is in AL is mapped as an error. The family routine returns
// by itself, so no rtl_return follows here.
void rtl_battle_dos_error_return()
{
    rtl_dos_error_return(battle_rtl);
}

void rtl_battle_dos_error_to_errno()
{
    rtl_dos_error_to_errno(battle_rtl);
}

void rtl_battle_dos_create()
{
    rtl_dos_create(battle_rtl);
}

void rtl_battle_dos_open()
{
    rtl_dos_open(battle_rtl);
}

void rtl_battle_dos_close()
{
    rtl_dos_close(battle_rtl);
}

void rtl_battle_dos_read()
{
    rtl_dos_read(battle_rtl);
}

void rtl_battle_dos_write()
{
    rtl_dos_write(battle_rtl);
}

void rtl_battle_file_seek()
{
    rtl_file_seek(battle_rtl);
}

// Shares its register-block code with the next wrapper; here the interrupt is fixed at 21h, there
// the first argument names it.
void rtl_battle_dos_call()
{
    rtl_dos_call(battle_rtl);
}

void rtl_battle_interrupt_call()
{
    rtl_interrupt_call(battle_rtl);
}

void rtl_battle_is_device()
{
    rtl_is_device(battle_rtl);
}

void rtl_battle_read_key()
{
    rtl_read_key(battle_rtl);
}

void rtl_battle_heap_alloc()
{
    rtl_heap_alloc(battle_rtl);
}

void rtl_battle_heap_search()
{
    rtl_heap_search(battle_rtl);
}

void rtl_battle_heap_expand()
{
    rtl_heap_expand(battle_rtl);
}

void rtl_battle_heap_grow()
{
    rtl_heap_grow(battle_rtl);
}

void rtl_battle_heap_get_memory()
{
    rtl_heap_get_memory(battle_rtl);
}

void rtl_battle_heap_break()
{
    rtl_heap_break(battle_rtl);
}

void rtl_battle_heap_resize_segment()
{
    rtl_heap_resize_segment(battle_rtl);
}

void rtl_battle_stack_available()
{
    rtl_stack_available(battle_rtl);
}

void rtl_battle_file_write()
{
    rtl_file_write(battle_rtl);
}

void rtl_battle_file_write_raw()
{
    rtl_file_write_raw(battle_rtl);
}

void rtl_battle_stream_get_buffer()
{
    rtl_stream_get_buffer(battle_rtl);
}

void rtl_battle_stream_flush_char()
{
    rtl_stream_flush_char(battle_rtl);
}

void rtl_battle_format_engine()
{
    rtl_format_engine(battle_rtl);
}

void rtl_battle_format_to_string()
{
    rtl_format_to_string(battle_rtl);
}

void rtl_battle_format_to_string_va()
{
    rtl_format_to_string_va(battle_rtl);
}

void rtl_battle_print_error()
{
    rtl_print_error(battle_rtl);
}

void rtl_battle_format_read_number()
{
    rtl_format_read_number(battle_rtl);
}

void rtl_battle_format_char_in_set()
{
    rtl_format_char_in_set(battle_rtl);
}

void rtl_battle_format_put_char()
{
    rtl_format_put_char(battle_rtl);
}

void rtl_battle_format_put_padding()
{
    rtl_format_put_padding(battle_rtl);
}

void rtl_battle_format_put_text()
{
    rtl_format_put_text(battle_rtl);
}

void rtl_battle_format_string_field()
{
    rtl_format_string_field(battle_rtl);
}

void rtl_battle_format_integer()
{
    rtl_format_integer(battle_rtl);
}

void rtl_battle_format_float()
{
    rtl_format_float(battle_rtl);
}

void rtl_battle_format_number_field()
{
    rtl_format_number_field(battle_rtl);
}

void rtl_battle_format_put_sign()
{
    rtl_format_put_sign(battle_rtl);
}

void rtl_battle_format_put_hex_prefix()
{
    rtl_format_put_hex_prefix(battle_rtl);
}

void rtl_battle_string_length()
{
    // The duel passes false for the same parameter, so this flag is a module difference that must
    // not be unified.
    rtl_string_length(battle_rtl, true);
}

void rtl_battle_string_compare_nocase_bounded()
{
    rtl_string_compare_nocase_bounded(battle_rtl);
}

void rtl_battle_far_copy()
{
    rtl_far_copy(battle_rtl);
}

void rtl_battle_long_to_text()
{
    rtl_long_to_text(battle_rtl);
}

void rtl_battle_long_to_text_core()
{
    rtl_long_to_text_core(battle_rtl);
}

void rtl_battle_long_multiply()
{
    rtl_long_multiply(battle_rtl);
}

void rtl_battle_long_divide()
{
    rtl_long_divide(battle_rtl);
}

void rtl_battle_stream_flush()
{
    rtl_stream_flush(battle_rtl);
}

// Works only with write's frame on the machine stack; called from elsewhere it would unwind
// somebody else's words.
void rtl_battle_file_write_finish()
{
    rtl_file_write_finish(battle_rtl);
}

void rtl_battle_file_write_binary()
{
    rtl_file_write_binary(battle_rtl);
}
