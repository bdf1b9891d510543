// The time base: emulated time runs in interval-timer ticks and is cut into
// frames of one display refresh. Each frame end delivers the frame's timer
// interrupts through the running module's native timer model, presents the
// picture and hands the frame's sound to the host; frames are paced against
// the host clock, which is the only clock the machine reads.
#include "machine/pc/time_base.h"

#include <algorithm>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/running_records.h"
#include "machine/pc/setup_state.h"

uint64_t emulated_now = 0;
uint64_t last_timer_interrupt = 0;
uint64_t frame_index = 0;
uint64_t frame_deadline_us = 0;
uint64_t run_start_us = 0;
uint64_t generator_state = 0;
uint8_t in_retrace = 0;
int16_t sample_block[SAMPLE_BLOCK_MAX];

namespace {

// The last answer of each question, the frame (+ 1) it was given in and
// the count of changed answers then; the frame (+ 1) the program last
// waited for (0: none). An answer that changed means the program has moved
// on: a question it asks next is not part of the same wait.
struct AskedAnswer {
    uint64_t frame = 0;
    uint32_t answer = 0;
    uint64_t changes = 0;
};
AskedAnswer asked[PC_QUESTIONS];
uint64_t answers_changed = 0;
uint64_t waited_frame = 0;

constexpr uint64_t HUNDREDTH_US = 10000;

// The latest time handed to the MIDI sink: a retrace read moves emulated
// time back to the frame start, and a MIDI stream must not go backwards.
uint64_t last_midi_time = 0;

// Reprogramming waits this many cycles; a frame-synchronised one that lands
// this close to a frame start is taken as on time.
constexpr uint8_t REPROGRAM_CYCLES = 20;
constexpr uint64_t FRAME_SYNC_SLACK = 75;
// The interrupts a module's handler would have counted in a whole frame.
constexpr uint64_t FRAME_SYNC_INTERRUPTS = 898;

constexpr uint16_t SOUND_TIMER_TICK = 2;
constexpr uint16_t SOUND_TIMER_SERVICE = 3;

constexpr uint16_t BIOS_DATA = 0x0040;
constexpr uint16_t KEY_BUFFER_HEAD = 0x001A;
constexpr uint16_t KEY_BUFFER_TAIL = 0x001C;

uint16_t block_at(const ModuleTimerRecord& record, int offset)
{
    return static_cast<uint16_t>(record.block_base + offset);
}

uint8_t block_read8(const ModuleTimerRecord& record, int offset)
{
    return pc_read8(record.data_segment, block_at(record, offset));
}

void block_write8(const ModuleTimerRecord& record, int offset, uint8_t value)
{
    pc_write8(record.data_segment, block_at(record, offset), value);
}

uint16_t block_read16(const ModuleTimerRecord& record, int offset)
{
    return pc_read16(record.data_segment, block_at(record, offset));
}

void block_write16(const ModuleTimerRecord& record, int offset, uint16_t value)
{
    pc_write16(record.data_segment, block_at(record, offset), value);
}

bool sound_driver_loaded()
{
    return loaded_sound_letter != 0;
}

void (*sound_driver_entry())(int)
{
    switch (loaded_sound_letter) {
    case 'I':
        return PC_ENTRY(sdrv_speaker_entry);
    case 'T':
        return PC_ENTRY(sdrv_tandy_entry);
    case 'A':
        return PC_ENTRY(sdrv_adlib_entry);
    default:
        return PC_ENTRY(sdrv_mt32_entry);
    }
}

uint64_t host_now()
{
    if (host_interface == nullptr || host_interface->now_us == nullptr) {
        return 0;
    }
    return host_interface->now_us(host_interface->user_data);
}

void host_sleep_until(uint64_t deadline_us)
{
    if (host_interface != nullptr && host_interface->sleep_until != nullptr) {
        host_interface->sleep_until(host_interface->user_data, deadline_us);
    }
}

// Until the frame's deadline or the clock's next hundredth (which the date
// and time services would show), or an input event where the host can wake
// for one.
void host_idle()
{
    uint64_t now = host_now();
    uint64_t since = now > run_start_us ? now - run_start_us : 0;
    uint64_t deadline = std::min(frame_deadline_us, run_start_us + (since / HUNDREDTH_US + 1) * HUNDREDTH_US);
    if (now >= deadline || host_interface == nullptr) {
        return;
    }
    if (host_interface->idle_until != nullptr) {
        host_interface->idle_until(host_interface->user_data, deadline);
    } else {
        host_sleep_until(deadline);
    }
}

// The driver's answer to its timer tick chooses the rate of the next cycle:
// positive the fast one (sub-rate interrupts per base period), negative the
// slow one. A fast request on a block without a sub rate has no fast rate to
// switch to and is left unanswered, as a zero answer is.
void apply_rate_request(const ModuleTimerRecord& record, int16_t request)
{
    uint16_t base_period = block_read16(record, TIMER_BASE_PERIOD);
    if (request > 0) {
        uint16_t sub_rate = block_read16(record, TIMER_SUB_RATE);
        if (sub_rate == 0) {
            return;
        }
        block_write16(record, TIMER_INTERRUPTS_PER_CYCLE, sub_rate);
        block_write16(record, TIMER_NEXT_DIVISOR, static_cast<uint16_t>(base_period / sub_rate));
        block_write8(record, TIMER_CYCLES_TO_REPROGRAM, 1);
    } else if (request < 0) {
        block_write16(record, TIMER_INTERRUPTS_PER_CYCLE, 1);
        block_write16(record, TIMER_NEXT_DIVISOR, base_period);
        block_write8(record, TIMER_CYCLES_TO_REPROGRAM, 1);
    }
}

void reprogram_channel0(const ModuleTimerRecord& record)
{
    block_write8(record, TIMER_CYCLES_TO_REPROGRAM, REPROGRAM_CYCLES);
    uint16_t extra = 0;
    if (block_read8(record, TIMER_FRAME_SYNC) != 0) {
        uint64_t into_frame = emulated_now % FRAME_TICKS;
        if (into_frame > FRAME_SYNC_SLACK) {
            emulated_now = emulated_now - into_frame + FRAME_TICKS;
            extra =
                static_cast<uint16_t>(FRAME_SYNC_INTERRUPTS * (FRAME_TICKS - into_frame) / FRAME_TICKS + 1);
        }
    }
    uint16_t divisor = block_read16(record, TIMER_NEXT_DIVISOR);
    block_write16(record, TIMER_DIVISOR, divisor);
    pit_program_ch0_at(0x36, divisor, emulated_now);
    block_write16(record, TIMER_REPROGRAM_COUNT,
                  static_cast<uint16_t>(block_read16(record, TIMER_REPROGRAM_COUNT) + 1));
    block_write16(record, TIMER_SYNC_COUNT, extra);
    if (extra != 0) {
        block_write16(record, TIMER_COUNTDOWN,
                      static_cast<uint16_t>(block_read16(record, TIMER_COUNTDOWN) + 1));
    }
}

// The module's own timer interrupt handler in native form.
void run_timer_interrupt(const ModuleTimerRecord& record)
{
    uint32_t accumulator = pc_read32(record.data_segment, record.block_base);
    accumulator += block_read16(record, TIMER_DIVISOR);
    pc_write32(record.data_segment, record.block_base, accumulator);

    uint16_t countdown = static_cast<uint16_t>(block_read16(record, TIMER_COUNTDOWN) - 1);
    block_write16(record, TIMER_COUNTDOWN, countdown);
    if (countdown == 0) {
        block_write16(record, TIMER_COUNTDOWN, block_read16(record, TIMER_INTERRUPTS_PER_CYCLE));
        uint8_t cycles = static_cast<uint8_t>(block_read8(record, TIMER_CYCLES_TO_REPROGRAM) - 1);
        block_write8(record, TIMER_CYCLES_TO_REPROGRAM, cycles);
        if (cycles == 0) {
            reprogram_channel0(record);
        }
        block_write8(record, TIMER_TICK_CLEAR, 0);
        record.tick();

        bool skip_driver_tick = false;
        if (block_read16(record, TIMER_SUB_RATE) == 4) {
            int8_t skip = static_cast<int8_t>(pc_read8(record.data_segment, record.skip_countdown) - 1);
            if (skip <= 0) {
                pc_write8(record.data_segment, record.skip_countdown, 7);
                skip_driver_tick = true;
            } else {
                pc_write8(record.data_segment, record.skip_countdown, static_cast<uint8_t>(skip));
            }
        }
        if (!skip_driver_tick && sound_driver_loaded()) {
            apply_rate_request(record, static_cast<int16_t>(mod_sound_driver_call(SOUND_TIMER_TICK)));
        }
    }

    if (record.service_calls != 0 && block_read16(record, TIMER_INTERRUPTS_PER_CYCLE) != 1 &&
        sound_driver_loaded()) {
        mod_sound_driver_call(SOUND_TIMER_SERVICE);
    }

    uint16_t high = block_read16(record, TIMER_ACCUMULATOR_HIGH);
    if (high != 0) {
        block_write16(record, TIMER_ACCUMULATOR_HIGH, static_cast<uint16_t>(high - 1));
    }
}

uint64_t clamp_to_frame_floor()
{
    uint64_t floor = frame_index * FRAME_TICKS;
    if (in_retrace == 0) {
        floor += HALF_FRAME_TICKS;
    }
    emulated_now = std::max(emulated_now, floor);
    return floor;
}

} // namespace

uint64_t pc_random_next()
{
    generator_state += 0x9E3779B97F4A7C15ull;
    uint64_t z = generator_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

void pc_time_base_reset(uint64_t now_us)
{
    emulated_now = 0;
    last_timer_interrupt = 0;
    frame_index = 0;
    in_retrace = 0;
    last_midi_time = 0;
    for (AskedAnswer& a : asked) {
        a = AskedAnswer{};
    }
    answers_changed = 0;
    waited_frame = 0;
    run_start_us = now_us;
    frame_deadline_us = now_us + FRAME_US;
}

void pc_frame_tick()
{
    uint64_t frame_end = (frame_index + 1) * FRAME_TICKS;
    uint64_t saved_now = emulated_now;

    // Interrupts come from the channel's period, not from polling; each one
    // runs at its own time so that the handler's port writes carry it.
    for (uint64_t next = pit_next_irq0(last_timer_interrupt); next < frame_end;
         next = pit_next_irq0(last_timer_interrupt)) {
        emulated_now = next;
        last_timer_interrupt = next;
        if (timer_record != nullptr && timer_record->is_active()) {
            run_timer_interrupt(*timer_record);
        }
        last_timer_interrupt = std::max(last_timer_interrupt, emulated_now);
    }

    emulated_now = std::max(emulated_now, saved_now);
    frame_index += 1;
    emulated_now = std::max(emulated_now, frame_end);
    in_retrace = 0;

    if (timer_record != nullptr && timer_record->frame_cheats != 0 &&
        entry_points.realm_frame_cheats != nullptr) {
        entry_points.realm_frame_cheats();
    }
    if (host_interface != nullptr && host_interface->present_frame != nullptr) {
        host_interface->present_frame(host_interface->user_data);
    }
    frame_deadline_us += FRAME_US;

    int count = speaker_render(frame_end, OUTPUT_RATE, sample_block, SAMPLE_BLOCK_MAX);
    if (count > 0) {
        if (loaded_sound_letter == 'T') {
            PC_ENTRY(tandy_render)(frame_end, OUTPUT_RATE, sample_block, count);
        } else if (loaded_sound_letter == 'A') {
            PC_ENTRY(opl_render)(frame_end, OUTPUT_RATE, sample_block, count);
        }
        if (host_interface != nullptr && host_interface->sound_out != nullptr) {
            host_interface->sound_out(host_interface->user_data, sample_block, count);
        }
    }
}

uint64_t pc_catch_up()
{
    uint64_t now = host_now();
    while (now >= frame_deadline_us) {
        pc_frame_tick();
    }
    return clamp_to_frame_floor();
}

uint64_t pc_wait_next_frame()
{
    uint64_t now = host_now();
    if (now < frame_deadline_us) {
        host_sleep_until(frame_deadline_us);
        now = frame_deadline_us;
    }
    do {
        pc_frame_tick();
    } while (now >= frame_deadline_us);
    pc_frame_waited();
    return clamp_to_frame_floor();
}

void pc_frame_waited()
{
    waited_frame = frame_index + 1;
}

uint32_t pc_ask(PcQuestion question, uint32_t (*ask)(), uint32_t idle_answer)
{
    uint32_t answer = ask();
    AskedAnswer& last = asked[question];
    if (last.frame == frame_index + 1 && last.answer == answer && last.changes == answers_changed &&
        waited_frame != frame_index + 1 && (idle_answer == PC_ANY_ANSWER || answer == idle_answer)) {
        host_idle();
        answer = ask();
    }
    if (answer != last.answer) {
        ++answers_changed;
    }
    last = {frame_index + 1, answer, answers_changed};
    return answer;
}

uint16_t mod_sound_driver_call(int entry)
{
    CpuState saved = cpu;
    pc_push(0x1234);
    pc_push(0x0000);
    sound_driver_entry()(entry);
    uint16_t ax = cpu.ax;
    cpu = saved;
    return ax;
}

void mod_midi_out(uint8_t byte, uint64_t time)
{
    time = std::max(time, last_midi_time);
    last_midi_time = time;
    if (host_interface != nullptr && host_interface->midi_out != nullptr) {
        host_interface->midi_out(host_interface->user_data, byte, time * OUTPUT_RATE / PIT_HZ);
    }
}

void pc_wait_hook_frame()
{
    pc_wait_next_frame();
}

int mod_sound_timer_call(int entry)
{
    if (!sound_driver_loaded()) {
        return 0;
    }
    sound_driver_entry()(entry);
    // The speaker driver polls the BIOS key buffer; a driver call leaves it
    // empty again after a frame end made a held key visible there.
    pc_write16(BIOS_DATA, KEY_BUFFER_TAIL, pc_read16(BIOS_DATA, KEY_BUFFER_HEAD));
    return 1;
}
