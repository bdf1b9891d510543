// The command handlers of the AdLib and MT-32 drivers as rows of facts:
// which play records each one starts on which sequences, its tune guard,
// the mode table it selects, the loop returns it sets, record 5's
// completion routine, the data byte it flips and the record it starts
// again. The two drivers' handlers do the same kinds of thing on their own
// records, so one routine carries out a row for either driver.
#pragma once

#include <cstddef>
#include <cstdint>

// A play record started on a sequence, with its completion routine.
struct SdrvStart {
    uint8_t record;
    uint16_t sequence; // 0: no start (the end of a handler's list)
    uint16_t on_end = 0;
};

constexpr int SDRV_HANDLER_STARTS_MAX = 6;
constexpr int SDRV_LOOP_B_RECORDS = 3;

// What a handler at a code offset does, in this order: the tune guard
// (when the tune is already in force nothing more happens; else the tune
// becomes the one in force and, for a guard that parks, records 0 to 2 move
// to the park sequence), the byte flip, the record starts, the mode table,
// the loop B returns of records 0 to 2, record 5's completion routine and
// the restart.
struct SdrvHandler {
    uint16_t offset;
    uint16_t tune = 0; // 0: no guard
    bool parks = false;
    uint16_t toggle = 0; // a data byte set to 36 when it holds 41, else to 41; 0: none
    SdrvStart starts[SDRV_HANDLER_STARTS_MAX] = {};
    uint16_t mode_table = 0;                   // also clears the mode asked for and the one in force; 0: none
    uint16_t loop_b[SDRV_LOOP_B_RECORDS] = {}; // all 0: none
    uint16_t last_on_end = 0;                  // record 5's completion routine; 0: none
    int8_t restart = -1;                       // -1: none
};

// A driver as its handlers see it: its rows, where its play records and
// variables lie, and its own routines.
struct SdrvHandlerDriver {
    const SdrvHandler* handlers;
    size_t handler_count;
    uint16_t records;
    uint16_t record_size;
    uint16_t position_field;
    uint16_t loop_b_field;
    uint16_t on_end_field;
    uint16_t tune_word;
    uint16_t park_sequence;
    uint16_t mode_table_word;
    uint16_t mode_asked_word;
    uint16_t mode_in_force_word;
    // The driver's data segment through its own memory members.
    uint8_t (*read8)(uint16_t offset);
    void (*write8)(uint16_t offset, uint8_t value);
    uint16_t (*read16)(uint16_t offset);
    void (*write16)(uint16_t offset, uint16_t value);
    void (*start)(int record, uint16_t sequence, uint16_t on_end);
    void (*restart)(int record);
};

// The handlers' offsets in the order of the rows, for the tests' images.
template <size_t N>
struct SdrvHandlerOffsets {
    uint16_t offsets[N];
};

template <size_t N>
constexpr SdrvHandlerOffsets<N> sdrv_handler_offsets(const SdrvHandler (&handlers)[N])
{
    SdrvHandlerOffsets<N> out{};
    for (size_t k = 0; k < N; ++k) {
        out.offsets[k] = handlers[k].offset;
    }
    return out;
}

// Carries out the handler at a code offset (a command's handler or a
// record's completion routine); an offset without a row is the fatal
// unknown-offset end.
void sdrv_run_handler(const SdrvHandlerDriver& driver, uint16_t offset);
