// A reader of standard MIDI files written from the file format, apart from
// the host's writer: one line per message of the first track, as the tests'
// mido script prints them ("cc CHANNEL CONTROL VALUE", "pc CHANNEL PROGRAM",
// "on CHANNEL NOTE VELOCITY TICK", "sysex HEX", else mido's name of the
// message), after "ticks TICKS_PER_BEAT TRACKS". mido stays the reader on
// Linux, where the two are held equal; on Windows, where mido does not run,
// this one reads alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The lines, or false with *error saying where the file is damaged.
inline bool test_read_midi(const std::string& path, std::vector<std::string>* lines, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    size_t at = 0;
    auto fail = [&](const char* why) {
        *error = std::string(why) + " at byte " + std::to_string(at);
        return false;
    };
    auto take = [&](size_t count, uint32_t* value) {
        if (file.size() - at < count)
            return false;
        *value = 0;
        for (size_t i = 0; i < count; ++i)
            *value = (*value << 8) | file[at++];
        return true;
    };
    auto take_variable = [&](uint32_t* value) {
        *value = 0;
        for (int i = 0; i < 4; ++i) {
            if (at >= file.size())
                return false;
            uint8_t byte = file[at++];
            *value = (*value << 7) | (byte & 0x7Fu);
            if ((byte & 0x80) == 0)
                return true;
        }
        return false;
    };
    auto named = [&](const char* tag) {
        bool same = file.size() - at >= 4 && std::string(file.begin() + at, file.begin() + at + 4) == tag;
        at += same ? 4 : 0;
        return same;
    };
    uint32_t length = 0, format = 0, tracks = 0, division = 0;
    if (!named("MThd") || !take(4, &length) || length < 6 || !take(2, &format) || !take(2, &tracks) ||
        !take(2, &division))
        return fail("no header");
    at += length - 6;
    lines->clear();
    lines->push_back("ticks " + std::to_string(division) + " " + std::to_string(tracks));
    if (!named("MTrk") || !take(4, &length) || file.size() - at < length)
        return fail("no first track");
    const size_t end = at + length;
    uint32_t tick = 0;
    uint8_t running = 0;
    char text[64];
    while (at < end) {
        uint32_t delta = 0;
        if (!take_variable(&delta) || at >= end)
            return fail("a cut delta time");
        tick += delta;
        uint8_t status = file[at];
        if (status & 0x80)
            ++at;
        else if (running != 0)
            status = running;
        else
            return fail("data without a status");
        if (status == 0xF0 || status == 0xF7 || status == 0xFF) {
            running = 0;
            uint32_t type = 0;
            if (status == 0xFF && !take(1, &type))
                return fail("a cut meta event");
            uint32_t size = 0;
            if (!take_variable(&size) || end - at < size)
                return fail("a cut event");
            if (status == 0xFF) {
                std::snprintf(text, sizeof text, "meta %02x", static_cast<unsigned>(type));
                // The host's writer bridges long gaps with empty texts.
                lines->push_back(type == 0x2F ? "end_of_track" : type == 0x01 ? "text" : text);
            } else {
                // mido leaves out the closing F7.
                std::string line = "sysex";
                for (uint32_t i = 0; i < size; ++i) {
                    if (i + 1 == size && file[at + i] == 0xF7)
                        break;
                    std::snprintf(text, sizeof text, " %02x", file[at + i]);
                    line += text;
                }
                lines->push_back(line);
            }
            at += size;
            if (status == 0xFF && type == 0x2F)
                break;
            continue;
        }
        running = status;
        const unsigned kind = status >> 4, channel = status & 15u;
        const size_t count = kind == 0xC || kind == 0xD ? 1 : 2;
        if (end - at < count)
            return fail("a cut message");
        const unsigned first = file[at], second = count == 2 ? file[at + 1] : 0;
        at += count;
        switch (kind) {
        case 0x8:
            lines->push_back("note_off");
            break;
        case 0x9:
            std::snprintf(text, sizeof text, "on %u %u %u %u", channel, first, second,
                          static_cast<unsigned>(tick));
            lines->push_back(text);
            break;
        case 0xA:
            lines->push_back("polytouch");
            break;
        case 0xB:
            std::snprintf(text, sizeof text, "cc %u %u %u", channel, first, second);
            lines->push_back(text);
            break;
        case 0xC:
            std::snprintf(text, sizeof text, "pc %u %u", channel, first);
            lines->push_back(text);
            break;
        case 0xD:
            lines->push_back("aftertouch");
            break;
        default:
            lines->push_back("pitchwheel");
            break;
        }
    }
    return true;
}
