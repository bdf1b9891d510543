// The archive loader against the battle's own file layer on the emulated
// machine: generated archives opened by both, every stored name looked up
// as it stands, in either case and with a tail; both find the same entry
// and data, except where the loader is stricter (a query longer than 12
// characters whose first 12 match, an archive it refuses).
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/pc/interrupts.h"
#include "tests/game/battle/battle_rig.h"
#include "tests/support/data_archive.h"
#include "unwired/battle_archive.h"

namespace {

// Gives the same generated archive to the loader and to the file layer running on the emulated
// machine, then compares their answers name by name. The helpers pass strings and results through
// fixed scratch offsets in the data segment and read the outcome from the CPU's registers. A round
// must open the live archive before any lookup and close it afterwards, because the layer keeps
// its one handle in the data segment. The names, data and letter cases come from a generator with
// a fixed seed, so each run repeats the same archives.
class BattleArchiveLive : public BattleRig {
  protected:
    static constexpr uint16_t PATH = 0xC000, NAME = 0xC040, ENTRY = 0xC080;

    struct Found {
        bool found;
        uint32_t offset, length;
    };
    // The live layer's answer for a name in the archive it has open.
    Found live_find(const std::string& name)
    {
        // NAME has 64 bytes before ENTRY begins; the longest query here is 13 characters, a full
        // name plus X.
        put_text(NAME, name);
        call(battle_file_find_entry, {NAME, ENTRY});
        auto at = [&](uint16_t k) {
            // Joins two words, low one first, into 32 bits. The entry holds its length at byte 16
            // and its data offset at byte 20.
            return get16(static_cast<uint16_t>(ENTRY + k)) |
                   static_cast<uint32_t>(get16(static_cast<uint16_t>(ENTRY + k + 2))) << 16;
        };
        // The offset and length mean something only when AX is 1; otherwise they are whatever
        // ENTRY held.
        return {cpu.ax == 1, at(20), at(16)};
    }
    void live_open(const std::vector<uint8_t>& file)
    {
        folder.write("WARFIELD.DAT", file);
        put_text(PATH, "WARFIELD.DAT");
        battle_call_offset(0x6DE6, 0x1234, {PATH});
        ASSERT_EQ(cpu.ax, 1);
    }
    void live_close()
    {
        // DOS function 3Eh closes the handle given in BX. The stored handle is then replaced by
        // 0xFFFF so that the closed number does not linger into the next round.
        cpu.ax = 0x3E00;
        cpu.bx = get16(BATTLE_ARCHIVE_HANDLE);
        pc_soft_interrupt(0x21);
        put16(BATTLE_ARCHIVE_HANDLE, 0xFFFF);
    }
};

uint32_t next(uint32_t& x)
{
    // A linear congruential step that wraps at 32 bits. The low bits of such a state repeat
    // quickly, the lowest simply alternating, so the return drops eight of them. From the seed 11
    // the first result is 4032085, which gives the first archive 1 + 5 = 6 names.
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

std::string flip_case(std::string s, uint32_t& x)
{
    for (char& c : s) {
        // A draw is spent on every character, digits and punctuation included, though those come
        // out unchanged.
        if (next(x) & 1) {
            c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c)
                                                                              : std::toupper(c));
        }
    }
    return s;
}

TEST_F(BattleArchiveLive, BothFindTheSameEntriesUnlessTheLoaderIsStricter)
{
    static const std::string LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-";
    uint32_t x = 11;
    int longer_differs = 0, refused_differs = 0;
    for (int a = 0; a < 40; ++a) {
        SCOPED_TRACE(a);
        DataArchiveWriter writer;
        std::vector<std::string> names;
        int n = 1 + static_cast<int>(next(x) % 8);
        for (int i = 0; i < n; ++i) {
            // A third of the names fill all 12 characters.
            size_t length = next(x) % 3 == 0 ? 12 : 1 + next(x) % 11;
            std::string name;
            while (name.size() < length) {
                name += LETTERS[next(x) % LETTERS.size()];
            }
            // Short names can repeat within an archive; the offset comparison below then also
            // requires both sides to pick the same duplicate.
            names.push_back(name);
            std::vector<uint8_t> data(next(x) % 20);
            for (uint8_t& b : data) {
                b = static_cast<uint8_t>(next(x));
            }
            writer.item(name, data);
        }
        std::vector<uint8_t> file = writer.build();
        // Every fifth archive claims more data than its last entry has.
        bool damaged = a % 5 == 4;
        if (damaged) {
            // This is the low byte of the last entry's length: after the 2 leading bytes come
            // 24-byte entries, so three names give 2 + 48 + 16 = 66. Data is at most 19 bytes
            // long, so adding 200 cannot overflow the byte.
            size_t last = 2 + 24 * (names.size() - 1) + 16;
            file[last] = static_cast<uint8_t>(file[last] + 200);
        }
        folder.write("ARCHIVE.DAT", file);
        BattleArchive archive{};
        int loaded = battle_archive_load(&archive, folder.file("ARCHIVE.DAT").c_str());
        EXPECT_EQ(loaded, damaged ? -1 : 0);
        live_open(file);

        std::vector<std::string> queries{"NOT.HERE"};
        for (const std::string& name : names) {
            queries.push_back(name);
            queries.push_back(flip_case(name, x));
            queries.push_back(name + "X");
            // For a name of one character this query is empty, and both sides must still agree on
            // it.
            queries.push_back(name.substr(0, name.size() - 1));
        }
        for (const std::string& q : queries) {
            SCOPED_TRACE(q);
            Found live = live_find(q);
            const BattleArchiveEntry* e = battle_archive_find(&archive, q.c_str());
            // The live layer matches on the first 12 characters, so a 12-character name with X
            // added is still found there.
            bool longer = q.size() > 12 && live.found;
            // Tested before the longer-query case, so a 13-character hit in a damaged archive
            // counts as refused. Names the live layer misses fall through and must be missing from
            // the loader too.
            if (damaged && live.found) {
                EXPECT_EQ(e, nullptr);
                ++refused_differs;
                continue;
            }
            if (longer) {
                EXPECT_EQ(e, nullptr) << "the loader compares whole names";
                ++longer_differs;
                continue;
            }
            ASSERT_EQ(e != nullptr, live.found);
            if (e != nullptr) {
                EXPECT_EQ(e->offset, live.offset);
                EXPECT_EQ(e->length, live.length);
                std::vector<uint8_t> data(battle_archive_entry_data(&archive, e),
                                          battle_archive_entry_data(&archive, e) + e->length);
                // The live offset counts from the start of the file, so the expected bytes are cut
                // straight from the generated archive.
                EXPECT_EQ(data, std::vector<uint8_t>(file.begin() + live.offset,
                                                     file.begin() + live.offset + live.length));
            }
        }
        battle_archive_free(&archive);
        live_close();
    }
    // Both counters must move, or the test could pass without ever reaching the two cases where
    // the loader is stricter.
    EXPECT_GT(longer_differs, 0);
    EXPECT_GT(refused_differs, 0);
}

} // namespace
