// The archive loader: one read of the whole file through the C library in
// binary mode, then a directory whose every entry must lie inside the file.
#include "unwired/battle_archive.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t ENTRY_BYTES = 24;
constexpr uint32_t NAME_BYTES = 12;

uint16_t word_at(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t long_at(const uint8_t* p)
{
    return static_cast<uint32_t>(word_at(p)) | static_cast<uint32_t>(word_at(p + 2)) << 16;
}

// ASCII only: the names are DOS names, and the host's locale must not
// change what matches.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

int fail(BattleArchive* archive)
{
    battle_archive_free(archive);
    return -1;
}

} // namespace

int battle_archive_load(BattleArchive* archive, const char* path)
{
    *archive = BattleArchive{};
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    // The size is kept as an int: a larger file is refused.
    if (length < 2 || length > INT_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return -1;
    }
    auto size = static_cast<uint32_t>(length);
    archive->image = static_cast<uint8_t*>(std::malloc(size));
    if (archive->image == nullptr) {
        std::fclose(file);
        return fail(archive);
    }
    size_t got = std::fread(archive->image, 1, size, file);
    std::fclose(file);
    if (got != size) {
        return fail(archive);
    }
    archive->size = static_cast<int>(size);

    uint32_t count = word_at(archive->image);
    if (size < count * ENTRY_BYTES + 2) {
        return fail(archive);
    }
    if (count > 0) {
        archive->directory = static_cast<BattleArchiveEntry*>(std::calloc(count, sizeof(BattleArchiveEntry)));
        if (archive->directory == nullptr) {
            return fail(archive);
        }
    }
    archive->count = static_cast<int>(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* at = archive->image + 2 + ENTRY_BYTES * i;
        BattleArchiveEntry& e = archive->directory[i];
        std::memcpy(e.name, at, NAME_BYTES);
        e.name[NAME_BYTES] = '\0';
        e.first_word = word_at(at + 12);
        e.second_word = word_at(at + 14);
        e.length = long_at(at + 16);
        e.offset = long_at(at + 20);
        // Written so that no sum can wrap past the size.
        if (e.length > size || e.offset > size - e.length) {
            return fail(archive);
        }
    }
    return 0;
}

void battle_archive_free(BattleArchive* archive)
{
    std::free(archive->directory);
    std::free(archive->image);
    *archive = BattleArchive{};
}

const BattleArchiveEntry* battle_archive_find(const BattleArchive* archive, const char* name)
{
    for (int i = 0; i < archive->count; ++i) {
        const char* stored = archive->directory[i].name;
        size_t k = 0;
        while (stored[k] != '\0' && upper(stored[k]) == upper(name[k])) {
            ++k;
        }
        if (upper(stored[k]) == upper(name[k])) {
            return &archive->directory[i];
        }
    }
    return nullptr;
}

const uint8_t* battle_archive_entry_data(const BattleArchive* archive, const BattleArchiveEntry* entry)
{
    return archive->image + entry->offset;
}
