// The automation variables' parsers: each script is read once at start-up
// into its entries, so the per-frame work only compares numbers. A
// malformed entry refuses its whole script with a message naming it and
// its place; out-of-range values are refused or clamped with a message.
// Free of SDL so the fuzz build can take it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/cheat_flags.h"

// Receives a problem without the "tessarin: " and the line feed; null
// drops it.
using ScriptMessageSink = void (*)(const char* message);

struct KeyScriptEntry {
    int32_t frame;
    uint16_t word;
};

struct ScanScriptEntry {
    int32_t frame;
    uint8_t code;
    bool extended;
    bool make;
};

struct PeekScriptEntry {
    int32_t frame;
    uint16_t segment;
    uint16_t offset;
    uint32_t count;
};

struct TapScriptEntry {
    int32_t number;
    char name[64];
};

struct JoyScriptEntry {
    int32_t frame;
    int32_t x;
    int32_t y;
    int32_t buttons;
};

// A frame or picture number alone (frame:hex with the hex ignored).
struct FrameScriptEntry {
    int32_t frame;
};

constexpr uint32_t PEEK_COUNT_MAX = 4096;

std::vector<KeyScriptEntry> host_parse_keys(const char* text, ScriptMessageSink sink);
std::vector<ScanScriptEntry> host_parse_scans(const char* text, ScriptMessageSink sink);
std::vector<FrameScriptEntry> host_parse_frames_list(const char* text, const char* variable,
                                                     ScriptMessageSink sink);
std::vector<PeekScriptEntry> host_parse_peeks(const char* text, ScriptMessageSink sink);
std::vector<TapScriptEntry> host_parse_taps(const char* text, ScriptMessageSink sink);
std::vector<JoyScriptEntry> host_parse_joy(const char* text, ScriptMessageSink sink);

// TESSARIN_FRAMES: a decimal number; negative means no limit (-1). Junk is
// refused with a message (no limit); values past 32 bits are clamped.
int32_t host_parse_frame_limit(const char* text, ScriptMessageSink sink);

// TESSARIN_SEED: the C library's base-0 number, whole, without a sign and
// within 64 bits; false (after a message) leaves the seed as it was.
bool host_parse_seed(const char* text, uint64_t* seed, ScriptMessageSink sink);

// TESSARIN_CHEATS into the flags; returns the number of entries refused.
int host_parse_cheats(const char* text, CheatFlags* flags, ScriptMessageSink sink);

// The joystick script's reading at a frame: the last entry whose frame is
// not after it; x = y = 0 and no buttons before the first.
int32_t host_joy_script_read(const std::vector<JoyScriptEntry>& entries, int32_t frame, int32_t* x,
                             int32_t* y);
