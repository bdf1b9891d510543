// The MT-32 driver's native body. Play records, the mode state, the
// configuration blocks and the sequences are bytes of the loaded image
// (data segment D101h); every MIDI byte goes out through the MPU-401's data
// port as it is produced.
#include "sound/mt32_driver.h"

#include <algorithm>
#include <iterator>

#include "machine/pc/cpu.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/pc/ports.h"
#include "machine/pc/traps.h"
#include "sound/sdrv_events.h"
#include "sound/sdrv_handlers.h"
#include "sound/sound_members.h"

// Turns event sequences held in the driver's data segment into MIDI messages. An entry call
// reaches sdrv_mt32_body; the command entry starts play records through the handler table, and the
// timer tick walks the records, counting down waits, reading events and moving slides. Messages
// pass through midi_status and midi_data to mt32drv_send_byte, which polls the interface before
// writing. The steps share the current channel, the running status and the player-enable byte, all
// kept in that segment. The query entry has to succeed before music can sound, since it turns on
// UART mode and uploads the configuration blocks.
const uint16_t mt32_upload_blocks[MT32_BLOCK_COUNT] = {5607, 5631, 5658, 5822, 6072, 6322, 6572,
                                                       6822, 7072, 7322, 7572, 7822, 8072, 8322,
                                                       8572, 9072, 8822, 9322, 9572, 9822};

// The seven entry offsets are the same constants sdrv_mt32_body switches on, so a changed or added
// entry has to be changed in both places.
const SoundDriverInterface mt32_driver = {
    mod_sound_driver_file('R'),
    MT32_DATA_SEGMENT,
    {MT32_ENTRY_INIT, MT32_ENTRY_COMMAND, MT32_ENTRY_TIMER_TICK, MT32_ENTRY_TIMER_SERVICE,
     MT32_ENTRY_SET_MODE, MT32_ENTRY_QUERY, MT32_ENTRY_STOP},
    MT32_COMMAND_TABLE,
    MT32_HIGHEST_COMMAND,
    true,
    sdrv_mt32_body,
};

namespace {

constexpr uint8_t STATUS_NOT_READY = 0x40;
constexpr uint8_t STATUS_NOTHING_TO_READ = 0x80;
constexpr uint8_t MIDI_DATA_MAX = 0x7F;
// Nothing a status byte can be: the next message sends its status.
constexpr uint8_t NO_RUNNING_STATUS = 0x00;

uint8_t rd8(uint16_t offset)
{
    return pc_mt32drv_mem_read8(MT32_DATA_SEGMENT, offset);
}
uint16_t rd16(uint16_t offset)
{
    return pc_mt32drv_mem_read16(MT32_DATA_SEGMENT, offset);
}
void wr8(uint16_t offset, uint8_t value)
{
    pc_mt32drv_mem_write8(MT32_DATA_SEGMENT, offset, value);
}
void wr16(uint16_t offset, uint16_t value)
{
    pc_mt32drv_mem_write16(MT32_DATA_SEGMENT, offset, value);
}
uint16_t at(uint16_t base, unsigned k)
{
    // The cast keeps offsets within the segment: 0xFFFF plus 1 gives 0.
    return static_cast<uint16_t>(base + k);
}
uint8_t r8(uint16_t record, uint16_t field)
{
    return rd8(at(record, field));
}
uint16_t r16(uint16_t record, uint16_t field)
{
    return rd16(at(record, field));
}
void set8(uint16_t record, uint16_t field, uint8_t value)
{
    wr8(at(record, field), value);
}
void set16(uint16_t record, uint16_t field, uint16_t value)
{
    wr16(at(record, field), value);
}

uint16_t data_port()
{
    return rd16(MT32_BASE_PORT);
}
uint16_t status_port()
{
    return static_cast<uint16_t>(rd16(MT32_BASE_PORT) + 1);
}

// Polls until the not-ready bit clears. The bound keeps a silent or absent interface from hanging
// the caller, which has to handle false.
bool wait_ready()
{
    for (uint32_t polls = 0; polls < MT32_POLLS_MAX; ++polls) {
        if ((pc_port_in(status_port()) & STATUS_NOT_READY) == 0) {
            return true;
        }
    }
    return false;
}

// Limits instead of masking: 200 becomes 127, where a mask would give 72. The result can never be
// mistaken for a status byte.
uint8_t clamp_data(unsigned value)
{
    return static_cast<uint8_t>(std::min(value, unsigned{MIDI_DATA_MAX}));
}

// Stops the player for the life of the object, so that a tick cannot see a half-written record. It
// restores the saved value and not a fixed "on": a pause nested in another saves 0 and puts 0
// back, leaving the outer one in force. Copying is deleted because a second destructor would
// restore again at the wrong moment.
struct PlayerPause {
    uint8_t saved;
    PlayerPause() : saved(rd8(MT32_PLAYER_ENABLE)) { wr8(MT32_PLAYER_ENABLE, 0); }
    ~PlayerPause() { wr8(MT32_PLAYER_ENABLE, saved); }
    PlayerPause(const PlayerPause&) = delete;
    PlayerPause& operator=(const PlayerPause&) = delete;
};

// The message routines: status byte only when it is not the running one.
void midi_status(uint8_t kind)
{
    // Channel 1 with kind 90h gives 91h. A second note on the same channel then sends its two data
    // bytes alone.
    uint8_t status = static_cast<uint8_t>(kind | rd8(MT32_CHANNEL));
    if (status != rd8(MT32_RUNNING_STATUS)) {
        mt32drv_send_byte(status);
        wr8(MT32_RUNNING_STATUS, status);
    }
}

void midi_data(unsigned value)
{
    mt32drv_send_byte(clamp_data(value));
}

uint8_t channel()
{
    return rd8(MT32_CHANNEL);
}

void note_on(uint8_t note, uint8_t velocity)
{
    // The channel keeps the note that went out: a raw FFh would read as "no
    // note" and the release would never send its note-off.
    uint8_t sent = clamp_data(note);
    midi_status(0x90);
    midi_data(sent);
    midi_data(velocity);
    wr8(at(MT32_CHANNEL_NOTES, channel()), sent);
}

// Sends the release as a note-on with velocity 0, which MIDI treats as a note-off; keeping status
// 90h lets running status go on. FFh in the slot means no note is sounding, so a repeated release
// sends nothing.
void release_note()
{
    uint16_t slot = at(MT32_CHANNEL_NOTES, channel());
    uint8_t note = rd8(slot);
    if (note == 0xFF) {
        return;
    }
    midi_status(0x90);
    midi_data(note);
    midi_data(0);
    wr8(slot, 0xFF);
}

void send_volume(uint8_t value)
{
    midi_status(0xB0);
    midi_data(0x07);
    midi_data(value);
}

// A bend is a 14-bit value sent low seven bits first. The low part stays 0 and the record's value
// is the high part, so 64 gives 64 * 128 = 8192, the centre.
void send_pitch_bend(uint8_t value)
{
    midi_status(0xE0);
    midi_data(0x00);
    midi_data(value);
}

void send_program(uint8_t program)
{
    midi_status(0xC0);
    midi_data(program);
}

// A slide's next value, held within the MIDI data range.
uint8_t slide(uint8_t value, uint8_t step)
{
    // The step byte is signed: F6h is -10, so 5 slides to -5 and is held at 0, while 120 with step
    // 16 is held at 127.
    int next = int{value} + static_cast<int8_t>(step);
    return static_cast<uint8_t>(std::clamp(next, 0, int{MIDI_DATA_MAX}));
}

void start(int r, uint16_t sequence, uint16_t on_end)
{
    // The handlers pass the record in BX, the sequence in CX and the
    // completion routine in AX, and start records in a row with one AX.
    cpu.bx = mt32_record(r);
    cpu.cx = sequence;
    cpu.ax = on_end;
    mt32drv_start_record(cpu.bx, sequence, on_end);
}

// The handlers by code offset, ascending. 933, 1995, 2008, 2021 and 2034
// also serve as completion routines.
constexpr SdrvHandler HANDLERS[] = {
    {.offset = 905, .starts = {{0, 4638, 933}, {1, 4648}}},
    {.offset = 933, .starts = {{0, 4658}, {1, 4718}, {2, 4764}, {3, 4824}, {4, 4842}, {5, 4860}}},
    {.offset = 1001, .starts = {{0, 4152}, {1, 4204}}},
    {.offset = 1025, .starts = {{0, 1768}, {1, 1928}, {2, 2092}}},
    {.offset = 1060, .starts = {{0, 1364}, {1, 1454}, {2, 1508}}},
    {.offset = 1095, .starts = {{0, 1158}, {1, 1246}, {2, 1310}}},
    {.offset = 1130, .starts = {{0, 4238}, {1, 4306}, {2, 4350}}},
    {.offset = 1165, .starts = {{0, 4000}, {1, 4060}, {2, 4098}}},
    {.offset = 1200, .starts = {{0, 4388}, {1, 4436}, {2, 4464}}},
    {.offset = 1235, .starts = {{0, 2218}, {1, 2312}, {2, 2356}}},
    {.offset = 1270, .starts = {{0, 892}, {1, 1116}}},
    {.offset = 1294, .starts = {{0, 606}, {1, 716}, {2, 804}}},
    {.offset = 1329, .starts = {{0, 1634}, {1, 1700}, {2, 1742}}},
    {.offset = 1364, .starts = {{0, 2412}, {1, 2466}}, .mode_table = MT32_MODE_TABLES[0]},
    {.offset = 1395, .starts = {{0, 2794}, {1, 2822}}, .mode_table = MT32_MODE_TABLES[1]},
    {.offset = 1426, .starts = {{0, 3164}, {1, 3178}}, .mode_table = MT32_MODE_TABLES[2]},
    {.offset = 1466, .tune = 6, .parks = true, .starts = {{0, 80}, {1, 88}}},
    {.offset = 1507, .tune = 5, .starts = {{0, 3896}, {1, 3926}, {2, 3948}}},
    {.offset = 1556, .tune = 1, .parks = true, .starts = {{0, 3660}, {1, 3684}, {2, 3728}}},
    {.offset = 1608, .tune = 2, .parks = true, .starts = {{0, 3740}, {1, 3756}, {2, 3772}}},
    {.offset = 1660, .tune = 3, .parks = true, .starts = {{0, 3782}, {1, 3802}, {2, 3822}}},
    {.offset = 1712, .tune = 4, .parks = true, .starts = {{0, 3834}, {1, 3864}, {2, 3880}}},
    {.offset = 1764, .starts = {{0, 96}, {1, 270}, {2, 522}}},
    {.offset = 1799,
     .starts = {{0, 96}, {1, 270}, {2, 522}},
     .loop_b = {MT32_PARK_SEQUENCE, MT32_PARK_SEQUENCE, MT32_PARK_SEQUENCE}},
    {.offset = 1811, .starts = {{0, 96}, {1, 270}, {2, 522}}, .loop_b = {124, 328, 536}},
    {.offset = 1852, .starts = {{3, 4496}}},
    {.offset = 1865, .starts = {{2, 4504}}},
    {.offset = 1878, .starts = {{2, 4512}}},
    {.offset = 1891, .starts = {{3, 4532}}},
    {.offset = 1904, .starts = {{3, 4540}}},
    {.offset = 1917, .toggle = 4603, .starts = {{4, 4598}}},
    {.offset = 1943, .toggle = 4611, .starts = {{4, 4606}}},
    {.offset = 1969, .starts = {{4, 4614}}},
    {.offset = 1982, .starts = {{2, 4622}}},
    {.offset = 1995, .starts = {{5, MT32_PARK_SEQUENCE}}},
    {.offset = 2008, .starts = {{5, 4572}}},
    {.offset = 2021, .starts = {{5, 4590}}},
    {.offset = 2034, .starts = {{5, 4582}}},
    {.offset = 2047, .starts = {{5, 4564, 1995}}},
    {.offset = 2062, .last_on_end = 2008},
    {.offset = 2074, .last_on_end = 2021},
    {.offset = 2086, .last_on_end = 2034},
    {.offset = 2098, .tune = 6, .starts = {{0, 4936}, {1, 4964}, {2, 4976}}},
};
// mt32_handlers refers to an array of exactly this length, so a handler added to the table needs
// the header's count changed too.
static_assert(std::size(HANDLERS) == MT32_HANDLER_COUNT);
constexpr SdrvHandlerOffsets<MT32_HANDLER_COUNT> HANDLER_OFFSETS = sdrv_handler_offsets(HANDLERS);

constexpr SdrvHandlerDriver HANDLER_DRIVER = {
    .handlers = HANDLERS,
    .handler_count = std::size(HANDLERS),
    .records = MT32_RECORDS,
    .record_size = MT32_RECORD_SIZE,
    .position_field = MT_POSITION,
    .loop_b_field = MT_LOOP_B,
    .on_end_field = MT_ON_END,
    .tune_word = MT32_TUNE,
    .park_sequence = MT32_PARK_SEQUENCE,
    .mode_table_word = MT32_MODE_TABLE,
    .mode_asked_word = MT32_MODE_ASKED,
    .mode_in_force_word = MT32_MODE_IN_FORCE,
    .read8 = rd8,
    .write8 = wr8,
    .read16 = rd16,
    .write16 = wr16,
    .start = start,
    .restart = nullptr,
};

// A near call to a handler or a completion routine named by data.
void near_call(uint16_t offset)
{
    sdrv_run_handler(HANDLER_DRIVER, offset);
}

// Latches timer channel 0, reads it low byte first, then reads it again and returns the ticks
// between. The counter runs down, hence first minus second; the 16-bit result also holds across a
// wrap, as 5 minus FFF0h gives 21.
uint16_t measure_interval(uint16_t passes)
{
    pc_port_out(0x43, 0x00);
    uint16_t first = pc_port_in(0x40);
    first = static_cast<uint16_t>(first | (pc_port_in(0x40) << 8));
    (void)passes; // the counted loop takes no emulated time
    uint16_t second = pc_port_in(0x40);
    second = static_cast<uint16_t>(second | (pc_port_in(0x40) << 8));
    return static_cast<uint16_t>(first - second);
}

// FFh ends a header or block; a block without one ends at the end of
// the segment.
template <typename Send>
void send_until_end(uint16_t from, Send send)
{
    // The wide counter lets the sum pass FFFFh and end the loop; a 16-bit offset would wrap to 0
    // and run on.
    for (uint32_t k = 0; from + k <= 0xFFFFu; ++k) {
        uint8_t b = rd8(static_cast<uint16_t>(from + k));
        if (b == 0xFF) {
            return;
        }
        send(b);
    }
}

// Handles a two-byte loop event, where k = 0 marks the loop's start and another k closes it. The
// first arrival at a close loads k and jumps back; later arrivals count down and jump back until
// the count reaches 0. With k = 2 the counts run 2, 1, 0, so the body plays three times, k + 1 in
// all.
void loop_event(uint16_t record, bool loop_b, uint8_t k)
{
    uint16_t count_field = loop_b ? MT_COUNT_B : MT_COUNT_A;
    uint16_t return_field = loop_b ? MT_LOOP_B : MT_LOOP_A;
    uint16_t behind = static_cast<uint16_t>(r16(record, MT_POSITION) + 2);
    if (k == 0) {
        set16(record, MT_POSITION, behind);
        set16(record, return_field, behind);
        // Both kinds of start mark clear count A, so an inner A loop inside a B loop begins
        // afresh.
        set16(record, MT_COUNT_A, 0);
        if (loop_b) {
            set16(record, MT_COUNT_B, 0);
        }
        return;
    }
    uint16_t count = r16(record, count_field);
    if (count == 0) {
        set16(record, count_field, k);
        set16(record, MT_POSITION, r16(record, return_field));
        return;
    }
    count = static_cast<uint16_t>(count - 1);
    set16(record, count_field, count);
    if (count != 0) {
        set16(record, MT_POSITION, r16(record, return_field));
        return;
    }
    set16(record, MT_POSITION, behind);
    // A finished loop moves its return point behind itself, so a following close without its own
    // start mark repeats just the part after this one. A finished B loop moves A's return point
    // along with it.
    set16(record, return_field, behind);
    if (loop_b) {
        set16(record, MT_LOOP_A, behind);
    }
}

constexpr SdrvSequenceDriver SEQUENCE_DRIVER = {&HANDLER_DRIVER, MT_START, loop_event};

// Reads events until a note event; false when the bound ran out first.
bool read_events(uint16_t record)
{
    // Events other than notes take no time, so several may be handled in one tick. The bound ends
    // a sequence that loops without ever reaching a note event.
    for (uint32_t events = 0; events < SDRV_EVENTS_PER_TICK_MAX; ++events) {
        uint16_t pos = r16(record, MT_POSITION);
        uint8_t b = rd8(pos);
        uint8_t p1 = rd8(at(pos, 1));
        if (b < 0xF6) {
            // Bytes below F6h are waits in ticks, followed by a note number. A wait of 0 stops the
            // record, because mt32drv_tick_record reads events only when a nonzero wait runs out.
            set8(record, MT_WAIT, b);
            set8(record, MT_NOTE, p1);
            set16(record, MT_POSITION, at(pos, 2));
            if (p1 != 0 && b != 0) {
                // The gap is the silence before the next event: wait 24 with gap 4 gives gate 20,
                // so the note is released after 20 ticks and the next event is read after 24.
                set8(record, MT_GATE, static_cast<uint8_t>(b - r8(record, MT_GAP)));
                note_on(p1, r8(record, MT_VELOCITY));
            } else {
                // Note 0 is a rest, and it ends a note that is still sounding.
                release_note();
            }
            return true;
        }
        switch (b) {
        case 0xF6:
            set8(record, MT_VOLUME, clamp_data(p1));
            send_volume(r8(record, MT_VOLUME));
            set16(record, MT_POSITION, at(pos, 2));
            break;
        case 0xF7:
            set8(record, MT_BEND, clamp_data(p1));
            send_pitch_bend(r8(record, MT_BEND));
            set16(record, MT_POSITION, at(pos, 2));
            break;
        case 0xF8:
            set8(record, MT_VOLUME_PERIOD, p1);
            set8(record, MT_VOLUME_STEP, rd8(at(pos, 2)));
            // A count of 1 runs out in this same tick, since the slides are handled after the
            // events; the period applies from the second step on.
            set8(record, MT_VOLUME_COUNT, 1);
            set16(record, MT_POSITION, at(pos, 3));
            break;
        case 0xF9:
            // Sends nothing: the velocity is kept for the notes that follow.
            set8(record, MT_VELOCITY, p1);
            set16(record, MT_POSITION, at(pos, 2));
            break;
        case 0xFA:
            set8(record, MT_BEND_PERIOD, p1);
            set8(record, MT_BEND_STEP, rd8(at(pos, 2)));
            // The duration counts ticks, not slide steps. With period 2 and duration 6 the bend
            // moves on ticks 1, 3 and 5, and after tick 6 the step is cleared.
            set8(record, MT_BEND_DURATION, rd8(at(pos, 3)));
            set8(record, MT_BEND_COUNT, 1);
            set16(record, MT_POSITION, at(pos, 4));
            break;
        case 0xFB:
            set8(record, MT_GAP, p1);
            set16(record, MT_POSITION, at(pos, 2));
            break;
        case 0xFC:
            set8(record, MT_PROGRAM, p1);
            send_program(p1);
            set16(record, MT_POSITION, at(pos, 2));
            break;
        default:
            // Bytes FDh to FFh go to the shared sequence code, which is given loop_event through
            // SEQUENCE_DRIVER. The position still points at the event here.
            sdrv_end_or_loop_event(SEQUENCE_DRIVER, record, b, p1);
            break;
        }
    }
    return false;
}

bool mode_records_ended()
{
    return r8(mt32_record(0), MT_WAIT) == 0 && r8(mt32_record(1), MT_WAIT) == 0;
}

void entry_init()
{
    pc_push(cpu.di);
    pc_push(cpu.bp);
    pc_push(cpu.ds);
    cpu.ds = MT32_DATA_SEGMENT;
    mt32drv_silence();
    cpu.ds = pc_pop();
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
}

void entry_command()
{
    uint16_t n = sdrv_enter_arg_frame();
    if (!sdrv_command_refused(mt32_driver, n)) {
        pc_push(cpu.ds);
        cpu.ds = MT32_DATA_SEGMENT;
        cpu.ax = MT32_DATA_SEGMENT;
        // Clears bit 0 of the command number, so 7 puts 6 in BX. The lookup below still takes the
        // full number.
        cpu.bx = static_cast<uint16_t>(n & 0xFFFEu);
        near_call(sdrv_command_handler(mt32_driver, n));
        cpu.ds = pc_pop();
    }
    sdrv_leave_arg_frame();
}

void entry_timer_tick()
{
    pc_push(cpu.ds);
    pc_push(cpu.es);
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.bp);
    cpu.ds = MT32_DATA_SEGMENT;
    // The registers above were pushed on the caller's stack, so the switch has to follow the
    // pushes and the restore has to come before the pops.
    sdrv_switch_stack(MT32_CS_SAVED_SS, MT32_DATA_SEGMENT, MT32_OWN_STACK_TOP);
    cpu.es = MT32_DATA_SEGMENT;
    mt32drv_play_tick();
    sdrv_restore_stack(MT32_CS_SAVED_SS);
    // Read after the tick, because sending bytes overwrites AX. Clearing the word afterwards means
    // a result is reported once.
    cpu.ax = rd16(MT32_TICK_RESULT);
    wr16(MT32_TICK_RESULT, 0);
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    cpu.es = pc_pop();
    cpu.ds = pc_pop();
}

void set_mode(uint16_t m)
{
    wr16(MT32_MODE_ASKED, m);
    mt32drv_apply_mode();
}

// Returns 0 when the interface answered, otherwise MT32_NO_ANSWER. The order counts: calibration
// sets the system exclusive pause before blocks are sent, and UART mode (3Fh) has to be on before
// the upload, as the interface drops data bytes in command mode.
void entry_query()
{
    pc_push(cpu.si);
    pc_push(cpu.di);
    pc_push(cpu.bp);
    pc_push(cpu.ds);
    cpu.ds = MT32_DATA_SEGMENT;
    mt32drv_calibrate_delay();
    uint16_t result = mt32drv_reset_mpu();
    if (result == 0) {
        mt32drv_send_command(0x3F);
        mt32drv_upload_once();
    }
    cpu.ds = pc_pop();
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
    cpu.si = pc_pop();
    // Set last from the local copy, since the command and the upload leave their own values in AX.
    cpu.ax = result;
}

// The reset takes the interface out of UART mode, so later data bytes go nowhere until the query
// entry turns it on again.
void entry_stop()
{
    pc_push(cpu.di);
    pc_push(cpu.bp);
    pc_push(cpu.ds);
    cpu.ds = MT32_DATA_SEGMENT;
    uint16_t result = mt32drv_reset_mpu();
    cpu.ds = pc_pop();
    cpu.bp = pc_pop();
    cpu.di = pc_pop();
    cpu.ax = result;
}

} // namespace

const uint16_t (&mt32_handlers)[MT32_HANDLER_COUNT] = HANDLER_OFFSETS.offsets;

void sdrv_mt32_entry(int index)
{
    sdrv_run_entry(mt32_driver, index);
}

// Runs one entry per pass, then performs its far return. When that return leads back into the
// driver, offset holds the new place and the loop continues there; otherwise control goes back to
// the caller.
void sdrv_mt32_body(uint16_t offset)
{
    cpu.cs = SDRV_CODE_SEGMENT;
    for (;;) {
        switch (offset) {
        case MT32_ENTRY_INIT:
            entry_init();
            break;
        case MT32_ENTRY_COMMAND:
            entry_command();
            break;
        case MT32_ENTRY_TIMER_TICK:
            entry_timer_tick();
            break;
        // The timer service does no work of its own, but its far return still has to be taken
        // below.
        case MT32_ENTRY_TIMER_SERVICE:
            break;
        case MT32_ENTRY_SET_MODE:
            sdrv_set_mode_entry(MT32_DATA_SEGMENT, set_mode);
            break;
        case MT32_ENTRY_QUERY:
            entry_query();
            break;
        case MT32_ENTRY_STOP:
            entry_stop();
            break;
        default:
            sdrv_unknown_offset(offset);
        }
        if (!sdrv_far_return(&offset)) {
            return;
        }
    }
}

uint16_t mt32drv_send_byte(uint8_t byte)
{
    uint16_t sent = 0;
    if (wait_ready()) {
        pc_port_out(data_port(), byte);
        sent = 1;
    }
    // Throws away bytes the interface has waiting, within a bound. This happens even when the byte
    // could not be sent, and the return value tells only about the sending.
    for (uint32_t drained = 0; drained < MT32_POLLS_MAX; ++drained) {
        if ((pc_port_in(status_port()) & STATUS_NOTHING_TO_READ) != 0) {
            break;
        }
        pc_port_in(data_port());
    }
    cpu.ax = sent;
    return sent;
}

uint16_t mt32drv_send_command(uint8_t command)
{
    uint16_t acknowledged = 0;
    if (wait_ready()) {
        pc_port_out(status_port(), command);
        for (uint32_t reads = 0; reads < MT32_POLLS_MAX; ++reads) {
            // Reads past other bytes still queued until the acknowledge FEh turns up. The answer
            // is 1 for success, the reverse of mt32drv_reset_mpu.
            if (pc_port_in(data_port()) == 0xFE) {
                acknowledged = 1;
                break;
            }
        }
    }
    cpu.ax = acknowledged;
    return acknowledged;
}

// Tries the reset up to five times and returns 0 on success. It does not wait for the ready bit
// first, and after the bounded poll it reads the data port once, whether or not a byte was
// reported.
uint16_t mt32drv_reset_mpu()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        pc_port_out(status_port(), 0xFF);
        for (uint32_t polls = 0; polls < MT32_POLLS_MAX; ++polls) {
            if ((pc_port_in(status_port()) & STATUS_NOTHING_TO_READ) == 0) {
                break;
            }
        }
        if (pc_port_in(data_port()) == 0xFE) {
            cpu.ax = 0;
            return 0;
        }
    }
    cpu.ax = MT32_NO_ANSWER;
    return MT32_NO_ANSWER;
}

void mt32drv_send_sysex(uint16_t block)
{
    // The header goes out unmasked and before the sum is cleared, so it is not part of the
    // checksum.
    send_until_end(MT32_SYSEX_HEADER, [](uint8_t b) { mt32drv_send_byte(b); });
    wr8(MT32_SYSEX_SUM, 0);
    // A block byte of 80h or more would end the message early on the
    // synthesiser: it goes out masked, and the checksum covers what went out.
    send_until_end(block, [](uint8_t b) {
        uint8_t data = static_cast<uint8_t>(b & MIDI_DATA_MAX);
        wr8(MT32_SYSEX_SUM, static_cast<uint8_t>(rd8(MT32_SYSEX_SUM) + data));
        mt32drv_send_byte(data);
    });
    // Makes the low seven bits of data sum plus checksum zero: a sum of 95h gives 6Bh, and
    // together they make 100h. Keeping the sum in eight bits loses nothing, as 256 is a multiple
    // of 128.
    mt32drv_send_byte(static_cast<uint8_t>((0u - rd8(MT32_SYSEX_SUM)) & 0x7Fu));
    mt32drv_send_byte(0xF7);
    // The synthesiser ends every message, so the next channel message must
    // carry its status byte again.
    wr8(MT32_RUNNING_STATUS, NO_RUNNING_STATUS);
    cpu.cx = 0; // the pause loop takes no emulated time
}

void mt32drv_calibrate_delay()
{
    wr16(MT32_CALIBRATION_SUM, 0);
    for (uint16_t passes = 16; passes >= 1; --passes) {
        uint16_t interval = measure_interval(passes);
        wr16(MT32_CALIBRATION_SUM, static_cast<uint16_t>(rd16(MT32_CALIBRATION_SUM) + interval));
    }
    // Sixteen intervals were added, so the shift by 4 gives their average, which is at most 4095
    // and thus never negative in the signed comparison below.
    uint16_t avg = static_cast<uint16_t>(rd16(MT32_CALIBRATION_SUM) >> 4);
    uint16_t q = 8;
    if (static_cast<int16_t>(avg) <= 2600) {
        if (avg == 0) {
            pc_divide_error(MT32_DIVIDE_OFFSET);
            return;
        }
        // A shorter interval gives a longer pause: an average of 1000 gives q = 20 and a pause of
        // 21 * 1024 = 21504. At 2600 the quotient is 8, which meets the fixed value used above
        // that limit.
        q = static_cast<uint16_t>(20800u / avg);
    }
    wr16(MT32_SYSEX_PAUSE, static_cast<uint16_t>((q + 1u) << 10));
}

void mt32drv_upload_once()
{
    if (rd8(MT32_UPLOADED) != 0) {
        return;
    }
    mt32drv_silence();
    // Blocks go out in table order, which is not fully ascending: 9072 comes before 8822. The flag
    // is set after the last one, so a later query skips the whole upload.
    for (uint16_t block : mt32_upload_blocks) {
        mt32drv_send_sysex(block);
    }
    wr8(MT32_UPLOADED, 0xFF);
}

void mt32drv_reset_records()
{
    wr8(MT32_PLAYER_ENABLE, 0);
    for (int r = 0; r < MT32_RECORD_COUNT; ++r) {
        set8(mt32_record(r), MT_WAIT, 0);
        // The steps have to be cleared as well as the wait, because mt32drv_tick_record goes on
        // sliding volume and bend for a record whose wait is 0.
        set8(mt32_record(r), MT_BEND_STEP, 0);
        set8(mt32_record(r), MT_VOLUME_STEP, 0);
    }
    // Turns the player on whatever its state was before, unlike PlayerPause, which restores it.
    wr8(MT32_PLAYER_ENABLE, 0xFF);
    wr16(MT32_TUNE, 0);
}

// Stops the records, then sends channels 9 down to 1 all notes off (controller 7Bh) and volume 100
// (controller 07h) under one status byte. These raw bytes bypass the stored running status, so the
// closing system exclusive message is needed to clear it.
void mt32drv_silence()
{
    mt32drv_reset_records();
    for (uint8_t c = 9; c >= 1; --c) {
        for (uint8_t b :
             {static_cast<uint8_t>(0xB0 + c), uint8_t{0x7B}, uint8_t{0x00}, uint8_t{0x07}, uint8_t{0x64}}) {
            mt32drv_send_byte(b);
        }
    }
    mt32drv_send_sysex(MT32_FIRST_BLOCK);
}

void mt32drv_play_tick()
{
    if (rd8(MT32_PLAYER_ENABLE) == 0) {
        return;
    }
    // Record 0 plays on channel 1, record 1 on channel 2 and so on; mt32drv_tick_record moves the
    // channel on at its end.
    wr8(MT32_CHANNEL, 1);
    for (int r = 0; r < MT32_RECORD_COUNT; ++r) {
        mt32drv_tick_record(mt32_record(r));
    }
}

void mt32drv_tick_record(uint16_t record)
{
    uint8_t wait = r8(record, MT_WAIT);
    if (wait != 0) {
        uint8_t gate = r8(record, MT_GATE);
        // The gate is handled before the wait. With a gap of 0 both run out in the same tick, and
        // the old note is released before the next one starts.
        if (gate != 0) {
            gate = static_cast<uint8_t>(gate - 1);
            set8(record, MT_GATE, gate);
            if (gate == 0) {
                release_note();
            }
        }
        wait = static_cast<uint8_t>(wait - 1);
        set8(record, MT_WAIT, wait);
        if (wait == 0 && !read_events(record)) {
            // Events without a note that never end: the record stops.
            set8(record, MT_WAIT, 0);
            release_note();
        }
    }
    if (r8(record, MT_VOLUME_STEP) != 0) {
        uint8_t count = static_cast<uint8_t>(r8(record, MT_VOLUME_COUNT) - 1);
        set8(record, MT_VOLUME_COUNT, count);
        if (count == 0) {
            set8(record, MT_VOLUME_COUNT, r8(record, MT_VOLUME_PERIOD));
            set8(record, MT_VOLUME, slide(r8(record, MT_VOLUME), r8(record, MT_VOLUME_STEP)));
            send_volume(r8(record, MT_VOLUME));
        }
    }
    if (r8(record, MT_BEND_STEP) != 0) {
        uint8_t count = static_cast<uint8_t>(r8(record, MT_BEND_COUNT) - 1);
        set8(record, MT_BEND_COUNT, count);
        if (count == 0) {
            set8(record, MT_BEND_COUNT, r8(record, MT_BEND_PERIOD));
            set8(record, MT_BEND, slide(r8(record, MT_BEND), r8(record, MT_BEND_STEP)));
            send_pitch_bend(r8(record, MT_BEND));
        }
        uint8_t duration = static_cast<uint8_t>(r8(record, MT_BEND_DURATION) - 1);
        // A duration of 0 wraps to 255 at the first decrement and so lasts 256 ticks.
        set8(record, MT_BEND_DURATION, duration);
        if (duration == 0) {
            set8(record, MT_BEND_STEP, 0);
        }
    }
    // Has to run for stopped records too: an early return above would put the later records on the
    // wrong channels.
    wr8(MT32_CHANNEL, static_cast<uint8_t>(rd8(MT32_CHANNEL) + 1));
}

// Prepares a record without sending a byte; its first event is read on the next tick. Volume 100
// and the centred bend 64 are only the values later slides start from. The velocity is not set
// here, so the old one holds until an F9h event.
void mt32drv_start_record(uint16_t record, uint16_t sequence, uint16_t on_end)
{
    PlayerPause pause;
    set8(record, MT_BEND_STEP, 0);
    set8(record, MT_VOLUME_STEP, 0);
    set8(record, MT_VOLUME_PERIOD, 0xFF);
    set8(record, MT_VOLUME, 100);
    set8(record, MT_BEND, 64);
    set16(record, MT_START, sequence);
    set16(record, MT_POSITION, sequence);
    set16(record, MT_LOOP_A, sequence);
    set16(record, MT_LOOP_B, sequence);
    set16(record, MT_COUNT_A, 0);
    set16(record, MT_COUNT_B, 0);
    set8(record, MT_GAP, 0);
    set16(record, MT_ON_END, on_end);
    // A wait of 1 runs out on the first tick after the pause ends, which makes the player read the
    // first event.
    set8(record, MT_WAIT, 1);
}

void mt32drv_apply_mode()
{
    uint16_t m = rd16(MT32_MODE_ASKED);
    if (m == rd16(MT32_MODE_IN_FORCE)) {
        return;
    }
    {
        PlayerPause pause;
        wr16(MT32_MODE_IN_FORCE, m);
        // Each mode has two words, one sequence for record 0 and one for record 1, so mode 3 lies
        // 12 bytes into the table.
        uint16_t entry = at(rd16(MT32_MODE_TABLE), 4u * m);
        for (int r = 0; r < 2; ++r) {
            uint16_t s = rd16(at(entry, 2u * r));
            set16(mt32_record(r), MT_START, s);
            set16(mt32_record(r), MT_LOOP_A, s);
            // The position is left alone, so the current passage plays on. At its next closing A
            // event the count goes from 2 to 1, which is not 0, and the record jumps to the new
            // sequence.
            set16(mt32_record(r), MT_COUNT_A, 2);
        }
    }
    uint8_t low = static_cast<uint8_t>(m);
    if (low == 0 || low == 5) {
        // Modes 0 and 5 return only once both records have stopped or the shared wait gives up.
        // The pause above has to be over by now, since the waits cannot run down while the player
        // is off.
        sdrv_wait_until(mode_records_ended);
    }
}
