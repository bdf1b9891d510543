// The AdLib sound driver's native body. Its variables, tables, instrument
// bank and sequences are bytes of the loaded driver file, read and written
// at D000h (code) and D14Fh (data) on every use, so the driver keeps no
// state of its own outside the emulated memory and can be entered again
// from the timer step while it waits.
#include "sound/adlib_driver.h"

#include <iterator>

#include "machine/pc/cpu.h"
#include "machine/pc/game_files.h"
#include "machine/pc/hooks.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "sound/sdrv_events.h"
#include "sound/sdrv_frame.h"
#include "sound/sdrv_handlers.h"
#include "sound/sound_members.h"

// Plays sequences and sound effects on an OPL2 chip for a host that calls the driver by entry
// offset. Commands start records, each a voice's place in a sequence; the timer tick walks the
// records in order, reads their events and turns them into register writes, while the timer
// service varies the pitch of up to two effect voices. Register writes go through
// adlibdrv_write_reg, which keeps the shadow copy that later partial changes are built on. A tick
// may arrive while other code is changing records, so such changes are made with the player flag
// off.
const SoundDriverInterface adlib_driver = {
    mod_sound_driver_file('A'),
    ADLIB_DATA_SEGMENT,
    {ADLIB_ENTRY_INIT, ADLIB_ENTRY_COMMAND, ADLIB_ENTRY_TIMER_TICK, ADLIB_ENTRY_TIMER_SERVICE,
     ADLIB_ENTRY_SET_MODE, ADLIB_ENTRY_QUERY, ADLIB_ENTRY_STOP},
    ADLIB_COMMAND_TABLE,
    ADLIB_HIGHEST_COMMAND,
    true,
    sdrv_adlib_body,
};

namespace {

// The driver's variables, tables and sequences, through its own members of
// the memory helper family.
uint8_t rd8(uint16_t offset)
{
    return pc_adlibdrv_mem_read8(ADLIB_DATA_SEGMENT, offset);
}
uint16_t rd16(uint16_t offset)
{
    return pc_adlibdrv_mem_read16(ADLIB_DATA_SEGMENT, offset);
}
void wr8(uint16_t offset, uint8_t value)
{
    pc_adlibdrv_mem_write8(ADLIB_DATA_SEGMENT, offset, value);
}
void wr16(uint16_t offset, uint16_t value)
{
    pc_adlibdrv_mem_write16(ADLIB_DATA_SEGMENT, offset, value);
}
uint16_t at(uint16_t base, unsigned k)
{
    return static_cast<uint16_t>(base + k);
}

// The chip's registers cannot be read back, so code that changes some bits of a register takes the
// others from this copy.
uint8_t shadow(uint8_t reg)
{
    return rd8(at(ADLIB_SHADOW, reg));
}

// Lets a byte act as a signed step in word arithmetic: FEh becomes FFFEh, and adding it takes 2
// away.
uint16_t sign_extend(uint8_t value)
{
    return static_cast<uint16_t>(static_cast<int16_t>(static_cast<int8_t>(value)));
}

// An operator's register offset from the voice's operator table; byte
// 0 of the pair is the modulator, byte 1 the carrier.
uint16_t operator_offset(uint8_t voice, unsigned which)
{
    uint8_t op = rd8(at(ADLIB_VOICE_OPERATORS, 2u * voice + which));
    return sign_extend(rd8(at(ADLIB_OPERATOR_OFFSETS, op)));
}

// Valid for voices 6 and up, which callers check first; a lower voice would wrap to an index far
// outside the table.
uint8_t drum_bit(uint8_t voice)
{
    return rd8(at(ADLIB_DRUM_BITS, static_cast<uint8_t>(voice - 6)));
}

// The word holds the frequency number's low byte for A0h and, above it, its top bits and the
// octave for B0h. For 0A57h, A0h gets 57h and B0h gets 0Ah with the key-on bit 20h, so 2Ah.
void set_freq_key_on(uint8_t channel, uint16_t frequency)
{
    adlibdrv_write_reg(static_cast<uint8_t>(0xA0 + channel), static_cast<uint8_t>(frequency));
    adlibdrv_write_reg(static_cast<uint8_t>(0xB0 + channel), static_cast<uint8_t>((frequency >> 8) | 0x20));
}

// Reports only a change: a second effect started while one is sounding leaves the report alone.
// effect_voices_tick makes the opposite change when both counts are 0.
void effect_started()
{
    if (rd16(ADLIB_EFFECT_STATE) != 1) {
        wr16(ADLIB_EFFECT_STATE, 1);
        wr16(ADLIB_CHANGE_REPORT, 1);
    }
}

// Starting records changes what a nested timer tick would read, so the
// player stays off meanwhile.
struct PlayerPause {
    uint8_t saved;
    // The old value is put back rather than a fixed "on", so pauses can nest and a player that was
    // already off stays off.
    PlayerPause() : saved(rd8(ADLIB_PLAYER_ENABLE)) { wr8(ADLIB_PLAYER_ENABLE, 0); }
    ~PlayerPause() { wr8(ADLIB_PLAYER_ENABLE, saved); }
    PlayerPause(const PlayerPause&) = delete;
    PlayerPause& operator=(const PlayerPause&) = delete;
};

void start(int r, uint16_t sequence, uint16_t on_end)
{
    adlibdrv_start_record(adlib_record(r), sequence, on_end);
}

void restart(int r)
{
    adlibdrv_restart_record(adlib_record(r));
}

// The handlers by code offset, ascending.
constexpr SdrvHandler HANDLERS[] = {
    {.offset = 521},
    {.offset = 769, .starts = {{0, 5528, 784}}},
    {.offset = 784, .starts = {{0, 5536}, {1, 5596}, {2, 5642}, {3, 5702}, {4, 5720}, {5, 5738}}},
    {.offset = 852, .starts = {{0, 4994}, {1, 5046}}},
    {.offset = 876, .starts = {{0, 2664}, {1, 2814}, {2, 2970}}},
    {.offset = 911, .starts = {{0, 2228}, {1, 2350}, {2, 2404}}},
    {.offset = 946, .starts = {{0, 1984}, {1, 2108}, {2, 2172}}},
    {.offset = 981, .starts = {{0, 5088}, {1, 5168}, {2, 5212}}},
    {.offset = 1016, .starts = {{0, 4848}, {1, 4906}, {2, 4942}}},
    {.offset = 1051, .starts = {{0, 5256}, {1, 5312}, {2, 5340}}},
    {.offset = 1086, .starts = {{0, 3090}, {1, 3184}, {2, 3228}}},
    {.offset = 1121, .starts = {{0, 1722}, {1, 1942}}},
    {.offset = 1145, .starts = {{0, 1434}, {1, 1546}, {2, 1634}}},
    {.offset = 1180, .starts = {{0, 2530}, {1, 2596}, {2, 2638}}},
    {.offset = 1215, .starts = {{0, 3284}, {1, 3338}}, .mode_table = ADLIB_MODE_TABLES[0]},
    {.offset = 1245, .starts = {{0, 3660}, {1, 3688}}, .mode_table = ADLIB_MODE_TABLES[1]},
    {.offset = 1275, .starts = {{0, 4030}, {1, 4044}}, .mode_table = ADLIB_MODE_TABLES[2]},
    // The tunes park the records they do not start on the ending sequence.
    {.offset = 1315, .tune = 6, .parks = true, .starts = {{0, 916}}},
    {.offset = 1405, .tune = 5, .parks = true, .starts = {{0, 4770}, {1, 4800}, {2, 4816}}},
    {.offset = 1457, .tune = 1, .parks = true, .starts = {{0, 4526}, {1, 4552}, {2, 4596}}},
    {.offset = 1509, .tune = 2, .parks = true, .starts = {{0, 4608}, {1, 4626}, {2, 4644}}},
    {.offset = 1561, .tune = 3, .parks = true, .starts = {{0, 4656}, {1, 4676}, {2, 4696}}},
    {.offset = 1613, .tune = 4, .parks = true, .starts = {{0, 4708}, {1, 4738}, {2, 4754}}},
    {.offset = 1700,
     .starts = {{0, 930}, {1, 1100}, {2, 1348}},
     .loop_b = {ADLIB_END_SEQUENCE, ADLIB_END_SEQUENCE, ADLIB_END_SEQUENCE}},
    {.offset = 1711, .starts = {{0, 930}, {1, 1100}, {2, 1348}}, .loop_b = {960, 1158, 1364}},
    {.offset = 1752, .starts = {{3, 5376}}},
    {.offset = 1765, .starts = {{2, 5384}}},
    {.offset = 1778, .starts = {{2, 5392}}},
    {.offset = 1791, .starts = {{3, 5412}}},
    {.offset = 1804, .starts = {{3, 5420}}},
    {.offset = 1817},
    {.offset = 1844, .starts = {{4, 5494}}},
    {.offset = 1857, .starts = {{4, 5506}}},
    {.offset = 1870, .starts = {{2, 5514}}},
    {.offset = 1883, .starts = {{5, ADLIB_END_SEQUENCE}}},
    {.offset = 1896, .starts = {{5, 5452}}},
    {.offset = 1909, .starts = {{5, 5474}}},
    {.offset = 1922, .starts = {{5, 5462}}},
    {.offset = 1935, .starts = {{5, 5444, 1883}}},
    {.offset = 1950, .last_on_end = 1896},
    {.offset = 1962, .last_on_end = 1909},
    {.offset = 1974, .last_on_end = 1922},
    {.offset = 1986, .starts = {{0, 5814}, {1, 5840}, {2, 5852}}},
    {.offset = 2021},
    {.offset = 2022, .restart = 0},
    {.offset = 2029, .restart = 1},
    {.offset = 2036, .restart = 2},
};
// adlib_handlers is a reference to an array of exactly this size, so adding a handler means
// changing the constant as well.
static_assert(std::size(HANDLERS) == ADLIB_HANDLER_COUNT);
constexpr SdrvHandlerOffsets<ADLIB_HANDLER_COUNT> HANDLER_OFFSETS = sdrv_handler_offsets(HANDLERS);

// Gives the shared handler code the record layout and variables as offsets, and memory access and
// record starts as functions. A start's third number is a completion handler: offset 769 plays
// 5528 on record 0 and names 784, which starts six records.
constexpr SdrvHandlerDriver HANDLER_DRIVER = {
    .handlers = HANDLERS,
    .handler_count = std::size(HANDLERS),
    .records = ADLIB_RECORDS,
    .record_size = ADLIB_RECORD_SIZE,
    .position_field = ADLIB_REC_POSITION,
    .loop_b_field = ADLIB_REC_LOOP_B,
    .on_end_field = ADLIB_REC_ON_END,
    .tune_word = ADLIB_LAST_TUNE,
    .park_sequence = ADLIB_END_SEQUENCE,
    .mode_table_word = ADLIB_MODE_TABLE,
    .mode_asked_word = ADLIB_MODE_ASKED,
    .mode_in_force_word = ADLIB_MODE_IN_FORCE,
    .read8 = rd8,
    .write8 = wr8,
    .read16 = rd16,
    .write16 = wr16,
    .start = start,
    .restart = restart,
};

// A near call into the driver's code at an offset named by data: the
// command table or a record's completion routine.
void near_call(uint16_t offset)
{
    sdrv_run_handler(HANDLER_DRIVER, offset);
}

// Entry 2's own part after the player: the effect voices' sweep and their
// count down.
void effect_voices_tick()
{
    uint8_t c0 = rd8(ADLIB_EFFECT_COUNT);
    uint8_t c1 = rd8(at(ADLIB_EFFECT_COUNT, 1));
    // The test comes before the countdown, so the end of the last effect is reported on the tick
    // after its count reaches 0, and only once.
    if (c0 == 0 && c1 == 0) {
        if (rd16(ADLIB_EFFECT_STATE) != 0xFFFF) {
            wr16(ADLIB_EFFECT_STATE, 0xFFFF);
            wr16(ADLIB_CHANGE_REPORT, 0xFFFF);
        }
        return;
    }
    for (unsigned e = 0; e < 2; ++e) {
        uint8_t count = rd8(at(ADLIB_EFFECT_COUNT, e));
        if (count == 0) {
            continue;
        }
        uint16_t base = at(ADLIB_EFFECT_BASE, 2 * e);
        // The step is added modulo 65536, so a large word sweeps downward. This runs after the
        // player in the same tick: an effect started with a count of 5 is already at 4 when that
        // tick ends.
        wr16(base, static_cast<uint16_t>(rd16(base) + rd16(at(ADLIB_EFFECT_STEP, 2 * e))));
        count = static_cast<uint8_t>(count - 1);
        wr8(at(ADLIB_EFFECT_COUNT, e), count);
        if (count == 0) {
            // Clears the octave and top frequency bits along with key-on; service leaves the
            // channel alone from here on because its count is 0.
            adlibdrv_write_reg(static_cast<uint8_t>(0xB0 + rd8(at(ADLIB_EFFECT_CHANNEL, e))), 0);
        }
    }
}

void service()
{
    // The next random word is the old one plus 9248h, rotated right by 3 bits. Starting from 0,
    // the sum 9248h becomes 1249h.
    uint16_t w = static_cast<uint16_t>(rd16(ADLIB_RANDOM) + 0x9248u);
    uint16_t random = static_cast<uint16_t>((w >> 3) | (w << 13));
    wr16(ADLIB_RANDOM, random);
    if (rd8(ADLIB_EFFECT_COUNT) != 0) {
        // The mask limits how far the pitch strays above the swept base: a mask of 1Fh adds 0 to
        // 31. This voice uses the inverted random bits and the other the plain ones, so with equal
        // masks the two do not move together.
        uint16_t f = static_cast<uint16_t>((~random & rd16(ADLIB_EFFECT_MASK)) + rd16(ADLIB_EFFECT_BASE));
        set_freq_key_on(rd8(ADLIB_EFFECT_CHANNEL), f);
    }
    if (rd8(at(ADLIB_EFFECT_COUNT, 1)) != 0) {
        uint16_t f =
            static_cast<uint16_t>((random & rd16(at(ADLIB_EFFECT_MASK, 2))) + rd16(at(ADLIB_EFFECT_BASE, 2)));
        set_freq_key_on(rd8(at(ADLIB_EFFECT_CHANNEL, 1)), f);
    }
}

bool mode_records_ended()
{
    // A wait of 0 marks a stopped record, since adlibdrv_tick_record reads no more events for it.
    return rd8(at(adlib_record(0), ADLIB_REC_WAIT)) == 0 && rd8(at(adlib_record(1), ADLIB_REC_WAIT)) == 0;
}

// The entries. Each leaves through the far return of the frame.

void entry_init()
{
    pc_push(cpu.di);
    pc_push(cpu.bp);
    pc_push(cpu.ds);
    cpu.ds = ADLIB_DATA_SEGMENT;
    uint16_t result = adlibdrv_detect();
    cpu.ds = pc_pop();
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
    cpu.ax = result;
}

void entry_command()
{
    uint16_t n = sdrv_enter_arg_frame();
    if (!sdrv_command_refused(adlib_driver, n)) {
        pc_push(cpu.ds);
        cpu.ds = ADLIB_DATA_SEGMENT;
        // The command number with its lowest bit cleared, so that it names a whole word: 7 gives
        // 6.
        cpu.bx = static_cast<uint16_t>(n & 0xFFFEu);
        near_call(sdrv_command_handler(adlib_driver, n));
        cpu.ds = pc_pop();
    }
    cpu.ax = 0;
    sdrv_leave_arg_frame();
}

void entry_timer_tick()
{
    pc_push(cpu.ds);
    cpu.ds = ADLIB_DATA_SEGMENT;
    pc_push(cpu.es);
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.bp);
    // The registers above were pushed on the caller's stack, so that stack must be back before
    // they are popped. Only the player runs on the driver's own stack; the effect countdown
    // follows on the caller's.
    sdrv_switch_stack(ADLIB_CS_SAVED_SS, ADLIB_DATA_SEGMENT, ADLIB_OWN_STACK_TOP);
    wr16(ADLIB_TICK_COUNT, static_cast<uint16_t>(rd16(ADLIB_TICK_COUNT) + 1));
    adlibdrv_play_tick();
    sdrv_restore_stack(ADLIB_CS_SAVED_SS);
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.es = pc_pop();
    effect_voices_tick();
    // Hands the latest change to the caller in AX, 1 for effects begun and FFFFh for effects
    // ended, and clears it so that it is reported once.
    cpu.ax = rd16(ADLIB_CHANGE_REPORT);
    wr16(ADLIB_CHANGE_REPORT, 0);
    cpu.ds = pc_pop();
}

void entry_timer_service()
{
    pc_push(cpu.ds);
    cpu.ds = ADLIB_DATA_SEGMENT;
    service();
    cpu.ax = 0;
    cpu.ds = pc_pop();
}

void set_mode(uint16_t m)
{
    wr16(ADLIB_MODE_ASKED, m);
    adlibdrv_apply_mode();
}

} // namespace

const uint16_t (&adlib_handlers)[ADLIB_HANDLER_COUNT] = HANDLER_OFFSETS.offsets;

void sdrv_adlib_entry(int index)
{
    sdrv_run_entry(adlib_driver, index);
}

void sdrv_adlib_body(uint16_t offset)
{
    cpu.cs = SDRV_CODE_SEGMENT;
    // sdrv_far_return may supply a further offset to run, in which case the loop goes round again
    // instead of calling itself.
    for (;;) {
        switch (offset) {
        case ADLIB_ENTRY_INIT:
        case ADLIB_ENTRY_QUERY:
            entry_init();
            break;
        case ADLIB_ENTRY_COMMAND:
            entry_command();
            break;
        case ADLIB_ENTRY_TIMER_TICK:
            entry_timer_tick();
            break;
        case ADLIB_ENTRY_TIMER_SERVICE:
            entry_timer_service();
            break;
        case ADLIB_ENTRY_SET_MODE:
            sdrv_set_mode_entry(ADLIB_DATA_SEGMENT, set_mode);
            break;
        case ADLIB_ENTRY_STOP:
            break;
        default:
            sdrv_unknown_offset(offset);
        }
        if (!sdrv_far_return(&offset)) {
            return;
        }
    }
}

void adlibdrv_write_reg(uint8_t reg, uint8_t value)
{
    // The shadow is updated before the port writes. The reads of 388h give the chip time to finish
    // the previous data write, and the shorter run after the register number gives it time to take
    // that in before the data.
    wr8(at(ADLIB_SHADOW, reg), value);
    for (int i = 0; i < 30; ++i) {
        pc_port_in(0x388);
    }
    pc_port_out(0x388, reg);
    for (int i = 0; i < 5; ++i) {
        pc_port_in(0x389);
    }
    pc_port_out(0x389, value);
}

// The usual timer test. With the timers masked and their flags reset, the top three status bits
// must be 0; after timer 1 is loaded with FFh and started, they must read C0h once it has
// overflowed. The chip is reset whether or not it was found.
uint16_t adlibdrv_detect()
{
    adlibdrv_write_reg(0x04, 0x60);
    adlibdrv_write_reg(0x04, 0x80);
    uint8_t s1 = pc_port_in(0x388);
    adlibdrv_write_reg(0x02, 0xFF);
    adlibdrv_write_reg(0x04, 0x21);
    uint8_t s2 = 0;
    // The repeated reads are the wait for the timer to overflow; only the last value counts.
    for (int i = 0; i < 200; ++i) {
        s2 = pc_port_in(0x388);
    }
    adlibdrv_write_reg(0x04, 0x60);
    adlibdrv_write_reg(0x04, 0x80);
    uint16_t result = ((s2 & 0xE0) == 0xC0 && (s1 & 0xE0) == 0) ? 0 : ADLIB_CHIP_ABSENT;
    adlibdrv_reset();
    return result;
}

void adlibdrv_reset()
{
    // The player stays off while the records are cleared. The bend and volume steps must go too,
    // as adlibdrv_tick_record applies them even to a stopped record.
    wr8(ADLIB_PLAYER_ENABLE, 0);
    for (int r = 0; r < ADLIB_RECORD_COUNT; ++r) {
        wr8(at(adlib_record(r), ADLIB_REC_WAIT), 0);
        wr8(at(adlib_record(r), ADLIB_REC_BEND_STEP), 0);
        wr8(at(adlib_record(r), ADLIB_REC_VOLUME_STEP), 0);
    }
    wr8(ADLIB_EFFECT_COUNT, 0);
    wr8(at(ADLIB_EFFECT_COUNT, 1), 0);
    wr16(ADLIB_EFFECT_STEP, 0);
    wr16(at(ADLIB_EFFECT_STEP, 2), 0);
    wr8(ADLIB_PLAYER_ENABLE, 0xFF);
    wr16(ADLIB_LAST_TUNE, 0);
    // The music stops, so no mode is in force any more: the module's next
    // mode applies again.
    wr16(ADLIB_MODE_ASKED, 0);
    wr16(ADLIB_MODE_IN_FORCE, 0);
    // Runs downward and leaves out register 0. The shadow is zeroed along with the chip, so later
    // partial changes start from known bits.
    for (unsigned reg = 0xFF; reg >= 1; --reg) {
        adlibdrv_write_reg(static_cast<uint8_t>(reg), 0);
    }
    // Turns on waveform selection, without which the chip ignores the E0h registers that
    // program_operator writes. It must follow the loop, which has just cleared register 1.
    adlibdrv_write_reg(0x01, 0x20);
}

void adlibdrv_apply_mode()
{
    uint16_t m = rd16(ADLIB_MODE_ASKED);
    // Asking for the mode already in force does nothing, so the music is not disturbed.
    if (m == rd16(ADLIB_MODE_IN_FORCE)) {
        return;
    }
    wr16(ADLIB_MODE_IN_FORCE, m);
    uint16_t table = rd16(ADLIB_MODE_TABLE);
    // Each mode has 4 bytes in the table, a sequence word for record 0 and one for record 1; mode
    // 3 is read at 12 and 14.
    uint16_t s0 = rd16(at(table, 4u * m));
    uint16_t s1 = rd16(at(table, 4u * m + 2));
    {
        PlayerPause pause;
        for (int r = 0; r < 2; ++r) {
            uint16_t s = r == 0 ? s0 : s1;
            wr16(at(adlib_record(r), ADLIB_REC_START), s);
            wr16(at(adlib_record(r), ADLIB_REC_LOOP_A), s);
            // The position is left alone, so the old music plays on to its next loop A event. That
            // event takes the count from 2 to 1 and jumps to the new sequence; the next one takes
            // it to 0 and play goes on past it.
            wr16(at(adlib_record(r), ADLIB_REC_COUNT_A), 2);
        }
    }
    if (m == 0 || m == 5) {
        // Must stay outside the pause's block: the records end only through timer ticks that
        // arrive during the wait, and these do nothing while the player is off.
        sdrv_wait_until(mode_records_ended);
    }
}

// Sets a record to play from the top of a sequence, with both loops returning there and no bend,
// volume slide or gap carried over. The wait of 1 makes the next tick count down to 0 and read the
// first event at once.
void adlibdrv_start_record(uint16_t record, uint16_t sequence, uint16_t on_end)
{
    PlayerPause pause;
    wr8(at(record, ADLIB_REC_BEND_STEP), 0);
    wr8(at(record, ADLIB_REC_VOLUME_PERIOD), 0xFF);
    wr8(at(record, ADLIB_REC_VOLUME_STEP), 0);
    wr16(at(record, ADLIB_REC_START), sequence);
    wr16(at(record, ADLIB_REC_POSITION), sequence);
    wr16(at(record, ADLIB_REC_LOOP_A), sequence);
    wr16(at(record, ADLIB_REC_LOOP_B), sequence);
    wr16(at(record, ADLIB_REC_COUNT_A), 0);
    wr16(at(record, ADLIB_REC_COUNT_B), 0);
    wr8(at(record, ADLIB_REC_GAP), 0);
    wr16(at(record, ADLIB_REC_ON_END), on_end);
    wr8(at(record, ADLIB_REC_WAIT), 1);
}

void adlibdrv_restart_record(uint16_t record)
{
    adlibdrv_start_record(record, rd16(at(record, ADLIB_REC_START)), rd16(at(record, ADLIB_REC_ON_END)));
}

// A tick that arrives while the player is off is dropped, not made up later. The current voice
// starts at 0 and each record raises it by one, so record k plays voice k only when all are ticked
// in this order.
void adlibdrv_play_tick()
{
    if (rd8(ADLIB_PLAYER_ENABLE) == 0) {
        return;
    }
    wr8(ADLIB_CURRENT_VOICE, 0);
    for (int r = 0; r < ADLIB_RECORD_COUNT; ++r) {
        adlibdrv_tick_record(adlib_record(r));
    }
}

namespace {

// A loop event (FFh loop A, FEh loop B) with its count k.
void loop_event(uint16_t record, bool loop_b, uint8_t k)
{
    uint16_t count_field = at(record, loop_b ? ADLIB_REC_COUNT_B : ADLIB_REC_COUNT_A);
    uint16_t return_field = at(record, loop_b ? ADLIB_REC_LOOP_B : ADLIB_REC_LOOP_A);
    uint16_t position_field = at(record, ADLIB_REC_POSITION);
    uint16_t count = rd16(count_field);
    uint16_t behind = static_cast<uint16_t>(rd16(position_field) + 2);
    if (count != 0) {
        count = static_cast<uint16_t>(count - 1);
        wr16(count_field, count);
        if (count == 0) {
            wr16(position_field, behind);
            wr16(return_field, behind);
            if (loop_b) {
                // Leaving the outer loop also moves the inner loop's return point forward, so a
                // later loop A does not jump back into the finished passage.
                wr16(at(record, ADLIB_REC_LOOP_A), behind);
            }
        } else {
            wr16(position_field, rd16(return_field));
        }
        return;
    }
    if (k == 0) {
        wr16(position_field, behind);
        wr16(return_field, behind);
        wr16(count_field, 0);
        if (loop_b) {
            wr16(at(record, ADLIB_REC_COUNT_A), 0);
        }
    } else {
        // The count is sign-extended, so a k of 80h or more gives at least FF80h repeats.
        wr16(count_field, sign_extend(k));
        wr16(position_field, rd16(return_field));
    }
}

constexpr SdrvSequenceDriver SEQUENCE_DRIVER = {&HANDLER_DRIVER, ADLIB_REC_START, loop_event};

// Reads events until a note event; answers false when the bound of events
// ran out first.
bool read_events(uint16_t record, uint8_t voice)
{
    uint16_t position_field = at(record, ADLIB_REC_POSITION);
    // The bound keeps a loop with no note in it from holding the tick forever; the caller then
    // stops the record.
    for (uint32_t events = 0; events < SDRV_EVENTS_PER_TICK_MAX; ++events) {
        uint16_t pos = rd16(position_field);
        uint8_t b = rd8(pos);
        uint8_t p1 = rd8(at(pos, 1));
        if (b < 0xF8) {
            // A byte below F8h is a wait in ticks followed by a note. A note of 0 is a rest; a
            // wait of 0 silences the voice and stops the record.
            wr8(at(record, ADLIB_REC_WAIT), b);
            wr8(at(record, ADLIB_REC_NOTE), p1);
            wr16(position_field, at(pos, 2));
            if (p1 == 0 || b == 0) {
                adlibdrv_key_off(voice);
            } else {
                // The gate is the sounding part of the wait: 12 ticks with a gap of 2 key the note
                // off after 10. A gap equal to the wait gives 0, which adlibdrv_tick_record takes
                // as no key-off.
                wr8(at(record, ADLIB_REC_GATE), static_cast<uint8_t>(b - rd8(at(record, ADLIB_REC_GAP))));
                adlibdrv_play_note(voice, p1, rd8(at(record, ADLIB_REC_VOLUME)));
            }
            return true;
        }
        switch (b) {
        case 0xF8:
            wr8(at(record, ADLIB_REC_VOLUME_PERIOD), p1);
            wr8(at(record, ADLIB_REC_VOLUME_STEP), rd8(at(pos, 2)));
            // A count of 1 runs out in this same tick, so the first volume step comes at once and
            // later ones a period apart.
            wr8(at(record, ADLIB_REC_VOLUME_COUNT), 1);
            // The one event handled here that takes three bytes, hence 3 and not 2.
            wr16(position_field, at(pos, 3));
            break;
        case 0xF9:
            wr8(at(record, ADLIB_REC_VOLUME), p1);
            wr16(position_field, at(pos, 2));
            adlibdrv_set_volume(voice, p1);
            break;
        case 0xFA:
            wr8(at(record, ADLIB_REC_BEND_STEP), p1);
            wr16(position_field, at(pos, 2));
            break;
        case 0xFB:
            wr8(at(record, ADLIB_REC_GAP), p1);
            wr16(position_field, at(pos, 2));
            break;
        case 0xFC:
            wr8(at(record, ADLIB_REC_INSTRUMENT), p1);
            wr16(position_field, at(pos, 2));
            adlibdrv_set_instrument(voice, p1);
            break;
        default:
            sdrv_end_or_loop_event(SEQUENCE_DRIVER, record, b, p1);
            break;
        }
    }
    return false;
}

} // namespace

void adlibdrv_tick_record(uint16_t record)
{
    uint8_t voice = rd8(ADLIB_CURRENT_VOICE);
    uint8_t wait = rd8(at(record, ADLIB_REC_WAIT));
    if (wait != 0) {
        uint8_t gate = rd8(at(record, ADLIB_REC_GATE));
        // Handled before the wait, so when gate and wait run out together the old note is keyed
        // off before the next one starts.
        if (gate != 0) {
            gate = static_cast<uint8_t>(gate - 1);
            wr8(at(record, ADLIB_REC_GATE), gate);
            if (gate == 0) {
                adlibdrv_key_off(voice);
            }
        }
        wait = static_cast<uint8_t>(wait - 1);
        wr8(at(record, ADLIB_REC_WAIT), wait);
        if (wait == 0 && !read_events(record, voice)) {
            // Events without a note that never end: the record stops.
            wr8(at(record, ADLIB_REC_WAIT), 0);
            adlibdrv_key_off(voice);
        }
    }
    uint8_t bend = rd8(at(record, ADLIB_REC_BEND_STEP));
    // Runs on each tick whatever the wait, so a bend goes on through a held note until an event or
    // a new start sets the step to 0.
    if (bend != 0) {
        adlibdrv_bend(voice, bend);
    }
    uint8_t volume_count = rd8(at(record, ADLIB_REC_VOLUME_COUNT));
    if (volume_count != 0) {
        volume_count = static_cast<uint8_t>(volume_count - 1);
        if (volume_count == 0) {
            // A period of 0 leaves the count at 0, so the slide stops after one step.
            volume_count = rd8(at(record, ADLIB_REC_VOLUME_PERIOD));
            uint8_t step = rd8(at(record, ADLIB_REC_VOLUME_STEP));
            if (step != 0) {
                uint8_t volume = static_cast<uint8_t>(rd8(at(record, ADLIB_REC_VOLUME)) + step);
                wr8(at(record, ADLIB_REC_VOLUME), volume);
                adlibdrv_set_volume(voice, volume);
            }
        }
        wr8(at(record, ADLIB_REC_VOLUME_COUNT), volume_count);
    }
    wr8(ADLIB_CURRENT_VOICE, static_cast<uint8_t>(voice + 1));
}

void adlibdrv_play_note(uint8_t voice, uint8_t note, uint8_t volume)
{
    uint16_t params = at(ADLIB_VOICE_EFFECTS, 8u * voice);
    uint8_t count = rd8(params);
    // A voice whose instrument carries an effect count plays an effect instead: the note and
    // volume are ignored, and service keys it on with a frequency. The first slot is used if free,
    // otherwise the second, even if that one is busy.
    if (count != 0) {
        unsigned e = rd8(ADLIB_EFFECT_COUNT) == 0 ? 0 : 1;
        wr8(at(ADLIB_EFFECT_CHANNEL, e), voice);
        wr8(at(ADLIB_EFFECT_COUNT, e), count);
        wr16(at(ADLIB_EFFECT_MASK, 2 * e), rd16(at(params, 2)));
        wr16(at(ADLIB_EFFECT_BASE, 2 * e), rd16(at(params, 4)));
        wr16(at(ADLIB_EFFECT_STEP, 2 * e), rd16(at(params, 6)));
        effect_started();
        return;
    }
    adlibdrv_set_note(voice, note);
    adlibdrv_set_volume(voice, volume);
    if (voice >= 6) {
        // Drum voices share one key register with a bit each, so the others' bits are kept from
        // the shadow. Pitch and volume are set before the key bit so that the note starts with
        // them.
        adlibdrv_write_reg(0xBD, static_cast<uint8_t>(shadow(0xBD) | drum_bit(voice)));
    } else {
        uint8_t reg = static_cast<uint8_t>(0xB0 + adlibdrv_map_channel(voice));
        adlibdrv_write_reg(reg, static_cast<uint8_t>(shadow(reg) | 0x20));
    }
}

// Voices 7 and 10 share channel 7, and the remaining ones above 6 share channel 8, so a note on
// one drum voice also changes the pitch of its partner.
uint8_t adlibdrv_map_channel(uint8_t voice)
{
    if (voice <= 6) {
        return voice;
    }
    if (voice == 7 || voice == 10) {
        return 7;
    }
    return 8;
}

void adlibdrv_set_note(uint8_t voice, uint8_t note)
{
    uint8_t c = adlibdrv_map_channel(voice);
    // Note 57 gives octave 4 and semitone 9, and the octave goes in as 4 << 2 = 10h. Notes must
    // stay below 96, as octave 8 would spill into the key-on bit.
    uint8_t octave = static_cast<uint8_t>(note / 12);
    uint8_t semitone = static_cast<uint8_t>(note % 12);
    uint16_t f = rd16(at(ADLIB_FNUMBERS, 2u * semitone));
    adlibdrv_write_reg(static_cast<uint8_t>(0xA0 + c), static_cast<uint8_t>(f));
    uint8_t b0 = static_cast<uint8_t>(0xB0 + c);
    // Keeps the key-on bit as it is, so setting the pitch neither starts nor ends a note.
    adlibdrv_write_reg(b0, static_cast<uint8_t>((shadow(b0) & 0x20) | (f >> 8) | (octave << 2)));
}

void adlibdrv_set_volume(uint8_t voice, uint8_t level)
{
    // The level goes to the carrier for voices 0 to 5 and to the first operator for the drums.
    uint8_t reg = static_cast<uint8_t>(0x40 + operator_offset(voice, voice < 6 ? 1 : 0));
    // The chip counts attenuation, so the level is turned round: 63 is loudest and writes 0, while
    // 50 writes 13. The top two bits, the key scaling, are kept.
    adlibdrv_write_reg(reg, static_cast<uint8_t>((shadow(reg) & 0xC0) | (63 - (level & 0x3F))));
}

void adlibdrv_bend(uint8_t voice, uint8_t delta)
{
    uint8_t c = adlibdrv_map_channel(voice);
    uint8_t a0 = static_cast<uint8_t>(0xA0 + c);
    uint8_t b0 = static_cast<uint8_t>(0xB0 + c);
    // Frequency number and octave are treated as one 13-bit word, so a carry passes from A0h into
    // B0h: 0AFEh plus 5 is 0B03h, which writes 03h and 0Bh with the key bit kept.
    uint16_t w = static_cast<uint16_t>(((shadow(b0) & 0x1F) << 8) | shadow(a0));
    w = static_cast<uint16_t>(w + sign_extend(delta));
    adlibdrv_write_reg(a0, static_cast<uint8_t>(w));
    adlibdrv_write_reg(b0, static_cast<uint8_t>((shadow(b0) & 0x20) | (w >> 8)));
}

void adlibdrv_key_off(uint8_t voice)
{
    if (voice > 5) {
        adlibdrv_write_reg(0xBD, static_cast<uint8_t>(shadow(0xBD) & ~drum_bit(voice)));
    } else {
        uint8_t reg = static_cast<uint8_t>(0xB0 + adlibdrv_map_channel(voice));
        // Only the key bit is cleared; the pitch stays for the release of the note.
        adlibdrv_write_reg(reg, static_cast<uint8_t>(shadow(reg) & 0xDF));
    }
}

namespace {

void program_operator()
{
    uint8_t o = static_cast<uint8_t>(rd16(ADLIB_PROG_OPERATOR));
    uint8_t c = static_cast<uint8_t>(rd16(ADLIB_PROG_CHANNEL));
    uint16_t h = rd16(ADLIB_PROG_HALF);
    auto f = [h](unsigned k) { return rd8(at(h, k)); };
    // The low six bits hold the rhythm switch and the sounding drums, which programming an
    // instrument must not disturb.
    adlibdrv_write_reg(0xBD, static_cast<uint8_t>((shadow(0xBD) & 0x3F) |
                                                  (rd16(ADLIB_DEEP_TREMOLO) != 0 ? 0x80 : 0) |
                                                  (rd16(ADLIB_DEEP_VIBRATO) != 0 ? 0x40 : 0)));
    adlibdrv_write_reg(0x08, rd16(ADLIB_NOTE_SELECT) != 0 ? 0x40 : 0);
    adlibdrv_write_reg(static_cast<uint8_t>(0x40 + o),
                       static_cast<uint8_t>((f(7) << 6) | (63 - (f(6) & 0x3F))));
    // Both operators of a voice write this one channel register, so when both are programmed the
    // second half's values remain. The connection bit is the inverse of byte 13.
    adlibdrv_write_reg(static_cast<uint8_t>(0xC0 + c),
                       static_cast<uint8_t>((f(10) << 1) | (f(13) == 0 ? 1 : 0)));
    adlibdrv_write_reg(static_cast<uint8_t>(0x60 + o), static_cast<uint8_t>((f(0) << 4) | (f(1) & 0x0F)));
    adlibdrv_write_reg(static_cast<uint8_t>(0x80 + o), static_cast<uint8_t>((f(2) << 4) | (f(3) & 0x0F)));
    adlibdrv_write_reg(static_cast<uint8_t>(0x20 + o),
                       static_cast<uint8_t>((f(11) != 0 ? 0x80 : 0) + (f(12) != 0 ? 0x40 : 0) +
                                            (f(4) != 0 ? 0x20 : 0) + (f(5) != 0 ? 0x10 : 0) + (f(9) & 0x0F)));
    adlibdrv_write_reg(static_cast<uint8_t>(0xE0 + o), static_cast<uint8_t>(f(8) & 3));
}

} // namespace

// An instrument is 44 bytes, two halves of 22: number 3 lies at 132 and its second half at 154.
// The operator, channel and half pass to program_operator through driver variables, so these must
// be set before each call.
void adlibdrv_set_instrument(uint8_t voice, uint8_t instrument)
{
    uint16_t half = static_cast<uint16_t>(ADLIB_INSTRUMENTS + 44u * instrument);
    wr16(ADLIB_PROG_CHANNEL, adlibdrv_map_channel(voice));
    wr16(ADLIB_PROG_HALF, half);
    wr16(ADLIB_PROG_OPERATOR, operator_offset(voice, 0));
    if (rd16(ADLIB_PROG_OPERATOR) < 20) {
        program_operator();
        uint16_t params = at(ADLIB_VOICE_EFFECTS, 8u * voice);
        // Copied from the first half for adlibdrv_play_note: a count other than 0 makes the voice
        // play effects, and 0 returns it to ordinary notes.
        wr8(params, rd8(at(half, 14)));
        wr16(at(params, 2), rd16(at(half, 16)));
        wr16(at(params, 4), rd16(at(half, 18)));
        wr16(at(params, 6), rd16(at(half, 20)));
    }
    wr16(ADLIB_PROG_HALF, at(half, 22));
    wr16(ADLIB_PROG_OPERATOR, operator_offset(voice, 1));
    if (rd16(ADLIB_PROG_OPERATOR) < 20) {
        program_operator();
    }
}
