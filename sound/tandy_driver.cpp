// The Tandy driver's native body. Voice records, the mode state and the
// streams are bytes of the loaded image (data segment D080h), so the timer
// tick can run inside the mode entry's wait and see what it changed.
#include "sound/tandy_driver.h"

#include <initializer_list>

#include "machine/pc/cpu.h"
#include "machine/pc/game_files.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "sound/sound_members.h"

// Plays byte streams on the chip's three tone voices and its noise voice. A command number is
// resolved to one of these code offsets, and its handler points voice records at streams in the
// data segment. The timer tick then counts each voice down, applies decay, sweep and tremolo
// between notes, and reads the next event when a note runs out. The handlers, the mode entry and
// the tick share the voice records, so a change to a record that spans several fields is made with
// the sequencer paused. Init must clear the records before the first tick.
const uint16_t tandydrv_handlers[TANDYDRV_HANDLER_COUNT] = {
    1004, 1025, 1045, 1065, 1075, 1089, 1110, 1131, 1152, 1173, 1180, 1194, 1225, 1250,
    1272, 1294, 1323, 1341, 1372, 1386, 1400, 1440, 1504, 1537, 1570, 1603, 1636, 1676,
    1690, 1738, 1759, 1780, 1885, 1906, 1927, 1948, 1969, 1983, 1998, 2013,
};

const SoundDriverInterface tandy_driver = {
    mod_sound_driver_file('T'),
    TANDYDRV_DATA_SEGMENT,
    {TANDYDRV_ENTRY_INIT, TANDYDRV_ENTRY_COMMAND, TANDYDRV_ENTRY_TIMER_TICK, TANDYDRV_ENTRY_TIMER_SERVICE,
     TANDYDRV_ENTRY_SET_MODE, TANDYDRV_ENTRY_QUERY, TANDYDRV_ENTRY_STOP},
    TANDYDRV_COMMAND_TABLE,
    TANDYDRV_HIGHEST_COMMAND,
    false,
    sdrv_tandy_body,
};

namespace {

constexpr uint16_t PORT_CHIP = 0xC0;
// Latch bytes that select each voice's attenuation register with level 5 in the low nibble. The
// high nibble stays with the voice and later tells output() which registers to address.
const uint8_t BASE_ATTEN[4] = {0x95, 0xB5, 0xD5, 0xF5};

uint8_t rd8(uint16_t offset)
{
    return pc_tandydrv_mem_read8(TANDYDRV_DATA_SEGMENT, offset);
}
uint16_t rd16(uint16_t offset)
{
    return pc_tandydrv_mem_read16(TANDYDRV_DATA_SEGMENT, offset);
}
void wr8(uint16_t offset, uint8_t value)
{
    pc_tandydrv_mem_write8(TANDYDRV_DATA_SEGMENT, offset, value);
}
void wr16(uint16_t offset, uint16_t value)
{
    pc_tandydrv_mem_write16(TANDYDRV_DATA_SEGMENT, offset, value);
}
uint16_t at(uint16_t base, unsigned k)
{
    return static_cast<uint16_t>(base + k);
}
uint8_t v8(int v, uint16_t field)
{
    return rd8(at(tandy_voice(v), field));
}
uint16_t v16(int v, uint16_t field)
{
    return rd16(at(tandy_voice(v), field));
}
void set8(int v, uint16_t field, uint8_t value)
{
    wr8(at(tandy_voice(v), field), value);
}
void set16(int v, uint16_t field, uint16_t value)
{
    wr16(at(tandy_voice(v), field), value);
}
uint16_t tick_count()
{
    return pc_tandydrv_mem_read16(SDRV_CODE_SEGMENT, TANDYDRV_TICK_COUNT);
}

// Record changes happen with the sequencer held off, so a nested tick never
// reads a half-written voice.
struct SequencerPause {
    // Holds the earlier flag instead of assuming zero, so a pause opened inside another does not
    // release the sequencer too soon.
    uint8_t saved;
    SequencerPause() : saved(rd8(TANDYDRV_PAUSED)) { wr8(TANDYDRV_PAUSED, 0xFF); }
    ~SequencerPause() { wr8(TANDYDRV_PAUSED, saved); }
    // A copy would restore the flag a second time when it is destroyed.
    SequencerPause(const SequencerPause&) = delete;
    SequencerPause& operator=(const SequencerPause&) = delete;
};

void voices3(uint16_t s0, uint16_t s1, uint16_t s2)
{
    tandydrv_start_stream(0, s0);
    tandydrv_start_stream(1, s1);
    tandydrv_start_stream(2, s2);
}

void noise(uint16_t s)
{
    tandydrv_start_stream(3, s);
}

// The voice moves to the stream at its next F3h or F0h command.
void queued(int v, uint16_t s)
{
    // Both routes must lead to the new stream: F3h jumps to the jump target, F0h to the restart
    // address. The count of 2 makes the next F3h count down to 1 and jump, whatever its own
    // argument; a count of 1 would fall through. The ticks left are not touched, so an idle voice
    // stays idle.
    set16(v, TV_JUMP_TARGET, s);
    set16(v, TV_RESTART, s);
    set8(v, TV_JUMP_COUNT, 2);
}

bool key_taken(uint8_t key)
{
    // The key of the last accepted request stays stored, so repeating the same command lets the
    // music run on instead of restarting it. Another key or init replaces it.
    if (rd8(TANDYDRV_KEY) == key) {
        return false;
    }
    wr8(TANDYDRV_KEY, key);
    return true;
}

void random_jump_targets(uint16_t table)
{
    // Gives an even byte offset from 0 to 14. The three voices take consecutive words from there,
    // so offset 4 reads table + 4, + 6 and + 8, and the table needs ten words for the highest
    // case.
    uint16_t r = static_cast<uint16_t>(tick_count() & 0x0E);
    for (int v = 0; v < 3; ++v) {
        set16(v, TV_JUMP_TARGET, rd16(at(table, r + 2u * v)));
    }
}

void piece(uint16_t table, uint16_t s0, uint16_t s1)
{
    // The table and the mode go together: with the mode back at 0, a following request for mode 0
    // counts as already met and queues nothing.
    wr16(TANDYDRV_MODE_TABLE, table);
    wr16(TANDYDRV_MODE_REQUEST, 0);
    wr16(TANDYDRV_MODE, 0);
    tandydrv_start_stream(0, s0);
    tandydrv_start_stream(1, s1);
}

void random_word(uint16_t offset, uint16_t low)
{
    // The low three bits of the tick count choose the value. With low = 11h, tick 5 gives 0Ah |
    // 11h = 1Bh, and results are odd numbers from 17 to 31. With low = 09h, bit 3 is already set,
    // which leaves 9, 11, 13 and 15.
    wr16(offset, static_cast<uint16_t>(((tick_count() * 2u) & 0x0Eu) | low));
}

void handler(uint16_t offset)
{
    switch (offset) {
    case 1004:
        for (int v = 0; v < 4; ++v) {
            // Only the read position changes, so a playing voice finishes its current note before
            // it moves there and an idle voice is not woken.
            set16(v, TV_STREAM, TANDYDRV_ALL_VOICES_STREAM);
        }
        return;
    case 1025:
        // A repeated command leaves a running sound alone. Stopping a voice clears its restart
        // address, so the sound can be started again once it has ended.
        if (v16(2, TV_RESTART) != 504) {
            tandydrv_start_stream(2, 504);
            noise(537);
        }
        return;
    case 1045:
        if (v16(2, TV_RESTART) != 450) {
            tandydrv_start_stream(2, 450);
            noise(478);
        }
        return;
    case 1065:
        noise(653);
        tandydrv_start_stream(2, 326);
        return;
    case 1075:
        noise(336);
        tandydrv_start_stream(2, 326);
        return;
    case 1089:
        voices3(5982, 6020, 6058);
        return;
    case 1110:
        voices3(5819, 5867, 5917);
        return;
    case 1131:
        voices3(3408, 3548, 3611);
        return;
    case 1152:
        voices3(5541, 5626, 5679);
        return;
    case 1173:
        noise(344);
        return;
    case 1180:
        tandydrv_start_stream(2, 659);
        noise(673);
        return;
    case 1194:
        tandydrv_start_stream(2, 398);
        noise(440);
        return;
    case 1225: {
        // A value from 24 to 39 is patched into the stream bytes themselves, 7 bytes into stream
        // 468 and at the same place in stream 450, which another command starts. It must be in
        // place before the voice reads that far.
        uint16_t w = static_cast<uint16_t>((tick_count() & 0x0F) + 24);
        wr16(475, w);
        wr16(457, w);
        tandydrv_start_stream(2, 468);
        noise(494);
        return;
    }
    case 1250:
        random_word(395, 0x11);
        tandydrv_start_stream(2, 386);
        return;
    case 1272:
        random_word(383, 0x11);
        queued(2, 374);
        return;
    case 1294:
        random_word(359, 0x09);
        tandydrv_start_stream(2, 350);
        noise(364);
        return;
    case 1323:
        queued(2, 557);
        queued(3, 569);
        return;
    case 1341:
        queued(3, 593);
        queued(2, 581);
        return;
    case 1372:
        tandydrv_start_stream(2, 629);
        noise(641);
        return;
    case 1386:
        tandydrv_start_stream(2, 605);
        noise(617);
        return;
    case 1400:
        if (key_taken(12)) {
            voices3(1709, 1727, 1747);
            noise(1759);
        }
        return;
    case 1440:
        if (key_taken(201)) {
            voices3(5483, 5483, 5483);
            // Has to follow voices3, because starting a stream sets the jump target to the
            // stream's own beginning.
            random_jump_targets(305);
        }
        return;
    case 1504:
        if (key_taken(153)) {
            voices3(6098, 6132, 6166);
        }
        return;
    case 1537:
        if (key_taken(69)) {
            voices3(6182, 6207, 6229);
        }
        return;
    case 1570:
        if (key_taken(4)) {
            voices3(6238, 6266, 6288);
        }
        return;
    case 1603:
        if (key_taken(224)) {
            voices3(6299, 6342, 6357);
        }
        return;
    case 1636:
        if (key_taken(123)) {
            voices3(5483, 5416, 5425);
            random_jump_targets(285);
        }
        return;
    case 1676:
    case 1690:
        voices3(683, 892, 1223);
        // Replaces the loop start that voices3 has just set, so the two commands share their
        // streams but a repeating 80h goes back to a different place, unless an earlier 80h has
        // moved the loop start.
        set16(0, TV_LOOP_START, offset == 1676 ? 5415 : 711);
        set16(1, TV_LOOP_START, offset == 1676 ? 5415 : 978);
        set16(2, TV_LOOP_START, offset == 1676 ? 5415 : 1246);
        return;
    case 1738:
        voices3(1342, 1467, 1589);
        return;
    case 1759:
        voices3(6377, 6455, 6621);
        return;
    case 1780:
        tandydrv_start_stream(0, 1777);
        noise(2046);
        tandydrv_start_stream(2, 1967);
        return;
    case 1885:
        voices3(2685, 2776, 2831);
        return;
    case 1906:
        voices3(2074, 2168, 2262);
        return;
    case 1927:
        voices3(2331, 2434, 2513);
        return;
    case 1948:
        voices3(2860, 3063, 3258);
        return;
    case 1969:
        tandydrv_start_stream(0, 5691);
        tandydrv_start_stream(1, 5768);
        return;
    case 1983:
        piece(TANDYDRV_MODE_TABLES[0], 3685, 3742);
        return;
    case 1998:
        piece(TANDYDRV_MODE_TABLES[1], 4190, 4229);
        return;
    case 2013:
        piece(TANDYDRV_MODE_TABLES[2], 4750, 4766);
        return;
    default:
        sdrv_unknown_offset(offset);
    }
}

// Voice step 6: the attenuation byte always, the period bytes when changed.
void output(int v)
{
    uint8_t atten = v8(v, TV_ATTEN_BYTE);
    pc_port_out(PORT_CHIP, atten);
    uint16_t p = v16(v, TV_PERIOD);
    // Clearing bit 4 of the attenuation latch turns it into the period latch of the same voice.
    // For voice 0 with period 254, 95h becomes 80h, and the bytes sent are 8Eh and 0Fh.
    uint8_t low = static_cast<uint8_t>((atten & 0xE0) | (p & 0x0F));
    uint8_t high = static_cast<uint8_t>((p >> 4) & 0x3F);
    // An unchanged period is not sent again. For the noise voice this also avoids restarting the
    // chip's shift register on every tick.
    if (v8(v, TV_SENT_PERIOD) == high && v8(v, TV_SENT_PERIOD + 1) == (p & 0x0F)) {
        return;
    }
    set8(v, TV_SENT_PERIOD, high);
    set8(v, TV_SENT_PERIOD + 1, static_cast<uint8_t>(p & 0x0F));
    pc_port_out(PORT_CHIP, low);
    // Noise control is a single byte. A second one would go to the same latched register and
    // overwrite the control value.
    if (low < 0xE0) {
        pc_port_out(PORT_CHIP, high);
    }
}

bool modes_ended()
{
    // Checks the two voices that a mode change queues; zero ticks left marks a voice as idle.
    return v8(0, TV_TICKS_LEFT) == 0 && v8(1, TV_TICKS_LEFT) == 0;
}

void entry_init()
{
    pc_push(cpu.ds);
    cpu.ds = TANDYDRV_DATA_SEGMENT;
    // Holds off the sequencer while the records are cleared, so a tick cannot act on a
    // half-cleared voice.
    wr8(TANDYDRV_PAUSED, 0xFF);
    for (uint16_t o = TANDYDRV_VOICES; o <= TANDYDRV_KEY; ++o) {
        wr8(o, 0);
    }
    wr8(TANDYDRV_PAUSED, 0);
    // Gives the tone voices the short periods 2, 3 and 4, sets noise control to 3, which takes its
    // rate from the third tone voice, and then turns all four channels off with level 15.
    for (uint8_t b : {0x82, 0x00, 0xA3, 0x00, 0xC4, 0x00, 0xE3, 0x9F, 0xBF, 0xDF, 0xFF}) {
        pc_port_out(PORT_CHIP, b);
    }
    uint16_t ax = cpu.ax;
    cpu.ax = static_cast<uint16_t>(0x8100 | (ax & 0xFF));
    pc_soft_interrupt(0x1A);
    cpu.ds = pc_pop();
}

void entry_command()
{
    uint16_t n = sdrv_enter_arg_frame();
    // A refused command skips the handler and the zeroing of AX, but the argument frame is still
    // taken down.
    if (!sdrv_command_refused(tandy_driver, n)) {
        pc_push(cpu.ds);
        pc_push(cpu.di);
        cpu.ds = TANDYDRV_DATA_SEGMENT;
        cpu.bx = n;
        handler(sdrv_command_handler(tandy_driver, n));
        cpu.di = pc_pop();
        cpu.ds = pc_pop();
        cpu.ax = 0;
    }
    sdrv_leave_arg_frame();
}

void set_mode(uint16_t m)
{
    wr16(TANDYDRV_MODE_REQUEST, m);
    if (m == rd16(TANDYDRV_MODE)) {
        return;
    }
    wr16(TANDYDRV_MODE, m);
    // A mode entry is four bytes: a stream word for voice 0 and one for voice 1. Mode 5 therefore
    // reads at table + 20 and table + 22.
    uint16_t entry = at(rd16(TANDYDRV_MODE_TABLE), 4u * m);
    {
        // The inner block ends the pause before the wait below. With the sequencer still held off,
        // the voices would never count down and the wait could not finish.
        SequencerPause pause;
        queued(0, rd16(entry));
        queued(1, rd16(at(entry, 2)));
    }
    // For these two modes the entry returns only after both voices have run out; other modes
    // return at once and the music changes at the next jump command.
    if (m == 0 || m == 5) {
        sdrv_wait_until(modes_ended);
    }
}

} // namespace

void sdrv_tandy_entry(int index)
{
    sdrv_run_entry(tandy_driver, index);
}

void sdrv_tandy_body(uint16_t offset)
{
    cpu.cs = SDRV_CODE_SEGMENT;
    for (;;) {
        switch (offset) {
        case TANDYDRV_ENTRY_INIT:
            entry_init();
            break;
        case TANDYDRV_ENTRY_COMMAND:
            entry_command();
            break;
        case TANDYDRV_ENTRY_TIMER_TICK:
            pc_push(cpu.ds);
            cpu.ds = TANDYDRV_DATA_SEGMENT;
            tandydrv_tick();
            cpu.ax = 0;
            cpu.ds = pc_pop();
            break;
        case TANDYDRV_ENTRY_SET_MODE:
            sdrv_set_mode_entry(TANDYDRV_DATA_SEGMENT, set_mode);
            break;
        case TANDYDRV_ENTRY_QUERY:
            cpu.ax = 0;
            break;
        // These two entries do nothing but return, and they leave AX as it was.
        case TANDYDRV_ENTRY_TIMER_SERVICE:
        case TANDYDRV_ENTRY_STOP:
            break;
        default:
            sdrv_unknown_offset(offset);
        }
        // While the far return reports more driver code to run, it supplies the next offset and
        // the loop goes round again.
        if (!sdrv_far_return(&offset)) {
            return;
        }
    }
}

void tandydrv_start_stream(int voice, uint16_t stream)
{
    // An empty stream is ignored, and whatever the voice is playing goes on.
    if (rd8(stream) == 0) {
        return;
    }
    SequencerPause pause;
    // Clears the whole record first, so loop counts, sweep, decay and tremolo of the old stream
    // cannot leak into the new one.
    tandydrv_stop_voice(voice);
    set8(voice, TV_BASE_ATTEN_BYTE, BASE_ATTEN[voice]);
    set16(voice, TV_JUMP_TARGET, stream);
    set16(voice, TV_LOOP_START, stream);
    set16(voice, TV_RESTART, stream);
    set16(voice, TV_STREAM, stream);
    // FFh is at least as large as any tick count, so decay covers the whole note until the stream
    // narrows it; the limit 0Fh lets it run down to silence.
    set8(voice, TV_DECAY_FROM, 0xFF);
    set8(voice, TV_DECAY_LIMIT, 0x0F);
    // The next tick counts this down to zero and reads the first event, so the sound begins on a
    // tick and not inside this call.
    set8(voice, TV_TICKS_LEFT, 1);
}

void tandydrv_stop_voice(int voice)
{
    uint8_t atten = v8(voice, TV_ATTEN_BYTE);
    // A zero byte means the voice has not read a note since its record was cleared, so nothing
    // needs silencing. Otherwise the OR keeps the voice bits and sets level 15: B5h becomes BFh.
    if (atten != 0) {
        pc_port_out(PORT_CHIP, static_cast<uint8_t>(atten | 0x9F));
    }
    for (uint16_t k = 0; k < TANDYDRV_VOICE_SIZE; ++k) {
        set8(voice, k, 0);
    }
}

void tandydrv_tick()
{
    // Counts on even while the sequencer is paused, since the handlers draw their random choices
    // from it.
    pc_tandydrv_mem_write16(SDRV_CODE_SEGMENT, TANDYDRV_TICK_COUNT, static_cast<uint16_t>(tick_count() + 1));
    if (rd8(TANDYDRV_PAUSED) == 0xFF) {
        return;
    }
    for (int v = 0; v < 4; ++v) {
        tandydrv_voice_step(v);
    }
}

// A note of duration d lasts d ticks: the effects run on the ticks between, and the tick that
// reaches zero reads the next event. Decay, sweep and tremolo change the record first, and
// output() then sends the result once.
void tandydrv_voice_step(int v)
{
    uint8_t ticks = v8(v, TV_TICKS_LEFT);
    if (ticks == 0) {
        return;
    }
    ticks = static_cast<uint8_t>(ticks - 1);
    set8(v, TV_TICKS_LEFT, ticks);
    if (ticks == 0) {
        tandydrv_read_event(v);
        return;
    }
    // FFFFh marks a rest, which gets no effects and no output.
    if (v16(v, TV_PERIOD) == 0xFFFF) {
        return;
    }
    // Decay is confined to the tail of a note: with a start value of 4, a note of 10 ticks begins
    // to decay when 4 ticks are left.
    if (v8(v, TV_DECAY_FROM) >= ticks && v8(v, TV_DECAY_INTERVAL) != 0) {
        uint8_t count = static_cast<uint8_t>(v8(v, TV_DECAY_COUNT) - 1);
        set8(v, TV_DECAY_COUNT, count);
        if (count == 0) {
            set8(v, TV_DECAY_COUNT, v8(v, TV_DECAY_INTERVAL));
            uint8_t atten = v8(v, TV_ATTEN_BYTE);
            // The limit is matched exactly, so the step has to land on it: from level 5, step 2
            // reaches 15 and stays there. Step 0Fh acts as -1 in the nibble and makes the voice
            // louder.
            if ((atten & 0x0F) != v8(v, TV_DECAY_LIMIT)) {
                set8(v, TV_ATTEN_BYTE,
                     static_cast<uint8_t>((atten & 0xF0) | ((atten + v8(v, TV_DECAY_STEP)) & 0x0F)));
            }
        }
    }
    if (v8(v, TV_SWEEP_COUNT) != 0 || v8(v, TV_SWEEP_INTERVAL) != 0) {
        uint8_t count = static_cast<uint8_t>(v8(v, TV_SWEEP_COUNT) - 1);
        set8(v, TV_SWEEP_COUNT, count);
        if (count == 0) {
            set8(v, TV_SWEEP_COUNT, v8(v, TV_SWEEP_INTERVAL));
            // The sum is cut to the chip's 10 bits, so a step of FFFFh lowers the period by one:
            // 0FEh becomes 0FDh.
            set16(v, TV_PERIOD, static_cast<uint16_t>((v16(v, TV_PERIOD) + v16(v, TV_SWEEP_STEP)) & 0x3FF));
        }
    }
    uint8_t tremolo = v8(v, TV_TREMOLO_COUNT);
    if (tremolo != 0) {
        tremolo = static_cast<uint8_t>(tremolo - 1);
        set8(v, TV_TREMOLO_COUNT, tremolo);
        if (tremolo == 0) {
            set8(v, TV_TREMOLO_COUNT, v8(v, TV_TREMOLO_INTERVAL));
            uint8_t atten = v8(v, TV_ATTEN_BYTE);
            // Level 15 is left alone, because one more step would wrap a silent voice to full
            // volume.
            if ((atten & 0x0F) != 0x0F) {
                atten = static_cast<uint8_t>((atten & 0xF0) | ((atten + v8(v, TV_TREMOLO_DIR)) & 0x0F));
                set8(v, TV_ATTEN_BYTE, atten);
                // The direction turns whenever the level is off its base, so it swings to both
                // sides: without decay, base 5 gives 5, 6, 5, 4, 5, 6. The XOR with FEh swaps 1
                // and FFh, which is -1.
                if (atten != v8(v, TV_BASE_ATTEN_BYTE)) {
                    set8(v, TV_TREMOLO_DIR, static_cast<uint8_t>(v8(v, TV_TREMOLO_DIR) ^ 0xFE));
                }
            }
        }
    }
    output(v);
}

void tandydrv_read_event(int v)
{
    uint16_t s = v16(v, TV_STREAM);
    if (rd8(s) == 0) {
        tandydrv_stop_voice(v);
        return;
    }
    // A stream of commands that jumps back on itself without a note ends
    // the voice instead of holding the timer interrupt.
    for (uint32_t commands = 0;; ++commands) {
        if (commands >= SDRV_EVENTS_PER_TICK_MAX) {
            tandydrv_stop_voice(v);
            return;
        }
        uint8_t b = rd8(s);
        // Bytes below 80h are note durations, so a note lasts at most 127 ticks.
        if (b < 0x80) {
            break;
        }
        uint8_t n = rd8(at(s, 1));
        uint16_t after = at(s, 2);
        switch (b) {
        case 0x80: {
            // Argument 0 marks the loop start. Otherwise the argument is the number of repeats:
            // with 3, the count goes 3, 2, 1 with a jump back each time and the fourth arrival
            // passes on, so the section plays four times. Passing on moves the loop start here.
            uint8_t count = v8(v, TV_LOOP_COUNT);
            if (count == 0 && n == 0) {
                set16(v, TV_LOOP_START, after);
                set16(v, TV_JUMP_TARGET, after);
                s = after;
            } else if (count == 0) {
                set8(v, TV_LOOP_COUNT, n);
                set16(v, TV_JUMP_TARGET, v16(v, TV_LOOP_START));
                s = v16(v, TV_LOOP_START);
            } else {
                count = static_cast<uint8_t>(count - 1);
                set8(v, TV_LOOP_COUNT, count);
                if (count == 0) {
                    set16(v, TV_LOOP_START, after);
                    set16(v, TV_JUMP_TARGET, after);
                    s = after;
                } else {
                    set16(v, TV_JUMP_TARGET, v16(v, TV_LOOP_START));
                    s = v16(v, TV_LOOP_START);
                }
            }
            break;
        }
        case 0x90:
            set8(v, TV_SWEEP_COUNT, n);
            set8(v, TV_SWEEP_INTERVAL, n);
            set16(v, TV_SWEEP_STEP, rd16(after));
            s = at(s, 4);
            break;
        case 0xA0:
            set8(v, TV_DECAY_STEP, static_cast<uint8_t>(n & 0x0F));
            // The high nibble is the interval and the low one the step: 21h changes the level by 1
            // every 2 ticks.
            set8(v, TV_DECAY_COUNT, static_cast<uint8_t>(n >> 4));
            set8(v, TV_DECAY_INTERVAL, static_cast<uint8_t>(n >> 4));
            s = after;
            break;
        case 0xB0:
            set8(v, TV_DECAY_FROM, n);
            s = after;
            break;
        case 0xC0:
            // The argument is ORed in whole, so it must be 0 to 15 or it would alter the voice
            // bits. The level is heard from the next note on.
            set8(v, TV_BASE_ATTEN_BYTE, static_cast<uint8_t>((v8(v, TV_BASE_ATTEN_BYTE) & 0xF0) | n));
            s = after;
            break;
        case 0xD0:
            set8(v, TV_DECAY_LIMIT, n);
            s = after;
            break;
        case 0xE0:
            set16(v, TV_SWEEP_STEP, 0);
            set8(v, TV_SWEEP_COUNT, 0);
            set8(v, TV_SWEEP_INTERVAL, 0);
            s = at(s, 1);
            break;
        case 0xF0:
            set16(v, TV_JUMP_TARGET, v16(v, TV_RESTART));
            set16(v, TV_LOOP_START, v16(v, TV_RESTART));
            s = v16(v, TV_RESTART);
            break;
        case 0xF1:
            set8(v, TV_TREMOLO_COUNT, n);
            set8(v, TV_TREMOLO_INTERVAL, n);
            set8(v, TV_TREMOLO_DIR, 1);
            s = after;
            break;
        case 0xF2:
            set8(v, TV_TREMOLO_COUNT, 0);
            set8(v, TV_TREMOLO_INTERVAL, 0);
            set8(v, TV_TREMOLO_DIR, 0);
            s = at(s, 1);
            break;
        case 0xF3: {
            // Counts like 80h but jumps to the jump target and leaves the loop start alone, so a
            // short repeat can sit inside an 80h loop. A count preset by queued() takes precedence
            // over the argument.
            uint8_t count = v8(v, TV_JUMP_COUNT);
            if (count == 0 && n == 0) {
                set16(v, TV_JUMP_TARGET, after);
                s = after;
            } else if (count == 0) {
                set8(v, TV_JUMP_COUNT, n);
                s = v16(v, TV_JUMP_TARGET);
            } else {
                count = static_cast<uint8_t>(count - 1);
                set8(v, TV_JUMP_COUNT, count);
                if (count == 0) {
                    set16(v, TV_JUMP_TARGET, after);
                    s = after;
                } else {
                    s = v16(v, TV_JUMP_TARGET);
                }
            }
            break;
        }
        default:
            // No command: the read ends without an event.
            set16(v, TV_STREAM, s);
            return;
        }
        set16(v, TV_STREAM, s);
    }
    uint8_t duration = rd8(s);
    set8(v, TV_TICKS_LEFT, duration);
    if (duration == 0) {
        tandydrv_stop_voice(v);
        return;
    }
    // Each note starts again at the base level, which undoes the decay or tremolo of the note
    // before.
    set8(v, TV_ATTEN_BYTE, v8(v, TV_BASE_ATTEN_BYTE));
    uint16_t period = rd16(at(s, 1));
    set16(v, TV_PERIOD, period);
    set16(v, TV_STREAM, at(s, 3));
    if (period != 0xFFFF) {
        output(v);
    } else {
        // A rest also ends the sweep and decay steps, so the stream has to set them again for
        // later notes. The silence goes straight to the port; the stored level and the sent period
        // stay as they are.
        set16(v, TV_SWEEP_STEP, 0);
        set8(v, TV_DECAY_STEP, 0);
        pc_port_out(PORT_CHIP, static_cast<uint8_t>(v8(v, TV_BASE_ATTEN_BYTE) | 0x9F));
    }
}
