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

// A hexadecimal value as strtoul reads it, without a sign.
bool read_hex(const char*& cursor, unsigned long long* out)
{
    const char* p = cursor;
    while (is_blank(*p))
        ++p;
    if (*p == '-' || *p == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = std::strtoull(p, &end, 16);
    if (end == p || errno != 0)
        return false;
    cursor = end;
    *out = value;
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

std::vector<KeyScriptEntry> host_parse_keys(const char* text, ScriptMessageSink sink)
{
    std::vector<KeyScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_separator(*cursor))
            ++cursor;
        KeyScriptEntry entry{0, 0};
        if (!read_frame(cursor, &entry.frame))
            break;
        if (*cursor == ':') {
            ++cursor;
            unsigned long long word = 0;
            if (read_hex(cursor, &word)) {
                if (word > 0xFFFF) {
                    say(sink, "TESSARIN_KEYS: %ld:%llX is not a key word (0 to FFFF)",
                        static_cast<long>(entry.frame), word);
                    break;
                }
                entry.word = static_cast<uint16_t>(word);
            }
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<ScanScriptEntry> host_parse_scans(const char* text, ScriptMessageSink)
{
    std::vector<ScanScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_blank(*cursor))
            ++cursor;
        ScanScriptEntry entry{0, 0, false, false};
        if (!read_frame(cursor, &entry.frame) || *cursor != ':')
            break;
        ++cursor;
        if (*cursor == '\0')
            break;
        entry.make = *cursor == '+';
        ++cursor;
        if (*cursor == 'e') {
            entry.extended = true;
            ++cursor;
        }
        unsigned long long code = 0;
        if (!read_hex(cursor, &code))
            break;
        entry.code = static_cast<uint8_t>(code);
        entries.push_back(entry);
    }
    return entries;
}

std::vector<FrameScriptEntry> host_parse_frames_list(const char* text, const char*, ScriptMessageSink)
{
    std::vector<FrameScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_separator(*cursor))
            ++cursor;
        FrameScriptEntry entry{0};
        if (!read_frame(cursor, &entry.frame))
            break;
        if (*cursor == ':') {
            ++cursor;
            unsigned long long ignored = 0;
            read_hex(cursor, &ignored);
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<PeekScriptEntry> host_parse_peeks(const char* text, ScriptMessageSink sink)
{
    std::vector<PeekScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_blank(*cursor))
            ++cursor;
        PeekScriptEntry entry{0, 0, 0, 0};
        if (!read_frame(cursor, &entry.frame))
            break;
        const char* after_frame = cursor;
        unsigned long long values[3] = {0, 0, 0};
        bool complete = true;
        for (unsigned long long& value : values) {
            if (*cursor != ':') {
                complete = false;
                break;
            }
            ++cursor;
            if (!read_hex(cursor, &value)) {
                complete = false;
                break;
            }
        }
        if (!complete)
            break;
        if (values[0] > 0xFFFF || values[1] > 0xFFFF) {
            say(sink, "TESSARIN_PEEK: %ld:%llX:%llX: the segment and the offset are 16-bit (0 to FFFF)",
                static_cast<long>(entry.frame), values[0], values[1]);
            break;
        }
        entry.segment = static_cast<uint16_t>(values[0]);
        entry.offset = static_cast<uint16_t>(values[1]);
        if (values[2] > PEEK_COUNT_MAX) {
            say(sink, "TESSARIN_PEEK: %ld: a count of %llX bytes is cut to %X",
                static_cast<long>(entry.frame), values[2], PEEK_COUNT_MAX);
            values[2] = PEEK_COUNT_MAX;
        }
        entry.count = static_cast<uint32_t>(values[2]);
        entries.push_back(entry);
        // The next entry begins after the blank that follows the frame number.
        cursor = after_frame;
        while (*cursor != '\0' && !is_blank(*cursor))
            ++cursor;
    }
    return entries;
}

std::vector<TapScriptEntry> host_parse_taps(const char* text, ScriptMessageSink)
{
    std::vector<TapScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_blank(*cursor))
            ++cursor;
        TapScriptEntry entry{};
        if (!read_frame(cursor, &entry.number) || *cursor != ':')
            break;
        ++cursor;
        size_t length = 0;
        while (cursor[length] != '\0' && !is_blank(cursor[length]))
            ++length;
        size_t kept = length < sizeof entry.name - 1 ? length : sizeof entry.name - 1;
        std::memcpy(entry.name, cursor, kept);
        entry.name[kept] = '\0';
        cursor += length;
        entries.push_back(entry);
    }
    return entries;
}

std::vector<JoyScriptEntry> host_parse_joy(const char* text, ScriptMessageSink sink)
{
    std::vector<JoyScriptEntry> entries;
    const char* cursor = text ? text : "";
    for (;;) {
        while (is_blank(*cursor))
            ++cursor;
        JoyScriptEntry entry{0, 0, 0, 0};
        if (!read_frame(cursor, &entry.frame) || *cursor != ':')
            break;
        ++cursor;
        long values[3] = {0, 0, 0};
        bool complete = true;
        for (int i = 0; i < 3 && complete; ++i) {
            if (i > 0) {
                if (*cursor != ',') {
                    complete = false;
                    break;
                }
                ++cursor;
            }
            complete = read_decimal(cursor, &values[i]);
        }
        if (!complete)
            break;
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
        while (*cursor != '\0' && !is_blank(*cursor))
            ++cursor;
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
        int32_t stored = match->multiplier ? clamp_value(value, 1, 8, &clamped)
                                           : clamp_value(value, INT32_MIN, INT32_MAX, &clamped);
        if (clamped && match->multiplier)
            say(sink, "TESSARIN_CHEATS: %s=%ld is clamped to %d (1 to 8)", match->name, value, stored);
        *host_cheat_value(flags, match->index) = stored;
    }
    return refused;
}
