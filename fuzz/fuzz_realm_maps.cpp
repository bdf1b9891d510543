// The strategic program's maps fed arbitrary archives: the Strategic Map's,
// the sprite sheet's and the provinces' archive files come from the input,
// and the program loads the Strategic Map data, sets up the province map,
// loads one province and draws its map and every province of the Strategic
// Map, on the real picture decoder and the program's own file layer and
// drawing routines. The graphics entries answer as the driver does without
// drawing. A damaged file ends the program through the file error exit
// (status 99), a clean end.
//
// Input: a flags byte (bits 0-1 the stage 1 to 3, bit 2 the player's
// province is the one loaded, bit 3 person 4's is), the province number,
// then the three archive files, each a little-endian length and that many
// bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/drivers.h"
#include "fuzz/fuzz_temp.h"
#include "game/realm/core/realm_entry.h"
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "game/realm/screens/realm_screens.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_module.h"
#include "tests/support/realm_builder.h"

namespace {

constexpr uint16_t DS = REALM_DATA_SEGMENT;
constexpr uint16_t STACK = 0x9754;

struct ProgramEnd {
    int status;
};

RealmModuleLink fuzz_link{};
std::vector<uint8_t> image;
uint16_t next_image = 0;

void write_file(const char* name, const uint8_t* bytes, size_t count)
{
    std::FILE* out = std::fopen((fuzz_temp_folder() + "/" + name).c_str(), "wb");
    if (out == nullptr) {
        std::abort();
    }
    if (count != 0 && std::fwrite(bytes, 1, count, out) != count) {
        std::abort();
    }
    std::fclose(out);
}

// The driver's answers: a cut image's handle, 0 for the rest.
void graphics(int entry)
{
    cpu.ax = entry == 2 ? static_cast<uint16_t>(0x6000 + next_image++) : 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
}

int sound(int)
{
    cpu.ax = 0;
    cpu.sp = static_cast<uint16_t>(cpu.sp + 4);
    return 1;
}

int interrupt(uint8_t)
{
    return 1;
}

void exit_throwing(void*, int code)
{
    throw ProgramEnd{code};
}

void call(void (*routine)(), std::initializer_list<uint16_t> args = {})
{
    cpu.cs = 0x27CC;
    realm_call_far(routine, 0x0100, args);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    if (image.empty()) {
        RealmBuilder realm;
        image.resize(RealmBuilder::DATA_BYTES);
        for (uint32_t at = 0; at < RealmBuilder::DATA_BYTES; ++at) {
            image[at] = realm.get8(static_cast<uint16_t>(at));
        }
    }
    uint8_t flags = data[0];
    auto n = static_cast<uint16_t>(data[1] % 100 + 1);
    size_t at = 2;
    const char* names[3] = {RealmBuilder::STRATEGIC_MAP_ARCHIVE, RealmBuilder::SPRITE_ARCHIVE,
                            RealmBuilder::PROVINCE_ARCHIVE};
    for (const char* name : names) {
        size_t length = 0;
        if (at + 2 <= size) {
            length = std::min<size_t>(data[at] | data[at + 1] << 8, size - at - 2);
            at += 2;
        }
        write_file(name, data + at, length);
        at += length;
    }

    pc_machine_reset();
    mod_programs_reset();
    drivers_register_entry_points();
    entry_points.gfx_entry = graphics;
    entry_points.realm_far_call = realm_far_call;
    runtime_hooks.sound_driver_hook = sound;
    runtime_hooks.interrupt_hook = interrupt;
    fuzz_link = RealmModuleLink{};
    fuzz_link.exit = exit_throwing;
    fuzz_link.game_folder = fuzz_temp_folder().c_str();
    mod_realm_init(pc_mem(DS, 0), DS, HAND_OVER_SEGMENT, &fuzz_link);
    pc_copy_in(DS, 0, image.data(), static_cast<uint32_t>(image.size()));
    pc_write16(DS, REALM_HANDOVER_PTR, 0);
    pc_write16(DS, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    pc_write16(DS, REALM_ARCHIVE_HANDLE, 0xFFFF);
    pc_write16(DS, REALM_GAME_STAGE, static_cast<uint16_t>(flags % 4 == 0 ? 1 : flags % 4));
    pc_write16(DS, realm_person_field(0, REALM_PERSON_PROVINCE), flags & 4 ? n : 0);
    pc_write16(DS, realm_person_field(4, REALM_PERSON_PROVINCE), flags & 8 ? n : 0);
    dos_arena_reset(0x5000, 0x9000);
    next_image = 0;
    realm_links_reset();
    realm_screens_register_links();
    realm_maps_register_links();
    cpu.ds = cpu.ss = DS;
    cpu.sp = STACK;
    cpu.bp = 0;
    try {
        call(realm_load_strategic_map_data);
        call(realm_province_map_setup);
        call(load_province_map, {n});
        call(realm_draw_province_map, {n});
        for (uint16_t p = 1; p <= 48; ++p) {
            call(realm_draw_province, {p, static_cast<uint16_t>(p & 1)});
        }
    } catch (const ProgramEnd& end) {
        if (end.status != MODULE_EXIT_FILE_ERROR && end.status != 0) {
            std::abort();
        }
    }
    return 0;
}
