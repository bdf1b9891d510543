// Parsers of TESSARIN_KEYS, _SCANS, _SHOTS, _PICTURES, _PEEK, _TAPS, _JOY,
// _FRAMES and _CHEATS. Numbers are read with the C library's rules; every
// value that would index memory or overflow a field is checked first.
#include "host/scripts.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void say(ScriptMessageSink sink, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(ScriptMessageSink sink, const char* format, ...)
{
    if (!sink)
        return;
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    sink(message);
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_separator(char c)
{
    return is_blank(c) || c == ',';
}

// A decimal frame number as strtol reads it; false without digits or past
// the 32-bit counter's range.
bool read_frame(const char*& cursor, int32_t* out)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(cursor, &end, 10);
    if (end == cursor || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        return false;
    cursor = end;
    *out = static_cast<int32_t>(value);
    return true;
}

bool read_decimal(const char*& cursor, long* out)
{
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(cursor, &end, 10);
    if (end == cursor)
        return false;
    if (errno == ERANGE)
        value = value < 0 ? LONG_MIN : LONG_MAX;
    cursor = end;
    *out = value;
    return true;
}

int32_t clamp_value(long value, long low, long high, bool* clamped)
{
    if (value < low) {
        *clamped = true;
        return static_cast<int32_t>(low);
    }
    if (value > high) {
        *clamped = true;
        return static_cast<int32_t>(high);
    }
    return static_cast<int32_t>(value);
}

} // namespace

namespace {

// One entry of a script: a run of characters up to the next separator.
struct Entry {
    const char* text;
    int length;
    int position; // 1 for the first entry
};

// The script's entries; separators are blanks, or blanks and commas.
std::vector<Entry> split_entries(const char* text, bool commas)
{
    std::vector<Entry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_blank(*cursor) || (commas && *cursor == ','))
            ++cursor;
        if (*cursor == '\0')
            break;
        const char* start = cursor;
        while (*cursor != '\0' && !is_blank(*cursor) && !(commas && *cursor == ','))
            ++cursor;
        entries.push_back({start, static_cast<int>(cursor - start), static_cast<int>(entries.size()) + 1});
    }
    return entries;
}

// A malformed entry refuses the whole script: acting on part of it would
// play another game than the one written.
template <typename T>
std::vector<T> refuse(ScriptMessageSink sink, const char* variable, const Entry& entry, const char* form)
{
    say(sink, "%s: entry %d, \"%.*s\", is not %s: the script is not used", variable, entry.position,
        entry.length, entry.text, form);
    return {};
}

// A decimal number to the entry's end or to the given stop character.
bool entry_frame(const char*& cursor, const char* end, int32_t* out)
{
    if (cursor >= end || is_blank(*cursor))
        return false;
    std::string digits(cursor, static_cast<size_t>(end - cursor));
    const char* p = digits.c_str();
    if (!read_frame(p, out))
        return false;
    cursor += p - digits.c_str();
    return true;
}

// Hexadecimal digits only, up to the limit.
bool entry_hex(const char*& cursor, const char* end, unsigned long long limit, unsigned long long* out)
{
    unsigned long long value = 0;
    const char* start = cursor;
    while (cursor < end && std::isxdigit(static_cast<unsigned char>(*cursor))) {
        int digit = std::isdigit(static_cast<unsigned char>(*cursor))
                        ? *cursor - '0'
                        : std::tolower(static_cast<unsigned char>(*cursor)) - 'a' + 10;
        value = value * 16 + static_cast<unsigned long long>(digit);
        if (value > limit)
            return false;
        ++cursor;
    }
    *out = value;
    return cursor != start;
}

// A signed decimal number, clamped to long.
bool entry_decimal(const char*& cursor, const char* end, long* out)
{
    if (cursor >= end || is_blank(*cursor))
        return false;
    std::string digits(cursor, static_cast<size_t>(end - cursor));
    const char* p = digits.c_str();
    if (!read_decimal(p, out))
        return false;
    cursor += p - digits.c_str();
    return true;
}

} // namespace

std::vector<KeyScriptEntry> host_parse_keys(const char* text, ScriptMessageSink sink)
{
    std::vector<KeyScriptEntry> entries;
    for (const Entry& e : split_entries(text, true)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        KeyScriptEntry entry{0, 0};
        unsigned long long word = 0;
        if (!entry_frame(cursor, end, &entry.frame) ||
            (cursor < end && (*cursor++ != ':' || !entry_hex(cursor, end, 0xFFFF, &word))) || cursor != end)
            return refuse<KeyScriptEntry>(sink, "TESSARIN_KEYS", e, "frame:word (a key word 0 to FFFF)");
        entry.word = static_cast<uint16_t>(word);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ScanScriptEntry> host_parse_scans(const char* text, ScriptMessageSink sink)
{
    std::vector<ScanScriptEntry> entries;
    for (const Entry& e : split_entries(text, false)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        ScanScriptEntry entry{0, 0, false, false};
        unsigned long long code = 0;
        bool ok = entry_frame(cursor, end, &entry.frame) && cursor < end && *cursor++ == ':' &&
                  cursor < end && (*cursor == '+' || *cursor == '-');
        if (ok) {
            entry.make = *cursor++ == '+';
            if (cursor < end && *cursor == 'e') {
                entry.extended = true;
                ++cursor;
            }
            ok = entry_hex(cursor, end, 0xFF, &code) && cursor == end;
        }
        if (!ok)
            return refuse<ScanScriptEntry>(sink, "TESSARIN_SCANS", e,
                                           "frame:+code or frame:-code (e before an extended code, 0 to FF)");
        entry.code = static_cast<uint8_t>(code);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<FrameScriptEntry> host_parse_frames_list(const char* text, const char* variable,
                                                     ScriptMessageSink sink)
{
    std::vector<FrameScriptEntry> entries;
    for (const Entry& e : split_entries(text, true)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        FrameScriptEntry entry{0};
        unsigned long long ignored = 0;
        if (!entry_frame(cursor, end, &entry.frame) ||
            (cursor < end && (*cursor++ != ':' || !entry_hex(cursor, end, ~0ull, &ignored))) || cursor != end)
            return refuse<FrameScriptEntry>(sink, variable ? variable : "the script", e,
                                            "a frame number (or number:hex)");
        entries.push_back(entry);
    }
    return entries;
}

std::vector<PeekScriptEntry> host_parse_peeks(const char* text, ScriptMessageSink sink)
{
    std::vector<PeekScriptEntry> entries;
    for (const Entry& e : split_entries(text, false)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        PeekScriptEntry entry{0, 0, 0, 0};
        unsigned long long values[3] = {0, 0, 0};
        const unsigned long long limits[3] = {0xFFFF, 0xFFFF, ~0ull};
        bool ok = entry_frame(cursor, end, &entry.frame);
        for (int i = 0; i < 3 && ok; ++i)
            ok = cursor < end && *cursor++ == ':' && entry_hex(cursor, end, limits[i], &values[i]);
        if (!ok || cursor != end)
            return refuse<PeekScriptEntry>(sink, "TESSARIN_PEEK", e,
                                           "frame:segment:offset:count (segment and offset 0 to FFFF)");
        entry.segment = static_cast<uint16_t>(values[0]);
        entry.offset = static_cast<uint16_t>(values[1]);
        if (values[2] > PEEK_COUNT_MAX) {
            say(sink, "TESSARIN_PEEK: %ld: a count of %llX bytes is cut to %X",
                static_cast<long>(entry.frame), values[2], PEEK_COUNT_MAX);
            values[2] = PEEK_COUNT_MAX;
        }
        entry.count = static_cast<uint32_t>(values[2]);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<TapScriptEntry> host_parse_taps(const char* text, ScriptMessageSink sink)
{
    std::vector<TapScriptEntry> entries;
    for (const Entry& e : split_entries(text, false)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        TapScriptEntry entry{};
        size_t length = 0;
        bool ok = entry_frame(cursor, end, &entry.number) && cursor < end && *cursor++ == ':';
        if (ok) {
            length = static_cast<size_t>(end - cursor);
            ok = length > 0 && length < sizeof entry.name;
        }
        if (!ok)
            return refuse<TapScriptEntry>(sink, "TESSARIN_TAPS", e,
                                          "number:key name (at most 63 characters)");
        std::memcpy(entry.name, cursor, length);
        entry.name[length] = '\0';
        entries.push_back(entry);
    }
    return entries;
}

std::vector<JoyScriptEntry> host_parse_joy(const char* text, ScriptMessageSink sink)
{
    std::vector<JoyScriptEntry> entries;
    for (const Entry& e : split_entries(text, false)) {
        const char* cursor = e.text;
        const char* end = e.text + e.length;
        JoyScriptEntry entry{0, 0, 0, 0};
        long values[3] = {0, 0, 0};
        bool ok = entry_frame(cursor, end, &entry.frame) && cursor < end && *cursor++ == ':';
        for (int i = 0; i < 3 && ok; ++i)
            ok = (i == 0 || (cursor < end && *cursor++ == ',')) && entry_decimal(cursor, end, &values[i]);
        if (!ok || cursor != end)
            return refuse<JoyScriptEntry>(sink, "TESSARIN_JOY", e, "frame:x,y,buttons");
        bool clamped = false;
        entry.x = clamp_value(values[0], -32768, 32767, &clamped);
        entry.y = clamp_value(values[1], -32768, 32767, &clamped);
        entry.buttons = clamp_value(values[2], 0, 3, &clamped);
        if (clamped)
            say(sink,
                "TESSARIN_JOY: %ld: %ld,%ld,%ld is clamped to %d,%d,%d (axes -32768 to 32767, buttons 0 to "
                "3)",
                static_cast<long>(entry.frame), values[0], values[1], values[2], entry.x, entry.y,
                entry.buttons);
        entries.push_back(entry);
    }
    return entries;
}

int32_t host_joy_script_read(const std::vector<JoyScriptEntry>& entries, int32_t frame, int32_t* x,
                             int32_t* y)
{
    *x = 0;
    *y = 0;
    int32_t buttons = 0;
    for (const JoyScriptEntry& entry : entries) {
        if (entry.frame > frame)
            break;
        *x = entry.x;
        *y = entry.y;
        buttons = entry.buttons;
    }
    return buttons;
}

int32_t host_parse_frame_limit(const char* text, ScriptMessageSink sink)
{
    const char* cursor = text ? text : "";
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(cursor, &end, 10);
    while (end && end != cursor && is_blank(*end))
        ++end;
    if (end == cursor || *end != '\0') {
        say(sink, "TESSARIN_FRAMES: \"%s\" is not a number of frames: no limit", cursor);
        return -1;
    }
    if (value < 0)
        return -1;
    if (errno == ERANGE || value > INT32_MAX) {
        say(sink, "TESSARIN_FRAMES: %s is more than %d frames: the limit is %d", cursor, INT32_MAX,
            INT32_MAX);
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

int host_parse_cheats(const char* text, CheatFlags* flags, ScriptMessageSink sink)
{
    int refused = 0;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_separator(*cursor))
            ++cursor;
        if (*cursor == '\0')
            break;
        const char* entry = cursor;
        while (*cursor != '\0' && !is_separator(*cursor))
            ++cursor;
        int length = static_cast<int>(cursor - entry);
        const CheatName* match = nullptr;
        const char* value_text = nullptr;
        for (const CheatName& cheat : CHEAT_NAMES) {
            int name_length = static_cast<int>(std::strlen(cheat.name));
            if (length < name_length || std::strncmp(entry, cheat.name, name_length) != 0)
                continue;
            if (length == name_length) {
                match = &cheat;
                break;
            }
            if (entry[name_length] == '=') {
                match = &cheat;
                value_text = entry + name_length + 1;
                break;
            }
        }
        if (!match) {
            say(sink, "TESSARIN_CHEATS: no cheat \"%.*s\"", length, entry);
            ++refused;
            continue;
        }
        long value = 1;
        if (value_text) {
            const char* p = value_text;
            if (!read_decimal(p, &value) || p != cursor) {
                say(sink, "TESSARIN_CHEATS: \"%.*s\" has no number after '='", length, entry);
                ++refused;
                continue;
            }
        }
        bool clamped = false;
        // 0 is off, as for every other cheat; a multiplier's others are 1 to 8.
        int32_t stored = match->multiplier && value != 0 ? clamp_value(value, 1, 8, &clamped)
                                                         : clamp_value(value, INT32_MIN, INT32_MAX, &clamped);
        if (clamped && match->multiplier)
            say(sink, "TESSARIN_CHEATS: %s=%ld is clamped to %d (1 to 8)", match->name, value, stored);
        *host_cheat_value(flags, match->index) = stored;
    }
    return refused;
}

bool host_parse_seed(const char* text, uint64_t* seed, ScriptMessageSink sink)
{
    const char* cursor = text ? text : "";
    const char* p = cursor;
    while (is_blank(*p))
        ++p;
    bool ok = *p != '-' && *p != '+' && *p != '\0';
    char* end = nullptr;
    unsigned long long value = 0;
    if (ok) {
        errno = 0;
        value = std::strtoull(p, &end, 0);
        while (end != p && is_blank(*end))
            ++end;
        ok = end != p && *end == '\0' && errno == 0;
    }
    if (!ok) {
        say(sink,
            "TESSARIN_SEED: \"%s\" is not a seed (a number from 0 to 18446744073709551615, 0x for "
            "hexadecimal): not used",
            cursor);
        return false;
    }
    *seed = value;
    return true;
}
