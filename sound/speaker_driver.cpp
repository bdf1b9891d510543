// The speaker driver's native body. Its variables live in the loaded image
// (code segment D000h, data segment D054h), so the timer entries and the
// game's calls share them without any state on the host side.
#include "sound/speaker_driver.h"

#include "machine/pc/cpu.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "sound/sound_members.h"

// Plays the PC speaker in two ways. Effects run in the background: a command loads a ten-byte
// segment, the timer tick counts it down and sweeps its divisor, and the timer service writes
// further noisy divisors to counter 2 between ticks. Tunes run in the foreground: spkdrv_play_tune
// drops the current effect, masks the timer interrupt and polls counter 0 until the tune ends, a
// key or button stops it, or the counter stalls. Commands and timer entries meet in the priority,
// tick and rate-request words.
const uint16_t spk_handlers[SPK_HANDLER_COUNT] = {
    523, 530, 540, 547, 554, 574, 581, 588, 595, 602, 609, 619, 626, 633, 637, 653, 660, 664,
    680, 687, 694, 701, 708, 712, 728, 781, 800, 819, 838, 857, 876, 895, 914, 920, 926,
};

const SoundDriverInterface speaker_driver = {
    mod_sound_driver_file('I'),
    SPK_DATA_SEGMENT,
    {SPK_ENTRY_INIT, SPK_ENTRY_COMMAND, SPK_ENTRY_TIMER_TICK, SPK_ENTRY_TIMER_SERVICE, SPK_ENTRY_SET_MODE,
     SPK_ENTRY_QUERY, SPK_ENTRY_STOP},
    SPK_COMMAND_TABLE,
    SPK_HIGHEST_COMMAND,
    false,
    sdrv_speaker_body,
};

namespace {

constexpr uint16_t PORT_PIC_MASK = 0x21;
constexpr uint16_t PORT_TIMER0 = 0x40;
constexpr uint16_t PORT_TIMER2 = 0x42;
constexpr uint16_t PORT_TIMER_COMMAND = 0x43;
constexpr uint16_t PORT_SPEAKER = 0x61;
constexpr uint16_t PORT_JOYSTICK = 0x201;

uint16_t rd16(uint16_t offset)
{
    return pc_spkdrv_mem_read16(SPK_DATA_SEGMENT, offset);
}
uint8_t rd8(uint16_t offset)
{
    return pc_spkdrv_mem_read8(SPK_DATA_SEGMENT, offset);
}
void wr16(uint16_t offset, uint16_t value)
{
    pc_spkdrv_mem_write16(SPK_DATA_SEGMENT, offset, value);
}
void wr8(uint16_t offset, uint8_t value)
{
    pc_spkdrv_mem_write8(SPK_DATA_SEGMENT, offset, value);
}
uint8_t cs8(uint16_t offset)
{
    return pc_spkdrv_mem_read8(SDRV_CODE_SEGMENT, offset);
}
void cs_wr8(uint16_t offset, uint8_t value)
{
    pc_spkdrv_mem_write8(SDRV_CODE_SEGMENT, offset, value);
}

uint16_t rotate_right3(uint16_t v)
{
    // The three bits shifted out come back at the top: 0001h becomes 2000h.
    return static_cast<uint16_t>((v >> 3) | (v << 13));
}

void speaker_off()
{
    // Bit 0 gates counter 2 and bit 1 lets its output reach the speaker; the port's other bits are
    // kept.
    pc_port_out(PORT_SPEAKER, static_cast<uint8_t>(pc_port_in(PORT_SPEAKER) & 0xFC));
}

void reset_effects()
{
    wr16(SPK_SEGMENT_TICKS, 0);
    wr16(SPK_PRIORITY, 0);
    wr16(SPK_REPEATS, 0);
    // With ticks and repeats at zero, the next spkdrv_tick looks at this segment and ends the
    // effect if its first word is zero.
    wr16(SPK_NEXT_SEGMENT, SPK_IDLE_SEGMENT);
    speaker_off();
}

void request_normal_rate()
{
    // The state byte is FFh for the normal rate and 1 for the fast one. A request is raised only
    // on a change, so it reaches the timer step once.
    if (cs8(SPK_RATE_STATE) != 0xFF) {
        cs_wr8(SPK_RATE_STATE, 0xFF);
        wr16(SPK_RATE_REQUEST, SDRV_RATE_NORMAL);
    }
}

void end_effect()
{
    wr16(SPK_SEGMENT_TICKS, 0);
    wr16(SPK_PRIORITY, 0);
    wr16(SPK_EFFECT, 0);
    request_normal_rate();
    speaker_off();
}

// Counter 0 polled for its reloads: masked timer interrupt, mode 2, a
// period of 126 ticks.
void start_period_timer()
{
    // 14h selects low-byte access, so the single write of 7Eh sets the whole reload and
    // wait_period needs one read per sample.
    pc_port_out(PORT_TIMER_COMMAND, 0x14);
    pc_port_out(PORT_TIMER0, 0x7E);
}

void save_timer_state()
{
    wr8(SPK_SAVED_PORT61, pc_port_in(PORT_SPEAKER));
}

void mask_timer_interrupt()
{
    uint8_t imr = pc_port_in(PORT_PIC_MASK);
    // The mask must be saved before bit 0, the timer's interrupt line, is set, or the restore
    // would leave the timer masked.
    wr8(SPK_SAVED_IMR, imr);
    pc_port_out(PORT_PIC_MASK, static_cast<uint8_t>(imr | 0x01));
}

// The tune's end and the probe's: the game's timer rate, mask and speaker back.
void restore_timer_state()
{
    // No rate request is needed here, as the next writes program counter 0 directly: 36h takes low
    // then high byte, giving 4C90h = 19600 ticks, about 60.9 interrupts a second. The mask is
    // opened only after that.
    cs_wr8(SPK_RATE_STATE, 0xFF);
    pc_port_out(PORT_TIMER_COMMAND, 0x36);
    pc_port_out(PORT_TIMER0, 0x90);
    pc_port_out(PORT_TIMER0, 0x4C);
    pc_port_out(PORT_PIC_MASK, rd8(SPK_SAVED_IMR));
    pc_port_out(PORT_SPEAKER, rd8(SPK_SAVED_PORT61));
    pc_port_out(PORT_TIMER_COMMAND, 0xB6);
    // A reload of 0 counts as 65536, the longest period.
    pc_port_out(PORT_TIMER2, 0);
    pc_port_out(PORT_TIMER2, 0);
}

void timer_probe()
{
    save_timer_state();
    pc_port_out(PORT_TIMER_COMMAND, 0x94);
    pc_port_out(PORT_SPEAKER, static_cast<uint8_t>(rd8(SPK_SAVED_PORT61) | 0x01));
    mask_timer_interrupt();
    start_period_timer();
    for (int i = 0; i < 2; ++i) {
        pc_port_out(PORT_TIMER_COMMAND, 0x80);
        pc_port_in(PORT_TIMER2);
    }
    restore_timer_state();
}

bool key_or_button()
{
    // The BIOS keyboard buffer's head and tail differ while a key waits. The key is not taken out,
    // so the game still receives it.
    if (pc_spkdrv_mem_read16(0, 0x041A) != pc_spkdrv_mem_read16(0, 0x041C)) {
        return true;
    }
    // Joystick buttons read 0 while pressed.
    return (pc_port_in(PORT_JOYSTICK) & 0x10) == 0;
}

// Waits for counter 0's next reload; false when it never came.
bool wait_period()
{
    // No byte exceeds FFh, so the first reading cannot pass for a reload. The counter runs down,
    // and a rise means it started again: readings 5, 3, 120 answer true at 120.
    uint8_t previous = 0xFF;
    for (uint32_t reads = 0; reads < SPK_PERIOD_READS_MAX; ++reads) {
        pc_port_out(PORT_TIMER_COMMAND, 0x00);
        uint8_t value = pc_port_in(PORT_TIMER0);
        if (value > previous) {
            return true;
        }
        previous = value;
    }
    return false;
}

void keyed(uint8_t key, uint16_t effect)
{
    // The same key asked for again does nothing until another keyed effect or the init entry
    // changes the byte. The key is stored even if the priority test then refuses the effect.
    if (rd8(SPK_EFFECT_KEY) == key) {
        return;
    }
    wr8(SPK_EFFECT_KEY, key);
    spkdrv_start_effect(effect, 0);
}

void handler(uint16_t offset)
{
    switch (offset) {
    case 523:
        spkdrv_start_effect(232, 0);
        return;
    case 540:
        spkdrv_start_effect(196, 0);
        return;
    case 547:
        spkdrv_start_effect(92, 0);
        return;
    case 574:
        spkdrv_start_effect(172, 0);
        return;
    case 581:
        spkdrv_start_effect(160, 0);
        return;
    case 588:
        spkdrv_start_effect(136, 0);
        return;
    case 595:
        spkdrv_start_effect(148, 0);
        return;
    case 602:
        spkdrv_start_effect(220, 0);
        return;
    case 914:
        spkdrv_start_effect(256, 0);
        return;
    case 920:
        spkdrv_start_effect(124, 0);
        return;
    case 926:
        spkdrv_start_effect(244, 0);
        return;
    case 530:
        spkdrv_start_effect(114, 5);
        return;
    case 609:
        spkdrv_start_effect(80, 2);
        return;
    case 554: {
        // Offset 216 is record 208's sweep step, varied here with the tick count. At count 0 the
        // sum is 9245h, 45h xor 92h gives D7h, and the sign-extended step is -41.
        uint16_t a = static_cast<uint16_t>(pc_spkdrv_mem_read16(SDRV_CODE_SEGMENT, SPK_TICK_COUNT) + 0x9245u);
        uint8_t low = static_cast<uint8_t>(a ^ (a >> 8));
        wr16(216, static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(low))));
        spkdrv_start_effect(208, 0);
        return;
    }
    case 728: {
        // The rotated tick count varies record 184 in place: low four bits of its ticks (186), its
        // noise mask (188) and its divisor (190), which stays within 07E0h to 0FE7h. Count 0 gives
        // r = 3249h, so mask 9 and divisor 07E1h.
        uint16_t r = rotate_right3(
            static_cast<uint16_t>(pc_spkdrv_mem_read16(SDRV_CODE_SEGMENT, SPK_TICK_COUNT) + 0x9249u));
        wr8(186, static_cast<uint8_t>(rd8(186) ^ (r & 0x0F)));
        wr8(188, static_cast<uint8_t>(r & 0x3F));
        wr16(190, static_cast<uint16_t>(((r & 0x7F3Fu) >> 3) | 0x07E0u));
        spkdrv_start_effect(184, 0);
        return;
    }
    case 781:
        keyed(12, 882);
        return;
    case 800:
        keyed(123, 850);
        return;
    case 819:
        keyed(201, 1192);
        return;
    case 838:
        keyed(153, 1112);
        return;
    case 857:
        keyed(69, 1062);
        return;
    case 876:
        keyed(4, 988);
        return;
    case 895:
        keyed(224, 914);
        return;
    case 619:
        spkdrv_play_tune(2294);
        return;
    case 626:
        spkdrv_play_tune(776);
        return;
    case 653:
        spkdrv_play_tune(2208);
        return;
    case 680:
        spkdrv_play_tune(708);
        return;
    case 687:
        spkdrv_play_tune(2106);
        return;
    case 694:
        spkdrv_play_tune(1322);
        return;
    case 701:
        spkdrv_play_tune(1260);
        return;
    case 633:
    case 637:
        // The word written is the length of the tune's fifth note, (2680 - 2656) / 6 = 4 notes in.
        // Zero ends the tune there, 41 lets it play on. The next two pairs cut their tunes after
        // 14 and 26 notes in the same way, so the word must be set before playing.
        wr16(2680, offset == 633 ? 0 : 41);
        spkdrv_play_tune(2656);
        return;
    case 660:
    case 664:
        wr16(352, offset == 660 ? 0 : 33);
        spkdrv_play_tune(268);
        return;
    case 708:
    case 712:
        wr16(1834, offset == 708 ? 0 : 8);
        spkdrv_play_tune(1678);
        return;
    default:
        sdrv_unknown_offset(offset);
    }
}

void entry_init()
{
    pc_push(cpu.ds);
    cpu.ds = SPK_DATA_SEGMENT;
    wr8(SPK_EFFECT_KEY, 0);
    reset_effects();
    // The mark lies in the loaded image, so the probe is run once for as long as that image stays
    // in memory.
    if (cs8(SPK_PROBE_MARK) != SPK_PROBE_DONE) {
        timer_probe();
        cs_wr8(SPK_PROBE_MARK, SPK_PROBE_DONE);
    }
    cpu.ds = pc_pop();
}

void entry_command()
{
    uint16_t n = sdrv_enter_arg_frame();
    if (!sdrv_command_refused(speaker_driver, n)) {
        pc_push(cpu.ds);
        cpu.ds = SPK_DATA_SEGMENT;
        cpu.bx = n;
        // Effects leave this 0 and a tune stores its own result, which then goes to AX. A refused
        // command leaves AX as it was.
        wr16(SPK_RESULT, 0);
        handler(sdrv_command_handler(speaker_driver, n));
        cpu.ax = rd16(SPK_RESULT);
        cpu.ds = pc_pop();
    }
    sdrv_leave_arg_frame();
}

void entry_timer_tick()
{
    pc_push(cpu.ds);
    cpu.ds = SPK_DATA_SEGMENT;
    spkdrv_tick();
    cpu.ax = rd16(SPK_RATE_REQUEST);
    // Clearing the word makes a request a one-time answer; later ticks give SDRV_RATE_NONE until
    // the rate changes again.
    wr16(SPK_RATE_REQUEST, 0);
    cpu.ds = pc_pop();
}

void entry_timer_service()
{
    pc_push(cpu.ds);
    cpu.ds = SPK_DATA_SEGMENT;
    spkdrv_noise_step();
    cpu.ds = pc_pop();
}

} // namespace

void sdrv_speaker_entry(int index)
{
    sdrv_run_entry(speaker_driver, index);
}

void sdrv_speaker_body(uint16_t offset)
{
    cpu.cs = SDRV_CODE_SEGMENT;
    for (;;) {
        switch (offset) {
        case SPK_ENTRY_INIT:
            entry_init();
            break;
        case SPK_ENTRY_COMMAND:
            entry_command();
            break;
        case SPK_ENTRY_TIMER_TICK:
            entry_timer_tick();
            break;
        case SPK_ENTRY_TIMER_SERVICE:
            entry_timer_service();
            break;
        case SPK_ENTRY_QUERY:
            cpu.ax = 0;
            break;
        case SPK_ENTRY_SET_MODE:
        case SPK_ENTRY_STOP:
            break;
        default:
            sdrv_unknown_offset(offset);
        }
        // A return address in the driver's own segment becomes the next offset to dispatch;
        // another segment means the caller has been reached.
        if (!sdrv_far_return(&offset)) {
            return;
        }
    }
}

void spkdrv_start_effect(uint16_t record, uint16_t repeats)
{
    // Only a strictly higher priority byte interrupts: while 5 plays, 6 gets in and another 5 does
    // not. With nothing playing the priority is 0, so a record needs at least 1 to start.
    if (static_cast<uint8_t>(rd16(SPK_PRIORITY)) >= rd8(record)) {
        return;
    }
    wr16(SPK_REPEATS, repeats);
    wr16(SPK_EFFECT, record);
    spkdrv_load_segment(record);
}

void spkdrv_load_segment(uint16_t segment)
{
    wr16(SPK_NOISE_SEED, 0);
    wr16(SPK_PRIORITY, rd16(segment));
    wr16(SPK_SEGMENT_TICKS, rd16(static_cast<uint16_t>(segment + 2)));
    wr16(SPK_NOISE_MASK, rd16(static_cast<uint16_t>(segment + 4)));
    wr16(SPK_DIVISOR, rd16(static_cast<uint16_t>(segment + 6)));
    wr16(SPK_SWEEP_STEP, rd16(static_cast<uint16_t>(segment + 8)));
    // Segments lie back to back, ten bytes each, and a zero priority word ends the chain.
    wr16(SPK_NEXT_SEGMENT, static_cast<uint16_t>(segment + 10));
    if (cs8(SPK_RATE_STATE) != 1) {
        cs_wr8(SPK_RATE_STATE, 1);
        wr16(SPK_RATE_REQUEST, SDRV_RATE_FAST);
    }
    // B6h makes counter 2 a square wave that takes its low byte first, the order in which
    // spkdrv_noise_step writes.
    pc_port_out(PORT_TIMER_COMMAND, 0xB6);
    pc_port_out(PORT_SPEAKER, static_cast<uint8_t>(pc_port_in(PORT_SPEAKER) | 0x03));
}

void spkdrv_tick()
{
    pc_spkdrv_mem_write16(SDRV_CODE_SEGMENT, SPK_TICK_COUNT,
                          static_cast<uint16_t>(pc_spkdrv_mem_read16(SDRV_CODE_SEGMENT, SPK_TICK_COUNT) + 1));
    uint16_t ticks = rd16(SPK_SEGMENT_TICKS);
    if (ticks == 0) {
        uint16_t repeats = rd16(SPK_REPEATS);
        if (repeats != 0) {
            // Repeats replay the effect's first segment before the chain moves on: 5 repeats play
            // it six times.
            wr16(SPK_REPEATS, static_cast<uint16_t>(repeats - 1));
            spkdrv_load_segment(rd16(SPK_EFFECT));
            return;
        }
        uint16_t next = rd16(SPK_NEXT_SEGMENT);
        if (rd16(next) == 0) {
            end_effect();
            return;
        }
        spkdrv_load_segment(next);
    } else {
        ticks = static_cast<uint16_t>(ticks - 1);
        wr16(SPK_SEGMENT_TICKS, ticks);
        // The step from 2 to 1 turns the segment's end into full-range noise: with the seed at 0,
        // the next divisor is 1249h + FFFFh = 1248h. A segment loaded with 3 counts 2, 1, 0, and
        // the fourth tick loads its successor.
        if (ticks == 1) {
            wr16(SPK_SWEEP_STEP, 0);
            wr16(SPK_NOISE_SEED, 0);
            wr16(SPK_DIVISOR, 0xFFFF);
            wr16(SPK_NOISE_MASK, 0xFFFF);
        }
    }
    // The sum wraps at 16 bits, so a step of FFF0h lowers the divisor by 16 and raises the tone.
    wr16(SPK_DIVISOR, static_cast<uint16_t>(rd16(SPK_DIVISOR) + rd16(SPK_SWEEP_STEP)));
    spkdrv_noise_step();
}

void spkdrv_noise_step()
{
    // Without a running segment counter 2 is left alone, even though the timer service keeps
    // calling.
    if (rd16(SPK_SEGMENT_TICKS) == 0) {
        return;
    }
    uint16_t r = rotate_right3(static_cast<uint16_t>(rd16(SPK_NOISE_SEED) + 0x9248u));
    wr16(SPK_NOISE_SEED, r);
    // The mask sets the depth of the noise around the divisor: 0 gives a steady tone, while 3Fh
    // with r = 1249h adds 9.
    uint16_t d = static_cast<uint16_t>((r & rd16(SPK_NOISE_MASK)) + rd16(SPK_DIVISOR));
    pc_port_out(PORT_TIMER2, static_cast<uint8_t>(d));
    pc_port_out(PORT_TIMER2, static_cast<uint8_t>(d >> 8));
}

void spkdrv_play_tune(uint16_t tune)
{
    pc_push(cpu.es);
    pc_push(cpu.di);
    pc_push(cpu.si);
    // This byte is the BIOS's diskette motor timeout; 1 leaves it a single timer tick.
    pc_spkdrv_mem_write8(0, 0x0440, 1);
    wr16(SPK_NOTE, tune);
    request_normal_rate();
    // The speaker must be off before the port is saved: the saved byte is both the silent level
    // between pulses and the state put back after the tune.
    reset_effects();

    save_timer_state();
    pc_port_out(PORT_TIMER_COMMAND, 0xB4);
    pc_port_out(PORT_SPEAKER, static_cast<uint8_t>(pc_port_in(PORT_SPEAKER) | 0x02));
    mask_timer_interrupt();
    start_period_timer();
    uint8_t pulse_base = rd8(SPK_SAVED_PORT61);
    cs_wr8(SPK_PULSE_BASE, pulse_base);

    uint16_t result = 0;
    bool playing = true;
    while (playing) {
        uint16_t note = rd16(SPK_NOTE);
        // A note is six bytes: a length word, voice A's reload at +2, C's at +4 and B's at +5. A
        // zero length ends the tune with result 0.
        if (rd16(note) == 0) {
            break;
        }
        // Keys are looked at between notes, so a note in progress plays to its end.
        if (key_or_button()) {
            result = 1;
            break;
        }
        wr16(SPK_NOTE, static_cast<uint16_t>(note + 6));
        uint8_t reload[3] = {rd8(static_cast<uint16_t>(note + 2)), rd8(static_cast<uint16_t>(note + 5)),
                             rd8(static_cast<uint16_t>(note + 4))};
        uint8_t pulse_mask = 0x02;
        // A zero reload for C is a rest. C still has to count the length, so it gets 100 periods
        // of 126 ticks, about 10.6 ms a unit, while the mask mutes the pulses of the three voices.
        if (reload[2] == 0) {
            reload[2] = 100;
            pulse_mask = 0x00;
        }
        // Voices A, B and C start staggered at counts 2, 1 and 0.
        uint8_t counters[3] = {2, 1, 0};
        // The length counts C's firings. C fires in the first period, so reload 10 and length 3
        // fire in periods 1, 11 and 21, and the note ends there.
        uint16_t remaining = rd16(note);
        for (;;) {
            // A stalled counter gives up the whole tune, with the result still 0.
            if (!wait_period()) {
                playing = false;
                break;
            }
            bool fired = false;
            bool c_fired = false;
            for (int v = 0; v < 3; ++v) {
                if (counters[v] == 0) {
                    fired = true;
                    c_fired = c_fired || v == 2;
                    // A reload of 0 wraps to 255, so voice A or B then fires once in 256 periods.
                    counters[v] = static_cast<uint8_t>(reload[v] - 1);
                } else {
                    counters[v] = static_cast<uint8_t>(counters[v] - 1);
                }
            }
            if (c_fired) {
                remaining = static_cast<uint16_t>(remaining - 1);
                if (remaining == 0) {
                    break;
                }
            }
            // Voices that fire in the same period share one pulse, one period long; the next
            // period without a firing drops the speaker back to the base level.
            pc_port_out(PORT_SPEAKER,
                        static_cast<uint8_t>(cs8(SPK_PULSE_BASE) | (fired ? (0x02 & pulse_mask) : 0)));
        }
    }
    wr16(SPK_RESULT, result);
    restore_timer_state();
    cpu.si = pc_pop();
    cpu.di = pc_pop();
    cpu.es = pc_pop();
}
