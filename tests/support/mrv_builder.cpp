// Builders of synthetic sound-driver images and the two ways the machine
// calls a driver entry.
#include "tests/support/mrv_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "machine/pc/cpu.h"
#include "machine/pc/memory.h"

// Builds a sound-driver image in a zero-filled byte vector, then copies it to segment D000h or
// writes it to a file. Code offsets count from the image's first byte and data offsets from the
// data paragraph; both kinds of write are checked against the image size and throw when outside
// it. The AdLib constructor fills its tables through these same writers, so a test can call
// instrument, mode or sequence afterwards to overwrite single parts before loading. The call
// helpers then run an entry on the emulated stack, and write_wav stores rendered sound.
MrvBuilder::MrvBuilder(uint32_t size, uint16_t data_paragraph)
    : bytes_(size, 0), data_paragraph_(data_paragraph)
{
}

void MrvBuilder::code8(uint16_t offset, uint8_t value)
{
    if (offset >= bytes_.size()) {
        throw std::out_of_range("mrv code offset");
    }
    bytes_[offset] = value;
}

void MrvBuilder::code16(uint16_t offset, uint16_t value)
{
    // Low byte first, as the 8086 reads words: D000h is stored as 00h, D0h.
    code8(offset, static_cast<uint8_t>(value));
    code8(static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

// Turns a data segment offset into an image index and checks the whole width at once, so a word or
// block that does not fit throws before any of its bytes is stored. With data paragraph 14Fh,
// offset 80 becomes 5360 + 80 = 5440.
uint32_t MrvBuilder::data_offset(uint16_t offset, uint32_t width) const
{
    uint32_t at = data_paragraph_ * 16u + offset;
    if (at + width > bytes_.size()) {
        throw std::out_of_range("mrv data offset");
    }
    return at;
}

void MrvBuilder::data8(uint16_t offset, uint8_t value)
{
    bytes_[data_offset(offset, 1)] = value;
}

void MrvBuilder::data16(uint16_t offset, uint16_t value)
{
    uint32_t at = data_offset(offset, 2);
    bytes_[at] = static_cast<uint8_t>(value);
    bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
}

void MrvBuilder::data_bytes(uint16_t offset, const std::vector<uint8_t>& bytes)
{
    uint32_t at = data_offset(offset, static_cast<uint32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes_[at + i] = bytes[i];
    }
}

void MrvBuilder::header(const std::vector<uint16_t>& entry_offsets)
{
    code16(40, 0xD000);
    code8(46, 0);
    code16(48, static_cast<uint16_t>(entry_offsets.size()));
    // Seven entries fill the words at 50 to 62, so code placed by a test must start at 64 or
    // later.
    for (size_t i = 0; i < entry_offsets.size(); ++i) {
        code16(static_cast<uint16_t>(50 + 2 * i), entry_offsets[i]);
    }
}

// The number n is itself the byte distance into a table of words, which is why it must be even: n
// = 2 in the table at 2043 writes the word at 2045.
void MrvBuilder::command(uint16_t table, uint16_t n, uint16_t handler)
{
    code16(static_cast<uint16_t>(table + n), handler);
}

void MrvBuilder::load() const
{
    // The whole 64 KB is cleared first, so a shorter image leaves no bytes of an earlier one
    // behind it.
    pc_fill(0xD000, 0, 0, 0x10000);
    pc_copy_in(0xD000, 0, bytes_.data(), static_cast<uint32_t>(bytes_.size()));
}

void MrvBuilder::write_file(const std::string& path) const
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    // A failed ASSERT returns from this function alone; the calling test goes on without the file.
    ASSERT_NE(out, nullptr) << path;
    std::fwrite(bytes_.data(), 1, bytes_.size(), out);
    std::fclose(out);
}

namespace {

// Driver-file places the builder fills (data segment offsets).
constexpr uint16_t DRUM_BITS = 6472;
constexpr uint16_t FNUMBERS = 6478;
constexpr uint16_t VOICE_OPERATORS = 6508;
constexpr uint16_t OPERATOR_OFFSETS = 6530;
constexpr uint16_t MODE_TABLE = 6391;
// Each table holds six modes of four bytes, hence the 24 bytes between them. The word at
// MODE_TABLE holds the offset of one of the three.
constexpr uint16_t MODE_TABLES[3] = {6395, 6419, 6443};
constexpr uint16_t END_SEQUENCE = 1544;

// The position in this list fixes the command number (2k for handler k). Inserting or reordering
// entries renumbers the commands after them, both in the table and in command_for.
const uint16_t handlers[47] = {
    521,  769,  784,  852,  876,  911,  946,  981,  1016, 1051, 1086, 1121, 1145, 1180, 1215, 1245,
    1275, 1315, 1405, 1457, 1509, 1561, 1613, 1700, 1711, 1752, 1765, 1778, 1791, 1804, 1817, 1844,
    1857, 1870, 1883, 1896, 1909, 1922, 1935, 1950, 1962, 1974, 1986, 2021, 2022, 2029, 2036,
};

const uint16_t fnumbers[12] = {0x157, 0x16B, 0x181, 0x198, 0x1B0, 0x1CA,
                               0x1E5, 0x202, 0x220, 0x241, 0x263, 0x287};

} // namespace

// The semitone must be 0 to 11; the index is not checked.
uint16_t adlib_fnumber(int semitone)
{
    return fnumbers[semitone];
}

// The octave serves directly as the chip's block. A4 is note 57: octave 4, semitone 9, F-number
// 241h = 577, so 577 * 49715.9 / 65536 gives about 437.7 Hz, slightly under the nominal 440.
double adlib_note_hz(uint8_t note)
{
    int octave = note / 12;
    // The chip's rate is its 3.579545 MHz clock / 72; F-number 2^(20 - block).
    return adlib_fnumber(note % 12) * (3579545.0 / 72.0) / std::pow(2.0, 20 - octave);
}

// The code part is 14F0h bytes, exactly 14Fh paragraphs, so the 7168 data bytes start right behind
// it.
AdlibMrvBuilder::AdlibMrvBuilder() : MrvBuilder(0x14F0 + 7168, 0x14F)
{
    header({2137, 2152, 2182, 2202, 2215, 2342, 2357});
    for (int k = 0; k < 47; ++k) {
        command(2043, static_cast<uint16_t>(2 * k), handlers[k]);
    }
    const uint8_t drums[5] = {0x10, 0x08, 0x04, 0x02, 0x01};
    for (int d = 0; d < 5; ++d) {
        data8(static_cast<uint16_t>(DRUM_BITS + d), drums[d]);
    }
    for (int s = 0; s < 12; ++s) {
        data16(static_cast<uint16_t>(FNUMBERS + 2 * s), fnumbers[s]);
    }
    // Voices 0..5 on channels 0..5 with their operator pairs; 6 the bass
    // drum (channel 6); 7..10 single rhythm operators, their second number
    // naming no operator.
    const uint8_t ops[11][2] = {{0, 3},   {1, 4},   {2, 5},   {6, 9},   {7, 10}, {8, 11},
                                {12, 15}, {16, 18}, {14, 18}, {17, 18}, {13, 18}};
    for (int v = 0; v < 11; ++v) {
        data8(static_cast<uint16_t>(VOICE_OPERATORS + 2 * v), ops[v][0]);
        data8(static_cast<uint16_t>(VOICE_OPERATORS + 2 * v + 1), ops[v][1]);
    }
    const uint8_t offsets[18] = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21};
    for (int o = 0; o < 18; ++o) {
        data8(static_cast<uint16_t>(OPERATOR_OFFSETS + o), offsets[o]);
    }
    // Operator number 18, the second number of voices 7 to 10, finds FFh here instead of a
    // register offset.
    for (int o = 18; o < 22; ++o) {
        data8(static_cast<uint16_t>(OPERATOR_OFFSETS + o), 0xFF);
    }

    AdlibInstrument sine;
    // Level 0 silences the modulator, so the carrier sounds unmodulated.
    sine.modulator.level = 0;
    instrument(0, sine);
    AdlibInstrument effect = sine;
    effect.modulator.effect_count = 10;
    effect.modulator.effect_mask = 0x003F;
    effect.modulator.effect_base = 0x1100; // block 4, F-number 100h
    effect.modulator.effect_step = 4;
    instrument(1, effect);

    sequence(END_SEQUENCE, {0x00, 0x00});
    data16(MODE_TABLE, MODE_TABLES[0]);
    // All three tables are filled, so switching the word at MODE_TABLE to another table still
    // finds valid sequence offsets for every mode.
    for (uint16_t table : MODE_TABLES) {
        for (int m = 0; m < 6; ++m) {
            mode(table, m, END_SEQUENCE, END_SEQUENCE);
        }
    }
    sequence(4526,
             {0xFC, 0x00, 0xF9, 0x3F, 20, ADLIB_NOTE_A4, 20, ADLIB_NOTE_C5, 20, ADLIB_NOTE_E5, 0x00, 0x00});
    sequence(4552, {0x00, 0x00});
    sequence(4596, {0x00, 0x00});
}

// An instrument takes 44 bytes from offset 80: 22 for the modulator, then 22 for the carrier, each
// 16 single bytes and three words. Instrument 1's carrier starts at 80 + 44 + 22 = 146. Numbers 0
// to 32 end below the ending sequence at 1544; 33 would overwrite it.
void AdlibMrvBuilder::instrument(int i, const AdlibInstrument& value)
{
    uint16_t base = static_cast<uint16_t>(80 + 44 * i);
    const AdlibInstrumentHalf* halves[2] = {&value.modulator, &value.carrier};
    for (int k = 0; k < 2; ++k) {
        const AdlibInstrumentHalf& h = *halves[k];
        uint16_t at = static_cast<uint16_t>(base + 22 * k);
        data_bytes(at, {h.attack, h.decay, h.sustain, h.release, h.sustaining, h.key_scale_rate, h.level,
                        h.key_scale_level, h.waveform, h.multiple, h.feedback, h.tremolo, h.vibrato, h.fm,
                        h.effect_count, 0});
        data16(static_cast<uint16_t>(at + 16), h.effect_mask);
        data16(static_cast<uint16_t>(at + 18), h.effect_base);
        data16(static_cast<uint16_t>(at + 20), h.effect_step);
    }
}

// Handler 1457 is entry 19 and answers 38. An unknown offset throws, so a mistyped handler cannot
// pass as some other command.
uint16_t AdlibMrvBuilder::command_for(uint16_t handler)
{
    for (int k = 0; k < 47; ++k) {
        if (handlers[k] == handler) {
            return static_cast<uint16_t>(2 * k);
        }
    }
    throw std::out_of_range("no such AdLib handler");
}

// Keep m within 0 to 5: mode 6 of the first table would land at 6419, which is mode 0 of the
// second.
void AdlibMrvBuilder::mode(uint16_t table, int m, uint16_t s0, uint16_t s1)
{
    data16(static_cast<uint16_t>(table + 4 * m), s0);
    data16(static_cast<uint16_t>(table + 4 * m + 2), s1);
}

uint16_t sdrv_game_call(void (*entry)(int), int index, uint16_t argument)
{
    pc_push(argument);
    uint16_t sp_before = cpu.sp;
    pc_push(0x27CC);
    pc_push(0x0123);
    entry(index);
    // The entry has to raise SP by the four bytes of segment and offset pushed above, leaving the
    // argument on top for the pop below.
    EXPECT_EQ(cpu.sp, sp_before) << "the far return pops the caller's address";
    pc_pop();
    return cpu.ax;
}

uint16_t sdrv_timer_call(void (*entry)(int), int index)
{
    // Restoring the saved registers also drops the two pushed words, so SP is right whether or not
    // the entry popped them. AX has to be read before that; changes to memory remain.
    CpuState saved = cpu;
    pc_push(0x1234);
    pc_push(0x0000);
    entry(index);
    uint16_t ax = cpu.ax;
    cpu = saved;
    return ax;
}

void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    // The bytes are split by hand, so the file is little-endian on any host.
    auto u32 = [out](uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, out);
    };
    auto u16 = [out](uint16_t v) {
        uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, out);
    };
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    std::fwrite("RIFF", 1, 4, out);
    // The RIFF size leaves out its own 8-byte chunk head: 4 for WAVE, 24 for the format chunk and
    // 8 for the data chunk's head make 36.
    u32(36 + data_bytes);
    std::fwrite("WAVEfmt ", 1, 8, out);
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<uint32_t>(rate));
    // Bytes per second: one channel of two bytes, so 88200 at 44100 Hz.
    u32(static_cast<uint32_t>(rate * 2));
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, out);
    u32(data_bytes);
    for (int16_t s : samples) {
        u16(static_cast<uint16_t>(s));
    }
    std::fclose(out);
}
