// The duel's run-time record, its member wrappers and its far-call gate.
#include "rtl/rtl_duel.h"

#include "machine/pc/entry_points.h"
#include "machine/pc/fatal.h"
#include "rtl/rtl_families.h"

namespace {

// Used at run time too: duel_picture_refill builds its id from the offset it was called with.
constexpr TraceId id(uint16_t offset)
{
    return trace_id(0x1000, offset);
}

// The picture decoder's refill state in the duel's data.
constexpr uint16_t REFILL_HANDLE = 12352;
constexpr uint16_t REFILL_SOURCE = 12354; // offset, then segment
// The 512 bytes filled by either refill, from 11520 up to 12032.
constexpr uint16_t REFILL_BUFFER = 11520;
constexpr uint16_t REFILL_INPUT_POSITION = 19900;
// This and the next are code offsets, not data: they are the two far targets the gate accepts, and
// they choose where the refill reads from.
constexpr uint16_t REFILL_MEMORY = 0x245A;
constexpr uint16_t REFILL_FILE = 0x249E;

void duel_call_main()
{
    PC_ENTRY(duel_main_entry)();
}

// Built like the battle's record, but it names no heap, stream or format fields; those keep their
// defaults, so a family that needs them cannot be wired to the duel without adding them here.
constexpr RtlModule make_duel()
{
    RtlModule m{};
    m.name = "duel";
    m.data_segment = 0x2DF6;
    m.trace_hook = &RuntimeHooks::duel_trace_hook;
    m.override_hook = &RuntimeHooks::duel_override_hook;
    // The members leave at once when rtl_enter answers true, without their own return sequence, so
    // an override that takes over must also leave the machine stack as the member would.
    m.override_skips = true;
    m.near_call = nullptr; // no dispatcher: a stored near pointer is the unknown-call report
    m.far_call = duel_picture_refill;
    m.stack_offset = 0x640E;
    // Ends at 11478 + 14138 = 25616, two bytes past stack_offset 0x640E (25614). The refill's
    // variables and buffer lie inside this range.
    m.zero_area = 11478;
    m.zero_area_size = 14138;
    m.main_return = 0x364E;
    m.main = duel_call_main;
    m.divide_routine = 0x3652;
    // Both routine tables are empty here too, as first equals end.
    m.near_table_first = m.near_table_end = m.far_table_first = m.far_table_end = 11258;
    m.near_table_return = 0x37C9;
    m.far_table_return = 0x37DC;
    m.banner_hook_return = 0x37F7;
    m.exit_routine_return = 0x3670;
    m.data_size = 9952;
    m.stack_top = 9954;
    m.exit_routine = 9956;
    m.segment_table = 9958;
    m.file_info_marker = 10040;
    m.saved_divide_vector = 10053;
    m.errno_word = 10065;
    m.psp_segment = 10071;
    m.dos_major = 10073;
    m.dos_minor = 10074;
    m.dos_error = 10076;
    m.handle_count = 10078;
    m.handle_flags = 10080;
    m.argc = 10100;
    m.argv = 10102;
    m.envp = 10104;
    m.program_name = 10106;
    m.banner_hook = 10120;
    m.stack_limit = 10122;
    m.return_save = 10124;
    // Indexed by the reduced DOS error code, 0 to 19, so twenty bytes from 10126 on are read.
    m.error_map = 10126;
    m.float_hook = 11246;
    m.float_args = 11254;
    m.message_table = 11268;
    m.random_seed = 10854;
    m.timezone = 10784;
    m.daylight = 10788;
    m.tzname_std = 10790;
    m.tzname_dst = 10792;
    m.tz_done = 19040;
    m.tz_variable_name = 10772;
    m.month_end_days = 10746;
    m.char_classes = 10454;
    RtlTraceIds& i = m.ids;
    i.startup = id(0x35BE);
    i.init = id(0x3670);
    i.run_routine_table = id(0x37BD);
    i.run_far_routine_table = id(0x37CC);
    i.message_write = id(0x3A65);
    i.error_banner = id(0x37E0);
    i.parse_command_line = id(0x383E);
    i.build_environment = id(0x39CC);
    i.find_environment_value = id(0x47DA);
    i.dos_error_to_errno = id(0x3AF6);
    i.dos_open = id(0x5168);
    i.dos_close = id(0x513A);
    i.dos_read = id(0x5180);
    i.file_write = id(0x434C);
    i.file_write_raw = id(0x43F2);
    i.file_write_free_stack = id(0x4474);
    i.string_length = id(0x331F);
    i.string_copy = id(0x32D2);
    i.string_append = id(0x3351);
    i.bounded_copy_by_caller = id(0x4720);
    i.int_to_text = id(0x3492);
    i.int_to_text_10 = id(0x34D2);
    i.int_to_text_2 = id(0x3545);
    i.int_to_text_16 = id(0x34FD);
    i.absolute_value = id(0x50D8);
    i.long_multiply = id(0x5240);
    i.current_time = id(0x4D62);
    i.time_conversion = id(0x4F3E);
    i.time_zone_setup = id(0x4DB4);
    i.time_zone_body = id(0x4DC4);
    i.time_text_to_long = id(0x4782);
    i.daylight_test = id(0x4E74);
    // Files.
    m.getch_slot = 10718;
    i.dos_call = id(0x4CEE);
    i.bios_keyboard = id(0x5126);
    i.read_key = id(0x48BA);
    // Random numbers.
    i.random_next = id(0x5100);
    i.random_seed = id(0x50EE);
    // Ports, texts and the error message.
    i.port_read_byte = id(0x4D54);
    i.string_compare_nocase_bounded = id(0x5054);
    i.print_error = id(0x4838);
    m.error_separator = 10712;
    m.error_line_end = 10715;
    m.error_texts = 11166;
    m.error_text_count = 11242;
    return m;
}

} // namespace

constinit const RtlModule duel_rtl = make_duel();

int rtl_duel_startup()
{
    return rtl_startup(duel_rtl);
}

// The gate for far calls through a stored pointer. Both accepted targets fill the same buffer, set
// the input position back to its start and answer the byte count in AX; they differ in taking the
// data from memory or from a file.
void duel_picture_refill(uint16_t segment, uint16_t offset)
{
    // Three segment values are taken as the duel's own code. Any other segment, or an offset that
    // is not one of the two refills, is reported as an unknown call.
    if ((segment != 0 && segment != 0x1000 && segment != RTL_CODE_SEGMENT) ||
        (offset != REFILL_MEMORY && offset != REFILL_FILE)) {
        pc_fatal_unknown_call(segment, offset);
    }
    const RtlModule& m = duel_rtl;
    // When this answers true, nothing below runs, including the two pops of the far return
    // address.
    if (rtl_enter(m, id(offset))) {
        return;
    }
    if (offset == REFILL_MEMORY) {
        uint16_t source = rtl_read16(m, REFILL_SOURCE),
                 source_segment = rtl_read16(m, rtl_add(REFILL_SOURCE, 2));
        for (uint16_t i = 0; i < 512; ++i) {
            rtl_write8(m, rtl_add(REFILL_BUFFER, i), pc_read8(source_segment, rtl_add(source, i)));
        }
        // Adding 2 to the high byte of the offset moves the source on by 512: 0x1200 becomes
        // 0x1400. The sum wraps within the byte and the segment is not adjusted, so 0xFF00 becomes
        // 0x0100 in the same segment.
        rtl_write8(m, rtl_add(REFILL_SOURCE, 1),
                   static_cast<uint8_t>(rtl_read8(m, rtl_add(REFILL_SOURCE, 1)) + 2));
        rtl_write16(m, REFILL_INPUT_POSITION, REFILL_BUFFER);
        // The memory refill reports a full block each time; it has no notion of the end of its
        // data.
        cpu.ax = 512;
    } else {
        RtlFrame f;
        // Makes room on the machine stack for one local word, which receives the byte count.
        cpu.sp = static_cast<uint16_t>(cpu.sp - 2);
        uint16_t count = cpu.sp;
        // Zeroed first because rtl_dos_read stores a count only on success; a failed read
        // therefore answers 0 bytes.
        pc_write16(cpu.ss, count, 0);
        // Arguments in the order the read expects: handle, buffer offset, buffer segment, count,
        // pointer. The pointer is a bare stack offset that is written through the module's data
        // but read back through SS, so the stack must lie in the data segment.
        rtl_call(0x24BA, {rtl_read16(m, REFILL_HANDLE), REFILL_BUFFER, m.data_segment, 512, count},
                 [&] { rtl_dos_read(m); });
        rtl_write16(m, REFILL_INPUT_POSITION, REFILL_BUFFER);
        // Fetched before f.leave(), which gives up the local word.
        cpu.ax = pc_read16(cpu.ss, count);
        f.leave();
    }
    // the far return
    pc_pop();
    pc_pop();
}

void rtl_duel_init()
{
    rtl_init(duel_rtl);
}

void rtl_duel_run_routine_table()
{
    rtl_run_routine_table(duel_rtl);
}

void rtl_duel_run_far_routine_table()
{
    rtl_run_far_routine_table(duel_rtl);
}

void rtl_duel_message_write_entry()
{
    rtl_message_write(duel_rtl);
}

// Calls the body directly, where the _entry wrapper above goes through the family's member. No
// rtl_return is added here, unlike in rtl_duel_dos_error_to_errno.
void rtl_duel_message_write()
{
    rtl_message_write_body(duel_rtl);
}

void rtl_duel_error_banner_entry()
{
    rtl_error_banner(duel_rtl);
}

void rtl_duel_error_banner()
{
    rtl_error_banner_body(duel_rtl);
}

void rtl_duel_parse_command_line()
{
    rtl_parse_command_line(duel_rtl);
}

void rtl_duel_build_environment()
{
    rtl_build_environment(duel_rtl);
}

void rtl_duel_find_environment_value()
{
    rtl_find_environment_value(duel_rtl);
}

// This variant announces itself through rtl_enter and so can be overridden; the one below skips
// that step.
void rtl_duel_dos_error_to_errno_entry()
{
    rtl_dos_error_to_errno(duel_rtl);
}

void rtl_duel_dos_error_to_errno()
{
    rtl_dos_error_to_errno_body(duel_rtl);
    // The body only changes AX and the error variables, so the return has to be made here.
    rtl_return();
}

void rtl_duel_dos_open()
{
    rtl_dos_open(duel_rtl);
}

void rtl_duel_dos_close()
{
    rtl_dos_close(duel_rtl);
}

void rtl_duel_dos_read()
{
    rtl_dos_read(duel_rtl);
}

// The reduced interrupt call: four registers, no carry word and no trace. rtl_duel_dos_call
// further down uses the full register block instead.
void rtl_duel_interrupt_call()
{
    rtl_interrupt_call_four(duel_rtl);
}

void rtl_duel_file_write_entry()
{
    rtl_file_write(duel_rtl);
}

void rtl_duel_file_write()
{
    rtl_file_write_body(duel_rtl);
}

void rtl_duel_file_write_raw()
{
    rtl_file_write_raw(duel_rtl);
}

void rtl_duel_string_length_entry()
{
    rtl_string_length(duel_rtl, false);
}

void rtl_duel_string_length()
{
    rtl_string_length_body(duel_rtl, false);
}

void rtl_duel_string_copy_entry()
{
    rtl_string_copy(duel_rtl, false);
}

void rtl_duel_string_copy()
{
    rtl_string_copy_body(duel_rtl, false);
}

void rtl_duel_string_append()
{
    rtl_string_append(duel_rtl);
}

void rtl_duel_string_copy_bounded()
{
    rtl_string_copy_bounded(duel_rtl);
}

void rtl_duel_int_to_text()
{
    rtl_int_to_text(duel_rtl);
}

void rtl_duel_absolute_value()
{
    rtl_absolute_value(duel_rtl);
}

void rtl_duel_long_multiply()
{
    rtl_long_multiply(duel_rtl);
}

void rtl_duel_current_time()
{
    rtl_current_time(duel_rtl);
}

// Files.
void rtl_duel_dos_call()
{
    rtl_dos_call(duel_rtl);
}

void rtl_duel_bios_keyboard()
{
    rtl_bios_keyboard(duel_rtl);
}

// Takes the character waiting in getch_slot first and asks DOS only when that slot is empty.
void rtl_duel_read_key()
{
    rtl_read_key(duel_rtl);
}

// Random numbers.
void rtl_duel_random_next()
{
    rtl_random_next(duel_rtl);
}

void rtl_duel_random_seed()
{
    rtl_random_seed(duel_rtl);
}

void rtl_duel_port_read_byte()
{
    rtl_port_read_byte(duel_rtl);
}

// The same family routine that the battle reaches through
// rtl_battle_string_compare_nocase_bounded, despite the different wrapper name.
void rtl_duel_compare_text_nocase()
{
    rtl_string_compare_nocase_bounded(duel_rtl);
}

void rtl_duel_print_error()
{
    rtl_print_error(duel_rtl);
}
