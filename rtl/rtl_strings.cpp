// Strings, the far copy and the number-to-text and text-to-number
// conversions of the run-time, on zero-terminated texts in the data segment;
// also the memory move and the title's key check, port read and jump buffer.
#include "rtl/rtl_families.h"

#include "machine/pc/ports.h"

// The scan's count starts at FFFFh: a segment without a 0 byte gives FFFEh.
static uint16_t text_length(const RtlModule& m, uint16_t text)
{
    // The count stops at FFFEh, so callers can add 1 for the terminator without wrapping to 0.
    uint16_t n = 0;
    while (n != 0xFFFE && rtl_read8(m, rtl_add(text, n)) != 0) {
        ++n;
    }
    return n;
}

// The upward copy of the library's movs steps: an odd destination byte
// first, then words, then a last byte.
static void copy_up(const RtlModule& m, uint16_t destination, uint16_t source, uint16_t count, bool by_source)
{
    // Copies exactly count bytes. by_source picks which address's parity decides the leading byte
    // step. With that address at 1001h and count 4, the steps are one byte, one word, one last
    // byte; at 1000h they are two words.
    uint16_t d = destination, s = source;
    if (count != 0 && ((by_source ? s : d) & 1) != 0) {
        rtl_write8(m, d, rtl_read8(m, s));
        d = rtl_add(d, 1);
        s = rtl_add(s, 1);
        --count;
    }
    for (; count >= 2; count = static_cast<uint16_t>(count - 2)) {
        // Each word is read whole before it is written, which shows when the ranges overlap. With
        // "ABCD" at 100h copied to 101h, count 3, the byte step puts A at 101h, then the word A, C
        // goes to 102h, leaving "AAAC", where a pure byte copy would leave "AAAA".
        uint16_t word = rtl_read16(m, s);
        rtl_write16(m, d, word);
        d = rtl_add(d, 2);
        s = rtl_add(s, 2);
    }
    if (count != 0) {
        rtl_write8(m, d, rtl_read8(m, s));
    }
}

// Holds the work without the rtl_enter check, so a direct call runs it unconditionally. It still
// reads its argument through RtlFrame and ends with rtl_return, so it needs the same stack as the
// full routine.
void rtl_string_length_body(const RtlModule& m, bool scan)
{
    RtlFrame f;
    uint16_t text = f.arg(0);
    cpu.ax = text_length(m, text);
    if (scan) {
        // repne scasb with DI parked in DX
        cpu.dx = cpu.di;
        cpu.es = cpu.ds;
    }
    f.leave();
    rtl_return();
}

void rtl_string_length(const RtlModule& m, bool scan)
{
    // A true result from rtl_enter ends the routine here, with no frame, no result and no
    // rtl_return.
    if (rtl_enter(m, m.ids.string_length)) {
        return;
    }
    rtl_string_length_body(m, scan);
}

void rtl_string_copy_body(const RtlModule& m, bool word_copy)
{
    RtlFrame f;
    uint16_t destination = f.arg(0), source = f.arg(1);
    if (word_copy) {
        // The length is taken before the first write, and the added 1 carries the terminator
        // along. Here the destination's parity decides the first byte step.
        copy_up(m, destination, source, rtl_add(text_length(m, source), 1), false);
        cpu.ax = destination;
        cpu.es = cpu.ds;
    } else {
        uint8_t byte;
        do {
            byte = rtl_read8(m, source);
            rtl_write8(m, destination, byte);
            source = rtl_add(source, 1);
            destination = rtl_add(destination, 1);
        } while (byte != 0);
        // Only AL is set, to the terminator just copied; unlike the word form, this one does not
        // put the destination in AX.
        pc_set_lo(cpu.ax, 0);
    }
    f.leave();
    rtl_return();
}

void rtl_string_copy(const RtlModule& m, bool word_copy)
{
    if (rtl_enter(m, m.ids.string_copy)) {
        return;
    }
    rtl_string_copy_body(m, word_copy);
}

void rtl_string_append(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_append)) {
        return;
    }
    RtlFrame f;
    uint16_t destination = f.arg(0), source = f.arg(1);
    if (m.string_word_append) {
        // The source's parity decides the first byte step here.
        copy_up(m, rtl_add(destination, text_length(m, destination)), source,
                rtl_add(text_length(m, source), 1), true);
        cpu.ax = destination;
        cpu.es = cpu.ds;
        f.leave();
        rtl_return();
        return;
    }
    // Moves to the old terminator, which the first source byte then overwrites. This form sets
    // neither AX nor ES.
    destination = rtl_add(destination, text_length(m, destination));
    uint8_t byte;
    do {
        byte = rtl_read8(m, source);
        rtl_write8(m, destination, byte);
        source = rtl_add(source, 1);
        destination = rtl_add(destination, 1);
    } while (byte != 0);
    f.leave();
    rtl_return();
}

void rtl_string_copy_bounded(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_copy_bounded)) {
        return;
    }
    RtlFrame f;
    uint16_t destination = f.arg(0), source = f.arg(1), n = f.arg(2);
    bool ended = false;
    // Exactly n bytes are written. Once the source's 0 is met, the rest is filled with 0 and the
    // source is no longer read: "ab" with n 5 gives a, b, 0, 0, 0. With n 2 it gives a, b and no
    // terminator, so the caller must allow for that.
    for (uint16_t i = 0; i < n; ++i) {
        uint8_t byte = ended ? 0 : rtl_read8(m, rtl_add(source, i));
        ended = ended || byte == 0;
        rtl_write8(m, rtl_add(destination, i), byte);
    }
    cpu.ax = destination;
    f.leave();
    rtl_return();
}

void rtl_string_compare_bounded(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_compare_bounded)) {
        return;
    }
    RtlFrame f;
    uint16_t a = f.arg(0), b = f.arg(1), n = f.arg(2);
    cpu.ax = 0;
    if (n != 0) {
        // The limit is the length of a with its terminator, or n if that is smaller. Counting the
        // terminator makes a shorter a differ: "ab" against "abc" with n 5 compares three bytes,
        // finds 0 against 'c' and gives FFFFh. A shorter b differs at its own 0.
        uint32_t length = static_cast<uint32_t>(text_length(m, a)) + 1;
        if (length > n) {
            length = n;
        }
        for (uint32_t i = 0; i < length; ++i) {
            uint8_t x = rtl_read8(m, rtl_add(a, static_cast<int>(i)));
            uint8_t y = rtl_read8(m, rtl_add(b, static_cast<int>(i)));
            if (x != y) {
                cpu.ax = x > y ? 1 : 0xFFFF;
                break;
            }
        }
    }
    f.leave();
    rtl_return();
}

void rtl_string_compare_nocase_bounded(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_compare_nocase_bounded)) {
        return;
    }
    RtlFrame f;
    uint16_t a = f.arg(0), b = f.arg(1), n = f.arg(2);
    cpu.ax = 0;
    if (n != 0) {
        // The pair outlives the loop because the last bytes read decide the result. Equal pairs, a
        // full run of n or two terminators leave x equal to y and AX 0; a single terminator is the
        // smaller byte.
        uint8_t x = 0, y = 0;
        for (uint16_t i = 0; i < n; ++i) {
            x = rtl_read8(m, rtl_add(a, i));
            y = rtl_read8(m, rtl_add(b, i));
            if (x == 0 || y == 0) {
                break;
            }
            if (x >= 'A' && x <= 'Z') {
                x = static_cast<uint8_t>(x + 0x20);
            }
            if (y >= 'A' && y <= 'Z') {
                y = static_cast<uint8_t>(y + 0x20);
            }
            if (x != y) {
                break;
            }
        }
        if (x != y) {
            cpu.ax = x < y ? 0xFFFF : 1;
        }
    }
    // CX gets the result as well, also when n is 0.
    cpu.cx = cpu.ax;
    f.leave();
    rtl_return();
}

// source segment, source offset, destination segment, destination offset, n
void rtl_far_copy(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.far_copy)) {
        return;
    }
    RtlFrame f;
    uint16_t ss = f.arg(0), so = f.arg(1), ds = f.arg(2), d = f.arg(3), n = f.arg(4);
    // ss and ds are the segments from the arguments, not the registers of those names. Bytes go
    // upward one at a time, so a destination overlapping above the source start rereads bytes
    // already written.
    for (uint16_t i = 0; i < n; ++i) {
        pc_write8(ds, rtl_add(d, i), pc_read8(ss, rtl_add(so, i)));
    }
    cpu.es = ds;
    f.leave();
    rtl_return();
}

static void convert_long(const RtlModule& m, uint32_t value, uint16_t buffer, uint16_t radix, uint8_t bl);

// The core of the unsigned long to text, entered with BL and the frame of
// its entry routine (value, buffer, radix at BP+4..BP+10).
static void long_to_text_core(const RtlModule& m, uint8_t bl)
{
    if (rtl_enter(m, m.ids.long_to_text_core)) {
        return;
    }
    // The low word of the value lies at BP+4 and the high word at BP+6, so BP must still be that
    // of the entry routine's frame.
    uint32_t value = pc_read16(cpu.ss, rtl_add(cpu.bp, 4)) |
                     (static_cast<uint32_t>(pc_read16(cpu.ss, rtl_add(cpu.bp, 6))) << 16);
    uint16_t buffer = pc_read16(cpu.ss, rtl_add(cpu.bp, 8));
    uint16_t radix = pc_read16(cpu.ss, rtl_add(cpu.bp, 10));
    convert_long(m, value, buffer, radix, bl);
}

// Writes the digits and a terminator at out and returns the address of the first digit, which lies
// after a minus sign if there is one. When the radix is refused, nothing is written and out comes
// back unchanged.
uint16_t rtl_put_long_digits(const RtlModule& m, uint32_t value, uint16_t out, uint16_t radix, bool sign)
{
    if (radix == 0 && m.int_to_text_divide != 0) {
        rtl_divide_error(m, m.int_to_text_divide);
        return out;
    }
    // A radix below 2 would divide by zero or never end: write nothing.
    if (radix < 2) {
        return out;
    }
    // A sign applies in radix 10 only. 80000000h negates to itself, but the division below is
    // unsigned, so the text is still -2147483648.
    if (sign && radix == 10 && (value & 0x80000000u) != 0) {
        rtl_write8(m, out, '-');
        out = rtl_add(out, 1);
        value = 0u - value;
    }
    uint16_t first = out;
    // Long division in 16-bit steps: the high word's remainder is carried above the low word. As
    // that remainder is below the radix, the second quotient fits 16 bits. For 74565 (12345h) in
    // radix 10, high is 1, its quotient 0 and remainder 1, rest is 74565, the digit 5 and the new
    // value 7456. The test at the end makes a value of 0 give "0".
    do {
        uint16_t high = static_cast<uint16_t>(value >> 16);
        uint32_t rest = (static_cast<uint32_t>(high % radix) << 16) | (value & 0xFFFF);
        value = (static_cast<uint32_t>(high / radix) << 16) | static_cast<uint16_t>(rest / radix);
        uint8_t digit = static_cast<uint8_t>(rest % radix + '0');
        // Skips the characters between '9' and 'a': 10 becomes 3Ah, then 61h, which is 'a'. Radix
        // 36 reaches 'z'.
        if (digit > '9') {
            digit = static_cast<uint8_t>(digit + 0x27);
        }
        rtl_write8(m, out, digit);
        out = rtl_add(out, 1);
    } while (value != 0);
    rtl_write8(m, out, 0);
    // The digits came out lowest first, so they are swapped in place. The range starts after the
    // sign and ends before the terminator, which both stay put.
    for (uint16_t lo = first, hi = rtl_add(out, -1); lo < hi; lo = rtl_add(lo, 1), hi = rtl_add(hi, -1)) {
        uint8_t t = rtl_read8(m, lo);
        rtl_write8(m, lo, rtl_read8(m, hi));
        rtl_write8(m, hi, t);
    }
    return first;
}

static void convert_long(const RtlModule& m, uint32_t value, uint16_t buffer, uint16_t radix, uint8_t bl)
{
    rtl_put_long_digits(m, value, buffer, radix, bl != 0);
    // AX is the start of the buffer, sign included, not the first digit that rtl_put_long_digits
    // returns.
    cpu.ax = buffer;
}

void rtl_long_to_text(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_to_text)) {
        return;
    }
    RtlFrame f;
    uint16_t saved_si = cpu.si, saved_di = cpu.di;
    // BL 0 means unsigned: FFFFFFFFh in radix 10 gives 4294967295.
    pc_set_lo(cpu.bx, 0);
    long_to_text_core(m, 0);
    cpu.si = saved_si;
    cpu.di = saved_di;
    f.leave();
    rtl_return();
}

// The core as a routine of its own (the battle's dispatcher): the caller's
// BL, its frame at BP.
void rtl_long_to_text_core(const RtlModule& m)
{
    // A nonzero BL asks for a signed conversion in radix 10. The static core does not call
    // rtl_return, so its callers do.
    long_to_text_core(m, pc_lo(cpu.bx));
    rtl_return();
}

void rtl_int_to_text(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.int_to_text)) {
        return;
    }
    RtlFrame f;
    uint16_t value = f.arg(0), buffer = f.arg(1), radix = f.arg(2);
    uint16_t out = buffer;
    auto put = [&](uint8_t c) {
        rtl_write8(m, out, c);
        out = rtl_add(out, 1);
    };
    // Stays false when the guard of the chosen radix stops the conversion; then not even the
    // terminator is written, but AX, the frame and the return are still handled. A radix without a
    // branch of its own gives an empty text.
    bool run = false;
    if (radix == 10) {
        run = !rtl_enter(m, m.ids.int_to_text_10);
        if (run) {
            if ((value & 0x8000) != 0) {
                put('-');
                // 8000h stays 8000h here and is then divided as unsigned 32768, giving -32768.
                // Five digits are the most a 16-bit value needs.
                value = static_cast<uint16_t>(0u - value);
            }
            char digits[6];
            int n = 0;
            do {
                digits[n++] = static_cast<char>('0' + value % 10);
                value = static_cast<uint16_t>(value / 10);
            } while (value != 0);
            while (n > 0) {
                put(static_cast<uint8_t>(digits[--n]));
            }
        }
    } else if (radix == 2) {
        run = !rtl_enter(m, m.ids.int_to_text_2);
        // Always 16 digits, leading zeros included, so the buffer needs 17 bytes with the
        // terminator.
        for (int bit = 15; run && bit >= 0; --bit) {
            put(((value >> bit) & 1) != 0 ? '1' : '0');
        }
    } else if (radix == 16) {
        run = !rtl_enter(m, m.ids.int_to_text_16);
        for (int shift = 12; run && shift >= 0; shift -= 4) {
            put(static_cast<uint8_t>(((value >> shift) & 0xF) + '0'));
        }
    } else {
        run = true;
    }
    if (run) {
        put(0);
    }
    cpu.ax = buffer;
    f.leave();
    rtl_return();
}

// Skips spaces and tabs, takes at most one sign and stops at the first byte that is not a digit;
// without digits the value is 0. Too large a number wraps at 32 bits, so 4294967296 gives 0.
uint32_t rtl_text_to_long_value(const RtlModule& m, uint16_t text)
{
    uint8_t c = rtl_read8(m, text);
    while (c == ' ' || c == '\t') {
        text = rtl_add(text, 1);
        c = rtl_read8(m, text);
    }
    // The sign must be kept apart, because c moves on to the digits. " -12x" reads 12 and returns
    // FFFFFFF4h.
    uint8_t first = c;
    if (c == '+' || c == '-') {
        text = rtl_add(text, 1);
        c = rtl_read8(m, text);
    }
    uint32_t value = 0;
    while (c >= '0' && c <= '9') {
        value = value * 10u + static_cast<uint32_t>(c - '0');
        text = rtl_add(text, 1);
        c = rtl_read8(m, text);
    }
    return first == '-' ? 0u - value : value;
}

// The outer entry reports itself, then runs on as the inner one.
void rtl_text_to_long(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.text_to_long)) {
        return;
    }
    rtl_text_to_long_inner(m);
}

// The second entry, inside the routine: it reports its own TraceId only.
void rtl_text_to_long_inner(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.text_to_long_inner)) {
        return;
    }
    RtlFrame f;
    uint32_t value = rtl_text_to_long_value(m, f.arg(0));
    // The long goes back in DX:AX, high word in DX.
    cpu.ax = static_cast<uint16_t>(value);
    cpu.dx = static_cast<uint16_t>(value >> 16);
    f.leave();
    rtl_return();
}

void rtl_absolute_value(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.absolute_value)) {
        return;
    }
    RtlFrame f;
    uint16_t value = f.arg(0);
    // 8000h has no positive 16-bit counterpart and comes back as 8000h.
    cpu.ax = (value & 0x8000) != 0 ? static_cast<uint16_t>(0u - value) : value;
    f.leave();
    rtl_return();
}

void rtl_string_upper(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_upper)) {
        return;
    }
    RtlFrame f;
    uint16_t text = f.arg(0);
    // Changes the text in place, a to z only; other bytes, those from 80h up included, stay as
    // they are.
    for (uint16_t p = text;; p = rtl_add(p, 1)) {
        uint8_t c = rtl_read8(m, p);
        if (c == 0) {
            break;
        }
        if (c >= 'a' && c <= 'z') {
            rtl_write8(m, p, static_cast<uint8_t>(c - 0x20));
        }
    }
    cpu.ax = text;
    f.leave();
    rtl_return();
}

void rtl_string_compare_nocase(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.string_compare_nocase)) {
        return;
    }
    RtlFrame f;
    uint16_t a = f.arg(0), b = f.arg(1);
    // Folding to lower case affects the order too: '_' (5Fh) sorts before 'A', which is compared
    // as 61h.
    auto fold = [](uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 0x20) : c; };
    uint8_t result = 0;
    for (uint8_t loop = 0xFF; loop != 0;) {
        uint8_t y = rtl_read8(m, b), x = rtl_read8(m, a);
        a = rtl_add(a, 1);
        b = rtl_add(b, 1);
        // loop follows b's byte, so two equal terminators end the loop with result 0. If only b
        // has ended, the bytes differ and the break below ends it instead.
        loop = y;
        if (x == y) {
            continue;
        }
        uint8_t fx = fold(x), fy = fold(y);
        if (fx != fy) {
            result = fx < fy ? 0xFF : 0x01;
            break;
        }
        loop = fy;
    }
    // Sign extension turns FFh into FFFFh, so AX is -1, 0 or 1.
    cpu.ax = static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(result)));
    f.leave();
    rtl_return();
}

// destination, source, n: words where it can, always upward.
void rtl_memory_copy(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.memory_copy)) {
        return;
    }
    RtlFrame f;
    uint16_t destination = f.arg(0), source = f.arg(1), n = f.arg(2);
    copy_up(m, destination, source, n, false);
    cpu.es = cpu.ds;
    cpu.ax = destination;
    f.leave();
    rtl_return();
}

void rtl_memory_move(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.memory_move)) {
        return;
    }
    RtlFrame f;
    uint16_t destination = f.arg(0), source = f.arg(1), n = f.arg(2);
    cpu.ax = destination;
    cpu.es = cpu.ds;
    if (n != 0) {
        // Upward is right when the destination starts at or below the source, since each source
        // byte is read before it is overwritten, or when it starts at or past the source's end.
        // Source 100h, n 4: destinations 102h and 103h go backward, 104h goes upward.
        if (destination <= source || destination >= rtl_add(source, n)) {
            copy_up(m, destination, source, n, false);
        } else {
            // The destination overlaps the source above its start: backward.
            cpu.df = 1;
            // i runs from n down to 1 and k is one less, so the unsigned count can end at 0 after
            // offset 0 is copied.
            for (uint16_t i = n; i != 0; --i) {
                uint16_t k = static_cast<uint16_t>(i - 1);
                rtl_write8(m, rtl_add(destination, k), rtl_read8(m, rtl_add(source, k)));
            }
            // DF must be clear again on return, since string instructions run downward while it is
            // set.
            cpu.df = 0;
        }
    }
    f.leave();
    rtl_return();
}

void rtl_port_read_byte(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.port_read_byte)) {
        return;
    }
    RtlFrame f;
    cpu.dx = f.arg(0);
    cpu.ax = pc_port_in(cpu.dx);
    f.leave();
    rtl_return();
}

// setjmp's register half: BP, DI, SI, the stack offset of the return
// offset and the return offset itself; the jump is the machine's.
void rtl_set_jump(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.set_jump)) {
        return;
    }
    // No RtlFrame is made here, so BP and SP are still as the call left them: the return offset at
    // SP, the buffer argument at SP+2.
    uint16_t buffer = pc_read16(cpu.ss, rtl_add(cpu.sp, 2));
    cpu.bx = buffer;
    rtl_write16(m, buffer, cpu.bp);
    rtl_write16(m, rtl_add(buffer, 2), cpu.di);
    rtl_write16(m, rtl_add(buffer, 4), cpu.si);
    // This SP points at the return offset. The five words take 10 bytes, and rtl_long_jump reads
    // them back by the same offsets.
    rtl_write16(m, rtl_add(buffer, 6), cpu.sp);
    rtl_write16(m, rtl_add(buffer, 8), pc_read16(cpu.ss, cpu.sp));
    // 0 tells the direct return from a later jump, which gives a nonzero AX.
    cpu.ax = 0;
    rtl_return();
}

// longjmp's register half, without a frame: the registers and stack of the
// setjmp call, AX the value (0 becomes 1), BX the buffer for the machine.
void rtl_long_jump(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.long_jump)) {
        return;
    }
    // Both arguments must be read before SP is replaced below, as they lie on the stack being
    // abandoned.
    uint16_t buffer = pc_read16(cpu.ss, rtl_add(cpu.sp, 2));
    uint16_t value = pc_read16(cpu.ss, rtl_add(cpu.sp, 4));
    cpu.ax = value != 0 ? value : 1;
    cpu.bx = buffer;
    cpu.di = rtl_read16(m, rtl_add(buffer, 2));
    cpu.si = rtl_read16(m, rtl_add(buffer, 4));
    cpu.sp = rtl_read16(m, rtl_add(buffer, 6));
    cpu.cx = rtl_read16(m, rtl_add(buffer, 8));
    // Calls made since the setjmp may have overwritten this stack slot, so the saved return offset
    // is put back before rtl_return. The function that called setjmp must not have returned yet,
    // or its frame is gone.
    pc_write16(cpu.ss, cpu.sp, cpu.cx);
    cpu.bp = rtl_read16(m, buffer);
    rtl_return();
}
