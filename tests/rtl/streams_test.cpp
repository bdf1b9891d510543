// The title's streams over a small disk of named files: the mode text, the
// free record, the open's create, exclusive and handle rules, the item read
// with its fill and its straight reads, the close with its temporary file,
// the handle layer's text-mode read; the block copy of the title and the
// strategic program, and the title's number text.
#include <algorithm>
#include <set>

#include "rtl/rtl_families.h"
#include "rtl/rtl_realm.h"
#include "rtl/rtl_streams.h"
#include "rtl/rtl_title.h"
#include "tests/rtl/rtl_rig.h"

namespace {

// Files by name, opened handles with their positions, DOS attributes.
struct Disk {
    struct Open {
        // The handle refers to its file by name, not by content, so replacing the content of the
        // file also changes what an already open handle reads.
        std::string name;
        uint32_t position = 0;
    };
    std::map<std::string, std::string> files;
    std::map<std::string, uint16_t> attributes;
    std::map<uint16_t, Open> handles;
    std::set<uint16_t> devices;
    bool raw_devices = false;
    std::vector<std::string> removed;
    std::vector<uint16_t> calls;      // AX of every int 21h
    std::vector<uint16_t> read_sizes; // CX of every read
    uint16_t fail_reads = 0;          // a DOS error for every read
};

// The interrupt hook is a plain function without access to the fixture, so it reaches the disk
// through this pointer. SetUp points it at the disk of the running test, and it is valid only
// while that fixture lives.
Disk* disk = nullptr;

std::string name_at(uint16_t offset)
{
    std::string s;
    for (uint16_t p = offset; pc_read8(cpu.ds, p) != 0; ++p) {
        s += static_cast<char>(pc_read8(cpu.ds, p));
    }
    return s;
}

// Follows the DOS convention of carry set and the error code in AX. disk_interrupt clears the
// carry before each service, so a service that does not end here counts as a success.
void dos_fail(uint16_t code)
{
    cpu.cf = 1;
    cpu.ax = code;
}

// Hands out the lowest free number from 5 up, since DOS programs start with handles 0 to 4 already
// taken. Closed numbers are reused, which lets the tests expect handle 5 for a first open.
uint16_t new_handle(const std::string& name)
{
    uint16_t h = 5;
    while (disk->handles.count(h) != 0) {
        ++h;
    }
    disk->handles[h] = Disk::Open{name, 0};
    return h;
}

// Serves one int 21h from the registers and leaves the results there. AH picks the service, and a
// failure returns early through dos_fail so that the success values are not written.
void serve(Disk& d)
{
    uint8_t ah = pc_hi(cpu.ax), al = pc_lo(cpu.ax);
    auto open = d.handles.find(cpu.bx);
    // A number listed only in devices is known too, so a read from it is answered although it has
    // no file behind it.
    bool known = open != d.handles.end() || d.devices.count(cpu.bx) != 0;
    switch (ah) {
    case 0x3C: {
        std::string name = name_at(cpu.dx);
        // Creating a name that exists empties it, as DOS does. The attributes from CX are kept for
        // the tests to look at; the open service does not enforce them.
        d.files[name].clear();
        d.attributes[name] = cpu.cx;
        cpu.ax = new_handle(name);
        break;
    }
    case 0x3D: {
        std::string name = name_at(cpu.dx);
        if (d.files.count(name) == 0) {
            return dos_fail(2);
        }
        cpu.ax = new_handle(name);
        break;
    }
    case 0x3E:
        if (d.handles.erase(cpu.bx) == 0) {
            dos_fail(6);
        }
        break;
    case 0x3F: {
        // Recorded before any check, so a read that fails still counts in read_sizes.
        d.read_sizes.push_back(cpu.cx);
        if (!known) {
            return dos_fail(6);
        }
        if (d.fail_reads != 0) {
            return dos_fail(d.fail_reads);
        }
        uint16_t n = 0;
        if (open != d.handles.end()) {
            const std::string& bytes = d.files[open->second.name];
            // Stops at the count or at the end of the content, whichever comes first. At the end
            // of the file this gives 0 bytes with the carry clear, which is how DOS reports the
            // end.
            while (n < cpu.cx && open->second.position < bytes.size()) {
                pc_write8(cpu.ds, static_cast<uint16_t>(cpu.dx + n),
                          static_cast<uint8_t>(bytes[open->second.position++]));
                ++n;
            }
        } else if (cpu.cx != 0) {
            // Reached only by a device without an entry in handles: it answers any nonzero count
            // with a single LF.
            pc_write8(cpu.ds, cpu.dx, '\n');
            n = 1;
        }
        cpu.ax = n;
        break;
    }
    case 0x40: {
        if (open == d.handles.end()) {
            return dos_fail(6);
        }
        std::string& bytes = d.files[open->second.name];
        // A DOS write of no bytes sets the file's length to the current position. That is the way
        // a file is cut, for example when a Ctrl-Z at its end is dropped.
        if (cpu.cx == 0) {
            bytes.resize(open->second.position);
        }
        for (uint16_t i = 0; i < cpu.cx; ++i) {
            // Grows the file by just what the next byte needs. If a seek went past the end, the
            // gap is filled with zero bytes.
            bytes.resize(std::max<size_t>(bytes.size(), open->second.position + 1));
            bytes[open->second.position++] =
                static_cast<char>(pc_read8(cpu.ds, static_cast<uint16_t>(cpu.dx + i)));
        }
        cpu.ax = cpu.cx;
        break;
    }
    case 0x41: {
        std::string name = name_at(cpu.dx);
        if (d.files.erase(name) == 0) {
            return dos_fail(2);
        }
        // Only successful removals are noted, so an empty list means that no file was deleted, not
        // that no deletion was tried.
        d.removed.push_back(name);
        break;
    }
    case 0x42: {
        if (open == d.handles.end()) {
            return dos_fail(6);
        }
        // CX:DX is a signed 32-bit distance. CX = 0xFFFF with DX = 0xFFFF is -1, which together
        // with AL = 2 lands on the last byte of the file.
        int64_t offset = static_cast<int32_t>((static_cast<uint32_t>(cpu.cx) << 16) | cpu.dx);
        int64_t base = al == 0 ? 0 : al == 1 ? open->second.position : d.files[open->second.name].size();
        open->second.position = static_cast<uint32_t>(base + offset);
        // The new position goes back in DX:AX. A seek of 0 from the end therefore tells the caller
        // the file's length.
        cpu.ax = static_cast<uint16_t>(open->second.position);
        cpu.dx = static_cast<uint16_t>(open->second.position >> 16);
        break;
    }
    case 0x43: {
        std::string name = name_at(cpu.dx);
        if (al == 0) {
            // A name without recorded attributes answers 0x20, the DOS archive bit, so it does not
            // look read-only.
            cpu.cx = d.attributes.count(name) != 0 ? d.attributes[name] : 0x20;
        } else {
            d.attributes[name] = cpu.cx;
        }
        break;
    }
    case 0x44:
        // Bit 7 of DX tells a device from a file, and bit 5 tells a raw device from a cooked one.
        // 0x80A0 and 0x8080 differ in just that bit 5.
        cpu.dx = d.devices.count(cpu.bx) != 0 ? (d.raw_devices ? 0x80A0 : 0x8080) : 0x0002;
        break;
    default:
        break;
    }
}

int disk_interrupt(uint8_t number)
{
    if (number != 0x21) {
        return fake_interrupt(number);
    }
    // DOS reports success by a clear carry, and serve sets it only on failure, so an old carry
    // must not survive into this call.
    cpu.cf = 0;
    // AX is saved before the service overwrites it with its result, so calls holds the requests
    // and not the answers.
    disk->calls.push_back(cpu.ax);
    serve(*disk);
    return 1;
}

// Title data-segment places of the tests.
constexpr uint16_t PATH = 0xA000, MODE = 0xA040, BUF = 0xA100;
// The three places follow each other: 20 records of 8 bytes take 8532 up to 8692, and 20 extra
// records of 6 bytes take 8692 up to 8812, where the word with the address of the last record
// lies.
constexpr uint16_t TABLE = 8532, EXTRA = 8692, LAST = 8812, OPENED = 9202;

// Kept outside the fixture because the trace hook that fills it is a lambda without captures.
std::vector<uint16_t> open_flags; // the flags word of every file open

class TitleStreams : public RtlMachine {
  protected:
    Disk d;
    // Puts the run-time's tables into a known state for each test: no stream or handle in use, and
    // binary as the default translation. Tests change single words of it afterwards.
    void SetUp() override
    {
        use(title_rtl, 0xF000);
        disk = &d;
        runtime_hooks.interrupt_hook = disk_interrupt;
        put16(title_rtl.stack_limit, 0x100);
        for (uint16_t i = 0; i < 20; ++i) {
            // An identity map, so a DOS error that goes through the table arrives in errno with
            // the same number: 2 stays 2.
            put8(static_cast<uint16_t>(title_rtl.error_map + i), static_cast<uint8_t>(i));
            put8(static_cast<uint16_t>(title_rtl.handle_flags + i), 0);
        }
        pc_fill(ds, TABLE, 0, 160);
        pc_fill(ds, EXTRA, 0, 120);
        // Holds the address of the last usable record itself, 8532 + 152 = 8684, not the address
        // after it.
        put16(LAST, TABLE + 8 * 19);
        put16(OPENED, 0);
        put16(title_rtl.file_mask, 0);
        // With binary as the default, a mode without "t" or "b" opens a handle without the text
        // flag. A test that wants text by default sets this word to 0.
        put16(title_rtl.default_mode, 0x8000);
        open_flags.clear();
        runtime_hooks.title_trace_hook = [](TraceId id) {
            if (id == title_rtl.ids.file_open) {
                // The trace comes at the entry of the file open, with the return address at SP and
                // the path at SP+2, so the flags are at SP+4.
                open_flags.push_back(pc_read16(cpu.ss, static_cast<uint16_t>(cpu.sp + 4)));
            }
        };
    }
    // Returns the address of the stream record, or 0 if nothing was opened. Path and mode are
    // written anew for each call, so earlier text at these places does not matter.
    uint16_t open(const std::string& path, const std::string& mode)
    {
        put_text(PATH, path);
        put_text(MODE, mode);
        call(rtl_title_stream_open, {PATH, MODE});
        return cpu.ax;
    }
    // Returns the handle, or -1 on failure. The default permission 0x1A4 is octal 644, which
    // includes the owner's write permission, so a created file is not made read-only.
    int16_t file_open(const std::string& path, uint16_t flags, uint16_t permission = 0x1A4)
    {
        put_text(PATH, path);
        call(rtl_title_file_open, {PATH, flags, permission});
        return static_cast<int16_t>(cpu.ax);
    }
    uint16_t read(uint16_t size, uint16_t count, uint16_t stream)
    {
        call(rtl_title_stream_read, {BUF, size, count, stream});
        return cpu.ax;
    }
    int16_t file_read(uint16_t handle, uint16_t count)
    {
        // Clears the buffer first, so that bytes left by an earlier read cannot pass for the
        // result of this one.
        pc_fill(ds, BUF, 0, 64);
        call(rtl_title_file_read, {handle, BUF, count});
        return static_cast<int16_t>(cpu.ax);
    }
    std::string bytes(uint16_t offset, uint16_t n)
    {
        std::string s;
        for (uint16_t i = 0; i < n; ++i) {
            s += static_cast<char>(get8(static_cast<uint16_t>(offset + i)));
        }
        return s;
    }
    // The near heap with room for the stream buffers.
    void give_heap()
    {
        const RtlModule& m = title_rtl;
        put16(m.psp_segment, 0x27BC);
        put16(m.segment_table, 0xB000);
        put16(m.segment_table + 2, m.data_segment);
        // The last entry is also the first, so the heap's segment table has a single entry, the
        // data segment. Tests that make a stream allocate its buffer call give_heap before they
        // read.
        put16(m.segment_table_last, m.segment_table);
        put16(m.data_size, 0xBFFF);
        pc_fill(ds, m.heap, 0, 10);
        put16(m.heap_quantum, 0);
    }
    // The flags byte at offset 6 decides whether a record is in use; 0 means free. The tests also
    // use the buffer's address at offset 4 and the handle at offset 7.
    uint8_t flag(uint16_t stream) { return get8(stream + 6); }
    uint8_t handle_flags(uint16_t handle)
    {
        return get8(static_cast<uint16_t>(title_rtl.handle_flags + handle));
    }
    // Record and extra record share an index: TABLE + 16 is record 2, so its extra part is at
    // EXTRA + 12. There the tests use the buffer size at offset 2 and the temporary file's number
    // at offset 4.
    uint16_t extra(uint16_t stream) { return static_cast<uint16_t>(EXTRA + 6 * ((stream - TABLE) / 8)); }
    int16_t errno_value() { return static_cast<int16_t>(get16(title_rtl.errno_word)); }
};

TEST_F(TitleStreams, ModeTextGivesOpenAndStreamFlags)
{
    d.files["end.dat"] = "x";
    struct Case {
        const char* mode;
        uint16_t open;
        uint8_t stream;
    };
    const Case cases[] = {
        {"rb", 0x8000, RTL_STREAM_READ},         {"w+", 0x0302, RTL_STREAM_READ_WRITE},
        {"r+b+", 0x8002, RTL_STREAM_READ_WRITE}, // the second + ends the parsing
        {"a", 0x0109, RTL_STREAM_WRITE},         {"rtb", 0x4000, RTL_STREAM_READ}, // one translation only
        {"rxb", 0x0000, RTL_STREAM_READ}, // an unknown character ends it
    };
    // The expected words are sums of flags: "w+" is read-write 2, create 0x100 and truncate 0x200,
    // together 0x0302; "a" is write 1, append 8 and create 0x100, together 0x0109. "rtb" keeps the
    // 0x4000 of its "t" because the later "b" is ignored.
    for (const Case& c : cases) {
        open_flags.clear();
        uint16_t stream = open("end.dat", c.mode);
        ASSERT_NE(stream, 0) << c.mode;
        // Comparing the whole list also checks that the file open ran exactly once.
        EXPECT_EQ(open_flags, std::vector<uint16_t>{c.open}) << c.mode;
        EXPECT_EQ(flag(stream), c.stream) << c.mode;
        call(rtl_title_stream_close, {stream});
    }
    open_flags.clear();
    EXPECT_EQ(open("end.dat", "x"), 0);
    EXPECT_TRUE(open_flags.empty()) << "an unknown first character opens nothing";
}

TEST_F(TitleStreams, OpenFillsTheFirstFreeRecord)
{
    d.files["end.dat"] = "x";
    // Nonzero flags alone make the first two records count as used. The third has leftovers in its
    // other fields but flags of 0, so it has to be chosen and cleaned.
    put8(TABLE + 6, RTL_STREAM_READ);
    put8(TABLE + 8 + 6, RTL_STREAM_WRITE);
    put16(TABLE + 16, 0x1234); // leftovers of an earlier use
    put16(TABLE + 20, 0x5678);
    put8(extra(TABLE + 16), 0x05);
    put16(extra(TABLE + 16) + 4, 9);
    uint16_t stream = open("end.dat", "r");
    EXPECT_EQ(stream, TABLE + 16);
    EXPECT_EQ(get16(stream), 0);
    EXPECT_EQ(get16(stream + 4), 0);
    EXPECT_EQ(get8(stream + 7), 5);
    EXPECT_EQ(get8(extra(stream)), 0);
    EXPECT_EQ(get16(extra(stream) + 4), 0) << "no temporary file";
    EXPECT_EQ(get16(OPENED), 1);
    EXPECT_EQ(handle_flags(5), RTL_HANDLE_OPEN);

    // A file that is not there leaves the record free.
    EXPECT_EQ(open("missing.dat", "r"), 0);
    EXPECT_EQ(errno_value(), 2);
    // The record tried here is the fourth one. A failed open has to leave its flags at 0, or each
    // failure would use up a record.
    EXPECT_EQ(flag(TABLE + 24), 0);
}

TEST_F(TitleStreams, NoFreeRecordUpToTheLastOneOpensNothing)
{
    d.files["end.dat"] = "x";
    // Shortens the table to three records and then marks all three as used. The fourth is free,
    // but it lies beyond the last one.
    put16(LAST, TABLE + 16);
    for (uint16_t s = TABLE; s <= TABLE + 16; s = static_cast<uint16_t>(s + 8)) {
        put8(s + 6, RTL_STREAM_READ_WRITE);
    }
    EXPECT_EQ(open("end.dat", "r"), 0);
    // The search for a record comes before the file is touched; otherwise a full table would leave
    // an opened handle behind.
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(get8(TABLE + 24 + 7), 0) << "the records after the last are not looked at";
}

TEST_F(TitleStreams, FileOpenCreatesTruncatesAndRefuses)
{
    // Exclusive create of a file that exists: 17, the handle closed.
    d.files["a"] = "old";
    // 0x0501 is write 1, create 0x100 and exclusive 0x400. The existing file makes the open fail,
    // and no DOS handle may stay behind.
    EXPECT_EQ(file_open("a", 0x0501), -1);
    EXPECT_EQ(errno_value(), 17);
    EXPECT_TRUE(d.handles.empty());

    // Not there and no create: DOS's error.
    EXPECT_EQ(file_open("b", 0x0001), -1);
    EXPECT_EQ(errno_value(), 2);

    // Created write-only without write permission: made read-only after
    // the creation, opened again for the access asked.
    int16_t h = file_open("b", 0x8301, 0x0100);
    // 0x8301 asks for binary, truncate, create and write, while permission 0x0100 grants the owner
    // reading only. DOS refuses to open a read-only file for writing, so the attribute can be set
    // only after the file exists.
    ASSERT_GE(h, 5);
    EXPECT_EQ(d.attributes["b"], 1);
    EXPECT_NE(std::find(d.calls.begin(), d.calls.end(), 0x3C00), d.calls.end());
    EXPECT_EQ(handle_flags(static_cast<uint16_t>(h)), RTL_HANDLE_OPEN | RTL_HANDLE_READ_ONLY);

    // Truncate with write access cuts the file; append and text are noted.
    d.files["c"] = "content";
    // The flags 0x0209 name neither text nor binary, so the default word decides. With 0 there,
    // the handle is opened as text.
    put16(title_rtl.default_mode, 0);
    h = file_open("c", 0x0209);
    ASSERT_GE(h, 5);
    EXPECT_EQ(d.files["c"], "");
    EXPECT_EQ(handle_flags(static_cast<uint16_t>(h)), RTL_HANDLE_OPEN | RTL_HANDLE_APPEND | RTL_HANDLE_TEXT);

    // Read and write in text mode drops a Ctrl-Z at the end.
    d.files["d"] = "line\x1a";
    h = file_open("d", 0x4002);
    ASSERT_GE(h, 5);
    EXPECT_EQ(d.files["d"], "line");
    // Looking for the Ctrl-Z moves the position to the end of the file, so it has to be set back
    // to the start before the caller reads.
    EXPECT_EQ(d.handles[static_cast<uint16_t>(h)].position, 0u);

    // A handle beyond the run-time's count: 24, closed again.
    size_t open_now = d.handles.size();
    // A count of 5 allows handles 0 to 4. The handles of b, c and d are still open, so DOS hands
    // out 8, which the run-time has to give back.
    put16(title_rtl.handle_count, 5);
    EXPECT_EQ(file_open("a", 0x0000), -1);
    EXPECT_EQ(errno_value(), 24);
    EXPECT_EQ(d.handles.size(), open_now);
}

TEST_F(TitleStreams, ReadOfNothingTouchesNothing)
{
    d.files["e"] = "abc";
    uint16_t stream = open("e", "rb");
    // Drops the calls made by the open, so that the check below sees those of the two reads alone.
    d.calls.clear();
    EXPECT_EQ(read(0, 3, stream), 0);
    EXPECT_EQ(read(3, 0, stream), 0);
    EXPECT_TRUE(d.calls.empty());
    EXPECT_EQ(get16(stream + 4), 0);
    EXPECT_EQ(flag(stream), RTL_STREAM_READ);
}

// The letters repeat every 23 bytes, which does not divide 512. A block taken from the wrong place
// shows at once: byte 512 is 'g', not 'a'. The text holds no CR, LF or Ctrl-Z.
std::string pattern(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += static_cast<char>('a' + i % 23);
    }
    return s;
}

TEST_F(TitleStreams, ReadsOfWholeBlocksGoStraightToTheFile)
{
    d.files["e"] = pattern(1100);
    uint16_t stream = open("e", "rb");
    // 1024 is two blocks of 512, so one DOS read brings the whole request directly into the
    // caller's buffer. The heap is not set up here, as no stream buffer is wanted.
    EXPECT_EQ(read(1, 1024, stream), 1024);
    EXPECT_EQ(d.read_sizes, std::vector<uint16_t>{1024});
    EXPECT_EQ(get16(stream + 4), 0) << "no buffer";
    EXPECT_EQ(bytes(BUF, 1024), pattern(1024));
}

TEST_F(TitleStreams, ReadsOfOddSizesGoThroughTheBuffer)
{
    give_heap();
    d.files["e"] = pattern(1000);
    uint16_t stream = open("e", "rb");
    // The first fill gets 512 bytes, returns one and leaves 511. The other 488 are less than a
    // block, so a second fill asks for 512 and gets 488: 1 + 511 + 488 = 1000.
    EXPECT_EQ(read(1, 1000, stream), 1000);
    // One byte through the fill, 511 from the buffer, a second fill.
    EXPECT_EQ(d.read_sizes, (std::vector<uint16_t>{512, 512}));
    EXPECT_EQ(bytes(BUF, 1000), pattern(1000));
    EXPECT_NE(flag(stream) & RTL_STREAM_OWN_BUFFER, 0);
    EXPECT_EQ(get16(extra(stream) + 2), 512);
    EXPECT_EQ(get16(stream + 2), 0);
    // The end of the file: only complete items count.
    EXPECT_EQ(read(3, 4, stream), 0);
    EXPECT_NE(flag(stream) & RTL_STREAM_EOF, 0);
}

TEST_F(TitleStreams, EndOfFileCountsCompleteItems)
{
    give_heap();
    d.files["e"] = pattern(10);
    uint16_t stream = open("e", "rb");
    EXPECT_EQ(read(4, 3, stream), 2) << "10 bytes hold two items of 4";
    EXPECT_NE(flag(stream) & RTL_STREAM_EOF, 0);
    // The two bytes of the incomplete third item are delivered as well; they are just not counted
    // in the result.
    EXPECT_EQ(bytes(BUF, 10), pattern(10));
}

// Calls the fill directly on a record set up by hand. A write-only stream gets the error flag,
// while a free one must stay at 0, since any flag would make it look used.
TEST_F(TitleStreams, FillRefusesAWrittenStream)
{
    put8(TABLE + 6, RTL_STREAM_WRITE);
    call(rtl_title_stream_fill, {TABLE});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_NE(flag(TABLE) & RTL_STREAM_ERROR, 0);
    put8(TABLE + 6, 0);
    call(rtl_title_stream_fill, {TABLE});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_EQ(flag(TABLE), 0) << "a free stream is left as it is";
}

TEST_F(TitleStreams, CloseFreesTheBufferAndTheHandle)
{
    give_heap();
    d.files["e"] = pattern(20);
    uint16_t stream = open("e", "rb");
    EXPECT_EQ(read(1, 5, stream), 5);
    // Buffer address and handle are fetched before the close, because the close clears the record.
    uint16_t base = get16(stream + 4);
    uint16_t handle = get8(stream + 7);
    call(rtl_title_stream_close, {stream});
    EXPECT_EQ(cpu.ax, 0);
    // The word in front of a heap block is its header, and the lowest bit of it marks the block as
    // free.
    EXPECT_EQ(get16(base - 2) & 1, 1) << "the block is marked free";
    EXPECT_EQ(flag(stream), 0);
    EXPECT_EQ(get16(stream + 4), 0);
    EXPECT_EQ(handle_flags(handle), 0);
    EXPECT_TRUE(d.handles.empty());
    EXPECT_TRUE(d.removed.empty());
    // A second close finds the stream free.
    call(rtl_title_stream_close, {stream});
    EXPECT_EQ(cpu.ax, 0xFFFF);
}

// Builds the removed name from the prefix and the number, written in signed decimal, so 0xFFFF
// becomes "-1". The directory texts that are too long must give -1 without a removal, but the
// stream and its handle are released in each case.
TEST_F(TitleStreams, CloseRemovesTheTemporaryFileOnlyWhenItsNameFits)
{
    struct Case {
        const char* prefix;
        const char* separator;
        uint16_t number;
        const char* removed; // nullptr: nothing removed, result -1
    };
    const Case cases[] = {
        {"\\", "\\", 12, "\\12"},           {"C:", "\\", 345, "C:345"}, {"\\", "\\", 0xFFFF, "\\-1"},
        {"\\TMPDIR\\XX", "\\", 7, nullptr}, // ten characters and no room for the end
        {"TEMPDIR", "\\\\\\", 7, nullptr},  // the separator would not fit
    };
    for (const Case& c : cases) {
        d.files["e"] = "abc";
        d.files[std::string(c.removed != nullptr ? c.removed : "")] = "temp";
        d.removed.clear();
        put_text(title_rtl.temp_directory, c.prefix);
        put_text(title_rtl.temp_separator, c.separator);
        uint16_t stream = open("e", "r");
        // A nonzero number in the extra record marks the stream as having a temporary file, so a
        // plain open followed by this store stands in for a real temporary stream.
        put16(extra(stream) + 4, c.number);
        call(rtl_title_stream_close, {stream});
        if (c.removed != nullptr) {
            EXPECT_EQ(cpu.ax, 0) << c.prefix;
            EXPECT_EQ(d.removed, std::vector<std::string>{c.removed}) << c.prefix;
        } else {
            EXPECT_EQ(cpu.ax, 0xFFFF) << c.prefix;
            EXPECT_TRUE(d.removed.empty()) << c.prefix;
        }
        EXPECT_EQ(flag(stream), 0);
        EXPECT_TRUE(d.handles.empty());
    }
    // A failing removal and a failing close make the result -1.
    put_text(title_rtl.temp_directory, "\\");
    d.files["e"] = "abc";
    uint16_t stream = open("e", "r");
    // There is no file with the number 99, so DOS answers the removal with an error.
    put16(extra(stream) + 4, 99);
    call(rtl_title_stream_close, {stream});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    stream = open("e", "r");
    put16(extra(stream) + 4, 12);
    d.files["\\12"] = "temp";
    // Handle 30 lies beyond the 20 handles set up, so the close of the handle fails. The file \12
    // exists, which shows that the removal was skipped and did not merely fail.
    put8(stream + 7, 30);
    call(rtl_title_stream_close, {stream});
    EXPECT_EQ(cpu.ax, 0xFFFF);
    EXPECT_TRUE(d.removed.empty()) << "no removal after a failed close";
    EXPECT_EQ(flag(stream), 0);
}

TEST_F(TitleStreams, TextModeReadDropsCrBeforeLf)
{
    auto text_file = [&](const std::string& content) {
        d.files["t"] = content;
        int16_t h = file_open("t", RTL_OPEN_TEXT);
        EXPECT_GE(h, 5);
        return static_cast<uint16_t>(h);
    };
    uint16_t h = text_file("a\r\nb\rc");
    // Six bytes become five: the CR before the LF goes, and the single CR before "c" stays.
    EXPECT_EQ(file_read(h, 20), 5);
    EXPECT_EQ(bytes(BUF, 5), "a\nb\rc");

    // A CR at the end of the block, an LF after it: a larger count drops
    // the CR and the LF starts the next read.
    h = text_file("ab\r\ncd");
    // The three bytes read are "ab" and the CR. The byte after them has to be looked at to know
    // that the CR belongs to a pair.
    EXPECT_EQ(file_read(h, 3), 2);
    EXPECT_EQ(bytes(BUF, 2), "ab");
    EXPECT_EQ(handle_flags(h) & RTL_HANDLE_CRLF, 0);
    EXPECT_EQ(file_read(h, 3), 3);
    EXPECT_EQ(bytes(BUF, 3), "\ncd");
    // The flag follows the first byte of the latest read: it is clear after the block that began
    // with "a" and set after the one that began with the LF.
    EXPECT_NE(handle_flags(h) & RTL_HANDLE_CRLF, 0);

    // With a count of 1 the pair becomes one LF.
    h = text_file("\r\nz");
    // Dropping the CR here would leave 0 bytes, which the caller would take for the end of the
    // file.
    EXPECT_EQ(file_read(h, 1), 1);
    EXPECT_EQ(get8(BUF), '\n');
    EXPECT_EQ(file_read(h, 1), 1);
    EXPECT_EQ(get8(BUF), 'z');

    // A CR at the end of the file stays.
    h = text_file("q\r");
    EXPECT_EQ(file_read(h, 8), 2);
    EXPECT_EQ(bytes(BUF, 2), "q\r");

    // Binary: as the file holds it.
    d.files["bin"] = "a\r\n\x1a";
    int16_t b = file_open("bin", RTL_OPEN_BINARY);
    // All four bytes arrive, the CR and the Ctrl-Z included.
    EXPECT_EQ(file_read(static_cast<uint16_t>(b), 8), 4);
}

TEST_F(TitleStreams, TextModeReadStopsAtCtrlZUntilASeek)
{
    // The literal is split because a hex escape takes every hex digit that follows it: in one
    // piece, "c" and "d" would become part of the escape.
    d.files["t"] = "ab\x1a"
                   "cd";
    uint16_t h = static_cast<uint16_t>(file_open("t", RTL_OPEN_TEXT));
    EXPECT_EQ(file_read(h, 10), 2);
    EXPECT_EQ(bytes(BUF, 2), "ab");
    EXPECT_NE(handle_flags(h) & RTL_HANDLE_EOF, 0);
    size_t calls = d.calls.size();
    EXPECT_EQ(file_read(h, 10), 0);
    EXPECT_EQ(d.calls.size(), calls) << "no DOS read after the Ctrl-Z";
    // The seek takes its module as a C++ argument, so a lambda wraps it for call. The words are
    // the handle, the offset's low and high half, and origin 0, the start of the file.
    call([] { rtl_file_seek(title_rtl); }, {h, 0, 0, 0});
    EXPECT_EQ(file_read(h, 10), 2);
}

TEST_F(TitleStreams, TextModeReadOfADeviceAndItsFailures)
{
    // A cooked device: one more byte is read and an LF stands for the CR.
    put8(title_rtl.handle_flags + 3, RTL_HANDLE_OPEN | RTL_HANDLE_DEVICE | RTL_HANDLE_TEXT);
    d.handles[3] = Disk::Open{"dev", 0};
    d.files["dev"] = "x\r\n";
    d.devices.insert(3);
    EXPECT_EQ(file_read(3, 2), 2);
    EXPECT_EQ(bytes(BUF, 2), "x\n");
    // The first read gets "x" and the CR, and the second one fetches the single byte after it.
    EXPECT_EQ(d.read_sizes, (std::vector<uint16_t>{2, 1}));
    // Raw: the LF without a further read.
    d.raw_devices = true;
    d.read_sizes.clear();
    d.handles[3].position = 0;
    EXPECT_EQ(file_read(3, 2), 2);
    EXPECT_EQ(d.read_sizes, std::vector<uint16_t>{2});

    EXPECT_EQ(file_read(20, 4), -1);
    EXPECT_EQ(errno_value(), 9);
    // Handle 20 is refused by the run-time itself, so there is no DOS error to keep. The failing
    // read below gives the same errno but leaves DOS's 6 here.
    EXPECT_EQ(get8(title_rtl.dos_error), 0);
    d.fail_reads = 6;
    EXPECT_EQ(file_read(3, 4), -1);
    EXPECT_EQ(errno_value(), 9);
    EXPECT_EQ(get8(title_rtl.dos_error), 6);
}

std::vector<TraceId> title_trace;

TEST_F(TitleStreams, MembersReportTheirTraceIdsInTheirOrder)
{
    give_heap();
    d.files["e"] = pattern(20);
    title_trace.clear();
    // Replaces the hook from SetUp, so open_flags is not filled in this test.
    runtime_hooks.title_trace_hook = [](TraceId id) { title_trace.push_back(id); };
    uint16_t stream = open("e", "rb");
    read(1, 5, stream);
    // Gives the stream a temporary file, so that the close also goes through building the name and
    // removing the file.
    put16(extra(stream) + 4, 3);
    put_text(title_rtl.temp_directory, "\\");
    d.files["\\3"] = "";
    call(rtl_title_stream_close, {stream});
    std::vector<uint16_t> expected = {0x52E2, 0x5CFE, 0x5B98, 0x61C2, 0x530A, 0x5AAA, 0x6156, 0x638A, 0x5D58,
                                      0x57A8, 0x5228, 0x5C90, 0x5B6A, 0x6378, 0x5D38, 0x5F5E, 0x6566, 0x60AC};
    size_t next = 0;
    for (TraceId id : title_trace) {
        // Looks for the expected ids as a subsequence: other ids may come in between, but the
        // order has to hold. The index moves only on a match, so after the loop it points at the
        // first id that was missed.
        if (next < expected.size() && id == trace_id(0x1000, expected[next])) {
            ++next;
        }
    }
    EXPECT_EQ(next, expected.size()) << "missing from " << std::hex
                                     << expected[std::min(next, expected.size() - 1)];
    EXPECT_EQ(d.removed, std::vector<std::string>{"\\3"});
}

TEST_F(TitleStreams, NumberTextInAnyRadix)
{
    struct Case {
        uint16_t value, radix;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, "0"},       {0x8000, 10, "-32768"}, {255, 16, "ff"}, {0xFFFF, 16, "ffff"},
        {0xFFFF, 10, "-1"}, {5, 2, "101"},          {35, 36, "z"},
    };
    // Only radix 10 is signed: 0xFFFF gives "-1" in radix 10 but "ffff" in radix 16.
    for (const Case& c : cases) {
        call(rtl_title_int_to_text, {c.value, BUF, c.radix});
        EXPECT_EQ(cpu.ax, BUF);
        EXPECT_EQ(text_at(BUF), c.text) << c.value << " radix " << c.radix;
    }
}

TEST_F(TitleStreams, NumberTextInRadixZeroIsADivideError)
{
    // The death test runs the call in a child process, so the abort does not end the test program.
    // The text is matched against what the child writes to its error output.
    EXPECT_DEATH(call(rtl_title_int_to_text, {5, BUF, 0}), "divide error at 658B");
}

// ---- The block copy, near and far ----

std::string mem(uint16_t segment, uint16_t offset, uint16_t n)
{
    std::string s;
    for (uint16_t i = 0; i < n; ++i) {
        s += static_cast<char>(pc_read8(segment, static_cast<uint16_t>(offset + i)));
    }
    return s;
}

// One form of the copy. The far one finds a segment word as well as the offset in its return
// address, which moves its arguments up by two bytes.
struct CopyForm {
    const RtlModule* module;
    bool far;
    void (*copy)();
};

class BlockCopy : public RtlMachine, public ::testing::WithParamInterface<CopyForm> {};

TEST_P(BlockCopy, WordsBetweenAnOddFirstAndLastByte)
{
    const CopyForm& f = GetParam();
    use(*f.module);
    constexpr uint16_t SRC = 0x8000, DST = 0x8101;
    for (uint16_t i = 0; i < 16; ++i) {
        put8(static_cast<uint16_t>(SRC + i), static_cast<uint8_t>(0x40 + i));
    }
    // Fills the surroundings with 0xEE, so that a byte written before or after the destination
    // shows up.
    pc_fill(ds, 0x8100, 0xEE, 32);
    // Builds the stack by hand to serve both kinds of return. The arguments go in from last to
    // first, and the copy may remove only its return address; the caller drops the 6 bytes of
    // arguments itself.
    auto copy = [&](uint16_t destination, uint16_t source, uint16_t n) {
        pc_push(n);
        pc_push(source);
        pc_push(destination);
        uint16_t before = cpu.sp;
        if (f.far) {
            pc_push(0x1234);
        }
        pc_push(0xCAFE);
        f.copy();
        EXPECT_EQ(cpu.sp, before);
        cpu.sp = static_cast<uint16_t>(cpu.sp + 6);
    };
    // To an odd address, 6 bytes are one byte, two words and a last byte. The 5 bytes to the even
    // address below are two words and a last byte.
    copy(DST, SRC, 6);
    EXPECT_EQ(cpu.ax, DST);
    EXPECT_EQ(mem(ds, 0x8100, 8), "\xEE@ABCDE\xEE");
    copy(0x8110, SRC, 0);
    EXPECT_EQ(get8(0x8110), 0xEE) << "nothing for 0";
    copy(0x8110, SRC, 5);
    EXPECT_EQ(mem(ds, 0x8110, 6), "@ABCD\xEE");
    // No overlap handling: upward from the first byte.
    copy(SRC + 2, SRC, 4);
    // The first word "@A" lands on the source of the second word, so the copy picks up what it has
    // just written and repeats it.
    EXPECT_EQ(mem(ds, SRC, 6), "@A@A@A");
    EXPECT_EQ(cpu.cs, f.far ? RTL_REALM_CODE_SEGMENT : RTL_CODE_SEGMENT);
}

INSTANTIATE_TEST_SUITE_P(Forms, BlockCopy,
                         ::testing::Values(CopyForm{&title_rtl, false, rtl_title_memory_copy},
                                           CopyForm{&realm_rtl, true, rtl_realm_memory_copy}),
                         [](const ::testing::TestParamInfo<CopyForm>& info) {
                             // Gives the two forms readable test names; GoogleTest accepts only
                             // letters, digits and underscores in them.
                             return std::string(info.param.far ? "realm" : "title");
                         });

} // namespace
