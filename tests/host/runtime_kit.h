// What the host's runtime and recording tests share: the texts and numbers
// they read, the reader sox, and a recording's fixtures.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/pc/host_interface.h"

inline bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

inline uint32_t le32(const std::string& bytes, size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 (static_cast<uint8_t>(bytes[at + 1]) << 8) |
                                 (static_cast<uint8_t>(bytes[at + 2]) << 16) |
                                 (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24));
}

// sox, the independent reader of the recordings, runs on Linux.
inline std::string shell_output(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    pclose(pipe);
    return out;
}

inline std::string sox_frames(const std::string& path)
{
    return shell_output("sox --i -s '" + path + "' 2>&1");
}

// A file of its own beside the recordings, which must survive every fault.
inline const std::string OLD_RECORDING(100000, 'k');

// The temporary files of a run (name.<pid>.part and the like) left in the folder.
inline std::vector<std::string> leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name.find(".part") != std::string::npos || name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

inline void one_second_of_sound(HostInterface* host)
{
    static int16_t block[630];
    for (int i = 0; i < 630; ++i)
        block[i] = static_cast<int16_t>(i % 100 < 50 ? 8000 : -8000);
    for (int f = 0; f < 71; ++f)
        host->sound_out(host->user_data, block, 630);
}
