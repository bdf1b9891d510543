// The title's table of ended lives and its map of regions fed arbitrary
// data inside a title run: LIVES.DAT holds the input's table bytes, MAP.DAT
// the region item made of the input's run bytes; the title lists the
// table, draws the map, shows every region and each one's panel, on its
// own data segment with a graphics driver that takes every call.
//
// Input: a little-endian length and that many bytes of LIVES.DAT, then the
// region item's bytes as decoded (encoded here with the short header).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "fuzz/fuzz_temp.h"
#include "game/title/title.h"
#include "game/title/title_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/interrupts.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/programs_reset.h"
#include "tests/support/picture_encoder.h"

namespace {

struct Exit {};

constexpr uint16_t BLOCK_SEGMENT = 0x7000;
constexpr uint16_t MAIN_RECORD = 300, BACK_RECORD = 330;

void write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::FILE* out = std::fopen((fuzz_temp_folder() + "/" + name).c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    std::fclose(out);
}

// A DataArchive of one item.
std::vector<uint8_t> archive(const char* name, const std::vector<uint8_t>& item)
{
    std::vector<uint8_t> out(2 + 24, 0);
    out[0] = 1;
    std::memcpy(out.data() + 2, name, std::strlen(name));
    out[2 + 20] = 26;
    out.insert(out.end(), item.begin(), item.end());
    return out;
}

void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0; i <= std::strlen(text); ++i) {
        pc_write8(TITLE_DATA_SEGMENT, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
}
void put16(uint16_t offset, uint16_t value)
{
    pc_write16(TITLE_DATA_SEGMENT, offset, value);
}

void window(uint16_t record, uint16_t page)
{
    const uint16_t words[9] = {page, 0, 0, 319, 199, 0, 15, 0, 3};
    for (uint16_t i = 0; i < 9; ++i) {
        put16(static_cast<uint16_t>(record + 2 * i), words[i]);
    }
}

// DOS gives every block at one segment; the rest is the title's own.
int interrupt(uint8_t number)
{
    if (number == 0x21 && cpu.ax >> 8 == 0x48) {
        cpu.ax = BLOCK_SEGMENT;
        cpu.cf = 0;
        return 1;
    }
    return mod_title_interrupt_hook(number);
}

void data_segment()
{
    cpu.ss = cpu.ds = cpu.es = TITLE_DATA_SEGMENT;
    cpu.sp = 0xF000;
    callback_stack_top = cpu.sp;
    put16(TITLE_PICTURE_INPUT_END, TITLE_PICTURE_ROW_BUFFER);
    put16(TITLE_ARCHIVE_HANDLE, TITLE_NO_ARCHIVE);
    put16(TITLE_SPAN_FIRST_ROW, 0xFFFF);
    for (uint16_t r = 0; r < TITLE_SPAN_ROWS; ++r) {
        put16(static_cast<uint16_t>(TITLE_SPAN_LEFT + 2 * r), 0xFFFF);
    }
    put16(TITLE_MAIN_WINDOW, MAIN_RECORD);
    put16(TITLE_BACK_WINDOW, BACK_RECORD);
    window(MAIN_RECORD, 0);
    window(BACK_RECORD, 1);
    put16(TITLE_HAND_OVER_POINTER, 0);
    put16(TITLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);
    put16(8196, 20); // the run-time's handle count
    put_text(TITLE_END_TABLE_MODE, "rb");
    put_text(TITLE_END_TABLE_NAME, "LIVES.DAT");
    put_text(TITLE_REGION_MEMORY_NAME, "MAP");
    put_text(TITLE_REGION_ARCHIVE_NAME, "MAP.DAT");
    put_text(TITLE_REGION_ITEM_NAME, "REGIONS");
    put_text(3000, "A TEXT OF THE REGION");
    for (uint16_t r = 0; r <= TITLE_REGION_COUNT; ++r) {
        put16(static_cast<uint16_t>(TITLE_REGION_NAME_TEXTS + 2 * r), 3000);
        put16(static_cast<uint16_t>(TITLE_REGION_SECOND_TEXTS + 2 * r), 3000);
    }
    for (uint16_t b = 0; b < 8; ++b) {
        put16(static_cast<uint16_t>(TITLE_BAND_TEXTS + 2 * b), 3000);
    }
}

TitleModuleLink fuzz_link{};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    size_t table_size = std::min<size_t>(data[0] | data[1] << 8, size - 2);
    write_file("LIVES.DAT", std::vector<uint8_t>(data + 2, data + 2 + table_size));
    std::vector<uint8_t> spans(data + 2 + table_size, data + size);
    write_file(
        "MAP.DAT",
        archive("REGIONS",
                pic_encode_short(0, static_cast<uint16_t>(std::min<size_t>(spans.size(), 0xFFFF)), spans)));

    pc_machine_reset();
    mod_programs_reset();
    drivers_register_entry_points();
    entry_points.title_picture_refill = title_picture_refill;
    entry_points.gfx_entry = [](int) {
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    };
    fuzz_link = TitleModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = fuzz_temp_folder().c_str();
    // No key waits to be flushed; the answer wait reads Enter.
    fuzz_link.key = [](void*, int request) -> uint32_t { return request == 90 ? 0xFFFF : 0x1C0D; };
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &fuzz_link);
    runtime_hooks.interrupt_hook = interrupt;
    data_segment();
    try {
        title_call(title_show_end_table, 0x0100);
        title_call(title_draw_region_map, 0x0100);
        for (uint16_t r = 1; r <= TITLE_REGION_COUNT; ++r) {
            title_call(title_show_region, 0x0100, {r, 3, static_cast<uint16_t>(r & 1)});
            title_call(title_region_panel, 0x0100, {r});
        }
        title_call(title_draw_region_map, 0x0100);
    } catch (const Exit&) {
    }
    return 0;
}
