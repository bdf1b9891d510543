// The run-time's format engine (printf family): flags, width, precision,
// size prefixes and conversions put into an RtlStream, printf, the string
// forms, and perror. One engine; the module's switches cover where copies differ.
#include "rtl/rtl_families.h"

namespace {

// What the engine's conversion buffer (BP-354 up to its frame) holds: a
// sign, the digits or zeros of the precision, and the terminator.
constexpr uint16_t CONVERT_BUFFER_SIZE = 354;
// Frame size given to the stack check when the module names none; it must cover the conversion
// buffer, which lies just below BP.
constexpr uint16_t FRAME_SIZE = 356;

uint16_t buffer_size(const RtlModule& m)
{
    return m.format_buffer_size != 0 ? m.format_buffer_size : CONVERT_BUFFER_SIZE;
}

// A precision's zeros with a sign and the terminator stay in the buffer.
uint16_t precision_cap(const RtlModule& m)
{
    return static_cast<uint16_t>(buffer_size(m) - 2);
}

// A word the module does not carry (offset 0) reads 0 and takes no writes.
uint16_t get(const RtlModule& m, uint16_t RtlFormatOffsets::*field)
{
    return m.format.*field != 0 ? rtl_read16(m, m.format.*field) : 0;
}
void set(const RtlModule& m, uint16_t RtlFormatOffsets::*field, uint16_t value)
{
    if (m.format.*field != 0) {
        rtl_write16(m, m.format.*field, value);
    }
}

using F = RtlFormatOffsets;

// Forms a return offset from the low word of a routine's TraceId, so that calls on the emulated
// stack carry an offset near the routine they belong to.
uint16_t ret_of(TraceId id, int delta)
{
    return rtl_add(static_cast<uint16_t>(id), delta);
}

// Puts one byte into the output stream; false when the flush refused it.
bool put_raw(const RtlModule& m, uint8_t c)
{
    uint16_t stream = get(m, &F::out_stream);
    // The stream record has the write position at +0 and the room left at +2. The room is lowered
    // before the test: 1 becomes 0 and the byte is stored here, 0 becomes -1 and the byte goes to
    // the flush routine, which also gets the stream.
    int16_t cnt = static_cast<int16_t>(rtl_read16(m, rtl_add(stream, 2)) - 1);
    rtl_write16(m, rtl_add(stream, 2), static_cast<uint16_t>(cnt));
    if (cnt < 0) {
        rtl_call(ret_of(m.ids.format_put_char, 0x20), {c, stream}, [&] { rtl_stream_flush_char(m); });
        return cpu.ax != 0xFFFF;
    }
    uint16_t ptr = rtl_read16(m, stream);
    rtl_write8(m, ptr, c);
    rtl_write16(m, stream, rtl_add(ptr, 1));
    return true;
}

void call_put_char(const RtlModule& m, uint8_t c, int where)
{
    rtl_call(ret_of(m.ids.format_engine, where), {c}, [&] { rtl_format_put_char(m); });
}

void call_put_text(const RtlModule& m, uint16_t offset, uint16_t segment, uint16_t count, uint16_t ret)
{
    // The order is that of the arguments on the stack: offset, segment and count are read back as
    // arg 0, 1 and 2.
    rtl_call(ret, {offset, segment, count}, [&] { rtl_format_put_text(m); });
}

void call_put_padding(const RtlModule& m, uint16_t count, uint16_t ret)
{
    rtl_call(ret, {count}, [&] { rtl_format_put_padding(m); });
}

void call_integer(const RtlModule& m, uint16_t radix)
{
    rtl_call(ret_of(m.ids.format_engine, 0x200), {radix}, [&] { rtl_format_integer(m); });
}

uint16_t text_length(const RtlModule& m, uint16_t text)
{
    uint16_t n = 0;
    // The bound stops the scan after one round of the segment if there is no zero byte.
    while (n != 0xFFFF && rtl_read8(m, rtl_add(text, n)) != 0) {
        ++n;
    }
    return n;
}

} // namespace

void rtl_format_put_char(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_put_char)) {
        return;
    }
    RtlFrame f;
    // Once an error is counted, later output of the same format call is dropped, here and in the
    // padding and text routines. A byte raises either the output count or the error count.
    if (get(m, &F::out_errors) == 0) {
        if (put_raw(m, pc_lo(f.arg(0)))) {
            set(m, &F::out_count, rtl_add(get(m, &F::out_count), 1));
        } else {
            set(m, &F::out_errors, rtl_add(get(m, &F::out_errors), 1));
        }
    }
    f.leave();
    rtl_return();
}

// Shared loop for padding and text. A refused byte is counted as an error but the run goes on, and
// the output count grows by the whole n or not at all: if one byte of ten is refused, nothing is
// added for the other nine.
static void put_run(const RtlModule& m, uint16_t segment, uint16_t offset, uint16_t n, bool padding)
{
    uint8_t pad = pc_lo(get(m, &F::pad_char));
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t c = padding ? pad : pc_read8(segment, rtl_add(offset, i));
        if (!put_raw(m, c)) {
            set(m, &F::out_errors, rtl_add(get(m, &F::out_errors), 1));
        }
    }
    if (get(m, &F::out_errors) == 0) {
        set(m, &F::out_count, rtl_add(get(m, &F::out_count), n));
    }
}

void rtl_format_put_padding(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_put_padding)) {
        return;
    }
    RtlFrame f;
    int16_t n = static_cast<int16_t>(f.arg(0));
    // The count is signed, so callers can pass width minus length unchecked: width 3 with a text
    // of 5 gives -2 and writes nothing.
    if (get(m, &F::out_errors) == 0 && n > 0) {
        put_run(m, 0, 0, static_cast<uint16_t>(n), true);
    }
    f.leave();
    rtl_return();
}

void rtl_format_put_text(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_put_text)) {
        return;
    }
    rtl_format_put_text_body(m);
}

void rtl_format_put_text_body(const RtlModule& m)
{
    RtlFrame f;
    uint16_t n = f.arg(2);
    if (get(m, &F::out_errors) == 0 && n != 0) {
        put_run(m, f.arg(1), f.arg(0), n, false);
    }
    f.leave();
    rtl_return();
}

void rtl_format_put_sign(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_put_sign)) {
        return;
    }
    // The caller has already decided that a sign is due; a plus flag wins over the blank one.
    call_put_char(m, get(m, &F::plus_sign) != 0 ? '+' : ' ', 0x300);
    rtl_return();
}

void rtl_format_put_hex_prefix(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_put_hex_prefix)) {
        return;
    }
    // Reached with a radix of 8 or 16 in prefix_radix: octal gets '0' alone, hexadecimal '0x' or
    // '0X'.
    call_put_char(m, '0', 0x310);
    if (get(m, &F::prefix_radix) == 16) {
        call_put_char(m, get(m, &F::upper_case) != 0 ? 'X' : 'x', 0x318);
    }
    rtl_return();
}

void rtl_format_char_in_set(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_char_in_set)) {
        return;
    }
    RtlFrame f;
    uint8_t c = pc_lo(f.arg(0));
    cpu.ax = 0;
    // The scan stops at the set's closing zero before comparing it, so a zero byte is not in the
    // set. The engine's flag loop relies on this to stop at the end of the format text.
    for (uint16_t p = m.format_flag_chars; rtl_read8(m, p) != 0; p = rtl_add(p, 1)) {
        if (rtl_read8(m, p) == c) {
            cpu.ax = 1;
            break;
        }
    }
    f.leave();
    rtl_return();
}

// result address, text position; AX = the position after the number.
void rtl_format_read_number(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_read_number)) {
        return;
    }
    RtlFrame f;
    uint16_t result = f.arg(0), text = f.arg(1);
    uint16_t value = 0;
    // A '*' takes the number from the next argument word on the stack and moves the argument
    // pointer past it. The sign is kept, and the engine deals with negative values.
    if (rtl_read8(m, text) == '*') {
        uint16_t arg = get(m, &F::arg_ptr);
        value = pc_read16(cpu.ss, arg);
        set(m, &F::arg_ptr, rtl_add(arg, 2));
        text = rtl_add(text, 1);
    } else {
        bool negative = false;
        if (rtl_read8(m, text) == '-') {
            negative = true;
            text = rtl_add(text, 1);
        }
        // Read as signed, so bytes from 80h up are negative and fail the digit test.
        int8_t c = static_cast<int8_t>(rtl_read8(m, text));
        if (c >= '0' && c <= '9') {
            // A leading zero in a width asks for zero padding, as in "%-05d", where the zero
            // follows a flag. The engine sets precision_given before it reads a precision, so the
            // zero in "%.04d" leaves the padding alone.
            if (c == '0' && get(m, &F::precision_given) == 0) {
                set(m, &F::pad_char, '0');
            }
            while (c >= '0' && c <= '9') {
                // The value wraps at 16 bits: 65541 becomes 5. Without digits it stays 0.
                value = static_cast<uint16_t>(value * 10u + static_cast<uint16_t>(c - '0'));
                text = rtl_add(text, 1);
                c = static_cast<int8_t>(rtl_read8(m, text));
            }
        }
        if (negative) {
            value = static_cast<uint16_t>(0u - value);
        }
    }
    rtl_write16(m, result, value);
    cpu.ax = text;
    f.leave();
    rtl_return();
}

void rtl_format_number_field(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_number_field)) {
        return;
    }
    rtl_format_number_field_body(m);
}

void rtl_format_number_field_body(const RtlModule& m)
{
    RtlFrame f;
    uint16_t sign = f.arg(0);
    uint16_t text = get(m, &F::convert_buffer);
    // An explicit precision cancels zero padding. A pointer's precision of 4 is set by the engine
    // itself, so a zero flag survives there unless the format gave a precision too.
    if (get(m, &F::pad_char) == '0' && get(m, &F::precision_given) != 0 &&
        !(get(m, &F::pointer_conversion) != 0 && get(m, &F::pointer_default_precision) != 0)) {
        set(m, &F::pad_char, ' ');
    }
    uint16_t length = text_length(m, text);
    // Can be zero or negative when the number fills the field; the padding routine then writes
    // nothing.
    int16_t padding = static_cast<int16_t>(get(m, &F::width) - length - sign);
    bool left = get(m, &F::left_adjust) != 0;
    uint16_t base = static_cast<uint16_t>(m.ids.format_number_field);
    // The minus must come before the zeros. For "%05d" with -42 the text has length 3 and the
    // padding is 2, so '-', "00" and "42" give "-0042". The padding was worked out before the
    // length shrinks, so the field stays 5 wide.
    if (!left && get(m, &F::pad_char) == '0' && rtl_read8(m, text) == '-') {
        call_put_char(m, '-', 0x320);
        text = rtl_add(text, 1);
        --length;
    }
    bool prefixed = false;
    auto put_prefixes = [&] {
        if (sign != 0) {
            rtl_call(rtl_add(base, 0x40), {}, [&] { rtl_format_put_sign(m); });
        }
        if (get(m, &F::prefix_radix) != 0) {
            rtl_call(rtl_add(base, 0x48), {}, [&] { rtl_format_put_hex_prefix(m); });
        }
        prefixed = true;
    };
    // The sign and radix prefix go ahead of zeros but behind spaces: 42 gives "+0042" with "%+05d"
    // and "  +42" with "%+5d". The prefixed flag keeps them from being put twice.
    if (get(m, &F::pad_char) == '0' || padding < 1 || left) {
        put_prefixes();
    }
    if (!left) {
        call_put_padding(m, static_cast<uint16_t>(padding), rtl_add(base, 0x60));
        if (!prefixed) {
            put_prefixes();
        }
    }
    // The spaces for a left-adjusted field are forced below, since zeros behind the digits would
    // change the number: "%-05d" with 42 gives "42" and three spaces.
    call_put_text(m, text, m.data_segment, length, rtl_add(base, 0x80));
    if (left) {
        set(m, &F::pad_char, ' ');
        call_put_padding(m, static_cast<uint16_t>(padding), rtl_add(base, 0x90));
    }
    f.leave();
    rtl_return();
}

// Converts one integer argument in two stages: the bare digits go to a small stack buffer, then
// sign, precision zeros and digits are put together in the conversion buffer, and the number field
// adds prefix and padding. Both buffers lie on the stack yet are read through the data segment, so
// SS and the module's data segment must be the same.
void rtl_format_integer(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_integer)) {
        return;
    }
    RtlFrame f;
    // Twelve bytes hold the longest case, a 32-bit value in octal: 11 digits and the zero.
    cpu.sp = static_cast<uint16_t>(cpu.sp - 12); // the digits of long_to_text
    uint16_t digits = cpu.sp;
    uint16_t radix = f.arg(0);
    if (radix != 10) {
        set(m, &F::unsigned_value, 1);
    }
    bool is_unsigned = get(m, &F::unsigned_value) != 0;
    uint16_t size = get(m, &F::size_flags);
    uint16_t arg = get(m, &F::arg_ptr);
    uint32_t value;
    // Sizes 2 ('l') and 16 ('F') take two argument words, low word first. Other sizes take one
    // word, extended by sign for signed decimal: FFFFh is -1 with "%d" but 65535 with "%u".
    if (size == 2 || size == 16) {
        value = pc_read16(cpu.ss, arg) | (static_cast<uint32_t>(pc_read16(cpu.ss, rtl_add(arg, 2))) << 16);
        set(m, &F::arg_ptr, rtl_add(arg, 4));
    } else {
        uint16_t word = pc_read16(cpu.ss, arg);
        value = is_unsigned ? word : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(word)));
        set(m, &F::arg_ptr, rtl_add(arg, 2));
    }
    set(m, &F::prefix_radix, get(m, &F::alternate) != 0 && value != 0 ? radix : 0);
    // The prefix radix is 0 for a zero value, so "%#x" with 0 shows no "0x".
    uint16_t out = get(m, &F::convert_buffer);
    bool negative = false;
    // The minus is written here and the value made positive, so that the precision zeros fall
    // between them: "%.4d" with -7 gives "-0007".
    if (!is_unsigned && radix == 10 && (value & 0x80000000u) != 0) {
        negative = true;
        rtl_write8(m, out, '-');
        out = rtl_add(out, 1);
        value = 0u - value;
    }
    rtl_call(ret_of(m.ids.format_integer, 0x60),
             {static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16), digits, radix},
             [&] { rtl_long_to_text(m); });
    uint16_t count = text_length(m, digits);
    if (get(m, &F::precision_given) != 0) {
        uint16_t precision = get(m, &F::precision);
        // A larger precision is cut to what the conversion buffer can take, since the zeros are
        // written there before the field is put out.
        if (precision > precision_cap(m)) {
            precision = precision_cap(m);
        }
        // Adds the zeros that the digits fall short of: precision 4 with one digit writes three.
        // Digits beyond the precision are all kept.
        for (; count < precision; ++count) {
            rtl_write8(m, out, '0');
            out = rtl_add(out, 1);
        }
    }
    bool upper = get(m, &F::upper_case) != 0;
    for (uint16_t p = digits; rtl_read8(m, p) != 0; p = rtl_add(p, 1)) {
        uint8_t c = rtl_read8(m, p);
        if (upper && c >= 'a' && c <= 'z') {
            c = static_cast<uint8_t>(c - 0x20);
        }
        rtl_write8(m, out, c);
        out = rtl_add(out, 1);
    }
    rtl_write8(m, out, 0);
    // A plus or blank is due for a signed value that is not negative; a negative one already has
    // its '-' in the buffer.
    uint16_t sign_due =
        !is_unsigned && !negative && (get(m, &F::plus_sign) != 0 || get(m, &F::blank_sign) != 0) ? 1 : 0;
    rtl_call(ret_of(m.ids.format_integer, 0x100), {sign_due}, [&] { rtl_format_number_field(m); });
    f.leave();
    rtl_return();
}

// Leaves the conversion to routines reached through pointers in the data segment. It settles the
// precision, has the text built in the conversion buffer and passes that to the number field, as
// the integers do.
void rtl_format_float(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_float)) {
        return;
    }
    RtlFrame f;
    uint16_t letter = f.arg(0);
    uint16_t arg = get(m, &F::arg_ptr);
    // Without a precision 6 is used, and 0 counts as 1 for 'g'. The letter arrives in lower case
    // because the engine folds 'E' and 'G' first.
    if (get(m, &F::precision_given) == 0) {
        set(m, &F::precision, 6);
    }
    if (letter == 'g' && get(m, &F::precision) == 0) {
        set(m, &F::precision, 1);
    }
    if (get(m, &F::precision) > precision_cap(m)) {
        set(m, &F::precision, precision_cap(m));
    }
    uint16_t buffer = get(m, &F::convert_buffer);
    uint16_t base = static_cast<uint16_t>(m.ids.format_float);
    // Pushes the arguments from last to first, so the first ends up nearest the return offset. The
    // hook leaves them on the stack, and the caller takes them off, two bytes each.
    auto call_hook = [&](uint16_t word, std::initializer_list<uint16_t> args, uint16_t ret) {
        const uint16_t* last = args.begin() + args.size();
        while (last != args.begin()) {
            pc_push(*--last);
        }
        rtl_call_near_pointer(m, rtl_read16(m, word), ret);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 2 * args.size());
    };
    // The hook gets the address of the argument, not its value; the argument pointer moves past
    // the 8 bytes of the double later.
    call_hook(m.float_convert_hook, {arg, buffer, letter, get(m, &F::precision), get(m, &F::upper_case)},
              rtl_add(base, 0x20));
    if (letter == 'g' && get(m, &F::alternate) == 0) {
        call_hook(m.float_trim_hook, {buffer}, rtl_add(base, 0x30));
    } else if (get(m, &F::alternate) != 0 && get(m, &F::precision) == 0) {
        call_hook(m.float_point_hook, {buffer}, rtl_add(base, 0x40));
    }
    set(m, &F::arg_ptr, rtl_add(arg, 8));
    set(m, &F::prefix_radix, 0);
    // The prefix radix was cleared because the engine does not reset it for each conversion: after
    // a "%#x" the 16 would still stand and put "0x" before this number.
    uint16_t sign_due = 0;
    if (get(m, &F::plus_sign) != 0 || get(m, &F::blank_sign) != 0) {
        call_hook(m.float_sign_hook, {arg}, rtl_add(base, 0x50));
        sign_due = cpu.ax != 0 ? 1 : 0;
    }
    rtl_call(rtl_add(base, 0x60), {sign_due}, [&] { rtl_format_number_field(m); });
    f.leave();
    rtl_return();
}

// Puts a character or a text. Both become a segment, an offset and a length, so the padding and
// output below serve the two alike.
void rtl_format_string_field(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_string_field)) {
        return;
    }
    RtlFrame f;
    bool is_char = f.arg(0) != 0;
    uint16_t arg = get(m, &F::arg_ptr);
    uint16_t segment = m.data_segment, offset = 0, length = 0;
    if (is_char) {
        // The character is put straight from its argument word, whose low byte comes first. The
        // length is fixed at 1, so a zero character is written too.
        segment = cpu.ss;
        offset = arg;
        length = 1;
        set(m, &F::arg_ptr, rtl_add(arg, 2));
    } else {
        // Size 16 ('F') reads a far pointer, offset then segment, and other sizes a near one in
        // the data segment. A null pointer is replaced by the module's text for that case.
        if (get(m, &F::size_flags) == 16) {
            offset = pc_read16(cpu.ss, arg);
            segment = pc_read16(cpu.ss, rtl_add(arg, 2));
            if (offset == 0 && segment == 0) {
                segment = m.data_segment;
                offset = m.null_text_far;
            }
            set(m, &F::arg_ptr, rtl_add(arg, 4));
        } else {
            offset = pc_read16(cpu.ss, arg);
            if (offset == 0) {
                offset = m.null_text_near;
            }
            set(m, &F::arg_ptr, rtl_add(arg, 2));
        }
        bool bounded = get(m, &F::precision_given) != 0;
        uint16_t limit = get(m, &F::precision);
        // The limit is tested before the byte is read, so with a precision the text needs no
        // closing zero: "%.3s" reads three bytes at most.
        while (!(bounded && length >= limit) && pc_read8(segment, rtl_add(offset, length)) != 0) {
            ++length;
        }
    }
    // Unless the module pads strings with zeros, the '0' of "%05s" is turned back into spaces.
    if (!m.format_switches.zero_pad_strings) {
        set(m, &F::pad_char, ' ');
    }
    int16_t padding = static_cast<int16_t>(get(m, &F::width) - length);
    bool left = get(m, &F::left_adjust) != 0;
    uint16_t base = static_cast<uint16_t>(m.ids.format_string_field);
    if (!left) {
        call_put_padding(m, static_cast<uint16_t>(padding), rtl_add(base, 0x60));
    }
    call_put_text(m, offset, segment, length, rtl_add(base, 0x70));
    if (left) {
        call_put_padding(m, static_cast<uint16_t>(padding), rtl_add(base, 0x80));
    }
    f.leave();
    rtl_return();
}

// Puts a pointer as four upper-case hexadecimal digits, or as segment:offset in two such groups.
// Whether the format gave a precision is noted before precision_given is set, because the number
// field needs to tell the two cases apart. The precision itself is 4 either way.
static void format_pointer(const RtlModule& m)
{
    set(m, &F::pointer_conversion, 1);
    set(m, &F::upper_case, 1);
    set(m, &F::pointer_default_precision, get(m, &F::precision_given) == 0 ? 1 : 0);
    set(m, &F::precision_given, 1);
    set(m, &F::precision, 4);
    uint16_t size = get(m, &F::size_flags);
    // A near pointer is one word: the integer routine reads it and moves the argument pointer on.
    if (size == 8 || (m.format_switches.short_pointer_h && size == 1)) {
        call_integer(m, 16);
        return;
    }
    set(m, &F::size_flags, 0);
    int16_t width = static_cast<int16_t>(get(m, &F::width));
    bool left = get(m, &F::left_adjust) != 0;
    // Four digits and the colon take 5 of the width; the rest goes to the group at the padded end.
    // Width 12 leaves 7: right-adjusted, the segment gets 7 and the offset none, so 7 + 1 + 4 fill
    // the 12. Left-adjusted, the offset gets the 7.
    uint16_t rest = width > 5 ? static_cast<uint16_t>(width - 5) : 0;
    bool split = m.format_switches.pointer_width_split && width != 0;
    if (split) {
        set(m, &F::width, left ? 0 : rest);
    }
    set(m, &F::arg_ptr, rtl_add(get(m, &F::arg_ptr), 2));
    // The offset lies first in memory but is put last. The argument pointer has skipped to the
    // segment at +2, and this call moves it to +4; stepping back 4 reaches the offset, and a last
    // step of 2 passes the whole pointer.
    call_integer(m, 16);
    call_put_char(m, ':', 0x210);
    if (split) {
        set(m, &F::width, left ? rest : 0);
    }
    set(m, &F::arg_ptr, rtl_add(get(m, &F::arg_ptr), -4));
    call_integer(m, 16);
    set(m, &F::arg_ptr, rtl_add(get(m, &F::arg_ptr), 2));
}

// stream, format text, argument pointer.
void rtl_format_engine(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_engine)) {
        return;
    }
    RtlFrame f;
    // The stack check takes the frame size in AX, pops the return offset pushed here and lowers SP
    // by the size. This must come before SI and DI are pushed, or they would lie inside the
    // conversion buffer.
    cpu.ax = m.format_frame_size != 0 ? m.format_frame_size : FRAME_SIZE;
    pc_push(ret_of(m.ids.format_engine, 6));
    rtl_stack_check(m);
    uint16_t saved_si = cpu.si, saved_di = cpu.di;
    pc_push(cpu.si);
    pc_push(cpu.di);
    uint16_t stream = f.arg(0);
    uint16_t si = f.arg(1);
    set(m, &F::convert_buffer, static_cast<uint16_t>(cpu.bp - buffer_size(m)));
    set(m, &F::arg_ptr, f.arg(2));
    set(m, &F::out_stream, stream);
    set(m, &F::out_errors, 0);
    set(m, &F::out_count, 0);
    auto at = [&](uint16_t p) { return rtl_read8(m, p); };
    // Puts the text from run up to the next '%' or the end and answers where it stopped. The
    // search may start behind run, so that a '%' at run itself is put as plain text.
    auto literal_run = [&](uint16_t run, uint16_t search) {
        while (at(search) != '%' && at(search) != 0) {
            search = rtl_add(search, 1);
        }
        call_put_text(m, run, m.data_segment, static_cast<uint16_t>(search - run),
                      ret_of(m.ids.format_engine, 0x40));
        return search;
    };
    auto char_in_set = [&](uint8_t c) {
        rtl_call(ret_of(m.ids.format_engine, 0x80), {c}, [&] { rtl_format_char_in_set(m); });
        return cpu.ax != 0;
    };
    // Passes the address of the field's word, which the called routine fills in; the answer is the
    // text position behind the number.
    auto read_number = [&](uint16_t RtlFormatOffsets::*field, uint16_t text) {
        rtl_call(ret_of(m.ids.format_engine, 0x90), {m.format.*field, text},
                 [&] { rtl_format_read_number(m); });
        return cpu.ax;
    };
    for (;;) {
        uint8_t c = at(si);
        if (c == 0) {
            break;
        }
        if (c != '%') {
            si = literal_run(si, si);
            continue;
        }
        set(m, &F::precision, 1);
        // State from the previous conversion must not reach this one, so the flags start at 0
        // again. The argument pointer, the output count and the error count run on through the
        // whole format.
        for (auto field :
             {&F::plus_sign, &F::upper_case, &F::unsigned_value, &F::size_flags, &F::precision_given,
              &F::blank_sign, &F::pointer_conversion, &F::alternate, &F::left_adjust}) {
            set(m, field, 0);
        }
        set(m, &F::pad_char, ' ');
        si = rtl_add(si, 1);
        // Takes a zero standing ahead of the flags, as in "%0+5d"; one behind them is found when
        // the width is read.
        if (at(si) == '0') {
            set(m, &F::pad_char, '0');
            si = rtl_add(si, 1);
        }
        while (char_in_set(at(si))) {
            switch (at(si)) {
            case '-':
                set(m, &F::left_adjust, 1);
                break;
            // Plus beats blank in either order: it clears a blank seen before, and a later blank
            // is ignored.
            case '+':
                set(m, &F::plus_sign, 1);
                set(m, &F::blank_sign, 0);
                break;
            case ' ':
                if (get(m, &F::plus_sign) == 0) {
                    set(m, &F::blank_sign, 1);
                }
                break;
            default:
                set(m, &F::alternate, 1);
                break;
            }
            si = rtl_add(si, 1);
        }
        si = read_number(&F::width, si);
        // A negative width, which '*' can deliver, means left-adjusted: -8 becomes width 8 with
        // the left flag.
        if (static_cast<int16_t>(get(m, &F::width)) < 0) {
            set(m, &F::left_adjust, 1);
            set(m, &F::width, static_cast<uint16_t>(0u - get(m, &F::width)));
        }
        if (at(si) == '.') {
            set(m, &F::precision_given, 1);
            si = read_number(&F::precision, rtl_add(si, 1));
            // A negative precision counts as none given.
            if (static_cast<int16_t>(get(m, &F::precision)) < 0) {
                set(m, &F::precision, 1);
                set(m, &F::precision_given, 0);
            }
        }
        bool sized = true;
        switch (at(si)) {
        case 'F':
            set(m, &F::size_flags, 16);
            break;
        case 'N':
            set(m, &F::size_flags, 8);
            break;
        case 'h':
            set(m, &F::size_flags, 1);
            break;
        case 'l':
            set(m, &F::size_flags, 2);
            break;
        default:
            sized = false;
            // An 'L' is skipped without setting a size, and the conversion is treated as unsized.
            if (at(si) == 'L') {
                si = rtl_add(si, 1);
            }
            break;
        }
        if (sized) {
            si = rtl_add(si, 1);
        }
        uint8_t letter = at(si);
        // The format ended inside a conversion, as in "%5"; nothing is put for it.
        if (letter == 0) {
            break;
        }
        // Just these three letters have an upper-case form; the flag carries the case to the
        // digits, the prefix and the float hook.
        if (letter == 'E' || letter == 'G' || letter == 'X') {
            set(m, &F::upper_case, 1);
            letter = static_cast<uint8_t>(letter + 0x20);
        }
        bool converted = true;
        auto string_field = [&](uint16_t kind) {
            rtl_call(ret_of(m.ids.format_engine, 0x100), {kind}, [&] { rtl_format_string_field(m); });
        };
        switch (letter) {
        case 'c':
            string_field(1);
            break;
        case 's':
            string_field(0);
            break;
        case 'd':
        case 'i':
            set(m, &F::alternate, 0);
            call_integer(m, 10);
            break;
        case 'u':
            set(m, &F::unsigned_value, 1);
            set(m, &F::alternate, 0);
            call_integer(m, 10);
            break;
        case 'o':
            // Octal and hexadecimal keep the alternate flag for their prefix, which the decimal
            // cases clear. The integer routine makes them unsigned because the radix is not 10.
            call_integer(m, 8);
            break;
        case 'x':
            call_integer(m, 16);
            break;
        case 'e':
        case 'f':
        case 'g':
            rtl_call(ret_of(m.ids.format_engine, 0x120), {letter}, [&] { rtl_format_float(m); });
            break;
        case 'n': {
            uint16_t arg = get(m, &F::arg_ptr);
            // Writes nothing to the stream: the count so far is stored through the near pointer in
            // the argument.
            rtl_write16(m, pc_read16(cpu.ss, arg), get(m, &F::out_count));
            set(m, &F::arg_ptr, rtl_add(arg, 2));
            break;
        }
        case 'p':
            format_pointer(m);
            break;
        default:
            converted = false;
            break;
        }
        if (converted) {
            // After a failed output the rest of the format is not read.
            if (get(m, &F::out_errors) != 0) {
                break;
            }
            si = rtl_add(si, 1);
            continue;
        }
        // An unknown letter is put as plain text, and the search starts behind it so that progress
        // is made even on '%': "%%!" puts "%!". After a size prefix the run starts at the size
        // letter or at the unknown one, as the module's switch says: "%lz" gives "lz" or "z".
        if (!sized) {
            si = literal_run(si, rtl_add(si, 1));
        } else if (m.format_switches.size_then_unknown_run) {
            uint16_t letter_at = rtl_add(si, -1);
            si = literal_run(letter_at, letter_at);
        } else {
            si = literal_run(si, si);
        }
    }
    uint16_t count = get(m, &F::out_count);
    // FFFFh is answered if nothing was counted and the stream's error flag is set; after partial
    // output the count is returned even with an error.
    cpu.ax = count == 0 && (rtl_read8(m, rtl_add(stream, 6)) & RTL_STREAM_ERROR) != 0 ? 0xFFFF : count;
    cpu.si = saved_si;
    cpu.di = saved_di;
    f.leave();
    rtl_return();
}

// Prints into memory by building a stream record on the stack whose write position is the caller's
// buffer. A room of 7FFFh keeps put_raw storing directly, without the flush routine, for up to
// 32767 bytes.
static void to_string(const RtlModule& m, TraceId id, bool va)
{
    if (rtl_enter(m, id)) {
        return;
    }
    RtlFrame f;
    cpu.sp = static_cast<uint16_t>(cpu.sp - 8);
    uint16_t stream = cpu.sp;
    uint16_t buffer = f.arg(0);
    rtl_write16(m, stream, buffer);
    rtl_write16(m, rtl_add(stream, 2), 0x7FFF);
    rtl_write16(m, rtl_add(stream, 4), buffer);
    rtl_write8(m, rtl_add(stream, 6), RTL_STREAM_WRITE | RTL_STREAM_STRING);
    // The values start at BP+8, behind the saved BP, the return offset, the buffer and the format.
    // The va form gets a pointer to them as its third argument instead.
    uint16_t args = va ? f.arg(2) : rtl_add(cpu.bp, 8);
    rtl_call(rtl_add(static_cast<uint16_t>(id), 0x20), {stream, f.arg(1), args},
             [&] { rtl_format_engine(m); });
    uint16_t result = cpu.ax;
    set(m, &F::out_stream, stream);
    // The closing zero goes through the same stream but is not part of the count. The engine's
    // answer was saved first, because a flush would change AX.
    put_raw(m, 0);
    cpu.ax = result;
    f.leave();
    rtl_return();
}

void rtl_format_to_string(const RtlModule& m)
{
    to_string(m, m.ids.format_to_string, false);
}

void rtl_format_to_string_va(const RtlModule& m)
{
    to_string(m, m.ids.format_to_string_va, true);
}

// printf: format text, then the values; standard output holds a temporary
// buffer for the print when it has none, written out at its end.
void rtl_format_print(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.format_print)) {
        return;
    }
    rtl_format_print_body(m);
}

void rtl_format_print_body(const RtlModule& m)
{
    RtlFrame f;
    pc_push(cpu.di);
    // Stream records are 8 bytes long, so this is the second one, standard output.
    uint16_t out = rtl_add(m.stream_table, 8);
    uint16_t base = static_cast<uint16_t>(m.ids.format_print);
    rtl_call(rtl_add(base, 0x0C), {out}, [&] { rtl_stream_temp_buffer(m); });
    // The answer of the temporary-buffer call is kept in DI across the print and handed back to
    // the closing call, which has to run before the return.
    cpu.di = cpu.ax;
    rtl_call(rtl_add(base, 0x1A), {out, f.arg(0), rtl_add(cpu.bp, 6)}, [&] { rtl_format_engine(m); });
    uint16_t result = cpu.ax;
    rtl_call(rtl_add(base, 0x28), {cpu.di, out}, [&] { rtl_stream_end_temp_buffer(m); });
    cpu.ax = result;
    cpu.di = pc_pop();
    f.leave();
    rtl_return();
}

void rtl_print_error(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.print_error)) {
        return;
    }
    RtlFrame f;
    uint16_t text = f.arg(0);
    uint16_t base = static_cast<uint16_t>(m.ids.print_error);
    // Each part goes straight to handle 2, past the streams.
    auto write = [&](uint16_t offset, uint16_t count, int where) {
        rtl_call(rtl_add(base, where), {2, offset, count}, [&] { rtl_file_write(m); });
    };
    auto length = [&] {
        if (m.print_error_length_body) {
            rtl_string_length_body(m, true);
        } else {
            rtl_string_length(m, true);
        }
    };
    // A null or empty text leaves out both the text and the separator.
    if (text != 0 && rtl_read8(m, text) != 0) {
        rtl_call(rtl_add(base, 0x10), {text}, length);
        write(text, cpu.ax, 0x18);
        write(m.error_separator, 2, 0x28);
    }
    int16_t error = static_cast<int16_t>(rtl_read16(m, m.errno_word));
    int16_t count = static_cast<int16_t>(rtl_read16(m, m.error_text_count));
    // The table has one more text behind the counted ones, used for numbers out of range: with a
    // count of 20, error 99 or -1 takes entry 20.
    int16_t index = error >= 0 && error < count ? error : count;
    uint16_t message = rtl_read16(m, rtl_add(m.error_texts, 2 * index));
    rtl_call(rtl_add(base, 0x40), {message}, length);
    write(message, cpu.ax, 0x48);
    write(m.error_line_end, 1, 0x58);
    f.leave();
    rtl_return();
}
