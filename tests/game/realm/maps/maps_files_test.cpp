// The strategic program's data files and loaders on the game folder: the
// archive look-up, the fatal file path, the bounded loads, the far-call
// gate's entries and the decoder's refill.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_files.h"
#include "tests/support/data_archive.h"
#include "tests/support/picture_encoder.h"
#include "tests/support/realm_maps_rig.h"

namespace {

// Offsets in the data segment. A name at 14000 has 40 bytes before OTHER, and OTHER has 60 before
// ENTRY, so two names and one directory entry can stand there together.
constexpr uint16_t NAME = 14000, ENTRY = 14100, OTHER = 14040;

uint16_t gate_segment = 0, gate_offset = 0;
// The rig calls a routine that takes no arguments, so the far address travels in the two variables
// above. Set both before each call.
void gate_call()
{
    realm_far_call(gate_segment, gate_offset);
}

class RealmFilesTest : public RealmMapsRig {
  protected:
    RealmFilesTest() { load_image(); }
    // realm_find_archive_entry(name) in the archive written as given.
    uint16_t find(const std::vector<uint8_t>& archive, const std::string& wanted)
    {
        folder.write("A.LIB", archive);
        put_text(OTHER, "A.LIB");
        EXPECT_EQ(call_far(realm_open_data_file, {OTHER}), 1);
        put_text(NAME, wanted);
        return call_far(realm_find_archive_entry, {NAME, ENTRY});
    }
    // The entry keeps its 32-bit offset as two words, the low one at +20 and the high one at +22,
    // which makes an entry 24 bytes long.
    uint32_t entry_offset() const { return ds16(ENTRY + 20) | static_cast<uint32_t>(ds16(ENTRY + 22)) << 16; }
};

TEST_F(RealmFilesTest, ArchiveLookUp)
{
    std::vector<uint8_t> a(20, 1), b(30, 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> archive;
        const char* wanted;
        uint16_t found;
        // Offsets count from the start of the file: a 2-byte count, then 24 bytes for each entry.
        // With one entry the first item begins at 2 + 24 = 26, with two at 2 + 48 = 50.
        uint32_t offset;
    };
    // The count claims three entries though two are written, so the count cannot stop the search
    // before the broken entry is reached.
    std::vector<uint8_t> cut = DataArchiveWriter().item("MAP.DAT", a).item("B", b).count(3).build();
    cut.resize(2 + 24 + 10); // the second entry only begun
    const Case cases[] = {
        {"any case", DataArchiveWriter().item("MAP.DAT", a).build(), "Map.Dat", 1, 26},
        {"twelve characters without NUL", DataArchiveWriter().item("ABCDEFGH.DAT", a).build(), "abcdefgh.dat",
         1, 26},
        {"a prefix is not the name", DataArchiveWriter().item("MAP.DAT", a).build(), "MAP", 0, 0},
        {"count 0", DataArchiveWriter().item("MAP.DAT", a).count(0).build(), "MAP.DAT", 0, 0},
        {"the first of two wins", DataArchiveWriter().item("MAP.DAT", a).item("map.dat", b).build(),
         "MAP.DAT", 1, 50},
        {"a short count read", {7}, "MAP.DAT", 0, 0},
        {"a short entry read ends the search", cut, "B", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(find(c.archive, c.wanted), c.found);
        // The entry's contents are compared on a hit alone; after a miss the test asks nothing of
        // them.
        if (c.found == 1) {
            EXPECT_EQ(entry_offset(), c.offset);
        }
        // The next case writes A.LIB anew, so the archive is closed first.
        call_far(realm_close_data_file);
    }
}

TEST_F(RealmFilesTest, ItemsOutsideTheArchiveAreFilesOfTheirOwn)
{
    folder.write("A.LIB", DataArchiveWriter().item("IN.DAT", {1, 2, 3}).build());
    folder.write("OUT.DAT", std::vector<uint8_t>(7650, 9));
    put_text(OTHER, "A.LIB");
    call_far(realm_open_data_file, {OTHER});
    put_text(NAME, "out.dat");
    // Marks the memory behind the 7650 bytes, so that a load running too far shows as a lost 0x55.
    for (uint16_t at = 7650; at < 12000; ++at) {
        pc_write8(0x7000, at, 0x55);
    }
    EXPECT_EQ(call_far(realm_read_whole_file, {NAME, 0, 0x7000}), 7650);
    EXPECT_EQ(pc_read8(0x7000, 7649), 9);
    EXPECT_EQ(pc_read8(0x7000, 7650), 0x55);
    // A file longer than the saved games' buffer fills it and no more.
    folder.write("OUT.DAT", std::vector<uint8_t>(12000, 9));
    // The marks still stand here because the first load stopped at 7650. The check therefore needs
    // a room of at least 7650 and less than 12000 bytes.
    EXPECT_EQ(call_far(realm_read_whole_file, {NAME, 0, 0x7000}), REALM_WHOLE_FILE_ROOM);
    EXPECT_EQ(pc_read8(0x7000, REALM_WHOLE_FILE_ROOM), 0x55);
}

TEST_F(RealmFilesTest, OpeningAnArchiveClosesTheOneStillOpen)
{
    folder.write("A.LIB", DataArchiveWriter().item("X", {1}).build());
    folder.write("B.LIB", DataArchiveWriter().item("Y", {2}).build());
    put_text(OTHER, "A.LIB");
    put_text(NAME, "B.LIB");
    ASSERT_EQ(call_far(realm_open_data_file, {OTHER}), 1);
    uint16_t first = ds16(REALM_ARCHIVE_HANDLE);
    ASSERT_EQ(call_far(realm_open_data_file, {NAME}), 1);
    // The second archive may be given the number the first one had. An open first handle is a leak
    // only when it differs from the handle now in use.
    EXPECT_FALSE(dos_realm_handle_open(first) && first != ds16(REALM_ARCHIVE_HANDLE));
    call_far(realm_close_data_file);
    EXPECT_EQ(ds16(REALM_ARCHIVE_HANDLE), 0xFFFF);
    // Covers the whole range of file handles, so an archive left open under another number is
    // found too.
    for (int h = REALM_FIRST_FILE_HANDLE; h < REALM_HANDLE_COUNT; ++h) {
        EXPECT_FALSE(dos_realm_handle_open(h)) << h;
    }
}

// The fatal file path: text mode, "realm: " and the name, exit 99.
TEST_F(RealmFilesTest, AMissingItemEndsTheProgramNamingIt)
{
    put_text(NAME, "MISSING.DAT");
    // The body runs in a child process whose trace is lost to the parent, so the trace is counted
    // inside it. A count other than one turns the status into 1, which fails the match on 99.
    EXPECT_EXIT(
        {
            int status = exit_status([&] { call_far(realm_open_data_item, {NAME, 0}); });
            std::exit(count_trace(0x290B0434) == 1 ? status : 1);
        },
        ::testing::ExitedWithCode(99), "realm: MISSING.DAT");
    // A failure that names no file prints the text at DS:0.
    EXPECT_EXIT(
        {
            int status = exit_status([&] { call_far(file_error_exit, {0}); });
            std::exit(status);
        },
        ::testing::ExitedWithCode(99), "realm: GAME DATA");
}

// Loads a compressed data file from segment 2339's call, as the Strategic
// Map does, or a picture onto page 1.
class RealmBoundedLoads : public RealmFilesTest {
  protected:
    int load_item(const std::vector<uint8_t>& file)
    {
        folder.write("ITEM.DAT", file);
        put_text(NAME, "ITEM.DAT");
        return exit_status([&] {
            // The caller's segment as loaded: 0x27CC + 0x1339 = 0x3B05, which is 0x2339 moved up
            // by 0x17CC.
            cpu.cs = 0x27CC + 0x1339;
            rig_call_far(realm_load_file_to_buffer, cpu.cs, {0, 0x7000, NAME});
        });
    }
    int load_page_picture(const std::vector<uint8_t>& file)
    {
        folder.write("ITEM.PIC", file);
        put_text(NAME, "ITEM.PIC");
        return exit_status([&] { call_far(realm_load_picture_to_page, {1, NAME}); });
    }
};

PictureEncoderInput picture(uint16_t width, uint16_t height)
{
    PictureEncoderInput p;
    p.width = width;
    p.height = height;
    // The cast makes the product a size_t; two 16-bit factors would otherwise multiply as int. A
    // width of 0 gives no pixels at all.
    p.pixels.assign(static_cast<size_t>(width) * height, 7);
    return p;
}

TEST_F(RealmBoundedLoads, WhatABufferCannotHoldIsRefused)
{
    std::vector<uint8_t> map(7100, 3), big(7101, 3);
    // A status of -1 means the loader returned to its caller, 99 that it ended the program. 7100
    // bytes is the last size accepted.
    EXPECT_EQ(load_item(pic_encode_short(0, 7100, map)), -1);
    // Read before the next load, which may set the length again.
    EXPECT_EQ(ds16(REALM_PICTURE_LENGTH), 7100);
    EXPECT_EQ(load_item(pic_encode_short(0, 7101, big)), 99);
    EXPECT_EQ(load_item(pic_encode_short(0, 0, {})), 99);
    // The data runs out: the refill delivers nothing while the decoder reads.
    std::vector<uint8_t> file = pic_encode_short(0, 7000, std::vector<uint8_t>(7000, 1));
    // Eight bytes are far too few for the 7000 pixels promised, so the decoder asks for more input
    // than the file has.
    file.resize(8);
    EXPECT_EQ(load_item(file), 99);

    // The limits from both sides: 326 pixels wide passes and 327 does not, a width of 0 is
    // refused, and so is a row beyond the 200th.
    EXPECT_EQ(load_page_picture(pic_encode_picture(picture(326, 2))), -1);
    EXPECT_EQ(load_page_picture(pic_encode_picture(picture(327, 2))), 99);
    EXPECT_EQ(load_page_picture(pic_encode_picture(picture(0, 2))), 99);
    EXPECT_EQ(load_page_picture(pic_encode_picture(picture(8, 201))), 99);
    std::vector<uint8_t> cut = pic_encode_picture(picture(300, 100));
    cut.resize(cut.size() / 2);
    EXPECT_EQ(load_page_picture(cut), 99);
}

// The long strings of one byte repeated decode row by row through the
// program's stubs and its gate's refill.
TEST_F(RealmBoundedLoads, LongStringsDecodeOntoThePage)
{
    PictureEncoderInput input;
    input.width = 320;
    input.height = 200;
    input.runs = false;
    input.pixels.assign(320u * 200u, 'A');
    // As 997 is no multiple of 320, the marks fall in changing columns: pixel 997 is row 3, column
    // 37, and pixel 1994 is row 6, column 74. A lost or shifted row then spoils the comparison.
    for (size_t i = 0; i < input.pixels.size(); i += 997) {
        input.pixels[i] = 'B';
    }
    // Lets the decoder's far calls reach the real gate, which the refill count at the end depends
    // on.
    entry_points.realm_far_call = realm_far_call;
    std::vector<uint8_t> rows;
    graphics_answer = [&](int entry) -> uint16_t {
        // The row buffer holds one row at a time, so it is copied out at this driver call before
        // the next row replaces it.
        if (entry == 17) {
            for (uint16_t x = 0; x < 320; ++x) {
                rows.push_back(ds8(static_cast<uint16_t>(REALM_PICTURE_ROW_BUFFER + x)));
            }
        }
        return 0;
    };
    EXPECT_EQ(load_page_picture(pic_encode_picture(input)), -1);
    EXPECT_TRUE(rows == input.pixels);
    EXPECT_EQ(count_trace(0x29650008), 1);
    EXPECT_EQ(count_trace(0x296500FA), 200);
    // A refill brings at most 512 bytes, so more than one shows that decoding carried on across a
    // chunk's end.
    EXPECT_GT(count_trace(0x290B03E2), 1);
}

TEST_F(RealmFilesTest, TheGatesEntriesInTheirThreeSpellings)
{
    folder.write("CHUNK.DAT", std::vector<uint8_t>(600, 0x21));
    put_text(NAME, "CHUNK.DAT");
    uint16_t handle = call_far(realm_open_data_item, {NAME, 0});
    // One handle serves all three rounds and its file position moves on: 600 bytes give 512, then
    // 88, then 0 at the end of the file.
    const uint16_t delivered[3] = {512, 88, 0};
    int read = 0;
    // One segment written three ways: 0x190B + 0x1000 = 0x290B, and 0x190B + 0x27CC = 0x40D7.
    for (uint16_t segment : {0x40D7, 0x290B, 0x190B}) {
        SCOPED_TRACE(segment);
        set_ds16(REALM_PICTURE_SOURCE_HANDLE, handle);
        // Cleared in each round, so the position found afterwards must come from this refill.
        set_ds16(REALM_PICTURE_INPUT_POSITION, 0);
        gate_segment = segment;
        gate_offset = 0x03E2;
        rig_call_far(gate_call, 0x27CC, {});
        EXPECT_EQ(ds16(REALM_PICTURE_INPUT_POSITION), REALM_PICTURE_INPUT_BUFFER);
        EXPECT_EQ(cpu.ax, delivered[read++]);
    }
    // The memory refill: 512 bytes from the far source, its offset + 512.
    for (uint16_t at = 0; at < 512; ++at) {
        // Each byte is the low half of its index, so the last one, at 511, reads 0xFF.
        pc_write8(0x7000, static_cast<uint16_t>(0x1200 + at), static_cast<uint8_t>(at));
    }
    set_ds16(REALM_PICTURE_MEMORY_SOURCE, 0x1200);
    // A far pointer, offset first and segment in the next word. The refill moves the offset on:
    // 0x1200 + 512 = 0x1400.
    set_ds16(REALM_PICTURE_MEMORY_SOURCE + 2, 0x7000);
    gate_segment = 0x290B;
    gate_offset = 0x039C;
    rig_call_far(gate_call, 0x27CC, {});
    EXPECT_EQ(cpu.ax, 512);
    EXPECT_EQ(ds8(REALM_PICTURE_INPUT_BUFFER + 511), 0xFF);
    EXPECT_EQ(ds16(REALM_PICTURE_MEMORY_SOURCE), 0x1400);
    // Set source and refill: the handle given, then a chunk.
    set_ds16(REALM_PICTURE_SOURCE_HANDLE, 0);
    call_far(realm_picture_source_and_refill, {handle});
    EXPECT_EQ(ds16(REALM_PICTURE_SOURCE_HANDLE), handle);
    // The source the loaders install points the decoder at the chunk read.
    call_far(realm_set_picture_source, {handle});
    EXPECT_EQ(ds16(REALM_PICTURE_REFILL_POINTER), 0x03E2);
    EXPECT_EQ(ds16(REALM_PICTURE_REFILL_POINTER + 2), 0x40D7);
    // Position and end being equal means no unread input, so the first read has to go through the
    // refill pointer.
    EXPECT_EQ(ds16(REALM_PICTURE_INPUT_POSITION), ds16(REALM_PICTURE_INPUT_END));
}

TEST_F(RealmFilesTest, AnAddressOutsideTheGateIsFatal)
{
    // The gate matches segment and offset as a pair: first a known segment with an offset one too
    // high, then a known offset under another segment.
    EXPECT_DEATH(realm_far_call(0x40D7, 0x03E3), "recode: call to 40D7:03E3");
    EXPECT_DEATH(realm_far_call(0x2965, 0x03E2), "recode: call to 2965:03E2");
    EXPECT_DEATH(realm_far_call(0x296A, 0x0899), "recode: call to 296A:0899");
}

} // namespace
