// The MT-32 driver's start-up and a tune recorded through the host's MIDI
// callback into a standard MIDI file, read back by independent readers
// (Python's mido on Linux, and the tests' own): every message in order,
// and the note's length in samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/mt32.h"
#include "machine/pc/time_base.h"
#include "os/os.h"
#include "sound/mt32_driver.h"
#include "tests/host/midi_reader.h"
#include "tests/support/mrv_builder_drivers.h"

namespace {

namespace fs = std::filesystem;

std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char part[4];
    for (uint8_t b : bytes) {
        std::snprintf(part, sizeof part, out.empty() ? "%02x" : " %02x", b);
        out += part;
    }
    return out;
}

// One line per message as the reader prints them.
std::vector<std::string> silence_lines()
{
    std::vector<std::string> lines;
    for (int c = 9; c >= 1; --c) {
        lines.push_back("cc " + std::to_string(c) + " 123 0");
        lines.push_back("cc " + std::to_string(c) + " 7 100");
    }
    return lines;
}

std::string sysex_line(int block)
{
    std::vector<uint8_t> data = {0x41, 0x10, 0x16, 0x12};
    uint8_t sum = 0;
    for (uint8_t b : Mt32MrvBuilder::block_bytes(block)) {
        data.push_back(b);
        sum = static_cast<uint8_t>(sum + b);
    }
    data.push_back(static_cast<uint8_t>((0u - sum) & 0x7Fu));
    return "sysex " + hex(data);
}

std::vector<std::string> run_reader(const fs::path& file)
{
    const std::string script =
        "import mido, sys\n"
        "m = mido.MidiFile(sys.argv[1])\n"
        "print('ticks', m.ticks_per_beat, len(m.tracks))\n"
        "t = 0\n"
        "for x in m.tracks[0]:\n"
        "    t += x.time\n"
        "    if x.type == 'control_change': print('cc', x.channel, x.control, x.value)\n"
        "    elif x.type == 'program_change': print('pc', x.channel, x.program)\n"
        "    elif x.type == 'note_on': print('on', x.channel, x.note, x.velocity, t)\n"
        "    elif x.type == 'sysex': print('sysex', ' '.join('%02x' % b for b in x.data))\n"
        "    else: print(x.type)\n";
    fs::path script_path = file;
    script_path.replace_extension(".py");
    std::FILE* out = std::fopen(script_path.string().c_str(), "w");
    EXPECT_NE(out, nullptr);
    std::vector<std::string> lines;
    if (out == nullptr) {
        return lines;
    }
    std::fputs(script.c_str(), out);
    std::fclose(out);
    std::string command = "/usr/bin/python3 '" + script_path.string() + "' '" + file.string() + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    char line[4096];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n') {
            text.pop_back();
        }
        lines.push_back(text);
    }
    EXPECT_EQ(pipe != nullptr ? pclose(pipe) : -1, 0) << command;
    fs::remove(script_path);
    return lines;
}

TEST(Mt32Recording, StartUpAndATuneReadBackByMido)
{
    // mido runs on Linux; Windows has the tests' own reader alone.
    const bool mido = !OS_WINDOWS && std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") == 0;
    if (!OS_WINDOWS && !mido) {
        GTEST_SKIP() << "mido is not installed";
    }
    const fs::path path =
        fs::temp_directory_path() / ("tessarin-mt32-" + std::to_string(os_process_id()) + ".mid");
    fs::remove(path);
    {
        DriverMachine machine{'R'};
        machine.host.host()->midi_out = host_midi_out;
        ASSERT_TRUE(host_midi_file_open(path.string().c_str()));
        // Handler 1556 (tune 1): record 0 sets velocity and program and plays
        // note 60 for 4 ticks; record 1 sets its volume and rests.
        Mt32MrvBuilder image;
        image.sequence(3660, {0xF9, 0x64, 0xFC, 0x05, 0x04, 0x3C, 0x00, 0x00});
        image.sequence(3684, {0xF6, 0x50, 0x02, 0x00, 0x00, 0x00});
        image.sequence(3728, {0x00, 0x00});
        image.load();
        EXPECT_EQ(machine.call(SDRV_QUERY), 0);
        machine.call(SDRV_INIT);
        machine.call(SDRV_COMMAND, Mt32MrvBuilder::command_for(1556));
        machine.frames(20);
        ASSERT_TRUE(host_midi_file_close());
    }

    std::vector<std::string> expected = {"ticks 22050 1"};
    auto add = [&expected](const std::vector<std::string>& lines) {
        expected.insert(expected.end(), lines.begin(), lines.end());
    };
    // The query: silence with the first block, then the twenty blocks.
    add(silence_lines());
    expected.push_back(sysex_line(0));
    for (int i = 0; i < MT32_BLOCK_COUNT; ++i) {
        expected.push_back(sysex_line(i));
    }
    // The module start: silence again.
    add(silence_lines());
    expected.push_back(sysex_line(0));

    std::vector<std::string> lines;
    std::string damage;
    EXPECT_TRUE(test_read_midi(path.string(), &lines, &damage)) << damage;
    if (mido) {
        EXPECT_EQ(run_reader(path), lines) << "mido and the tests' reader differ";
    }
    fs::remove(path);
    ASSERT_EQ(lines.size(), expected.size() + 5);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(lines[i], expected[i]) << i;
    }
    // The tune: program and note on channel 1, volume on channel 2, the
    // note's release four ticks of 60 Hz later.
    EXPECT_EQ(lines[expected.size()], "pc 1 5");
    unsigned on_time = 0, off_time = 0;
    EXPECT_EQ(std::sscanf(lines[expected.size() + 1].c_str(), "on 1 60 100 %u", &on_time), 1)
        << lines[expected.size() + 1];
    EXPECT_EQ(lines[expected.size() + 2], "cc 2 7 80");
    EXPECT_EQ(std::sscanf(lines[expected.size() + 3].c_str(), "on 1 60 0 %u", &off_time), 1)
        << lines[expected.size() + 3];
    EXPECT_NEAR(double(off_time - on_time), 4.0 * 19886 * 44100 / PIT_HZ, 2.0);
    EXPECT_EQ(lines[expected.size() + 4], "end_of_track");
}

} // namespace
