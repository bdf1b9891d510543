// main's arguments and environment from the program segment prefix: the
// argument builder on the stack, the environment array from the break, the
// start-up allocation and the environment lookup.
#include "rtl/rtl_families.h"

static bool is_blank(uint8_t c)
{
    return c == ' ' || c == '\t';
}
static bool is_end(uint8_t c)
{
    return c == 0x0D || c == 0;
}

// One pass over the command tail: start() at each argument, put(c) for
// each character it holds, end() when it ends.
template <typename Start, typename Put, typename End>
static uint16_t walk_tail(uint16_t psp, Start start, Put put, End end)
{
    // The tail's text starts at 0x81. The length byte at 0x80 is not consulted, so only a carriage
    // return or a zero stops the walk.
    uint16_t pos = 0x81;
    uint16_t count = 0;
    auto at = [&](uint16_t p) { return pc_read8(psp, p); };
    for (;;) {
        uint8_t c = at(pos);
        if (is_blank(c)) {
            ++pos;
            continue;
        }
        if (is_end(c)) {
            return count;
        }
        ++count;
        // An argument begins before its quotes are looked at, so a bare pair of quotes still
        // yields an empty argument, with start() and end() but no put().
        start();
        bool quoted = false;
        for (;;) {
            c = at(pos);
            // The end of the tail closes the argument even inside an open quote. The position
            // stays on the end byte.
            if (is_end(c)) {
                end();
                return count;
            }
            if (!quoted && is_blank(c)) {
                end();
                ++pos;
                break;
            }
            if (c == '"') {
                quoted = !quoted;
                ++pos;
                continue;
            }
            // Backslashes are special only in front of a quote: each pair gives one, and an odd
            // one left over makes the quote literal. Three and a quote give n = 3, so one
            // backslash and a literal quote; two and a quote give one backslash and toggle
            // quoting.
            if (c == '\\') {
                uint16_t n = 0;
                while (at(pos) == '\\') {
                    ++n;
                    ++pos;
                }
                if (at(pos) == '"') {
                    for (uint16_t i = 0; i < n / 2; ++i) {
                        put('\\');
                    }
                    if ((n & 1) != 0) {
                        put('"');
                    } else {
                        quoted = !quoted;
                    }
                    ++pos;
                } else {
                    for (uint16_t i = 0; i < n; ++i) {
                        put('\\');
                    }
                }
                continue;
            }
            put(c);
            ++pos;
        }
    }
}

void rtl_parse_command_line(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.parse_command_line)) {
        return;
    }
    // The return address has to come off the stack before sp drops, because the argument area
    // stays there for the program to use.
    rtl_write16(m, m.return_save, pc_pop());
    uint16_t psp = rtl_read16(m, m.psp_segment);
    uint16_t name_size = 2;
    uint16_t env = pc_read16(psp, 0x2C);
    // DOS 2 puts no program path behind the environment, so there, or with no environment, the
    // pointer already in program_name is kept and name_size stays 2: one character and its zero.
    if (rtl_read8(m, m.dos_major) != 2 && env != 0) {
        rtl_write16(m, rtl_add(m.program_name, 2), env);
        uint16_t i = 0;
        while (i < 0x8000 && !(pc_read8(env, i) == 0 && pc_read8(env, rtl_add(i, 1)) == 0)) {
            ++i;
        }
        // i stands on the first of the two closing zeros; the second zero and a count word follow,
        // so the path starts 4 further on.
        uint16_t name = rtl_add(i, 4);
        rtl_write16(m, m.program_name, name);
        uint16_t length = 0;
        while (length != 0xFFFF && pc_read8(env, rtl_add(name, length)) != 0) {
            ++length;
        }
        name_size = rtl_add(length, 1);
    }
    uint16_t chars = name_size;
    uint16_t argc = static_cast<uint16_t>(1 + walk_tail(
                                                  psp, [] {}, [&](uint8_t) { ++chars; }, [] {}));
    // argc adds a zero for each argument, including one for the name, whose zero name_size already
    // counts. That spare byte is why rounding down to even cannot cut the area short: a 6-byte
    // name with arguments ab and c gives 9 + 3 + 8 = 20, of which 19 are used.
    uint16_t size = static_cast<uint16_t>((chars + argc + 2 * (argc + 1)) & ~1u);
    cpu.sp = static_cast<uint16_t>(cpu.sp - size);
    uint16_t argv = cpu.sp;
    rtl_write16(m, m.argc, argc);
    rtl_write16(m, m.argv, argv);
    uint16_t ss = cpu.ss;
    uint16_t out = rtl_add(argv, 2 * (argc + 1));
    uint16_t slot = argv;
    pc_write16(ss, slot, out);
    slot = rtl_add(slot, 2);
    uint16_t name_segment = rtl_read16(m, rtl_add(m.program_name, 2));
    uint16_t name = rtl_read16(m, m.program_name);
    // The name is copied within the size counted for it: a name kept from
    // the data image (no environment) must not run over the area.
    for (uint16_t copied = 1;; ++copied) {
        uint8_t c = copied < name_size ? pc_read8(name_segment, name) : 0;
        pc_write8(ss, out, c);
        out = rtl_add(out, 1);
        name = rtl_add(name, 1);
        if (c == 0) {
            break;
        }
    }
    // This second walk must see the same tail as the counting one, since the area was sized from
    // that count.
    walk_tail(
        psp,
        [&] {
            pc_write16(ss, slot, out);
            slot = rtl_add(slot, 2);
        },
        [&](uint8_t c) {
            pc_write8(ss, out, c);
            out = rtl_add(out, 1);
        },
        [&] {
            pc_write8(ss, out, 0);
            out = rtl_add(out, 1);
        });
    pc_write16(ss, slot, 0);
    cpu.ds = cpu.ss;
}

// Moves the break up by ax bytes and hands back the old break in bp; di carries the code for a
// fatal error. The caller must have pushed a return address, which is popped here.
void rtl_startup_alloc(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.startup_alloc)) {
        return;
    }
    pc_pop();
    uint16_t brk = rtl_read16(m, m.segment_table);
    // The sum is kept in 32 bits so that passing the end of the 64K segment shows up instead of
    // wrapping.
    uint32_t sum = static_cast<uint32_t>(brk) + cpu.ax;
    if (sum > 0xFFFF) {
        rtl_fatal_error(m, cpu.di);
    }
    uint16_t new_break = static_cast<uint16_t>(sum);
    if (new_break > rtl_read16(m, m.data_size)) {
        uint32_t rounded = static_cast<uint32_t>(new_break) + 15;
        uint16_t paragraphs = static_cast<uint16_t>(rounded >> 4);
        uint16_t psp = rtl_read16(m, m.psp_segment);
        uint16_t saved_es = cpu.es;
        cpu.es = psp;
        // DOS resizes the block from its start at the prefix, so the paragraphs between the prefix
        // and the data segment are added to those the data needs.
        cpu.bx = static_cast<uint16_t>(paragraphs + (m.data_segment - psp));
        cpu.ax = 0x4A00;
        bool failed = rtl_interrupt(0x21);
        cpu.es = saved_es;
        if (failed) {
            rtl_fatal_error(m, cpu.di);
        }
        // data_size holds the last offset available, not a length. A break of 0x1234 rounds to
        // 0x124 paragraphs and stores 0x123F; 0xFFFF rounds to a full 64K and stores 0xFFFF.
        rtl_write16(m, m.data_size, static_cast<uint16_t>((rounded & 0xFFF0u) - 1));
    }
    cpu.bp = brk;
    rtl_write16(m, m.segment_table, new_break);
}

// Measures the environment block, takes one area from the break through rtl_startup_alloc, then
// fills it with a pointer table followed by copies of the strings.
void rtl_build_environment(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.build_environment)) {
        return;
    }
    uint16_t psp = rtl_read16(m, m.psp_segment);
    uint16_t env = pc_read16(psp, 0x2C);
    uint16_t strings = 0, bytes = 0;
    if (env != 0 && (m.environment_counts_empty || pc_read8(env, 0) != 0)) {
        // repne scasb to behind a string's zero, then one scasb: in the
        // melee's copy a block that begins with its closing zero still
        // counts one empty string.
        uint16_t p = 0;
        uint8_t next;
        do {
            while (pc_read8(env, p) != 0) {
                p = rtl_add(p, 1);
            }
            p = rtl_add(p, 1);
            ++strings;
            next = pc_read8(env, p);
            p = rtl_add(p, 1);
        } while (next != 0);
        bytes = p;
    }
    // The table has one word per string and a closing zero. Strings A=1 and BC=2 take 10 bytes
    // with the block's closing zero, so the size is 10 + 6 = 16; without an environment it is 2,
    // just the closing word.
    uint16_t size = static_cast<uint16_t>(((bytes + 1) & ~1u) + 2 * (strings + 1));
    // The allocation takes its error code in di and returns the area in bp, so both registers are
    // put back afterwards.
    uint16_t saved_bp = cpu.bp, saved_di = cpu.di;
    cpu.ax = size;
    cpu.di = 9;
    // Return into the builder (0: its own offset).
    pc_push(m.environment_alloc_return != 0 ? m.environment_alloc_return
                                            : static_cast<uint16_t>(m.ids.build_environment));
    rtl_startup_alloc(m);
    uint16_t area = cpu.bp;
    cpu.bp = saved_bp;
    cpu.di = saved_di;
    rtl_write16(m, m.envp, area);
    uint16_t slot = area;
    uint16_t out = rtl_add(area, 2 * (strings + 1));
    uint16_t p = 0;
    for (uint16_t i = 0; i < strings; ++i) {
        // A string starting with this word is still copied but gets no pointer, so the table can
        // close before its last reserved slot.
        if (pc_read16(env, p) != 0x433B) {
            rtl_write16(m, slot, out);
            slot = rtl_add(slot, 2);
        }
        uint8_t c;
        do {
            c = pc_read8(env, p);
            rtl_write8(m, out, c);
            out = rtl_add(out, 1);
            p = rtl_add(p, 1);
        } while (c != 0);
    }
    rtl_write16(m, slot, 0);
    rtl_return();
}

// Returns in ax the offset of the value within the environment copy, or 0 when the name, the table
// or a match is absent. The comparison is case-sensitive.
void rtl_find_environment_value(const RtlModule& m)
{
    if (rtl_enter(m, m.ids.find_environment_value)) {
        return;
    }
    RtlFrame f;
    uint16_t name = f.arg(0);
    uint16_t envp = rtl_read16(m, m.envp);
    cpu.ax = 0;
    if (envp != 0 && name != 0) {
        uint16_t n = 0;
        while (rtl_read8(m, rtl_add(name, n)) != 0) {
            ++n;
        }
        for (uint16_t slot = envp;; slot = rtl_add(slot, 2)) {
            uint16_t entry = rtl_read16(m, slot);
            if (entry == 0) {
                break;
            }
            // Testing for the equals sign at the name's length first rejects most entries cheaply.
            // For an entry shorter than the name this byte lies beyond its end, but the comparison
            // below then fails on the entry's zero.
            bool match = rtl_read8(m, rtl_add(entry, n)) == '=';
            if (match) {
                rtl_enter(m, m.ids.environment_compare);
            }
            for (uint16_t i = 0; match && i < n; ++i) {
                match = rtl_read8(m, rtl_add(entry, i)) == rtl_read8(m, rtl_add(name, i));
            }
            if (match) {
                // The value starts behind the equals sign: for PATH, n is 4 and the result is
                // entry + 5. An empty value gives the offset of its zero byte, not 0.
                cpu.ax = rtl_add(entry, n + 1);
                break;
            }
        }
    }
    f.leave();
    rtl_return();
}
