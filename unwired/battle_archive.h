// A native loader of the field battle's archives: the whole file read from
// a host path, its directory of 24-byte entries checked and copied, entries
// found by name without regard to case. It stands beside the battle's own
// file layer; nothing in the system calls it.
#pragma once

#include <cstdint>

struct BattleArchiveEntry {
    char name[13]; // the 12 name bytes and a terminating NUL
    uint16_t first_word;
    uint16_t second_word;
    uint32_t length;
    uint32_t offset;
};

// A cleared record (all zero) is an empty loader.
struct BattleArchive {
    int count;
    BattleArchiveEntry* directory; // owned
    uint8_t* image;                // the whole file, owned
    int size;
};

// Clears the loader, then reads and checks the archive at `path`: 0, or -1
// with the loader cleared and nothing allocated.
int battle_archive_load(BattleArchive* archive, const char* path);
void battle_archive_free(BattleArchive* archive);
// The first entry whose name equals `name` upper-cased (ASCII) character by
// character, both ending at the same place; null when none does.
const BattleArchiveEntry* battle_archive_find(const BattleArchive* archive, const char* name);
// The entry's data inside the file image.
const uint8_t* battle_archive_entry_data(const BattleArchive* archive, const BattleArchiveEntry* entry);
