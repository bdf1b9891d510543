// Arbitrary bytes as each TESSARIN_* script: every parser must stay inside
// the text, and what it accepts must be within the bounds the host relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/scripts.h"

namespace {
void drop(const char*) {}

// Raised by count_refusal while a parser runs and set back to 0 by check_refusal, so each parser
// is judged on its own messages.
int refusals = 0;
void count_refusal(const char* message)
{
    // Other messages are not counted: a parser may complain and still return entries.
    if (std::strstr(message, "the script is not used"))
        ++refusals;
}

// A refused script yields no entries at all.
template <typename T>
void check_refusal(const std::vector<T>& entries)
{
    if (refusals > 0 && !entries.empty())
        std::abort();
    refusals = 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The copy supplies a terminating NUL, and the parsers see the input only up to its first NUL.
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* s = text.c_str();
    check_refusal(host_parse_keys(s, count_refusal));
    check_refusal(host_parse_scans(s, count_refusal));
    check_refusal(host_parse_frames_list(s, "TESSARIN_SHOTS", count_refusal));
    check_refusal(host_parse_peeks(s, count_refusal));
    check_refusal(host_parse_taps(s, count_refusal));
    check_refusal(host_parse_joy(s, count_refusal));
    // A refused seed must leave the caller's value alone, which 12345 shows.
    uint64_t seed = 12345;
    if (!host_parse_seed(s, &seed, drop) && seed != 12345)
        std::abort();
    for (const PeekScriptEntry& peek : host_parse_peeks(s, drop)) {
        if (peek.count > PEEK_COUNT_MAX)
            std::abort();
    }
    for (const TapScriptEntry& tap : host_parse_taps(s, drop)) {
        // The name must end inside its own array, or reading it as a string would run past it.
        if (std::memchr(tap.name, '\0', sizeof tap.name) == nullptr)
            std::abort();
    }
    auto joy = host_parse_joy(s, drop);
    for (const JoyScriptEntry& entry : joy) {
        if (entry.x < -32768 || entry.x > 32767 || entry.y < -32768 || entry.y > 32767 || entry.buttons < 0 ||
            entry.buttons > 3)
            std::abort();
    }
    int32_t x = 0, y = 0;
    // The result is not checked; the call runs the reader over whatever entries were accepted.
    host_joy_script_read(joy, 100, &x, &y);
    host_parse_frame_limit(s, drop);
    CheatFlags flags{};
    host_parse_cheats(s, &flags, drop);
    // The limits of 0 to 8 must hold whatever host_parse_cheats made of the text.
    if (flags.faster_troops < 0 || flags.faster_troops > 8 || flags.walk_map < 0 || flags.walk_map > 8 ||
        flags.walk_melee < 0 || flags.walk_melee > 8)
        std::abort();
    return 0;
}
