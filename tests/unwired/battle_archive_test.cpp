// The archive loader on files written by the kit's DataArchiveWriter: what
// it accepts and refuses, names found case-blind on 12 characters, and
// nothing left allocated after a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_archive.h"
#include "tests/support/game_folder.h"
#include "unwired/battle_archive.h"

namespace {

// Each test builds an archive as a byte vector, sometimes patches single bytes or words of it,
// writes it to a file in a test folder and loads it from there. The fixture keeps one archive
// record for a whole test, so its load frees the previous contents before every new load. Refusals
// are checked by return code and by the state of the record, accepted files through the directory,
// name lookups and entry data.
std::vector<uint8_t> bytes_of(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A directory entry's length or offset word rewritten in place.
std::vector<uint8_t> with_long(std::vector<uint8_t> file, size_t entry, size_t field, uint32_t value)
{
    // Low byte first, after a 2-byte count and 24 bytes per entry: entry 1, field 16 starts at
    // byte 2 + 24 + 16 = 42. The vector is taken by value, so the caller's file stays intact and
    // calls can be nested.
    for (size_t b = 0; b < 4; ++b) {
        file[2 + 24 * entry + field + b] = static_cast<uint8_t>(value >> (8 * b));
    }
    return file;
}

class BattleArchiveLoad : public testing::Test {
  protected:
    // Also runs after a refused load, so freeing has to accept a cleared record.
    ~BattleArchiveLoad() override { battle_archive_free(&archive); }
    int load(const std::vector<uint8_t>& file)
    {
        folder.write("WARFIELD.DAT", file);
        // Loading clears the record; what it held is the caller's to free.
        battle_archive_free(&archive);
        return battle_archive_load(&archive, folder.file("WARFIELD.DAT").c_str());
    }
    void expect_cleared()
    {
        EXPECT_EQ(archive.count, 0);
        EXPECT_EQ(archive.directory, nullptr);
        EXPECT_EQ(archive.image, nullptr);
        EXPECT_EQ(archive.size, 0);
        EXPECT_EQ(battle_archive_find(&archive, "A"), nullptr);
    }
    GameFolder folder;
    BattleArchive archive{};
};

TEST_F(BattleArchiveLoad, FilesTheLoaderRefusesLeaveItCleared)
{
    std::vector<uint8_t> two = DataArchiveWriter().item("A.PIC", bytes_of("abcd")).item("B", {1}).build();
    const size_t end = two.size();
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"one byte", {1}},
        {"more entries than the file holds", DataArchiveWriter().item("A", {1}).count(3).build()},
        {"data one byte past the end", with_long(two, 1, 16, 2)},
        {"an offset past the end", with_long(two, 0, 20, static_cast<uint32_t>(end + 1))},
        {"a length past the size", with_long(two, 0, 16, static_cast<uint32_t>(end + 1))},
        {"an offset that wraps with its length", with_long(with_long(two, 0, 20, 0xFFFFFFF0u), 0, 16, 0x20)},
        {"a length that wraps with its offset", with_long(with_long(two, 0, 20, 8), 0, 16, 0xFFFFFFFCu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The unpatched file must load first, which ties the refusal that follows to the change
        // made in the case.
        ASSERT_EQ(load(two), 0);
        EXPECT_EQ(load(c.file), -1);
        expect_cleared();
    }
    // The next call goes straight to the loader and not through load(), so the record is freed
    // here.
    battle_archive_free(&archive);
    EXPECT_EQ(battle_archive_load(&archive, folder.file("MISSING.DAT").c_str()), -1);
    expect_cleared();
}

TEST_F(BattleArchiveLoad, AcceptedFilesGiveTheirDirectoryAndData)
{
    std::vector<uint8_t> file =
        DataArchiveWriter().item("ABCDEFGH.PIC", bytes_of("twelve")).item("map.dat", bytes_of("map")).build();
    // Entry 0 starts after the 2-byte count and its name fills 12 bytes, so this word sits at 2 +
    // 12; 34h then 12h reads back as 1234h.
    file[2 + 12] = 0x34; // the first word, copied as it stands
    file[2 + 13] = 0x12;
    ASSERT_EQ(load(file), 0);
    EXPECT_EQ(archive.count, 2);
    EXPECT_EQ(archive.size, static_cast<int>(file.size()));
    EXPECT_EQ(archive.directory[0].first_word, 0x1234);
    EXPECT_EQ(archive.directory[1].length, 3u);

    struct Query {
        const char* name;
        int entry; // -1: none
    } queries[] = {
        {"ABCDEFGH.PIC", 0}, {"abcdefgh.pic", 0}, {"ABCDEFGH.PICX", -1}, {"ABCDEFGH.PI", -1},
        {"MAP.DAT", 1},      {"Map.Dat", 1},      {"MAP", -1},           {"", -1},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(q.name);
        const BattleArchiveEntry* e = battle_archive_find(&archive, q.name);
        // Compares addresses: a hit points into the loaded directory itself, not to a copy.
        EXPECT_EQ(e, q.entry < 0 ? nullptr : &archive.directory[q.entry]);
    }
    const BattleArchiveEntry* map = battle_archive_find(&archive, "map.dat");
    ASSERT_NE(map, nullptr);
    // Entry data carries no terminator, so the length 3 is given explicitly.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(battle_archive_entry_data(&archive, map)), 3), "map");

    // Data ending exactly at the end of the file, and an empty directory.
    EXPECT_EQ(load(with_long(file, 1, 16, 3)), 0);
    EXPECT_EQ(load(DataArchiveWriter().build()), 0);
    EXPECT_EQ(archive.count, 0);
    // With no entries, even an empty name finds nothing.
    EXPECT_EQ(battle_archive_find(&archive, ""), nullptr);
}

TEST(BattleArchiveNames, UpperCasingIsAsciiOnly)
{
    GameFolder folder;
    std::vector<uint8_t> file = DataArchiveWriter().item("\xE9T\xC9", {1}).item("ZEBRA", {2}).build();
    folder.write("A.DAT", file);
    BattleArchive archive{};
    ASSERT_EQ(battle_archive_load(&archive, folder.file("A.DAT").c_str()), 0);
    // Only the t is raised to T; E9h and C9h must match exactly.
    EXPECT_EQ(battle_archive_find(&archive, "\xE9t\xC9"), &archive.directory[0]);
    EXPECT_EQ(battle_archive_find(&archive, "\xC9T\xC9"), nullptr) << "bytes above 7Fh keep their case";
    EXPECT_EQ(battle_archive_find(&archive, "zebra"), &archive.directory[1]);
    battle_archive_free(&archive);
}

} // namespace
