// The MIDI assembler and the standard MIDI file it writes, checked byte by
// byte and by an independent reader.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/mt32.h"
#include "machine/pc/pc_facts.h"
#include "os/os.h"
#include "tests/host/midi_reader.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// The cases feed bytes, each with a time in samples, to host_midi_out, close the recording and
// compare the file on disk with the bytes expected. The fixture opens a recording before each
// case; finish closes it and reads the file, and events cuts the header and the closing four bytes
// off what finish returns. The recorder is global and holds one recording at a time, so SetUp
// discards any old one before opening. The last two cases manage the recorder themselves, without
// the fixture.
class MidiFile : public ::testing::Test {
  protected:
    void SetUp() override
    {
        path = fs::temp_directory_path() / (std::string("tessarin-midi-") +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                            "-" + std::to_string(os_process_id()) + ".mid");
        fs::remove(path);
        // A recording an earlier test left open in this process ends here.
        host_mt32_reset();
        host_midi_file_discard();
        ASSERT_TRUE(host_midi_file_open(path.string().c_str()));
    }
    // A recording left open would refuse the next case's.
    void TearDown() override
    {
        host_midi_file_discard();
        fs::remove(path);
    }
    // Closes the recording and answers its bytes.
    Bytes finish()
    {
        EXPECT_TRUE(host_midi_file_close());
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The events between the header and the end of the track.
    Bytes events()
    {
        Bytes file = finish();
        if (file.size() < MIDI_HEADER_SIZE + 4) {
            ADD_FAILURE() << "no track";
            return {};
        }
        return Bytes(file.begin() + MIDI_HEADER_SIZE, file.end() - 4);
    }
    void feed(const Bytes& bytes, uint64_t time = 0)
    {
        for (uint8_t byte : bytes) {
            host_midi_out(nullptr, byte, time);
        }
    }
    fs::path path;
};

TEST_F(MidiFile, MessagesAsWritten)
{
    struct Case {
        const char* what;
        Bytes in;
        Bytes out;
    };
    // Each message is written with a delta time, 0 here because feed sends every byte at time 0,
    // and with its own status even where the input relied on running status. An exclusive's length
    // counts the bytes after F0, the closing F7 included, so 41 10 F7 gives 3. Bytes escaped by F7
    // carry a length too, as in F7 02 F3 05.
    const Case cases[] = {
        {"running status", {0x90, 0x3C, 0x64, 0x3E, 0x64}, {0, 0x90, 0x3C, 0x64, 0, 0x90, 0x3E, 0x64}},
        {"program changes", {0xC0, 0x05, 0x07}, {0, 0xC0, 0x05, 0, 0xC0, 0x07}},
        {"data before any status", {0x3C, 0x40, 0xB1, 0x07, 0x7F}, {0, 0xB1, 0x07, 0x7F}},
        {"real-time bytes between", {0x90, 0xF8, 0x3C, 0xFE, 0x64}, {0, 0x90, 0x3C, 0x64}},
        {"a lone F7 as an escape", {0xF7}, {0, 0xF7, 0x01, 0xF7}},
        {"exclusive", {0xF0, 0x41, 0x10, 0xF7}, {0, 0xF0, 0x03, 0x41, 0x10, 0xF7}},
        {"exclusive ends running status",
         {0x90, 0x3C, 0x64, 0xF0, 0x41, 0xF7, 0x3C, 0x64},
         {0, 0x90, 0x3C, 0x64, 0, 0xF0, 0x02, 0x41, 0xF7}},
        {"system common ends running status and is escaped",
         {0x90, 0x3C, 0x64, 0xF3, 0x05, 0x3C, 0x64},
         {0, 0x90, 0x3C, 0x64, 0, 0xF7, 0x02, 0xF3, 0x05}},
        {"an unfinished message is dropped", {0x90, 0x3C, 0x80, 0x3C, 0x00}, {0, 0x80, 0x3C, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        feed(c.in);
        EXPECT_EQ(events(), c.out);
        // events() has closed the recording, so the fixture is run through again to open a new
        // one; the framework's own TearDown discards the last.
        TearDown();
        SetUp();
    }
}

TEST_F(MidiFile, LongExclusiveIsRecordedWhole)
{
    Bytes sysex{0xF0};
    for (int i = 0; i < 600; ++i) {
        // The mask keeps the data below 0x80; a higher byte would be a status and cut the
        // exclusive short.
        sysex.push_back(static_cast<uint8_t>(i & 0x7F));
    }
    sysex.push_back(0xF7);
    feed(sysex);
    Bytes out = events();
    ASSERT_EQ(out.size(), 1u + 1 + 2 + 601);
    EXPECT_EQ(out[1], 0xF0);
    EXPECT_EQ(out[2], 0x84); // 601 = 4 * 128 + 89
    EXPECT_EQ(out[3], 89);
    EXPECT_TRUE(std::equal(sysex.begin() + 1, sysex.end(), out.begin() + 4));
}

TEST_F(MidiFile, DeltaTimesInSamples)
{
    feed({0x90, 0x3C, 0x64}, 5000);
    feed({0x80, 0x3C, 0x00}, 5000 + OUTPUT_RATE);
    // A gap beyond four bytes' reach is bridged, so no quantity is longer.
    const uint64_t later = 5000 + OUTPUT_RATE + 0x0FFFFFFFull + 3;
    feed({0x90, 0x3E, 0x64}, later);
    // Time counts from the first message, so 5000 becomes 0. The second comes 44100 samples later,
    // which is 2 * 16384 + 88 * 128 + 68, or 82 D8 44.
    Bytes expected{0, 0x90, 0x3C, 0x64, 0x82, 0xD8, 0x44, 0x80, 0x3C, 0x00};
    // Four bytes hold at most 0x0FFFFFFF, written FF FF FF 7F. An empty text event, FF 01 00, uses
    // up that much, and the remaining 3 stand before the note.
    const Bytes bridge{0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00, 0x03, 0x90, 0x3E, 0x64};
    expected.insert(expected.end(), bridge.begin(), bridge.end());
    EXPECT_EQ(events(), expected);
}

TEST_F(MidiFile, HeaderTrackLengthAndAnIndependentReader)
{
    feed({0xC0, 0x05}, 10);
    feed({0x90, 0x3C, 0x64}, 20);
    feed({0x3C, 0x00}, 30);
    feed({0xF0, 0x41, 0x10, 0x16, 0xF7}, 40);
    Bytes file = finish();
    // 0x5622 is 22050 ticks to a quarter note. At the format's default of 120 quarters a minute,
    // two a second, one tick is one sample at 44100.
    const Bytes header{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x56, 0x22, 'M', 'T', 'r', 'k'};
    ASSERT_GT(file.size(), 22u);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), file.begin()));
    uint32_t length =
        (uint32_t{file[18]} << 24) | (uint32_t{file[19]} << 16) | (uint32_t{file[20]} << 8) | file[21];
    EXPECT_EQ(length, file.size() - 22);
    EXPECT_EQ(Bytes(file.end() - 4, file.end()), (Bytes{0x00, 0xFF, 0x2F, 0x00}));
    EXPECT_FALSE(fs::exists(path.string() + "." + std::to_string(os_process_id()) + ".part"));

    std::vector<std::string> lines;
    std::string damage;
    ASSERT_TRUE(test_read_midi(path.string(), &lines, &damage)) << damage;
    // The ticks are 20 - 10 and 30 - 10, counted from the first message at 10.
    EXPECT_EQ(lines, (std::vector<std::string>{"ticks 22050 1", "pc 0 5", "on 0 60 100 10", "on 0 60 0 20",
                                               "sysex 41 10 16", "end_of_track"}));
    // mido reads it too, where it runs.
    if (OS_WINDOWS) {
        return;
    }
    std::string command =
        "/usr/bin/python3 -c \"import mido, sys; m = mido.MidiFile(sys.argv[1]); "
        "n = [x.type for x in m.tracks[0]]; "
        "sys.exit(0 if n == ['program_change', 'note_on', 'note_on', 'sysex', 'end_of_track'] "
        "and m.ticks_per_beat == 22050 else 1)\" " +
        path.string();
    if (std::system("/usr/bin/python3 -c 'import mido' 2>/dev/null") != 0) {
        GTEST_SKIP() << "mido is not installed";
    }
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(MidiFile, NothingRecordedLeavesAnEmptyFile)
{
    feed({0x3C, 0xFE});
    // A stray data byte and a real-time byte make no event, and without one not even the header is
    // written, though the file is there.
    EXPECT_TRUE(finish().empty());
    EXPECT_TRUE(fs::exists(path));
}

TEST(MidiFileOpen, AFileThatCannotBeCreatedIsReported)
{
    host_mt32_reset();
    host_midi_file_discard();
    testing::internal::CaptureStderr();
    host_midi_open("/nonexistent-folder/x.mid");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tessarin: cannot write /nonexistent-folder/x.mid: No such file or directory\n");
    EXPECT_FALSE(host_midi_file_is_open());
    // With no recording open the byte goes nowhere, and closing still answers true.
    host_midi_out(nullptr, 0x90, 0);
    EXPECT_TRUE(host_midi_file_close());
}

TEST(MidiFileOpen, ADiscardedRecordingLeavesNoTemporaryFile)
{
    fs::path folder =
        fs::temp_directory_path() / ("tessarin-midi-discard-" + std::to_string(os_process_id()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string target = (folder / "x.mid").string();
    host_mt32_reset();
    host_midi_file_discard();
    ASSERT_TRUE(host_midi_file_open(target.c_str()));
    // A whole note goes in first, so there is something to discard. The folder belongs to this
    // case alone, so a leftover shows whatever its name.
    host_midi_out(nullptr, 0x90, 0);
    host_midi_out(nullptr, 0x3C, 0);
    host_midi_out(nullptr, 0x64, 0);
    host_midi_file_discard();
    EXPECT_FALSE(host_midi_file_is_open());
    EXPECT_TRUE(fs::is_empty(folder));
    fs::remove_all(folder);
}

} // namespace
