// The speaker, Tandy and MT-32 driver images and the machine they play in.
#include "tests/support/mrv_builder_drivers.h"

#include <unistd.h>

#include <gtest/gtest.h>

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
#include "sound/mpu401.h"
#include "sound/mt32_driver.h"
#include "sound/speaker_driver.h"
#include "sound/tandy.h"
#include "sound/tandy_driver.h"

namespace {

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

SpeakerMrvBuilder::SpeakerMrvBuilder() : MrvBuilder(0x540 + 2800, 0x54)
{
    header({153, 175, 209, 232, 231, 169, 172});
    for (int k = 0; k < SPK_HANDLER_COUNT; ++k) {
        command(SPK_COMMAND_TABLE, static_cast<uint16_t>(2 * k), spk_handlers[k]);
    }
    code8(SPK_RATE_STATE, 0xFF);
}

uint16_t SpeakerMrvBuilder::command_for(uint16_t handler)
{
    return index_of(spk_handlers, SPK_HANDLER_COUNT, handler);
}

void SpeakerMrvBuilder::segment(uint16_t offset, uint16_t priority, uint16_t ticks, uint16_t mask,
                                uint16_t divisor, uint16_t sweep)
{
    data16(offset, priority);
    data16(static_cast<uint16_t>(offset + 2), ticks);
    data16(static_cast<uint16_t>(offset + 4), mask);
    data16(static_cast<uint16_t>(offset + 6), divisor);
    data16(static_cast<uint16_t>(offset + 8), sweep);
}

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

void TandyMrvBuilder::mode(uint16_t table, int m, uint16_t s0, uint16_t s1)
{
    data16(static_cast<uint16_t>(table + 4 * m), s0);
    data16(static_cast<uint16_t>(table + 4 * m + 2), s1);
}

std::vector<uint8_t> tandy_event(uint8_t ticks, uint16_t period)
{
    return {ticks, static_cast<uint8_t>(period), static_cast<uint8_t>(period >> 8)};
}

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
    data_bytes(MT32_SYSEX_HEADER, {0xF0, 0x41, 0x10, 0x16, 0x12, 0xFF});
    for (int i = 0; i < MT32_BLOCK_COUNT; ++i) {
        std::vector<uint8_t> b = block_bytes(i);
        b.push_back(0xFF);
        data_bytes(mt32_upload_blocks[i], b);
    }
    for (int c = 0; c < 16; ++c) {
        data8(static_cast<uint16_t>(MT32_CHANNEL_NOTES + c), 0xFF);
    }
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

constexpr uint16_t B = 0x0100;
constexpr uint16_t C = 0x00F0;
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
    pc_write16(RIG_TIMER_SEGMENT, B + 13, multiplier);
    pc_write16(RIG_TIMER_SEGMENT, B + 15, base_period);
    pc_write8(RIG_TIMER_SEGMENT, B + 19, 0);
    pc_write16(RIG_TIMER_SEGMENT, B + 20, 1);
    pc_write16(RIG_TIMER_SEGMENT, B + 22, 0);
    pc_write8(RIG_TIMER_SEGMENT, C, 7);
    timer_record = &rig_record;
    pit_port_write(0x43, 0x36, 0);
    pit_port_write(0x40, static_cast<uint8_t>(base_period), 0);
    pit_port_write(0x40, static_cast<uint8_t>(base_period >> 8), 0);

    cpu = CpuState{};
    cpu.ss = 0x9000;
    cpu.sp = 0xFFF0;
    cpu.ds = 0x41E2;
}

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

uint16_t DriverMachine::call(int index, uint16_t argument)
{
    // As the module's driver gate does: the driver hook, then the result.
    pc_push(argument);
    pc_push(0x27CC);
    pc_push(0x0123);
    mod_sound_timer_call(index);
    uint16_t ax = cpu.ax;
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
    for (const auto& m : host.midi) {
        out.push_back(m.first);
    }
    return out;
}

void DriverMachine::clear_recordings()
{
    host.sample_blocks.clear();
    host.midi.clear();
}

namespace {

std::vector<std::string> run_lines(const std::string& command)
{
    std::vector<std::string> lines;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "could not run " << command;
        return lines;
    }
    char line[256];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        lines.emplace_back(line);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

} // namespace

SoxStat sox_stat(const std::vector<int16_t>& samples, const std::string& name, double from_s, double length_s)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessarin_sound-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / (name + ".wav")).string();
    // The file and its folder go when sox has measured it, whatever failed.
    struct Remover {
        std::filesystem::path file, folder;
        ~Remover()
        {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
            std::filesystem::remove(folder, ignored); // when it is empty
        }
    } remover{path, dir};
    write_wav(path, samples);
    std::string trim;
    if (from_s > 0 || length_s > 0) {
        trim = " trim " + std::to_string(from_s);
        if (length_s > 0) {
            // Appended: GCC's optimiser takes a one-letter literal added to a
            // temporary string for an overlapping copy (-Wrestrict).
            trim += ' ';
            trim += std::to_string(length_s);
        }
    }
    SoxStat stat;
    for (const std::string& line : run_lines("sox '" + path + "' -n stat 2>&1")) {
        double v = 0;
        if (std::sscanf(line.c_str(), "Length (seconds): %lf", &v) == 1) {
            stat.seconds = v;
        }
    }
    double best = -1;
    for (const std::string& line : run_lines("sox '" + path + "' -n" + trim + " stat -freq 2>&1")) {
        double f = 0, power = 0;
        char rest = 0;
        if (std::sscanf(line.c_str(), "%lf %lf %c", &f, &power, &rest) == 2 && f > 20 && power > best) {
            best = power;
            stat.peak_hz = f;
        } else if (std::sscanf(line.c_str(), "RMS amplitude: %lf", &f) == 1) {
            stat.rms = f * 32768.0;
        } else if (std::sscanf(line.c_str(), "Rough frequency: %lf", &f) == 1) {
            stat.rough_hz = f;
        }
    }
    return stat;
}
