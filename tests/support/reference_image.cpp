// Reference pictures: compare, or write anew on request.
#include "tests/support/reference_image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "machine/pc/memory.h"
#include "machine/pc/vga.h"

namespace {

// Compares a rendered picture byte for byte with a PPM file in the source tree, or writes that
// file instead when the environment variable read here is exactly 1. screen_ppm and page_ppm
// produce the bytes, from the visible screen with its current palette or from a page in memory
// with fixed colours. expect_reference_image then finds the file through reference_source_path and
// does the comparing or writing.
bool regenerating()
{
    const char* value = std::getenv("TESSARIN_REGENERATE_REFERENCES");
    return value != nullptr && std::string(value) == "1";
}

} // namespace

// The environment variable takes precedence over the tree path built into the program, so a test
// binary can be pointed at another source tree.
std::string reference_source_path(const std::string& relative_path)
{
    const char* source = std::getenv("TESSARIN_SOURCE_DIR");
    if (source != nullptr) {
        return std::string(source) + "/" + relative_path;
    }
    return std::string(TESSARIN_TREE) + "/" + relative_path;
}

// The assertions and the skip return from this function only; a caller's later statements still
// run.
void expect_reference_image(const std::string& relative_path, const std::vector<uint8_t>& ppm)
{
    std::string path = reference_source_path(relative_path);
    if (regenerating()) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << "cannot write " << path;
        size_t written = std::fwrite(ppm.data(), 1, ppm.size(), file);
        // Buffered data may reach the disk only on closing, so the result of fclose is checked as
        // well as the count written.
        ASSERT_EQ(std::fclose(file), 0) << path;
        ASSERT_EQ(written, ppm.size()) << path;
        // Marks the test as skipped, so a run that only wrote its reference does not pass as a
        // comparison.
        GTEST_SKIP() << "reference written: " << path;
    }
    FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr) << "no reference at " << path;
    // One byte more than expected, so that a longer file shows up as a difference in size: a
    // 192015-byte picture reads up to 192016.
    std::vector<uint8_t> reference(ppm.size() + 1);
    size_t got = std::fread(reference.data(), 1, reference.size(), file);
    std::fclose(file);
    reference.resize(got);
    ASSERT_EQ(reference.size(), ppm.size()) << path;
    size_t differing = 0, first = 0;
    for (size_t i = 0; i < ppm.size(); ++i) {
        if (ppm[i] != reference[i]) {
            first = differing == 0 ? i : first;
            ++differing;
        }
    }
    EXPECT_EQ(differing, 0u) << "bytes differing from " << path << ", the first at " << first;
}

std::vector<uint8_t> screen_ppm()
{
    std::string header = "P6\n320 200\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    for (uint32_t i = 0; i < 64000; ++i) {
        uint8_t index = pc_read8(0xA000, static_cast<uint16_t>(i));
        for (int k = 0; k < 3; ++k) {
            // The VGA palette holds 6 bits per colour part, stretched here to 8: 63 becomes 255
            // and 32 becomes 129.
            ppm.push_back(static_cast<uint8_t>((vga_dac[index][k] & 63) * 255 / 63));
        }
    }
    return ppm;
}

// The palette registers play no part, so the picture depends on the page's bytes alone. Changing a
// colour here changes every reference made with this function.
std::vector<uint8_t> page_ppm(uint16_t segment)
{
    std::string header = "P6\n320 200\n255\n";
    std::vector<uint8_t> ppm(header.begin(), header.end());
    static const uint8_t ega[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                       {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                       {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                       {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (uint32_t i = 0; i < 64000; ++i) {
        uint8_t c = pc_read8(segment, static_cast<uint16_t>(i));
        if (c < 16) {
            ppm.insert(ppm.end(), ega[c], ega[c] + 3);
        } else {
            // Colours from 16 up get a computed colour whose parts wrap at 256: 20 gives 36, 188,
            // 235.
            ppm.push_back(static_cast<uint8_t>(c * 53));
            ppm.push_back(static_cast<uint8_t>(c * 97 + 40));
            ppm.push_back(static_cast<uint8_t>(255 - c));
        }
    }
    return ppm;
}
