// The title's file layer and picture loaders fed arbitrary archives and
// items: a temporary game folder holds TITLE.DAT and ITEM.PIC from the
// input, and the title opens, seeks and loads them as its screens do, on
// its own data segment with a graphics driver that takes every call.
//
// Input: one byte choosing the loader (0 page, 1 work buffer, 2 memory,
// 3 a bare open and close), a little-endian length and that many bytes of
// TITLE.DAT, then the bytes of ITEM.PIC.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/drivers.h"
#include "fuzz/fuzz_temp.h"
#include "game/title/title.h"
#include "game/title/title_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/programs_reset.h"

namespace {

struct Exit {};

void write_file(const std::string& name, const uint8_t* data, size_t size)
{
    std::FILE* out = std::fopen((fuzz_temp_folder() + "/" + name).c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    if (size > 0) {
        std::fwrite(data, 1, size, out);
    }
    std::fclose(out);
}

void put_text(uint16_t offset, const char* text)
{
    for (size_t i = 0; i <= std::strlen(text); ++i) {
        pc_write8(TITLE_DATA_SEGMENT, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
}

TitleModuleLink fuzz_link{};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    uint8_t loader = data[0] % 4;
    size_t archive_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    write_file("TITLE.DAT", data + 3, archive_size);
    write_file("ITEM.PIC", data + 3 + archive_size, size - 3 - archive_size);

    pc_machine_reset();
    mod_programs_reset();
    drivers_register_entry_points();
    entry_points.title_picture_refill = title_picture_refill;
    // Every graphics entry returns at once with a segment of free memory.
    entry_points.gfx_entry = [](int) {
        cpu.ax = 0x6000;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    };
    fuzz_link = TitleModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = fuzz_temp_folder().c_str();
    mod_title_init(pc_mem(TITLE_DATA_SEGMENT, 0), TITLE_DATA_SEGMENT, HAND_OVER_SEGMENT, &fuzz_link);
    cpu.ss = cpu.ds = cpu.es = TITLE_DATA_SEGMENT;
    cpu.sp = 0xF000;
    callback_stack_top = cpu.sp;
    pc_write16(TITLE_DATA_SEGMENT, 6174, 10534);
    pc_write16(TITLE_DATA_SEGMENT, 6176, 0xFFFF);
    put_text(1000, "TITLE.DAT");
    put_text(1020, "ITEM.PIC");
    try {
        title_call(title_open_archive, 0x0100, {1000});
        switch (loader) {
        case 0:
            title_call(title_load_picture, 0x0100, {1020, 1});
            break;
        case 1:
            title_call(title_load_picture_to_work, 0x0100, {1020});
            break;
        case 2:
            title_call([] { title_load_picture_to_buffer(0x8000); }, 0x0100, {0, 0x7000, 1020});
            break;
        default:
            title_call(title_open_data_item, 0x0100, {1020, 0});
            title_call(title_close_file, 0x0100, {cpu.ax});
            break;
        }
        title_call(title_close_archive, 0x0100);
    } catch (const Exit&) {
    }
    return 0;
}
