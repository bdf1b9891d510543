// The shared driver-table fill and frame measurement.
#include "game/common/common_timer.h"

#include <cstdio>

#include "game/common/program_calls.h"
#include "machine/pc/callback_stack.h"
#include "machine/pc/flags.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/running_records.h"
#include "machine/pc/traps.h"
#include "machine/programs/module_links.h"

namespace {

// Fills a program's table of driver entry points, measures the screen's frame in timer ticks and
// puts a handler on the timer interrupt. common_start_frame_timer sets the divider to 1, has the
// frame measured, saves the old vector and installs the new one; common_stop_frame_timer needs
// that saved vector. The measurement takes the differences between counter reads made at
// successive retraces and turns them into the timer's divisors. The timer's variables lie at
// m.timer_base in the data segment, the vectors in m.timer_segment.
constexpr uint16_t HEADER_CODE_SEGMENT = 40, HEADER_FIRST_ENTRY = 46, HEADER_ENTRY_COUNT = 48,
                   HEADER_ENTRIES = 50;
constexpr uint16_t TICKS_PER_PERIOD = 3977; // the timer's ticks in 1/300 s
// The timer's 1193182 ticks a second divided by 60, without the fraction.
constexpr uint16_t SIXTY_HZ_FRAME_TICKS = 19886;
constexpr uint32_t RETRACE_READS = 0xFFFF;

uint16_t word(const TimerFamily& m, int offset)
{
    return pc_mem_read16(m.data_segment, static_cast<uint16_t>(m.timer_base + offset));
}
void set_word(const TimerFamily& m, int offset, uint16_t value)
{
    pc_mem_write16(m.data_segment, static_cast<uint16_t>(m.timer_base + offset), value);
}
void set_byte(const TimerFamily& m, int offset, uint8_t value)
{
    pc_mem_write8(m.data_segment, static_cast<uint16_t>(m.timer_base + offset), value);
}
uint32_t word32(const TimerFamily& m, int offset)
{
    return word(m, offset) | static_cast<uint32_t>(word(m, offset + 2)) << 16;
}
void set_word32(const TimerFamily& m, int offset, uint32_t value)
{
    set_word(m, offset, static_cast<uint16_t>(value));
    set_word(m, offset + 2, static_cast<uint16_t>(value >> 16));
}

// The measurement's call of the counter read, near or far.
void call_read_count(const TimerFamily& m, uint16_t ret)
{
    if (m.read_count_far) {
        uint16_t cs = cpu.cs;
        // Segment first, then offset, as a far call leaves them; the counter read pops both words
        // itself.
        pc_push(cs);
        pc_push(ret);
        m.read_count();
        cpu.cs = cs;
    } else {
        common_call(m.read_count, ret);
    }
}

// An id of 0 means the routine has no hook, so its body runs.
bool enter(const TimerFamily& m, TraceId id)
{
    return id != 0 && m.enter(id);
}

// pushf / popf: the flags as the 8086 stores them.
void push_flags()
{
    // Bit 1 is always set in the stored word. Carry and zero alone give 0043h. Each flag must be 0
    // or 1, or it would spill into its neighbours.
    pc_push(static_cast<uint16_t>(0x0002 | cpu.cf | cpu.pf << 2 | cpu.af << 4 | cpu.zf << 6 | cpu.sf << 7 |
                                  cpu.df << 10 | cpu.of << 11));
}
void pop_flags()
{
    uint16_t w = pc_pop();
    cpu.cf = w & 1;
    cpu.pf = (w >> 2) & 1;
    cpu.af = (w >> 4) & 1;
    cpu.zf = (w >> 6) & 1;
    cpu.sf = (w >> 7) & 1;
    cpu.df = (w >> 10) & 1;
    cpu.of = (w >> 11) & 1;
}

} // namespace

void common_fill_driver_table(const TimerFamily& m)
{
    if (enter(m, m.id_fill_table)) {
        return;
    }
    pc_push(cpu.bp);
    cpu.bp = cpu.sp;
    uint16_t si = cpu.si, di = cpu.di, es = cpu.es;
    // The argument lies above the saved BP and the far return address, 2 + 4 bytes.
    uint16_t segment = pc_read16(cpu.ss, static_cast<uint16_t>(cpu.bp + 6));
    uint8_t first = pc_mem_read8(segment, HEADER_FIRST_ENTRY);
    uint16_t count = pc_mem_read16(segment, HEADER_ENTRY_COUNT);
    uint16_t code_segment = pc_mem_read16(segment, HEADER_CODE_SEGMENT);
    // The sum is formed as int and cannot wrap. With room for 64 entries, 4 from entry 60 fit and
    // 5 are refused. m.exit must not come back, since the loop below would write past the table.
    if (count == 0 || first + count > m.driver_entries) {
        std::fprintf(stderr, "%s: the driver at segment %04X has no usable header (%u entries from %u)\n",
                     m.program, segment, count, first);
        pc_push(MODULE_EXIT_FILE_ERROR);
        callback_stack_top = static_cast<uint16_t>(cpu.sp - 4);
        m.exit(MODULE_EXIT_FILE_ERROR);
    }
    for (uint16_t k = 0; k < count; ++k) {
        // Entries are 5 bytes: byte 0 stays as it is, the offset goes to 1 and the segment to 3.
        // With first = 10, the header's word at 54 (k = 2) goes to the entry at byte 60.
        auto entry = static_cast<uint16_t>(m.driver_table + 5 * (first + k));
        pc_mem_write16(m.data_segment, static_cast<uint16_t>(entry + 1),
                       pc_mem_read16(segment, static_cast<uint16_t>(HEADER_ENTRIES + 2 * k)));
        pc_mem_write16(m.data_segment, static_cast<uint16_t>(entry + 3), code_segment);
    }
    cpu.si = si;
    cpu.di = di;
    cpu.es = es;
    cpu.sp = cpu.bp;
    cpu.bp = pc_pop();
    pc_pop();
    pc_pop();
}

void common_measure_frame(const TimerFamily& m)
{
    if (enter(m, m.id_measure)) {
        return;
    }
    push_flags();
    set_byte(m, TIMER_CYCLES_TO_REPROGRAM, 1);
    set_byte(m, TIMER_FRAME_SYNC, 1);
    set_word32(m, TIMER_BASE_PERIOD, 0);
    call_read_count(m, m.ret_measure_first);
    uint16_t previous = cpu.ax;
    for (int i = 0; i < 16; ++i) {
        call_read_count(m, m.ret_measure_loop);
        // The counter runs downwards, so the later count is subtracted from the earlier one. The
        // 16-bit result stays right across a wrap: 0100h to F000h gives 1100h.
        auto interval = static_cast<uint16_t>(previous - cpu.ax);
        set_word32(m, TIMER_BASE_PERIOD, word32(m, TIMER_BASE_PERIOD) + interval);
        previous = cpu.ax;
    }
    uint32_t sum = word32(m, TIMER_BASE_PERIOD);
    // The accumulator gets the raw sum of the sixteen intervals, before the averaging and halving
    // below.
    set_word32(m, TIMER_ACCUMULATOR, word32(m, TIMER_ACCUMULATOR) + sum);
    // Sixteen words summed never give a quotient above FFFFh.
    auto ticks = static_cast<uint16_t>(static_cast<uint16_t>(sum / 16) >> 1);
    // Only the low word is replaced; the word above still holds the sum's high half, so the period
    // must be read as 16 bits.
    set_word(m, TIMER_BASE_PERIOD, ticks);
    // Adding a sixteenth keeps a frame slightly short of a whole number of periods from being
    // rounded down: 19880 alone gives 4, but 19880 + 1242 gives 5. A 70 Hz frame of 17045 gives 4,
    // a 50 Hz frame of 23863 gives 6.
    auto periods = static_cast<uint16_t>(static_cast<uint16_t>(ticks + (ticks >> 4)) / TICKS_PER_PERIOD);
    // Anything outside 4 to 6 is taken as a failed measurement, such as the sum of 0 when no
    // retrace came. Frame sync is then turned off and 60 Hz values are used.
    if (periods < 4 || periods > 6) {
        set_byte(m, TIMER_FRAME_SYNC, 0);
        set_word(m, TIMER_BASE_PERIOD, SIXTY_HZ_FRAME_TICKS);
        periods = 5;
    }
    set_word(m, TIMER_SUB_RATE, periods);
    // A divider of 1 is kept, so the measurement made from common_start_frame_timer yields one
    // interrupt per frame.
    if (m.divider_follows_class && word(m, TIMER_INTERRUPTS_PER_CYCLE) != 1) {
        set_word(m, TIMER_INTERRUPTS_PER_CYCLE, periods);
    }
    uint16_t divider = word(m, TIMER_INTERRUPTS_PER_CYCLE);
    if (divider == 0) {
        // The dividend is put in DX:AX, as for the processor's own division, before the divide
        // error is raised. Whatever AX holds afterwards is stored as the divisor below.
        cpu.dx = 0;
        cpu.ax = word(m, TIMER_BASE_PERIOD);
        pc_divide_error(m.divide_offset);
    } else {
        cpu.ax = static_cast<uint16_t>(word(m, TIMER_BASE_PERIOD) / divider);
    }
    set_word(m, TIMER_NEXT_DIVISOR, cpu.ax);
    set_word(m, TIMER_DIVISOR, cpu.ax);
    pop_flags();
    pc_pop();
}

// The count latched at the start of the next retrace; 0 when the retrace
// did not come within the reads.
void common_retrace_timer_count(const TimerFamily& m)
{
    if (enter(m, m.id_read_count)) {
        return;
    }
    push_flags();
    uint16_t count = 0;
    uint32_t reads = 0;
    // Bit 3 of port 3DAh is set during vertical retrace. A retrace already running is waited out
    // first, so that the count is taken at the start of one and not somewhere inside it.
    while (reads < RETRACE_READS && (pc_port_in(0x3DA) & 0x08) != 0) {
        ++reads;
    }
    bool timed_out = reads == RETRACE_READS;
    reads = 0;
    while (!timed_out && reads < RETRACE_READS && (pc_port_in(0x3DA) & 0x08) == 0) {
        ++reads;
    }
    timed_out = timed_out || reads == RETRACE_READS;
    if (!timed_out) {
        // Latching channel 0 freezes the count, so the low and high bytes read next belong to the
        // same moment.
        pc_port_out(0x43, 0x00);
        uint8_t low = pc_port_in(0x40);
        uint8_t high = pc_port_in(0x40);
        count = static_cast<uint16_t>(low | high << 8);
    }
    cpu.ax = cpu.bx = count;
    pop_flags();
    pc_pop();
    if (m.read_count_far) {
        pc_pop();
    }
}

void common_start_frame_timer(const TimerFamily& m)
{
    if (enter(m, m.id_start)) {
        return;
    }
    set_word(m, TIMER_INTERRUPTS_PER_CYCLE, 1);
    set_word(m, TIMER_COUNTDOWN, 1);
    set_word32(m, TIMER_ACCUMULATOR, 0);
    common_call(m.measure, m.ret_start_measure);
    // DOS function 35h answers the current vector of interrupt 8 in ES:BX. It must be saved before
    // the new handler replaces it.
    cpu.ax = 0x3508;
    pc_soft_interrupt(0x21);
    pc_mem_write16(m.timer_segment, m.saved_timer, cpu.bx);
    pc_mem_write16(m.timer_segment, static_cast<uint16_t>(m.saved_timer + 2), cpu.es);
    program_dos_set_vector(0x08, pc_mem_read16(m.timer_segment, static_cast<uint16_t>(m.timer_handler + 2)),
                           pc_mem_read16(m.timer_segment, m.timer_handler));
    pc_mem_write8(m.data_segment, m.timer_installed, 1);
    pc_pop();
    pc_pop();
}

void common_stop_frame_timer(const TimerFamily& m)
{
    if (enter(m, m.id_stop)) {
        return;
    }
    // Command 36h sets channel 0 to mode 3, low byte then high byte. The two zero bytes mean a
    // divisor of 65536, the usual 18.2 interrupts a second.
    pc_port_out(0x43, 0x36);
    pc_port_out(0x40, 0x00);
    pc_port_out(0x40, 0x00);
    // Takes the vector that common_start_frame_timer saved, so that routine must have run before.
    program_dos_set_vector(0x08, pc_mem_read16(m.timer_segment, static_cast<uint16_t>(m.saved_timer + 2)),
                           pc_mem_read16(m.timer_segment, m.saved_timer));
    pc_mem_write8(m.data_segment, m.timer_installed, 0);
    pc_pop();
    pc_pop();
}
