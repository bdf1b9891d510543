// The duel's file layer and picture loader fed arbitrary archives and
// pictures: a temporary game folder holds the duel's data archive and
// ITEM.PIC from the input, and duel_load_picture loads the item onto a
// page, as a member of the archive or as a plain file, on the duel's own
// data segment with a graphics driver that takes every call.
//
// Input: one byte choosing the item's name (even: ITEM.PIC, found in the
// archive when its directory names it; odd: PLAIN.PIC, never in it), a
// little-endian length and that many bytes of the archive, then the bytes
// of the picture file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/drivers.h"
#include "fuzz/fuzz_temp.h"
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_duel.h"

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
        pc_write8(DUEL_DATA_SEGMENT, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
}

FightModuleLink fuzz_link{};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    bool plain = (data[0] & 1) != 0;
    size_t archive_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    write_file("DUEL.DAT", data + 3, archive_size);
    write_file(plain ? "PLAIN.PIC" : "ITEM.PIC", data + 3 + archive_size, size - 3 - archive_size);

    pc_machine_reset();
    mod_programs_reset();
    drivers_register_entry_points();
    entry_points.duel_picture_refill = duel_picture_refill;
    entry_points.gfx_entry = [](int) {
        cpu.ax = 0;
        cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    };
    fuzz_link = FightModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    fuzz_link.game_folder = fuzz_temp_folder().c_str();
    mod_duel_init(pc_mem(DUEL_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fuzz_link);
    cpu.ss = cpu.ds = cpu.es = DUEL_DATA_SEGMENT;
    cpu.sp = 0xF000;
    callback_stack_top = cpu.sp;
    // The run-time's words the file layer reads: 20 handles, the error
    // messages' count (none), the decoder's input end, no archive.
    pc_write16(DUEL_DATA_SEGMENT, 10078, 20);
    pc_write16(DUEL_DATA_SEGMENT, DUEL_ERROR_MESSAGE_COUNT, 0);
    pc_write16(DUEL_DATA_SEGMENT, DUEL_ERROR_MESSAGES, 3000);
    put_text(3000, "Error");
    pc_write16(DUEL_DATA_SEGMENT, DUEL_PICTURE_INPUT_END, DUEL_PICTURE_ROW_BUFFER);
    pc_write16(DUEL_DATA_SEGMENT, DUEL_ARCHIVE_HANDLE, DUEL_NO_ARCHIVE);
    put_text(DUEL_ARCHIVE_NAME, "DUEL.DAT");
    put_text(1000, plain ? "PLAIN.PIC" : "ITEM.PIC");
    try {
        duel_call(duel_open_archive, 0x0100, {DUEL_ARCHIVE_NAME});
        duel_call(duel_load_picture, 0x0100, {1000, 3});
        duel_call(duel_close_archive, 0x0100);
    } catch (const Exit&) {
    }
    return 0;
}
