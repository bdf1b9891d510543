// Feeds arbitrary files to the MZ and EXEPACK loader at the program segment,
// the sound driver's segment and under a tight limit; a load must never write
// outside the region between its segment and its limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"

namespace {
const char* path()
{
    static const std::string in_folder = fuzz_temp_folder() + "/INPUT.EXE";
    return in_folder.c_str();
}

void write_input(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
        std::abort();
    }
    std::fclose(file);
}

uint8_t zeros[EMULATED_MEMORY_SIZE];

bool zero(uint32_t from, uint32_t to)
{
    return from >= to || std::memcmp(pc_linear(from), zeros, to - from) == 0;
}

// A failed load leaves the memory as it was (all zero); a load that worked
// wrote only its image, which lies below its limit. The image is cleared
// again for the next load.
void load(uint16_t segment, uint32_t limit)
{
    ExeLoadInfo info{};
    bool ok = false;
    if (limit == 0) {
        ok = mod_load_exe(path(), segment, &info);
        limit = mod_default_load_limit(segment);
    } else {
        ok = mod_load_exe_bounded(path(), segment, limit, &info);
    }
    uint32_t start = static_cast<uint32_t>(segment) * 16;
    uint32_t end = ok ? start + static_cast<uint32_t>(info.paragraphs) * 16 : start;
    if (end > limit * 16 || !zero(0, start) || !zero(end, EMULATED_MEMORY_SIZE) ||
        std::memcmp(pc_hand_over_block(), zeros, HAND_OVER_SIZE) != 0) {
        std::fprintf(stderr, "load at %04X below %05X (%s) wrote outside its image\n", segment, limit,
                     ok ? "loaded" : "refused");
        std::abort();
    }
    std::memset(pc_linear(start), 0, end - start);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    write_input(data, size);
    load(0x27CC, 0);
    load(0xD000, 0);
    load(0x27CC, 0x2900);
    return 0;
}
