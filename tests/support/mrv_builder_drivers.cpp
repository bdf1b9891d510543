// The speaker, Tandy and MT-32 driver images and the machine they play in.
#include "tests/support/mrv_builder_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "machine/pc/cpu.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/hooks.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/pc/pit.h"
#include "machine/pc/ports.h"
#include "machine/pc/time_base.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/run.h"
#include "os/os.h"
#include "sound/mpu401.h"
#include "sound/mt32_driver.h"
#include "sound/speaker_driver.h"
#include "sound/tandy.h"
#include "sound/tandy_driver.h"

namespace {

// Builds speaker, Tandy and MT-32 driver images, runs driver entries in an emulated machine and
// measures the sound that comes out. A DriverMachine resets the machine, connects ports, timer and
// frame waits to its host recorder, and disconnects them when destroyed; calls and frames in
// between add to the recordings that samples and midi_bytes read back. The file-level rig pointer
// leads timer ticks to that object, so one machine may exist at a time. The samples then go to
// sox, or on Windows to the transform here, and both answer the same kind of figures.
uint16_t index_of(const uint16_t* handlers, int count, uint16_t handler)
{
    for (int k = 0; k < count; ++k) {
        if (handlers[k] == handler) {
            return static_cast<uint16_t>(2 * k);
        }
    }
    throw std::out_of_range("no such handler");
}

} // namespace

// The code part is 540h bytes, matching data paragraph 54h; changing one number without the other
// shifts every data offset.
SpeakerMrvBuilder::SpeakerMrvBuilder() : MrvBuilder(0x540 + 2800, 0x54)
{
    header({153, 175, 209, 232, 231, 169, 172});
    for (int k = 0; k < SPK_HANDLER_COUNT; ++k) {
        command(SPK_COMMAND_TABLE, static_cast<uint16_t>(2 * k), spk_handlers[k]);
    }
    // This state byte is in the code segment, so it goes through code8, not data8.
    code8(SPK_RATE_STATE, 0xFF);
}

uint16_t SpeakerMrvBuilder::command_for(uint16_t handler)
{
    return index_of(spk_handlers, SPK_HANDLER_COUNT, handler);
}

// Five words, ten bytes in all, so a following segment starts at offset + 10.
void SpeakerMrvBuilder::segment(uint16_t offset, uint16_t priority, uint16_t ticks, uint16_t mask,
                                uint16_t divisor, uint16_t sweep)
{
    data16(offset, priority);
    data16(static_cast<uint16_t>(offset + 2), ticks);
    data16(static_cast<uint16_t>(offset + 4), mask);
    data16(static_cast<uint16_t>(offset + 6), divisor);
    data16(static_cast<uint16_t>(offset + 8), sweep);
}

// The last two bytes are stored in the opposite order to the parameters: c at +4, b at +5. The
// byte at +3 is not written and keeps what the image holds there, zero in a fresh one.
void SpeakerMrvBuilder::note(uint16_t offset, uint16_t count, uint8_t a, uint8_t b, uint8_t c)
{
    data16(offset, count);
    data8(static_cast<uint16_t>(offset + 2), a);
    data8(static_cast<uint16_t>(offset + 4), c);
    data8(static_cast<uint16_t>(offset + 5), b);
}

TandyMrvBuilder::TandyMrvBuilder() : MrvBuilder(0x800 + 7000, 0x80)
{
    header({152, 196, 227, 224, 246, 193, 195});
    for (int k = 0; k < TANDYDRV_HANDLER_COUNT; ++k) {
        command(TANDYDRV_COMMAND_TABLE, static_cast<uint16_t>(2 * k), tandydrv_handlers[k]);
    }
}

uint16_t TandyMrvBuilder::command_for(uint16_t handler)
{
    return index_of(tandydrv_handlers, TANDYDRV_HANDLER_COUNT, handler);
}

// Four bytes a mode, as in the AdLib image: mode 2 has its offsets at table + 8 and table + 10.
void TandyMrvBuilder::mode(uint16_t table, int m, uint16_t s0, uint16_t s1)
{
    data16(static_cast<uint16_t>(table + 4 * m), s0);
    data16(static_cast<uint16_t>(table + 4 * m + 2), s1);
}

// Three bytes with the period low byte first: 20 ticks of period 01FEh become 14h, FEh, 01h.
std::vector<uint8_t> tandy_event(uint8_t ticks, uint16_t period)
{
    return {ticks, static_cast<uint8_t>(period), static_cast<uint8_t>(period >> 8)};
}

// The last two bytes follow from i, so each block can be told apart in the recorded MIDI: block 2
// is 10h, 00h, 02h, 03h. The FFh that closes a block in the image is not part of the answer; the
// constructor appends it.
std::vector<uint8_t> Mt32MrvBuilder::block_bytes(int i)
{
    return {0x10, 0x00, static_cast<uint8_t>(i), static_cast<uint8_t>(i + 1)};
}

Mt32MrvBuilder::Mt32MrvBuilder() : MrvBuilder(0x1010 + 10300, 0x101)
{
    header({2309, 2324, 2352, 2372, 2373, 2500, 2536});
    for (int k = 0; k < MT32_HANDLER_COUNT; ++k) {
        command(MT32_COMMAND_TABLE, static_cast<uint16_t>(2 * k), mt32_handlers[k]);
    }
    // The table's last word, n = 86.
    command(MT32_COMMAND_TABLE, 86, 2098);
    data16(MT32_BASE_PORT, 0x330);
    // F0h opens a MIDI system-exclusive message. The closing FFh cannot be mistaken for message
    // data, whose bytes stay below 80h.
    data_bytes(MT32_SYSEX_HEADER, {0xF0, 0x41, 0x10, 0x16, 0x12, 0xFF});
    for (int i = 0; i < MT32_BLOCK_COUNT; ++i) {
        std::vector<uint8_t> b = block_bytes(i);
        b.push_back(0xFF);
        data_bytes(mt32_upload_blocks[i], b);
    }
    for (int c = 0; c < 16; ++c) {
        // Zero from the fresh image would be a valid MIDI note number; FFh lies outside 0 to 127.
        data8(static_cast<uint16_t>(MT32_CHANNEL_NOTES + c), 0xFF);
    }
    // The pointer is set but the mode tables stay zero, so a test has to fill the modes it plays
    // with mode.
    data16(MT32_MODE_TABLE, MT32_MODE_TABLES[0]);
}

uint16_t Mt32MrvBuilder::command_for(uint16_t handler)
{
    return index_of(mt32_handlers, MT32_HANDLER_COUNT, handler);
}

void Mt32MrvBuilder::mode(uint16_t table, int m, uint16_t s0, uint16_t s1)
{
    data16(static_cast<uint16_t>(table + 4 * m), s0);
    data16(static_cast<uint16_t>(table + 4 * m + 2), s1);
}

namespace {

// Offsets in the rig's timer segment, shared by the record below and the constructor's writes. The
// single byte at C lies under the block, whose written fields run from B to B + 23.
constexpr uint16_t B = 0x0100;
constexpr uint16_t C = 0x00F0;
// The timer callbacks are plain functions without an object argument, so they reach the running
// machine through this pointer. It is null outside a DriverMachine's life, which rig_tick checks.
DriverMachine* rig = nullptr;

bool rig_active()
{
    return true;
}
void rig_tick()
{
    if (rig != nullptr) {
        rig->main_ticks += 1;
    }
}
const ModuleTimerRecord rig_record{RIG_TIMER_SEGMENT, B, C, 1, rig_active, rig_tick};

} // namespace

DriverMachine::DriverMachine(char letter, uint16_t base_period, uint16_t multiplier)
{
    // The resets come before any entry point, hook or timer is set, so whatever they clear cannot
    // undo the set-up below.
    pc_machine_reset();
    mod_programs_reset();
    rig = this;
    host_interface = host.host();
    tandy_reset();
    mpu_reset();
    pc_time_base_reset(host.now);
    entry_points.sdrv_speaker_entry = sdrv_speaker_entry;
    entry_points.sdrv_tandy_entry = sdrv_tandy_entry;
    entry_points.sdrv_mt32_entry = sdrv_mt32_entry;
    entry_points.tandy_port_write = tandy_port_write;
    entry_points.tandy_render = tandy_render;
    entry_points.mpu_port_write = mpu_port_write;
    entry_points.mpu_port_read = mpu_port_read;
    runtime_hooks.port_in_hook = pc_port_in_router;
    runtime_hooks.port_out_hook = pc_port_out_router;
    runtime_hooks.wait_hook = pc_wait_hook_frame;
    loaded_sound_letter = letter;
    entry = letter == 'I' ? sdrv_speaker_entry : letter == 'T' ? sdrv_tandy_entry : sdrv_mt32_entry;

    // The module's timer block: interrupt every base period, a main tick each.
    pc_write32(RIG_TIMER_SEGMENT, B, 0);
    pc_write16(RIG_TIMER_SEGMENT, B + 4, base_period);
    pc_write16(RIG_TIMER_SEGMENT, B + 6, base_period);
    pc_write16(RIG_TIMER_SEGMENT, B + 8, 0);
    pc_write16(RIG_TIMER_SEGMENT, B + 10, 1);
    pc_write8(RIG_TIMER_SEGMENT, B + 12, 20);
    // The fields are packed: the byte at +12 puts this word, and the one at +15, on odd offsets.
    pc_write16(RIG_TIMER_SEGMENT, B + 13, multiplier);
    pc_write16(RIG_TIMER_SEGMENT, B + 15, base_period);
    pc_write8(RIG_TIMER_SEGMENT, B + 19, 0);
    pc_write16(RIG_TIMER_SEGMENT, B + 20, 1);
    pc_write16(RIG_TIMER_SEGMENT, B + 22, 0);
    pc_write8(RIG_TIMER_SEGMENT, C, 7);
    // Set once the block is complete, so the timer code does not see half-written fields through
    // the record.
    timer_record = &rig_record;
    // Control word 36h selects PIT channel 0, low then high byte, mode 3. Both byte writes must
    // follow in that order: a period of 5966 (174Eh) goes out as 4Eh, 17h and gives about 200
    // interrupts a second.
    pit_port_write(0x43, 0x36, 0);
    pit_port_write(0x40, static_cast<uint8_t>(base_period), 0);
    pit_port_write(0x40, static_cast<uint8_t>(base_period >> 8), 0);

    cpu = CpuState{};
    cpu.ss = 0x9000;
    cpu.sp = 0xFFF0;
    cpu.ds = 0x41E2;
}

// The host interface comes from a member of this object, and the tick callback writes to it, so
// both pointers must be cleared before the object goes.
DriverMachine::~DriverMachine()
{
    timer_record = nullptr;
    runtime_hooks.port_in_hook = nullptr;
    runtime_hooks.port_out_hook = nullptr;
    runtime_hooks.wait_hook = nullptr;
    host_interface = nullptr;
    loaded_sound_letter = 0;
    rig = nullptr;
}

// Calls through the program's sound hook rather than the entry directly. AX is saved before the
// stack is tidied, and the argument word is removed on both paths.
uint16_t DriverMachine::call(int index, uint16_t argument)
{
    // As the module's driver gate does: the driver hook, then the result.
    pc_push(argument);
    pc_push(0x27CC);
    pc_push(0x0123);
    mod_sound_timer_call(index);
    uint16_t ax = cpu.ax;
    // An entry in range pops its far return, which leaves the argument on top. For any other index
    // the four bytes of the return address are dropped by hand.
    if (index >= 0 && index < SDRV_ENTRY_COUNT) {
        EXPECT_EQ(pc_read16(cpu.ss, cpu.sp), argument) << "the far return pops the caller's address";
    } else {
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    }
    pc_pop();
    return ax;
}

void DriverMachine::frames(int n)
{
    for (int i = 0; i < n; ++i) {
        pc_wait_next_frame();
    }
}

// Joins the recorded blocks in order into one run, everything since the start or the last
// clear_recordings.
std::vector<int16_t> DriverMachine::samples() const
{
    std::vector<int16_t> out;
    for (const std::vector<int16_t>& block : host.sample_blocks) {
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

std::vector<uint8_t> DriverMachine::midi_bytes() const
{
    std::vector<uint8_t> out;
    // Keeps the first part of each record, the byte sent, and drops the second.
    for (const auto& m : host.midi) {
        out.push_back(m.first);
    }
    return out;
}

// Empties the recordings alone; the host's time and main_ticks go on, so a test can skip a lead-in
// and measure what follows.
void DriverMachine::clear_recordings()
{
    host.sample_blocks.clear();
    host.midi.clear();
}

namespace {

// The command needs at least two words, as the failure message prints both. A non-zero exit marks
// the test failed, yet the output is still split and returned.
std::vector<std::string> run_lines(const std::vector<std::string>& command)
{
    std::string output;
    int code = os_run(command, &output);
    EXPECT_EQ(code, 0) << command[0] << " " << command[1] << ": " << output;
    std::vector<std::string> lines;
    for (size_t start = 0; start < output.size();) {
        size_t end = output.find('\n', start);
        // Each line keeps its newline, and a last line without one is kept too: "a\nb" gives "a\n"
        // and "b".
        end = end == std::string::npos ? output.size() : end + 1;
        lines.push_back(output.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The power of each bin of a window's discrete Fourier transform, as sox
// stat -freq prints it (no window function).
std::vector<double> power_spectrum(const std::vector<float>& window)
{
    // The size must be a power of two, because the halving and doubling below reach every sample
    // only then.
    size_t n = window.size();
    std::vector<std::complex<double>> x(window.begin(), window.end());
    // Puts the samples in bit-reversed order, counting j upwards from its top bit. With 8 samples,
    // 1 changes places with 4 and 3 with 6; the test i < j swaps each pair once, as a second swap
    // would undo the first.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    // Joins transforms of half the length into the next size, 2, 4, 8 up to n. The factor w turns
    // by one step for each k.
    for (size_t length = 2; length <= n; length <<= 1) {
        std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(length));
        for (size_t i = 0; i < n; i += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k) {
                std::complex<double> even = x[i + k], odd = w * x[i + k + length / 2];
                x[i + k] = even + odd;
                x[i + k + length / 2] = even - odd;
                w *= step;
            }
        }
    }
    // Real input gives a mirrored upper half, so the lower n / 2 bins are enough: 2048 for a
    // window of 4096.
    std::vector<double> power(n / 2);
    for (size_t k = 0; k < n / 2; ++k)
        power[k] = std::norm(x[k]);
    return power;
}

} // namespace

SoxStat native_stat(const std::vector<int16_t>& samples, double from_s, double length_s)
{
    const double rate = OUTPUT_RATE;
    SoxStat stat;
    // The length of the whole recording, whatever part is measured.
    stat.seconds = static_cast<double>(samples.size()) / rate;
    // sox's trim: a time becomes the nearest sample.
    size_t from = std::min(samples.size(), static_cast<size_t>(from_s * rate + 0.5));
    size_t to = samples.size();
    // A length of zero or less measures to the end. Half a second is 22050 samples at 44100 Hz,
    // and a range past the end is cut short.
    if (length_s > 0)
        to = std::min(to, from + static_cast<size_t>(length_s * rate + 0.5));
    // Sums as sox stat keeps them: the first sample is its own last one.
    double sum2 = 0, delta2 = 0, last = from < to ? samples[from] / 32768.0 : 0;
    for (size_t i = from; i < to; ++i) {
        double sample = samples[i] / 32768.0;
        sum2 += sample * sample;
        delta2 += (sample - last) * (sample - last);
        last = sample;
    }
    if (to > from) {
        stat.rms = std::sqrt(sum2 / static_cast<double>(to - from)) * 32768.0;
        // For a sine, the RMS of the sample-to-sample difference over the RMS of the signal is
        // about 2 * pi * f / rate, solved here for f: at 440 Hz the ratio is about 0.0627. Silence
        // would divide by zero, so it answers 0.
        stat.rough_hz = sum2 > 0 ? std::trunc(std::sqrt(delta2 / sum2) * rate / (2 * M_PI)) : 0;
    }
    // Windows of 4096 samples, the last one filled with silence; the
    // strongest bin above 20 Hz of them all.
    constexpr size_t FFT_SIZE = 4096;
    // Starting below zero lets even a silent window set a peak. Bins are 44100 / 4096 = 10.77 Hz
    // apart, so silence reports bin 2, about 21.5 Hz. A tie keeps the earlier window and the lower
    // bin.
    double best = -1;
    for (size_t start = from; start < to; start += FFT_SIZE) {
        std::vector<float> window(FFT_SIZE, 0.0f);
        for (size_t i = start; i < std::min(to, start + FFT_SIZE); ++i)
            window[i - start] = static_cast<float>(samples[i] / 32768.0);
        std::vector<double> power = power_spectrum(window);
        for (size_t k = 0; k < power.size(); ++k) {
            double f = static_cast<double>(static_cast<float>(rate / FFT_SIZE) * static_cast<float>(k));
            if (f > 20 && power[k] > best) {
                best = power[k];
                stat.peak_hz = f;
            }
        }
    }
    return stat;
}

SoxStat sox_stat(const std::vector<int16_t>& samples, const std::string& name, double from_s, double length_s)
{
    // Where sox cannot run, the kit's own measure stands in.
    if (OS_WINDOWS)
        return native_stat(samples, from_s, length_s);
    std::string dir = os_make_temporary_folder("tessarin-sound-");
    EXPECT_NE(dir, "") << "no temporary folder";
    std::string path = dir + "/" + name + ".wav";
    // The file and its folder go when sox has measured it, whatever failed.
    struct Remover {
        std::filesystem::path folder;
        ~Remover()
        {
            // The overload with an error code does not throw; an exception leaving a destructor
            // would end the test program.
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } remover{dir};
    write_wav(path, samples);
    std::vector<std::string> trim;
    // A length without a start still needs one, since trim takes the start first: "trim 0.000000
    // 2.000000".
    if (from_s > 0 || length_s > 0) {
        trim = {"trim", std::to_string(from_s)};
        if (length_s > 0)
            trim.push_back(std::to_string(length_s));
    }
    SoxStat stat;
    // This first run has no trim, so seconds covers the whole recording as in native_stat; the
    // second run measures the chosen part.
    for (const std::string& line : run_lines({"sox", path, "-n", "stat"})) {
        double v = 0;
        if (std::sscanf(line.c_str(), "Length (seconds): %lf", &v) == 1) {
            stat.seconds = v;
        }
    }
    std::vector<std::string> measure = {"sox", path, "-n"};
    measure.insert(measure.end(), trim.begin(), trim.end());
    measure.insert(measure.end(), {"stat", "-freq"});
    double best = -1;
    for (const std::string& line : run_lines(measure)) {
        double f = 0, power = 0;
        char rest = 0;
        // A spectrum line is exactly two numbers. The extra %c catches anything behind them, which
        // makes the count 3 and rejects the line.
        if (std::sscanf(line.c_str(), "%lf %lf %c", &f, &power, &rest) == 2 && f > 20 && power > best) {
            best = power;
            stat.peak_hz = f;
        } else if (std::sscanf(line.c_str(), "RMS amplitude: %lf", &f) == 1) {
            // sox gives amplitude as a fraction of full scale; 0.5 becomes 16384, the sample units
            // native_stat uses.
            stat.rms = f * 32768.0;
        } else if (std::sscanf(line.c_str(), "Rough frequency: %lf", &f) == 1) {
            stat.rough_hz = f;
        }
    }
    return stat;
}
