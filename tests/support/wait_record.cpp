// The runs' records: a run of equal frame hashes is one line, so that a
// battle of thousands of frames stays a short file.
#include "tests/support/wait_record.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "tests/support/fake_host.h"
#include "tests/support/reference_image.h"

namespace {

constexpr uint64_t FNV_OFFSET = 0xCBF29CE484222325ull, FNV_PRIME = 0x100000001B3ull;

// Mixes eight bytes per step and the remainder singly, so the value differs from a bytewise FNV
// hash and depends on the machine's byte order. Passing an earlier result as h chains several
// blocks into one hash.
uint64_t hash_bytes(uint64_t h, const uint8_t* bytes, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        h = (h ^ word) * FNV_PRIME;
    }
    for (; i < count; ++i) {
        h = (h ^ bytes[i]) * FNV_PRIME;
    }
    return h;
}

std::string format_record(const FakeHost& host, const std::string& results)
{
    std::ostringstream out;
    char line[64];
    out << "frames " << host.picture_hashes.size() << "\n";
    const std::vector<uint64_t>& hashes = host.picture_hashes;
    for (size_t first = 0; first < hashes.size();) {
        size_t last = first;
        // Extends the run while the hash stays equal. Hashes A, A, B give the lines "1-2 A" and
        // "3-3 B", with frames counted from 1.
        while (last + 1 < hashes.size() && hashes[last + 1] == hashes[first]) {
            ++last;
        }
        std::snprintf(line, sizeof line, "%zu-%zu %016" PRIx64 "\n", first + 1, last + 1, hashes[first]);
        out << line;
        first = last + 1;
    }
    out << "key reads at frames";
    for (uint64_t frame : host.key_read_frames) {
        out << " " << frame;
    }
    out << "\n" << results;
    if (!results.empty() && results.back() != '\n') {
        out << "\n";
    }
    return out.str();
}

bool regenerating()
{
    // Only the exact value "1" rewrites the records; unset or anything else compares.
    const char* value = std::getenv("TESSARIN_REGENERATE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

} // namespace

uint64_t screen_hash()
{
    uint64_t h = FNV_OFFSET;
    if (planar_mode) {
        std::vector<uint8_t> frame(64000);
        vga_frame_to_indexed(frame.data());
        h = hash_bytes(h, frame.data(), frame.size());
    } else {
        h = hash_bytes(h, pc_mem(0xA000, 0), 64000);
    }
    // The DAC is hashed too, so a change of palette alone gives a new value even when the pixels
    // stay the same.
    return hash_bytes(h, &vga_dac[0][0], sizeof vga_dac);
}

uint64_t hand_over_hash()
{
    return hash_bytes(FNV_OFFSET, pc_hand_over_block(), 1024);
}

void expect_wait_record(const FakeHost& host, const std::string& relative_path, const std::string& results)
{
    ASSERT_TRUE(host.record_pictures) << "the host recorded no pictures";
    std::string record = format_record(host, results);
    std::string path = reference_source_path(relative_path);
    if (regenerating()) {
        std::ofstream file(path, std::ios::binary);
        file << record;
        // Closed before the check, because buffered text may fail to reach the disk only at this
        // point.
        file.close();
        ASSERT_TRUE(file.good()) << "cannot write " << path;
        // Skipping keeps a run that wrote its own record from counting as a passed comparison.
        GTEST_SKIP() << "record written: " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << "no record at " << path;
    std::stringstream kept;
    kept << file.rdbuf();
    std::istringstream want(kept.str()), got(record);
    std::string a, b;
    for (int number = 1;; ++number) {
        bool more_want = static_cast<bool>(std::getline(want, a));
        bool more_got = static_cast<bool>(std::getline(got, b));
        if (!more_want && !more_got) {
            return;
        }
        // Leaves at the first difference, as later lines would mostly repeat it. A changed frame
        // shows up as the line of its run, and the number counts lines of the record, not frames.
        ASSERT_EQ(b, a) << path << " differs at line " << number;
    }
}
