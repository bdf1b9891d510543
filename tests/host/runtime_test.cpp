// The host as the game sees it while it runs: screenshots and picture dumps
// of mode 13h and planar pictures, the WAV recording, scripted key words,
// scan codes, taps and joystick states, memory dumps, the frame limit, the
// fast clock and the three scaling methods' geometry.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "machine/pc/fatal.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/vga.h"
#include "machine/programs/module_records.h"
#include "os/os.h"
#include "tests/host/host_runner.h"
#include "tests/host/runtime_kit.h"

namespace {

// The casts to uint8_t keep a byte of 80h or more from sign-extending over the other half. The
// bytes 20 D1 give D120h, which the last cast turns into -12000. The caller checks the length
// first, as at + 1 is read unchecked.
int16_t le16(const std::string& bytes, size_t at)
{
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// The top two of the six bits are repeated at the bottom, so the range ends meet: 0 stays 0, 63
// gives 252 + 3 = 255, and 32 gives 128 + 2 = 130.
uint8_t widened(uint8_t six_bits)
{
    return static_cast<uint8_t>(six_bits * 4 + six_bits / 16);
}

// Keys the game has by the end of each frame.
int frames_reading_keys(HostInterface* host, int frames)
{
    // Counting from 1 makes f the same number that the scripts use for a frame, so the printed
    // lines can be compared with the entries directly.
    for (int f = 1; f <= frames; ++f) {
        host->present_frame(host->user_data);
        // The queue is drained before the next frame is presented. A key left in it would be
        // printed under a later frame's number.
        while (host->key_available(host->user_data))
            stub_say("frame %d key %04X", f, host->key_read(host->user_data));
    }
    return 0;
}

TEST(HostRuntime, AScreenshotOfModeThirteenWithTheVgaDump)
{
    HostRunner runner;
    runner.set_env("TESSARIN_SHOTS", "2");
    // Set, and empty where the system keeps empty variables (Windows does not).
    runner.set_env("TESSARIN_DEBUGVGA", OS_WINDOWS ? "1" : "");
    // The game side draws and presents, and the checks after run() see no more than the files and
    // the error text it leaves behind.
    runner.set_game([](HostInterface* host) {
        vga_set_mode(0x13);
        stub_draw_card();
        // Colour 5 is changed after the card is drawn, so the picture has to follow the DAC as it
        // stands at the frame and not a fixed palette.
        vga_dac[5][0] = 63;
        vga_dac[5][1] = 0;
        vga_dac[5][2] = 32;
        for (int f = 0; f < 3; ++f)
            host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string ppm = runner.read_file("2.ppm");
    // 15 bytes of header and 320 * 200 * 3 = 192000 bytes of pixels.
    ASSERT_EQ(ppm.size(), 192015u);
    EXPECT_EQ(ppm.substr(0, 15), "P6 320 200 255\n");
    // The card's bars are 20 pixels wide: 19 and 20 lie on either side of the first edge, 100
    // starts the altered bar 5, and 319 is the last pixel of bar 15.
    for (int x : {0, 19, 20, 100, 319}) {
        int colour = x / 20;
        // The expected values are six-bit DAC values. Bar 15 has 60, 63 - 60 = 3 and 255 & 63 =
        // 63, and bar 5 has the three values set by the game above.
        const uint8_t r = colour == 5 ? 63 : static_cast<uint8_t>((colour * 4) & 63);
        const uint8_t g = colour == 5 ? 0 : static_cast<uint8_t>(63 - colour * 4);
        const uint8_t b = colour == 5 ? 32 : static_cast<uint8_t>((colour * 17) & 63);
        // The last row is sampled, so a picture cut short or shifted shows up. For x = 319 the
        // offset is 15 + 63999 * 3 = 192012, the file's last three bytes.
        size_t at = 15 + (199 * 320 + x) * 3;
        EXPECT_EQ(static_cast<uint8_t>(ppm[at]), widened(r)) << x;
        EXPECT_EQ(static_cast<uint8_t>(ppm[at + 1]), widened(g)) << x;
        EXPECT_EQ(static_cast<uint8_t>(ppm[at + 2]), widened(b)) << x;
    }
    // DAC (63, 0, 32) widens to FF 00 82.
    size_t at = 15 + 100 * 3;
    EXPECT_EQ(static_cast<uint8_t>(ppm[at]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(ppm[at + 1]), 0x00);
    EXPECT_EQ(static_cast<uint8_t>(ppm[at + 2]), 0x82);
    // Frame 1 was presented but is not in the list, so nothing may have been written for it.
    EXPECT_FALSE(runner.read_file("1.ppm").size() > 0);
    EXPECT_TRUE(contains(run.err, "frame 2: mode 13 planar 0 start 0000 offset 28 planes ")) << run.err;
    // The dump's colour count is of the planes, which mode 13h leaves empty.
    EXPECT_TRUE(contains(run.err, "  index 00: 64000 pixels, DAC 00 3F 00\n")) << run.err;
}

TEST(HostRuntime, APlanarPictureIsShownFromThePlanes)
{
    HostRunner runner;
    // Both kinds of picture are asked for at the same frame, so that their files can be compared
    // byte for byte.
    runner.set_env("TESSARIN_SHOTS", "1");
    runner.set_env("TESSARIN_PICTURES", "1");
    runner.set_game([](HostInterface* host) {
        stub_draw_card(); // the bytes at A000h, which must not be shown
        vga_set_mode(0x0D);
        // With each attribute register holding its own number, a colour put together from the
        // planes goes to the DAC entry of the same number.
        for (int i = 0; i < 16; ++i)
            vga_registers.attribute[i] = static_cast<uint8_t>(i);
        // The colour plane enable register: a clear bit here would take that plane's bit out of
        // the colour.
        vga_registers.attribute[0x12] = 0x0F;
        // The row offset counts words, so 20 makes the 40 bytes per row that the loop below
        // writes.
        vga_registers.crtc[0x13] = 20;
        for (int row = 0; row < 200; ++row) {
            for (int column = 0; column < 40; ++column) {
                int colour = (column + 3) % 16; // an 8-pixel bar each
                // Plane p holds bit p of the colour, and one byte covers eight pixels. Colour 5
                // puts FF in planes 0 and 2 and 00 in planes 1 and 3.
                for (int plane = 0; plane < 4; ++plane)
                    vga_planes[plane][row * 40 + column] = ((colour >> plane) & 1) ? 0xFF : 0x00;
            }
        }
        host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string shot = runner.read_file("1.ppm");
    std::string picture = runner.read_file("pic-1.ppm");
    ASSERT_EQ(shot.size(), 192015u);
    EXPECT_EQ(shot, picture);
    for (int x : {0, 7, 8, 100, 319}) {
        // The same formula as in the game, from the pixel's byte column: x = 7 is still colour 3,
        // x = 8 is colour 4, and x = 319 is column 39, so 42 % 16 = 10.
        int colour = (x / 8 + 3) % 16;
        size_t at = 15 + (10 * 320 + x) * 3;
        EXPECT_EQ(static_cast<uint8_t>(shot[at]), widened(static_cast<uint8_t>((colour * 4) & 63))) << x;
        EXPECT_EQ(static_cast<uint8_t>(shot[at + 1]), widened(static_cast<uint8_t>(63 - colour * 4))) << x;
    }
}

TEST(HostRuntime, TheWavRecordingFollowsTheBlocks)
{
    HostRunner runner;
    runner.set_env("TESSARIN_WAV", "tone.wav");
    // The recording has to keep the full 12000 whatever this setting does to the sound that is
    // played.
    runner.write_file("Tessarin.ini", "[General]\nvolume = 7\n");
    runner.set_game([](HostInterface* host) {
        static int16_t block[5000];
        // A square wave that changes sign at each 50th sample, beginning with -12000. A lost or
        // repeated sample moves the edges and shows in the checks below.
        for (int i = 0; i < 5000; ++i)
            block[i] = static_cast<int16_t>((i / 50) % 2 ? 12000 : -12000);
        host->sound_out(host->user_data, block, 630);
        // Counts of zero and below have to add nothing. Otherwise the next block would not start
        // at frame 630 of the file.
        host->sound_out(host->user_data, block, 0);
        host->sound_out(host->user_data, block, -3);
        // This asks for 5000 samples where 4370 remain from block + 630, so the host's cut also
        // keeps the reading inside the array. Starting at 630 continues the wave, which makes
        // frame i of the file equal to block[i].
        host->sound_out(host->user_data, block + 630, 5000 - 630 + 630); // cut to 4096
        host->midi_out(host->user_data, 0x90, 100);
        host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::string wav = runner.read_file("tone.wav");
    const uint32_t frames = 630 + 4096;
    // A frame is two 16-bit samples, so 4726 frames take 18904 bytes after the 44 of the header.
    ASSERT_EQ(wav.size(), 44u + frames * 4);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF size leaves out its own first 8 bytes, so 44 - 8 = 36 header bytes are counted with
    // the samples.
    EXPECT_EQ(le32(wav, 4), frames * 4 + 36);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    // Two 16-bit fields are read as one number: format 1, which is PCM, in the low half and 2
    // channels in the high half.
    EXPECT_EQ(le32(wav, 20), 1u | (2u << 16));
    EXPECT_EQ(le32(wav, 24), OUTPUT_RATE);
    EXPECT_EQ(le32(wav, 28), 176400u);
    // Again two fields in one: 4 bytes to a frame in the low half, 16 bits to a sample in the high
    // half.
    EXPECT_EQ(le32(wav, 32), 4u | (16u << 16));
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), frames * 4);
    // Both channels carry the mono sample, before the volume.
    for (uint32_t i : {0u, 49u, 50u, 629u, 630u, 700u, frames - 1}) {
        // Frames 49 and 50 straddle a change of sign, 629 and 630 the seam between the two blocks,
        // and frames - 1 is the last one kept.
        int16_t expected = static_cast<int16_t>((i / 50) % 2 ? 12000 : -12000);
        EXPECT_EQ(le16(wav, 44 + 4 * i), expected) << i;
        EXPECT_EQ(le16(wav, 46 + 4 * i), expected) << i;
    }
    // sox reads it too where it runs; on Windows the fields above, worked
    // out from the format, stand alone.
    for (const char* option : {"-r", "-c", "-s"}) {
        if (OS_WINDOWS)
            break;
        // The error stream is joined to the output, so a sox that is missing or refuses the file
        // leaves its own words in the failed comparison.
        std::string info =
            shell_output(std::string("sox --i ") + option + " '" + runner.path("tone.wav") + "' 2>&1");
        // The second letter of the option picks the expected answer: the rate, the channels, or
        // the samples in one channel, which is 4726.
        EXPECT_EQ(info, option[1] == 'r'   ? "44100\n"
                        : option[1] == 'c' ? "2\n"
                                           : std::to_string(frames) + "\n");
    }
}

TEST(HostRuntime, AWavFileThatCannotBeWrittenIsReported)
{
    HostRunner runner;
    runner.set_env("TESSARIN_WAV", "no/such/folder/tone.wav");
    runner.set_game([](HostInterface* host) {
        int16_t block[10] = {};
        host->sound_out(host->user_data, block, 10);
        return 0;
    });
    HostRun run = runner.run({"."});
    // A recording that cannot be opened costs the recording and not the run: the game still ends
    // with 0.
    EXPECT_EQ(run.exit_code, 0);
    // The text is compared up to the last colon, and the reason printed after it is left open.
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write no/such/folder/tone.wav: ")) << run.err;
}

// A file cannot be created under the name of an existing folder, so the folder has to be in place
// before the run starts.
TEST(HostRuntime, ScreenshotsThatCannotBeWrittenAreReported)
{
    HostRunner runner;
    runner.set_env("TESSARIN_SHOTS", "1");
    std::filesystem::create_directory(runner.path("1.ppm")); // a folder in the file's place
    runner.set_game([](HostInterface* host) {
        host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write 1.ppm: ")) << run.err;
}

TEST(HostRuntime, ScriptedKeyWordsAndTaps)
{
    HostRunner runner;
    // Two words share frame 2, and just the first of them reaches the game. The second is searched
    // for in the whole output below, so it may not turn up at a later frame either.
    runner.set_env("TESSARIN_KEYS", "2:1c0d, 2:011b,4:3b00");
    // Taps name keys, and the game gets them as BIOS key words: alt+q comes as 1000 with no
    // character in the low byte, F1 as 3B00, Return as 1C0D. Unlike the two key words above, both
    // taps of frame 6 arrive.
    runner.set_env("TESSARIN_TAPS", "5:alt+q 6:F1 6:Return");
    runner.set_game([](HostInterface* host) { return frames_reading_keys(host, 8); });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The five lines are compared as one piece, so a stray key in between, at frame 3 for
    // instance, would fail the test as well.
    EXPECT_TRUE(contains(run.err, "stub: frame 2 key 1C0D\nstub: frame 4 key 3B00\n"
                                  "stub: frame 5 key 1000\nstub: frame 6 key 3B00\nstub: frame 6 key 1C0D\n"))
        << run.err;
    EXPECT_FALSE(contains(run.err, "011B"));
}

TEST(HostRuntime, AMalformedScriptRunsNoneOfItsEntries)
{
    struct Case {
        const char* variable;
        const char* value;
        const char* message;
    };
    // A good entry stands after the bad one in the first case and before it in the other two, so
    // neither order may let it through.
    const Case cases[] = {
        {"TESSARIN_KEYS", "2:zz 3:1c0d",
         "tessarin: TESSARIN_KEYS: entry 1, \"2:zz\", is not frame:word (a key word 0 to FFFF): the script "
         "is "
         "not used\n"},
        {"TESSARIN_TAPS", "2:F1 3:NoSuchKey",
         "tessarin: TESSARIN_TAPS: entry 2, \"3:NoSuchKey\", names no key SDL knows: the script is not "
         "used\n"},
        {"TESSARIN_SHOTS", "1 2:zz", "tessarin: TESSARIN_SHOTS: entry 2, \"2:zz\", is not a frame number"},
    };
    for (const Case& c : cases) {
        // A new runner for each case keeps one case's variable and files out of the next.
        HostRunner runner;
        runner.set_env(c.variable, c.value);
        runner.set_game([](HostInterface* host) { return frames_reading_keys(host, 4); });
        HostRun run = runner.run({"."});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_TRUE(contains(run.err, c.message)) << c.variable << ": " << run.err;
        // Four frames go past the good entries at frames 2 and 3, so silence here means that they
        // were dropped and not merely late.
        EXPECT_FALSE(contains(run.err, "stub: frame")) << c.variable << ": " << run.err;
        // In the third case the valid entry asks for a picture at frame 1, which must not be taken
        // either.
        EXPECT_TRUE(runner.read_file("1.ppm").empty()) << c.variable;
    }
}

TEST(HostRuntime, SixteenKeysBetweenReadsKeepFifteen)
{
    HostRunner runner;
    std::string keys;
    // The decimal digits are read back as hexadecimal words, so frame 1 gets 1000h and frame 16
    // gets 1015h.
    for (int i = 0; i < 16; ++i)
        keys += std::to_string(i + 1) + ":" + std::to_string(1000 + i) + " ";
    runner.set_env("TESSARIN_KEYS", keys);
    runner.set_game([](HostInterface* host) {
        // Nothing is read during these frames, so the keys pile up in the queue.
        for (int f = 0; f < 16; ++f)
            host->present_frame(host->user_data);
        int n = 0;
        uint16_t last = 0;
        while (host->key_available(host->user_data)) {
            last = host->key_read(host->user_data);
            ++n;
        }
        // The last key read is the fifteenth, 1014, so a full queue drops the newcomer and keeps
        // the oldest. Reading the queue when it is empty gives 0 and does not wait.
        stub_say("%d keys, the last %04X, then %04X", n, last, host->key_read(host->user_data));
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: 15 keys, the last 1014, then 0000")) << run.err;
}

TEST(HostRuntime, ScanCodesReachTheModulesKeyboard)
{
    HostRunner runner;
    // Plus is a key going down and minus one coming up, with e marking an extended code. The last
    // entry releases a key that was not pressed before.
    runner.set_env("TESSARIN_SCANS", "2:+1c 3:-1c 4:+e48 5:-2a");
    runner.set_game([](HostInterface* host) {
        const ModuleKeyboardRecord& r = duel_keyboard_record;
        keyboard_record = &r;
        keyboard_data_segment = 0x3000;
        // Interrupt 9 has its vector at 9 * 4 = 24h, the offset word first and the segment after
        // it.
        pc_write16(0, 0x24, r.handler_offset);
        pc_write16(0, 0x26, r.handler_segment);
        for (int f = 1; f <= 5; ++f) {
            host->present_frame(host->user_data);
            // The flags are read back from the data segment set above after each frame, so a line
            // shows what that frame's code did to them.
            stub_say("frame %d enter %02X last %02X", f, pc_read8(0x3000, r.enter_flag_offset),
                     pc_read8(0x3000, r.last_scan_offset));
        }
        return 0;
    });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: frame 2 enter FF")) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: frame 3 enter 00"));
    // The extended code leaves 48 as the last code and does not disturb the Enter flag.
    EXPECT_TRUE(contains(run.err, "stub: frame 4 enter 00 last 48"));
    // A release is stored with the top bit set: 2A + 80 = AA.
    EXPECT_TRUE(contains(run.err, "stub: frame 5 enter 00 last AA"));
}

TEST(HostRuntime, MemoryDumps)
{
    HostRunner runner;
    // Apart from the frame, the numbers are hexadecimal: 10000 asks for 65536 bytes and is cut to
    // 1000h = 4096. Two entries share frame 3, and both are printed, in the order given.
    runner.set_env("TESSARIN_PEEK", "3:1942:0:4 3:FFFF:FFFE:4 4:0:0:10000 5:0:0:1");
    runner.set_game([](HostInterface* host) {
        const uint8_t bytes[] = {0x11, 0x22, 0x33, 0x44};
        for (int i = 0; i < 4; ++i) {
            pc_write8(0x1942, static_cast<uint16_t>(i), bytes[i]);
            // The cast wraps the offset inside the segment: the four bytes go to FFFE, FFFF, 0000
            // and 0001. The dump has to wrap in the same way to print A0 to A3 in a row.
            pc_write8(0xFFFF, static_cast<uint16_t>(0xFFFE + i), static_cast<uint8_t>(0xA0 + i));
        }
        for (int f = 0; f < 5; ++f)
            host->present_frame(host->user_data);
        return 0;
    });
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "peek 3 1942:0000 11 22 33 44\npeek 3 FFFF:FFFE A0 A1 A2 A3\n")) << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: TESSARIN_PEEK: 4: a count of 10000 bytes is cut to 1000\n"));
    // Without such a line find gives npos and substr throws, which also fails the test.
    std::string line4 = run.err.substr(run.err.find("peek 4 "));
    // Each byte prints as a space and two digits, so the line is 16 + 3 * 4096 = 12304 characters
    // long.
    EXPECT_EQ(line4.find('\n'), std::string("peek 4 0000:0000").size() + 3 * 4096);
}

TEST(HostRuntime, TheFrameLimitEndsTheRunWithCompleteRecordings)
{
    for (const char* limit : {"3", "0"}) {
        HostRunner runner;
        runner.set_env("TESSARIN_FRAMES", limit);
        runner.set_env("TESSARIN_WAV", "run.wav");
        runner.set_env("TESSARIN_PICTURES", "1");
        runner.set_game([](HostInterface* host) {
            int16_t block[630] = {};
            for (int f = 1; f <= 10; ++f) {
                // The sound goes out before the frame is presented, so the frame that ends the run
                // still has its block in the recording.
                host->sound_out(host->user_data, block, 630);
                stub_say("frame %d", f);
                // At the limit the run ends inside this call. With a limit of 3, "frame 3" is
                // printed and "frame 4" is not.
                host->present_frame(host->user_data);
            }
            // The loop goes well past both limits, so this 5 would become visible if the limit did
            // not end the run. The exit code has to be 0 instead.
            return 5;
        });
        HostRun run = runner.run({"."});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        // A limit of 0 still lets the game reach its first frame, so it leaves one block of sound,
        // as a limit of 1 would.
        int frames = std::atoi(limit) == 0 ? 1 : 3;
        EXPECT_TRUE(contains(run.err, "stub: frame " + std::to_string(frames) + "\n")) << run.err;
        EXPECT_FALSE(contains(run.err, "stub: frame " + std::to_string(frames + 1) + "\n")) << run.err;
        std::string wav = runner.read_file("run.wav");
        ASSERT_EQ(wav.size(), 44u + 630u * 4 * frames);
        // The header's data size has to match as well, which shows that the recording was closed
        // properly and not just cut off.
        EXPECT_EQ(le32(wav, 40), 630u * 4 * frames);
        // The limit's frame is not presented.
        EXPECT_EQ(runner.read_file("pic-1.ppm").empty(), frames == 1) << limit;
    }
}

TEST(HostRuntime, TheJoystickScriptAndTheSwitch)
{
    HostRunner runner;
    runner.set_env("TESSARIN_JOY", "0:0,0,0 3:-32768,0,1 5:40000,-5,2");
    auto game = [](HostInterface* host) {
        // With the /NJ switch the host leaves this pointer null, so a game has to test it before
        // calling.
        if (!host->joystick_read) {
            stub_say("no joystick");
            return 0;
        }
        // The state is read before the frame is presented, so f is the number of frames presented
        // so far and the first reading falls on frame 0.
        for (int f = 0; f <= 5; ++f) {
            // Starting from 1 shows that a centred stick really writes its zeros.
            int32_t x = 1, y = 1;
            int32_t buttons = host->joystick_read(host->user_data, &x, &y);
            stub_say("frame %d joystick %d %d %d", f, x, y, buttons);
            host->present_frame(host->user_data);
        }
        return 0;
    };
    runner.set_game(game);
    HostRun run = runner.run({"."});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "stub: frame 2 joystick 0 0 0\nstub: frame 3 joystick -32768 0 1\n"
                                  "stub: frame 4 joystick -32768 0 1\nstub: frame 5 joystick 32767 -5 2\n"))
        << run.err;
    EXPECT_TRUE(contains(run.err, "tessarin: TESSARIN_JOY: 5: 40000,-5,2 is clamped to 32767,-5,2"));
    // The second run adds the switch, which has to win over the joystick script.
    run = runner.run({".", "/NJ"});
    EXPECT_TRUE(contains(run.err, "stub: no joystick")) << run.err;
}

TEST(HostRuntime, WithoutADeviceTheJoystickAnswersMinusOne)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        // The 7s have to survive: with no device the call answers -1 and writes neither position.
        int32_t x = 7, y = 7;
        stub_say("joystick %d %d %d", host->joystick_read(host->user_data, &x, &y), x, y);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: joystick -1 7 7")) << run.err;
}

TEST(HostRuntime, TheFastClock)
{
    HostRunner runner;
    // Set, and empty where the system keeps empty variables (Windows does not).
    runner.set_env("TESSARIN_FAST", OS_WINDOWS ? "1" : "");
    runner.set_game([](HostInterface* host) {
        void* u = host->user_data;
        // With the fast clock a reading moves the time on by 20 and returns the new value, so the
        // first two give 20 and 40.
        uint64_t a = host->now_us(u);
        uint64_t b = host->now_us(u);
        // After this hint the next reading moves on by 10 instead of 20, from 40 to 50. The one
        // after it is back to 20.
        host->fast_poll_hint(u, 0x072B);
        uint64_t c = host->now_us(u);
        uint64_t d = host->now_us(u);
        // This value brings no shorter step: the clock goes from 70 to 90 as usual.
        host->fast_poll_hint(u, 0x1234);
        uint64_t e = host->now_us(u);
        // Sleeping sets the clock to the requested time without waiting. From 90 it goes to 100,
        // and the reading after it gives 120; the next sleep gives 5020 likewise.
        host->sleep_until(u, 100);
        uint64_t g = host->now_us(u);
        host->sleep_until(u, 5000);
        uint64_t h = host->now_us(u);
        stub_say("clock %llu %llu %llu %llu %llu %llu %llu", static_cast<unsigned long long>(a),
                 static_cast<unsigned long long>(b), static_cast<unsigned long long>(c),
                 static_cast<unsigned long long>(d), static_cast<unsigned long long>(e),
                 static_cast<unsigned long long>(g), static_cast<unsigned long long>(h));
        // SDL gives 0 to no device that it has opened, so 0 means the fast clock runs without
        // sound.
        stub_say("audio %u", audio_device);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: clock 20 40 50 70 90 120 5020\nstub: audio 0\n")) << run.err;
}

TEST(HostRuntime, TheRealClockAndSleeping)
{
    HostRunner runner;
    runner.set_game([](HostInterface* host) {
        void* u = host->user_data;
        uint64_t start = host->now_us(u);
        host->sleep_until(u, start + 900); // too near to sleep
        // Less than 900 means that the call came back before its time. Code that waits for an
        // exact moment has to keep reading the clock after it.
        uint64_t near = host->now_us(u) - start;
        uint64_t before = host->now_us(u);
        host->sleep_until(u, before + 30000);
        uint64_t slept = host->now_us(u) - before;
        // The sleep may end up to a millisecond early, and a busy machine may stretch it a good
        // deal. The temporary string behind c_str() lives until stub_say has returned.
        stub_say("near %s slept %s", near < 900 ? "short" : "long",
                 slept >= 29000 && slept < 200000 ? "ok" : std::to_string(slept).c_str());
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_TRUE(contains(run.err, "stub: near short slept ok")) << run.err;
}

// Right and bottom are the last pixels inside the box, so a width is right - left + 1. The -1
// stays when no coloured pixel was found.
struct Geometry {
    int left = -1, top = -1, right = -1, bottom = -1;
    int intermediate = 0; // pixels of none of the card's colours
};

// The picture's box in the window and how many of its pixels are blends.
Geometry measure_window()
{
    Geometry g;
    SDL_Surface* surface = SDL_GetWindowSurface(host_window);
    if (!surface)
        return g;
    std::vector<uint32_t> card;
    for (int i = 0; i < 16; ++i) {
        // The card's colours go through the surface's own pixel format, so they can be compared
        // with its raw pixels whatever the order of the channels.
        card.push_back(SDL_MapRGB(surface->format, widened(vga_dac[i][0]), widened(vga_dac[i][1]),
                                  widened(vga_dac[i][2])));
    }
    SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y) {
        // Rows are pitch bytes apart, which can be more than the width times four, so the step is
        // made in bytes before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                            y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            uint32_t pixel = row[x] & 0x00FFFFFFu;
            // Black counts as the border around the picture. The card has no black of its own,
            // since its green is 63 - 4 * colour and so at least 3.
            if (pixel == 0)
                continue;
            if (g.left < 0 || x < g.left)
                g.left = x;
            if (x > g.right)
                g.right = x;
            // Rows are visited from the top, so the first hit fixes the top and the latest one the
            // bottom. Left and right need a comparison in each row.
            if (g.top < 0)
                g.top = y;
            g.bottom = y;
            bool known = false;
            for (uint32_t c : card)
                known = known || (c & 0x00FFFFFFu) == pixel;
            g.intermediate += known ? 0 : 1;
        }
    }
    SDL_UnlockSurface(surface);
    return g;
}

TEST(HostRuntime, ScalingGeometryAndMethods)
{
    struct Case {
        const char* settings;
        // The expected box in window pixels. Without aspect correction 320 by 200 fits 3.125 times
        // across and 3.5 times down: whole steps give 3, so 960 by 600 at (1000 - 960) / 2 = 20,
        // and free scaling gives 1000 by 625.
        int left, top, width, height;
    };
    std::vector<int> blend_counts;
    // A 1000 by 700 window.
    const Case cases[] = {
        {"use_correct_aspect_ratio = false\nuse_integer_scaling = true\n", 20, 50, 960, 600},
        {"use_correct_aspect_ratio = false\nuse_integer_scaling = false\n", 0, 37, 1000, 625},
        {"use_correct_aspect_ratio = true\nuse_integer_scaling = true\n", 180, 110, 640, 480},
        {"use_correct_aspect_ratio = true\nuse_integer_scaling = false\n", 33, 0, 933, 700},
    };
    // With aspect correction the picture counts as 320 by 240. In 700 lines it fits twice in whole
    // steps, 640 by 480, or freely as 700 * 4 / 3 = 933 by 700.
    for (const Case& c : cases) {
        for (const char* method : {"sharp", "fuzzy", "blurry"}) {
            HostRunner runner;
            runner.write_file("Tessarin.ini",
                              std::string("[General]\nwindow_width = 1000\nwindow_height = 700\n") +
                                  c.settings + "scaling_type = " + method + "\n");
            runner.set_game([](HostInterface* host) {
                host_renderer_open();
                // Edges across and down, so every method's filtering shows.
                stub_draw_card();
                // The colours move on by one bar at each 25 rows, which makes the horizontal
                // edges. The card drawn before still supplies the palette.
                for (int y = 0; y < 200; ++y) {
                    for (int x = 0; x < 320; ++x)
                        *pc_mem(0xA000, static_cast<uint16_t>(y * 320 + x)) =
                            static_cast<uint8_t>((x / 20 + y / 25) & 15);
                }
                host->present_frame(host->user_data);
                // The window is measured after the frame is presented and from inside the game, as
                // the host's window has to be open for it.
                Geometry g = measure_window();
                stub_say("box %d %d %d %d blends %d target %d", g.left, g.top, g.right - g.left + 1,
                         g.bottom - g.top + 1, g.intermediate, fuzzy_target ? 1 : 0);
                return 0;
            });
            HostRun run = runner.run({"."});
            ASSERT_EQ(run.exit_code, 0) << run.err;
            int left = 0, top = 0, width = 0, height = 0, blends = 0, target = 0;
            size_t at = run.err.find("stub: box ");
            ASSERT_NE(at, std::string::npos) << run.err;
            std::sscanf(run.err.c_str() + at, "stub: box %d %d %d %d blends %d target %d", &left, &top,
                        &width, &height, &blends, &target);
            std::string label = std::string(c.settings) + method;
            // One pixel of play for the position and two for the size allow for rounding when the
            // picture is centred and scaled.
            EXPECT_NEAR(left, c.left, 1) << label;
            EXPECT_NEAR(top, c.top, 1) << label;
            EXPECT_NEAR(width, c.width, 2) << label;
            EXPECT_NEAR(height, c.height, 2) << label;
            EXPECT_EQ(target, std::string(method) == "fuzzy" ? 1 : 0) << label;
            if (std::string(method) == "sharp") {
                EXPECT_EQ(blends, 0) << label;
            } else {
                // Linear filtering blends the bars' edges; doubling first keeps
                // the fuzzy blend narrower than the blurry one.
                EXPECT_GT(blends, 0) << label;
            }
            blend_counts.push_back(blends);
        }
        // The methods run in the order sharp, fuzzy, blurry, so 1 and 2 are the fuzzy and blurry
        // counts. The list is cleared afterwards to keep these places right for the next case.
        EXPECT_LT(blend_counts[1], blend_counts[2]) << c.settings;
        blend_counts.clear();
    }
}

} // namespace

namespace {

TEST(HostRuntime, TheWavRecordingStopsAtTheFormatsLimit)
{
    HostRunner runner;
    runner.set_env("TESSARIN_WAV", "long.wav");
    runner.set_game([](HostInterface* host) {
        int16_t block[630] = {};
        host->sound_out(host->user_data, block, 630);
        // As if some 4 GiB had been recorded already.
        wav_frames = (0xFFFFFFFFu - 36u) / 4u - 10u;
        // Ten frames are left below the limit, so this block is cut after its tenth frame. The
        // block after it adds nothing.
        host->sound_out(host->user_data, block, 630);
        host->sound_out(host->user_data, block, 630);
        return 0;
    });
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.err,
                         "tessarin: long.wav has reached the WAV format's 4 GiB: the recording stops here\n"))
        << run.err;
    std::string wav = runner.read_file("long.wav");
    // The file itself stays small: the 630 frames really written first and the ten that still
    // fitted.
    ASSERT_EQ(wav.size(), 44u + 4u * (630 + 10));
    const uint32_t frames = (0xFFFFFFFFu - 36u) / 4u;
    // The limit is 1073741814 frames, which makes this field 4294967292. One more frame would
    // bring it to 2 to the power of 32, which reads as 0.
    EXPECT_EQ(le32(wav, 4), frames * 4 + 36);
    EXPECT_GE(le32(wav, 4), le32(wav, 40)); // no wrap-around
    EXPECT_EQ(le32(wav, 40), frames * 4);
}

TEST(HostRuntime, AFatalStateStillCompletesTheWav)
{
    HostRunner runner;
    runner.set_env("TESSARIN_WAV", "fatal.wav");
    // The return type is written out because the body has no return statement: pc_fatal does not
    // come back.
    runner.set_game([](HostInterface* host) -> int {
        int16_t block[630] = {};
        host->sound_out(host->user_data, block, 630);
        pc_fatal("recode: a test's impossible state\n");
    });
    HostRun run = runner.run({"."});
    EXPECT_NE(run.exit_code, 0);
    EXPECT_TRUE(contains(run.err, "recode: a test's impossible state\n")) << run.err;
    std::string wav = runner.read_file("fatal.wav");
    ASSERT_EQ(wav.size(), 44u + 4u * 630);
    // The data size is filled in although the game did not end by returning, so the file can be
    // played up to the fatal state.
    EXPECT_EQ(le32(wav, 40), 4u * 630);
}

} // namespace

namespace {

TEST(HostRecordings, AFailedStartKeepsTheLastRecordings)
{
    struct Case {
        const char* label;
        const char* video_driver;
        int result;
    };
    // The game's files missing, and SDL that cannot start.
    for (Case c : {Case{"missing files", "dummy", -1}, Case{"no SDL", "offscreen-no-such", 0}}) {
        HostRunner runner;
        // Both files exist before the run under the names it is told to record to, so opening them
        // too early would destroy them.
        runner.write_file("keep.wav", OLD_RECORDING);
        runner.write_file("keep.mid", OLD_RECORDING);
        runner.set_env("TESSARIN_WAV", "keep.wav");
        runner.set_env("TESSARIN_MIDI", "keep.mid");
        runner.set_env("SDL_VIDEODRIVER", c.video_driver);
        // Being static, the result can be read by the game without a capture. It is initialised
        // once, so each pass assigns it anew.
        static int result;
        result = c.result;
        runner.set_game([](HostInterface*) { return result; });
        HostRun run = runner.run({"no-such-folder"});
        EXPECT_EQ(run.exit_code, 1) << c.label << ": " << run.err;
        EXPECT_EQ(runner.read_file("keep.wav"), OLD_RECORDING) << c.label;
        EXPECT_EQ(runner.read_file("keep.mid"), OLD_RECORDING) << c.label;
        // Besides sparing the old files, the failed start may not leave unfinished recordings next
        // to them.
        EXPECT_TRUE(leftovers(runner.folder()).empty()) << c.label;
    }
}

TEST(HostRecordings, AMidiFileThatCannotBeCreatedIsReported)
{
    HostRunner runner;
    runner.set_env("TESSARIN_MIDI", "no/such/folder/x.mid");
    HostRun run = runner.run({"."});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    // The reason is compared here too, up to the end of the line.
    EXPECT_TRUE(contains(run.err, "tessarin: cannot write no/such/folder/x.mid: No such file or directory\n"))
        << run.err;
}

} // namespace
