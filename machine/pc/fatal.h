// The native code's impossible states: a "recode: " line on standard error,
// the host's chance to finish its recordings, then abort.
#pragma once

#include <cstdint>

// Called once before the abort; the host registers one to complete its WAV
// and MIDI files.
using FatalCallback = void (*)();
void pc_set_fatal_callback(FatalCallback callback);

// Prints the formatted text as it stands (the callers' texts begin with
// "recode: ").
[[noreturn]] void pc_fatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "recode: call to %04X:%04X, which is not known\n"
[[noreturn]] void pc_fatal_unknown_call(uint16_t segment, uint16_t offset);
// A slot of the entry-point table that the program did not fill.
[[noreturn]] void pc_fatal_missing_entry(const char* name);
