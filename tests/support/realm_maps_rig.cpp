// Direct mode for the strategic program's files and maps.
#include "tests/support/realm_maps_rig.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "drivers/picture.h"
#include "machine/pc/arena.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/memory.h"
#include "machine/programs/realm_files.h"

namespace {

// Runs the real map routines on a memory image and archive files made by the builders. The link's
// clock and idle callbacks reach the rig through this pointer, so one rig serves at a time. A case
// adjusts the public builders first, then calls load_image and write_files, which copy their state
// as it is at that moment; load_province comes after them. The remaining helpers read and write
// the data segment directly.
RealmMapsRig* maps_rig = nullptr;

} // namespace

RealmMapsRig::RealmMapsRig()
{
    maps_rig = this;
    folder_path = folder.path();
    // The link keeps a bare pointer into folder_path, so that string must stay unchanged while the
    // link is in use.
    link.game_folder = folder_path.c_str();
    link.user_data = this;
    link.clock = [](void*) { return static_cast<RealmMapsRig*>(maps_rig)->clock_seconds; };
    link.idle = [](void*, uint8_t) {
        // A walk that never ends fails the case instead of hanging.
        if (++maps_rig->idle_calls > 200000) {
            ADD_FAILURE() << "the walk waits for ever";
            throw ProgramExit{-4};
        }
        if (maps_rig->on_idle) {
            maps_rig->on_idle(maps_rig->idle_calls);
        }
        // The counter is one byte and wraps: 254 + 3 gives 1.
        pc_write8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS,
                  static_cast<uint8_t>(pc_read8(REALM_DATA_SEGMENT, REALM_TICK_COUNTERS) + 3));
    };
    realm_maps_register_links();
    entry_points.realm_far_call = realm_far_call;
    // DOS memory from 5000h to 9000h for the blocks the maps allocate.
    dos_arena_reset(0x5000, 0x9000);
    entry_points.pic_read_header = pic_read_header;
    entry_points.pic_read_header_word = pic_read_header_word;
    entry_points.pic_decode_pixels = pic_decode_pixels;
    pc_write16(REALM_DATA_SEGMENT, REALM_ARCHIVE_HANDLE, 0xFFFF);
}

RealmMapsRig::~RealmMapsRig()
{
    // The handles are closed here because the folder member is destroyed only after this body has
    // run.
    dos_realm_close_all_handles();
    maps_rig = nullptr;
}

void RealmMapsRig::load_image()
{
    // The counter is wider than an offset so that the loop would end even for a full 64 KB image.
    for (uint32_t at = 0; at < RealmBuilder::DATA_BYTES; ++at) {
        pc_write8(REALM_DATA_SEGMENT, static_cast<uint16_t>(at), realm.get8(static_cast<uint16_t>(at)));
    }
    // These words are set after the copy, which may have overwritten them.
    pc_write16(REALM_DATA_SEGMENT, REALM_ARCHIVE_HANDLE, 0xFFFF);
    pc_write16(REALM_DATA_SEGMENT, REALM_HANDOVER_PTR, 0);
    pc_write16(REALM_DATA_SEGMENT, REALM_HANDOVER_PTR + 2, HAND_OVER_SEGMENT);
    realm_maps_register_links();
}

void RealmMapsRig::write_files()
{
    realm_maps_kit_write(folder, strategic_map, provinces, sprite_sheet);
}

void RealmMapsRig::load_province(int n)
{
    // A zero segment is taken to mean that no block has been given yet, so one at 6000h is
    // supplied; a segment already set is kept.
    if (ds16(REALM_PROVINCE_DATA_PTR + 2) == 0) {
        set_ds16(REALM_PROVINCE_DATA_PTR + 2, 0x6000);
    }
    call_far(load_province_map, {static_cast<uint16_t>(n)});
}

uint8_t RealmMapsRig::grid_cell(int i, int j) const
{
    // Follows the far pointer, offset word first and segment word second. Cell (3, 7) lies 67
    // bytes past the offset, matching ProvinceFileBuilder::cell.
    return pc_read8(ds16(REALM_PROVINCE_GRID + 2),
                    static_cast<uint16_t>(ds16(REALM_PROVINCE_GRID) + 20 * i + j));
}

uint16_t RealmMapsRig::ds16(uint16_t offset) const
{
    return pc_read16(REALM_DATA_SEGMENT, offset);
}

uint8_t RealmMapsRig::ds8(uint16_t offset) const
{
    return pc_read8(REALM_DATA_SEGMENT, offset);
}

void RealmMapsRig::set_ds16(uint16_t offset, uint16_t value)
{
    pc_write16(REALM_DATA_SEGMENT, offset, value);
}

void RealmMapsRig::set_person_word(int k, uint16_t field, uint16_t value)
{
    set_ds16(static_cast<uint16_t>(REALM_PERSONS + REALM_PERSON_RECORD_SIZE * k + field), value);
}

uint16_t RealmMapsRig::person_word(int k, uint16_t field) const
{
    return ds16(static_cast<uint16_t>(REALM_PERSONS + REALM_PERSON_RECORD_SIZE * k + field));
}

std::vector<std::vector<uint16_t>> RealmMapsRig::gate_words(int n, size_t words) const
{
    std::vector<std::vector<uint16_t>> out;
    for (const RealmGateCall& c : gate_calls) {
        if (c.number == n) {
            // The minimum keeps the copy inside the logged words when more are asked for than were
            // recorded.
            out.emplace_back(c.words.begin(),
                             c.words.begin() + static_cast<long>(std::min(words, c.words.size())));
        }
    }
    return out;
}
