// The fights' file layer cases, shared by the battle's and the melee's
// tests: an archive and the names looked for in it, and pictures that the
// loaders must give back as they were painted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/data_archive.h"
#include "tests/support/picture_encoder.h"

inline std::vector<uint8_t> text_bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Two items of one name (the first wins) and a twelve-character name.
inline std::vector<uint8_t> fight_archive()
{
    return DataArchiveWriter()
        .item("MARKS.PIC", text_bytes("aaaa"))
        .item("marks.pic", text_bytes("dddd"))
        .item("averyLongNam", text_bytes("bbbb"))
        .item("OTHER.PIC", text_bytes("eeee"))
        .build();
}

struct FightNameCase {
    const char* name;
    bool in_archive;
    const char* data;
};

inline const std::vector<FightNameCase>& fight_name_cases()
{
    static const std::vector<FightNameCase> cases = {
        {"marks.pic", true, "aaaa"},         {"Marks.Pic", true, "aaaa"},  {"AVERYLONGNAM", true, "bbbb"},
        {"AVERYLONGNAME.PIC", true, "bbbb"}, {"plain.pic", false, "cccc"},
    };
    return cases;
}

// An 8-bit and a 4-bit picture with runs.
inline std::vector<PictureEncoderInput> fight_pictures()
{
    std::vector<PictureEncoderInput> out(2);
    out[0].width = 40;
    out[0].height = 7;
    out[1].flags = 1;
    out[1].width = 33;
    out[1].height = 5;
    for (PictureEncoderInput& in : out) {
        uint8_t mask = in.flags != 0 ? 15 : 255;
        for (uint32_t i = 0; i < uint32_t{in.width} * in.height; ++i) {
            in.pixels.push_back(static_cast<uint8_t>(((i / 6) % 3 == 0 ? 0x90 : i * 7) & mask));
        }
    }
    return out;
}
