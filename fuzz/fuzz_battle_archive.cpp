// The battle's archive loader fed arbitrary files: the input is written to
// a temporary file, loaded, and every entry's data read whole and its name
// looked up. Inputs above 16 KB are skipped, which bounds the reads (the
// entries times the file's size) of one run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_temp.h"
#include "unwired/battle_archive.h"

namespace {

constexpr size_t MAX_INPUT = 16384;

const std::string& path()
{
    static const std::string in_folder = fuzz_temp_folder() + "/FIGHT.DAT";
    return in_folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MAX_INPUT) {
        return 0;
    }
    std::FILE* out = std::fopen(path().c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, out);
    }
    std::fclose(out);

    BattleArchive archive{};
    if (battle_archive_load(&archive, path().c_str()) == 0) {
        unsigned sum = 0;
        for (int i = 0; i < archive.count; ++i) {
            const BattleArchiveEntry* e = &archive.directory[i];
            const uint8_t* bytes = battle_archive_entry_data(&archive, e);
            for (uint32_t k = 0; k < e->length; ++k) {
                sum += bytes[k];
            }
            if (battle_archive_find(&archive, e->name) == nullptr) {
                std::abort();
            }
        }
        volatile unsigned keep = sum;
        (void)keep;
    }
    battle_archive_free(&archive);
    return 0;
}
