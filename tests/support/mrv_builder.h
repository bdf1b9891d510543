// Synthetic images of the game's resident sound-driver files (the *.MRV
// loaded at D000h): a code segment from the file's first byte with the
// resident driver header and the command table, and a data segment some
// paragraphs in with the driver's variables, tables and sequences. The
// generic builder lays out any driver; AdlibMrvBuilder fills an AAUDIO.MRV
// with working tables, a small instrument bank and a short tune.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine/pc/pc_facts.h"

class MrvBuilder {
  public:
    // data_paragraph: the data segment's distance from D000h in paragraphs.
    MrvBuilder(uint32_t size, uint16_t data_paragraph);

    uint16_t data_segment() const { return static_cast<uint16_t>(0xD000 + data_paragraph_); }

    void code8(uint16_t offset, uint8_t value);
    void code16(uint16_t offset, uint16_t value);
    void data8(uint16_t offset, uint8_t value);
    void data16(uint16_t offset, uint16_t value);
    void data_bytes(uint16_t offset, const std::vector<uint8_t>& bytes);

    // The resident driver header: first entry number (+46), entry count
    // (+48), the entry offsets (words from +50), the code segment (+40).
    void header(const std::vector<uint16_t>& entry_offsets);
    // The command table: the handler offset for the even number n.
    void command(uint16_t table, uint16_t n, uint16_t handler);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // Zeroes the D000h segment and copies the image to D000:0000, as the
    // machine's start does.
    void load() const;
    void write_file(const std::string& path) const;

  private:
    uint32_t data_offset(uint16_t offset, uint32_t width) const;
    std::vector<uint8_t> bytes_;
    uint16_t data_paragraph_;
};

// One half of an AdLib instrument (the modulator's or the carrier's).
struct AdlibInstrumentHalf {
    uint8_t attack = 15, decay = 0, sustain = 0, release = 15;
    uint8_t sustaining = 1, key_scale_rate = 0;
    uint8_t level = 63; // 63 loudest
    uint8_t key_scale_level = 0, waveform = 0, multiple = 1, feedback = 0;
    uint8_t tremolo = 0, vibrato = 0, fm = 1;
    // Effect voice parameters (read from the modulator only).
    uint8_t effect_count = 0;
    uint16_t effect_mask = 0, effect_base = 0, effect_step = 0;
};

struct AdlibInstrument {
    AdlibInstrumentHalf modulator, carrier;
};

// Note numbers: octave * 12 + semitone (semitone 0 = C).
constexpr uint8_t ADLIB_NOTE_A4 = 4 * 12 + 9;
constexpr uint8_t ADLIB_NOTE_C5 = 5 * 12 + 0;
constexpr uint8_t ADLIB_NOTE_E5 = 5 * 12 + 4;

class AdlibMrvBuilder : public MrvBuilder {
  public:
    // Tables of a working driver, the command table naming the 47 handlers
    // in ascending order (n = 2k for handler k), instrument 0 a plain sine
    // (modulator silent), instrument 1 an effect instrument, the ending
    // sequence at 1544 (a note event with wait 0), mode tables that point
    // every mode at the ending sequence, and tune 1 (handler 1457): record 0
    // plays A4, C5 and E5 for 20 ticks each, records 1 and 2 end at once.
    AdlibMrvBuilder();

    void instrument(int i, const AdlibInstrument& value);
    void sequence(uint16_t offset, const std::vector<uint8_t>& events) { data_bytes(offset, events); }
    // The command number whose table entry names the handler.
    static uint16_t command_for(uint16_t handler);
    // Mode m's two sequence offsets in the mode table at `table`.
    void mode(uint16_t table, int m, uint16_t s0, uint16_t s1);
};

// F-number of the driver's semitone table (bits 9..8 in the high byte) and
// the frequency the OPL2 plays for a note with a multiple of 1.
uint16_t adlib_fnumber(int semitone);
double adlib_note_hz(uint8_t note);

// The game's call of a driver entry: the argument word, a far return
// address 27CCh:0123h, the entry; checks that the far return popped the
// address and removes the argument. Answers AX.
uint16_t sdrv_game_call(void (*entry)(int), int index, uint16_t argument = 0);
// The timer step's call: every register kept, return address 1234h:0000h.
uint16_t sdrv_timer_call(void (*entry)(int), int index);

// Mono 16-bit samples at 44100 Hz as a WAV file.
void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate = int{OUTPUT_RATE});
