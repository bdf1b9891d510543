// The battle's and the melee's file layers and picture loaders fed
// arbitrary archives and pictures: a temporary game folder holds the
// module's data archive and ITEM.PIC from the input; the archive is opened,
// the item loaded by one of the loaders (onto a page, onto a page kept
// open, into the work buffer, or from memory), with a graphics driver that
// takes every call. Both modules run each input.
//
// Input: one byte (bit 0: the item only as a plain file, PLAIN.PIC; bits
// 1-2: the loader), a little-endian length and that many bytes of the
// archive, then the bytes of the picture file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drivers/drivers.h"
#include "fuzz/fuzz_temp.h"
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/melee/melee.h"
#include "game/melee/melee_entry.h"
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

void put_text(uint16_t segment, uint16_t offset, const char* text)
{
    for (size_t i = 0; i <= std::strlen(text); ++i) {
        pc_write8(segment, static_cast<uint16_t>(offset + i), static_cast<uint8_t>(text[i]));
    }
}

void graphics(int)
{
    cpu.ax = 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

FightModuleLink battle_link{};
MeleeModuleLink melee_link{};

void prepare(uint16_t data_segment)
{
    pc_machine_reset();
    mod_programs_reset();
    drivers_register_entry_points();
    entry_points.gfx_entry = graphics;
    entry_points.melee_driver_entry = graphics;
    cpu.ss = cpu.ds = cpu.es = data_segment;
    cpu.sp = 0xF000;
    callback_stack_top = cpu.sp;
}

// The picture's bytes also at 6000:0000 for the loader from memory.
void copy_to_memory(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < std::min<size_t>(size, 0xFFFF); ++i) {
        pc_write8(0x6000, static_cast<uint16_t>(i), data[i]);
    }
}

void run_battle(bool plain, int loader, const uint8_t* picture, size_t size)
{
    constexpr uint16_t DS = BATTLE_DATA_SEGMENT, NAME = 0xC000, ARCHIVE = 0xC020;
    prepare(DS);
    entry_points.battle_picture_refill = battle_picture_refill;
    battle_link = FightModuleLink{};
    battle_link.exit = [](void*, int) { throw Exit{}; };
    battle_link.game_folder = fuzz_temp_folder().c_str();
    mod_battle_init(pc_mem(DS, 0), HAND_OVER_SEGMENT, &battle_link);
    pc_write16(DS, 8856, 20); // handles
    pc_write16(DS, BATTLE_ERROR_MESSAGE_COUNT, 0);
    pc_write16(DS, BATTLE_ERROR_MESSAGES, 0xC040);
    put_text(DS, 0xC040, "Error");
    pc_write16(DS, BATTLE_PICTURE_INPUT_END, BATTLE_PICTURE_ROW_BUFFER);
    pc_write16(DS, BATTLE_ARCHIVE_HANDLE, 0xFFFF);
    put_text(DS, ARCHIVE, "FIGHT.DAT");
    put_text(DS, NAME, plain ? "PLAIN.PIC" : "ITEM.PIC");
    copy_to_memory(picture, size);
    try {
        battle_call_offset(0x6DE6, 0x0100, {ARCHIVE});
        switch (loader) {
        case 0:
            battle_call(battle_load_picture, 0x0100, {1, NAME});
            break;
        case 1:
            battle_call(battle_load_picture_page, 0x0100, {NAME, 2});
            break;
        case 2:
            battle_call(battle_load_picture_to_work, 0x0100, {NAME});
            break;
        default:
            battle_call(battle_decode_picture_from_memory, 0x0100, {0x6000, 1});
            break;
        }
    } catch (const Exit&) {
    }
}

void run_melee(bool plain, int loader, const uint8_t* picture, size_t size)
{
    constexpr uint16_t DS = MELEE_DATA_SEGMENT, NAME = 0xC000;
    prepare(DS);
    entry_points.melee_picture_refill = melee_picture_refill;
    melee_link = MeleeModuleLink{};
    melee_link.exit = [](void*, int) { throw Exit{}; };
    melee_link.game_folder = fuzz_temp_folder().c_str();
    mod_melee_init(pc_mem(DS, 0), HAND_OVER_SEGMENT, &melee_link);
    pc_write16(DS, 20098, 20); // handles
    pc_write16(DS, MELEE_ERROR_MESSAGE_COUNT, 0);
    pc_write16(DS, MELEE_ERROR_MESSAGES, 0xC040);
    put_text(DS, 0xC040, "Error");
    pc_write16(DS, MELEE_PICTURE_INPUT_END, MELEE_PICTURE_ROW_BUFFER);
    pc_write16(DS, MELEE_ARCHIVE_HANDLE, 0xFFFF);
    put_text(DS, MELEE_ARCHIVE_NAME, "FIGHT.DAT");
    put_text(DS, NAME, plain ? "PLAIN.PIC" : "ITEM.PIC");
    copy_to_memory(picture, size);
    try {
        melee_call(melee_open_archive, 0x0100, {MELEE_ARCHIVE_NAME});
        switch (loader) {
        case 0:
            melee_call(melee_load_picture, 0x0100, {2, NAME});
            break;
        case 1:
            melee_call(melee_load_picture_page, 0x0100, {NAME, 4});
            break;
        case 2:
            melee_call(melee_load_picture_to_work, 0x0100, {NAME});
            break;
        default:
            melee_call(melee_decode_picture_from_memory, 0x0100, {0x6000, 2});
            break;
        }
        melee_call(melee_close_archive, 0x0100);
    } catch (const Exit&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3) {
        return 0;
    }
    bool plain = (data[0] & 1) != 0;
    int loader = (data[0] >> 1) & 3;
    size_t archive_size = std::min<size_t>(data[1] | data[2] << 8, size - 3);
    const uint8_t* picture = data + 3 + archive_size;
    size_t picture_size = size - 3 - archive_size;
    write_file("FIGHT.DAT", data + 3, archive_size);
    write_file(plain ? "PLAIN.PIC" : "ITEM.PIC", picture, picture_size);
    run_battle(plain, loader, picture, picture_size);
    run_melee(plain, loader, picture, picture_size);
    return 0;
}
