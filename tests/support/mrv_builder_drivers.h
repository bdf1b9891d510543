// Synthetic IAUDIO.MRV, TAUDIO.MRV and RAUDIO.MRV images (command tables
// naming every handler, the variables a working driver starts from, room
// for effects, streams and sequences), and a machine in which a driver
// plays: the real port routing, interval timer, Tandy chip and MPU-401, the
// time base running a small module timer that calls the driver's timer
// entries, and a fake host recording the samples and MIDI bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/programs/module_records.h"
#include "tests/support/fake_host.h"
#include "tests/support/mrv_builder.h"

class SpeakerMrvBuilder : public MrvBuilder {
  public:
    // Command n = 2k names the k-th handler in ascending order.
    SpeakerMrvBuilder();
    static uint16_t command_for(uint16_t handler);
    // An effect segment (priority, ticks, noise mask, start divisor, sweep).
    void segment(uint16_t offset, uint16_t priority, uint16_t ticks, uint16_t mask, uint16_t divisor,
                 uint16_t sweep);
    // A tune note (count, reloads of voices A, B and C).
    void note(uint16_t offset, uint16_t count, uint8_t a, uint8_t b, uint8_t c);
};

class TandyMrvBuilder : public MrvBuilder {
  public:
    TandyMrvBuilder();
    static uint16_t command_for(uint16_t handler);
    void stream(uint16_t offset, const std::vector<uint8_t>& bytes) { data_bytes(offset, bytes); }
    void mode(uint16_t table, int m, uint16_t s0, uint16_t s1);
};

// An event of a Tandy stream: duration and period.
std::vector<uint8_t> tandy_event(uint8_t ticks, uint16_t period);

class Mt32MrvBuilder : public MrvBuilder {
  public:
    // Base port 330h, the header F0 41 10 16 12, twenty configuration
    // blocks (block i: address 10h 00h i, data i + 1), no note sounding,
    // every handler's sequences a rest that ends the record.
    Mt32MrvBuilder();
    static uint16_t command_for(uint16_t handler);
    void sequence(uint16_t offset, const std::vector<uint8_t>& events) { data_bytes(offset, events); }
    void mode(uint16_t table, int m, uint16_t s0, uint16_t s1);
    // The bytes of block i (without its FFh end).
    static std::vector<uint8_t> block_bytes(int i);
};

// A module's timer model with its block at 5000h:0100h: the base period,
// and the fast rate's multiplier.
constexpr uint16_t RIG_TIMER_SEGMENT = 0x5000;

struct DriverMachine {
    // letter I, T or R; the module's timer runs at base_period ticks per
    // interrupt, `multiplier` times faster while the driver asks for it.
    DriverMachine(char letter, uint16_t base_period = 19886, uint16_t multiplier = 8);
    ~DriverMachine();

    FakeHost host;
    void (*entry)(int);
    uint64_t main_ticks = 0;

    uint16_t call(int index, uint16_t argument = 0);
    // Runs whole frames through the time base.
    void frames(int n);
    std::vector<int16_t> samples() const;
    std::vector<uint8_t> midi_bytes() const;
    void clear_recordings();
};

// Writes the samples to a WAV file in the test's temporary folder (removed
// again) and measures a stretch of it with sox stat: the peak of its
// spectrum (above 20 Hz, bins of about 11 Hz), its rough frequency (from
// the sample-to-sample changes against the amplitude), its RMS amplitude
// scaled to 16 bits, and the whole file's length. On Windows, where sox
// cannot run, native_stat measures instead.
struct SoxStat {
    double peak_hz = 0;
    double rough_hz = 0;
    double rms = 0;
    double seconds = 0;
};
SoxStat sox_stat(const std::vector<int16_t>& samples, const std::string& name, double from_s = 0,
                 double length_s = 0);
// The same figures worked out as sox stat works them, in the kit.
SoxStat native_stat(const std::vector<int16_t>& samples, double from_s = 0, double length_s = 0);
