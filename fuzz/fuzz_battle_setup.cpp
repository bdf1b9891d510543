// The battle's set-up, the computer's formation choice and the deployment
// fed arbitrary tables: the input's first 204 bytes become the men factors
// and the army layout table (DS:96-299), the next 14 bytes seven hand-over
// words (army scale, battle kind, difficulty, troops and combat values of
// both sides), one byte the ground's code, and the rest the formation
// layouts from DS:300 on. Whatever the tables say, at most 24 records are
// used, missile records follow the units, each side's men add up to what
// it was dealt, and neither the tables nor what lies beyond the last
// record change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "game/battle/battle_registration.h"
#include "machine/pc/entry_points.h"
#include "machine/pc/machine_reset.h"
#include "machine/programs/hand_over.h"
#include "machine/programs/programs_reset.h"
#include "rtl/rtl_entry_points.h"
#include "tests/support/warfield_builder.h"

namespace {

// Thrown by the link's exit callback so that a routine leaving the battle unwinds to the try block
// instead of carrying on after the call.
struct Exit {};

FightModuleLink fuzz_link{};

constexpr uint16_t TABLES = 96;
constexpr uint16_t TABLE_BYTES = 204;
constexpr uint16_t LAYOUTS = 300;
// The input's tail can overwrite the layouts only up to BATTLE_FORMATION_LAYOUTS.
constexpr uint16_t LAYOUT_BYTES = BATTLE_FORMATION_LAYOUTS - LAYOUTS;
constexpr size_t WORDS = TABLE_BYTES;
// The words fill bytes 204 to 217, so the ground's code is byte 218 and HEADER is 219, the
// shortest input accepted.
constexpr size_t GROUND = WORDS + 14;
constexpr size_t HEADER = GROUND + 1;
// Behind record 24, past the set-up's own words there.
constexpr uint16_t BEYOND = BATTLE_UNITS + 64 * 25 + 6;
// With the 6 bytes skipped before them, these 58 fill one 64-byte record slot.
constexpr uint16_t BEYOND_BYTES = 58;

// Built on the first call and kept, so later runs pay only for the copy.
const std::vector<uint8_t>& image()
{
    static const std::vector<uint8_t> built = WarfieldBuilder().build();
    return built;
}

// Copies the program without its EXE header, whose length stands in 16-byte paragraphs at bytes 8
// and 9: a count of 32 skips 512 bytes. The segment advances every 16 bytes, so the offset stays
// within 0 to 15 and cannot wrap.
void load_image()
{
    const std::vector<uint8_t>& bytes = image();
    uint32_t header = 16u * (bytes[8] | bytes[9] << 8);
    for (uint32_t i = 0; header + i < bytes.size(); ++i) {
        pc_write8(static_cast<uint16_t>(BATTLE_CODE_SEGMENT + i / 16), static_cast<uint16_t>(i % 16),
                  bytes[header + i]);
    }
}

// Low byte first: 34h, 12h gives 1234h. The caller must ensure that at + 1 lies inside the input.
uint16_t word_at(const uint8_t* data, size_t at)
{
    return static_cast<uint16_t>(data[at] | data[at + 1] << 8);
}

void near(void (*routine)())
{
    battle_call(routine, 0x0100);
}

uint16_t unit_word(uint16_t number, uint16_t field)
{
    return battle_unit16(battle_unit(number), field);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < HEADER) {
        return 0;
    }
    // The machine is global and one process runs many inputs; without the resets a result could
    // depend on the input before.
    pc_machine_reset();
    mod_programs_reset();
    rtl_register_entry_points();
    battle_register_entry_points();
    fuzz_link = FightModuleLink{};
    fuzz_link.exit = [](void*, int) { throw Exit{}; };
    load_image();
    mod_battle_init(pc_mem(BATTLE_DATA_SEGMENT, 0), HAND_OVER_SEGMENT, &fuzz_link);
    cpu.ss = cpu.ds = cpu.es = BATTLE_DATA_SEGMENT;
    cpu.sp = 0xF000;
    cpu.cs = BATTLE_CODE_SEGMENT;
    callback_stack_top = cpu.sp;
    battle_set_ds16(BATTLE_HAND_OVER_POINTER, 0);
    battle_set_ds16(BATTLE_HAND_OVER_POINTER + 2, HAND_OVER_SEGMENT);

    for (uint16_t i = 0; i < TABLE_BYTES; ++i) {
        battle_set_ds8(static_cast<uint16_t>(TABLES + i), data[i]);
    }
    const uint16_t fields[] = {hand_over::GAME_STAGE,        hand_over::BATTLE_KIND,
                               hand_over::DIFFICULTY,        hand_over::PLAYER_TROOPS,
                               hand_over::ENEMY_TROOPS,      hand_over::PLAYER_COMBAT_VALUE,
                               hand_over::ENEMY_COMBAT_VALUE};
    // Pairs each field with the word at 204 + 2k, so the order of the list above is the input's
    // format.
    for (size_t k = 0; k < 7; ++k) {
        battle_set_hand_over16(fields[k], word_at(data, WORDS + 2 * k));
    }
    const uint8_t codes[] = {0,           TERRAIN_FIELD, TERRAIN_MARSH, TERRAIN_250,
                             TERRAIN_252, TERRAIN_ROUGH, TERRAIN_254};
    // The remainder keeps any byte inside the seven codes: 9 picks index 2, the marsh. The whole
    // grid gets this one code.
    uint8_t ground = codes[data[GROUND] % sizeof codes];
    for (uint16_t i = 0; i < BATTLE_GRID_BYTES; ++i) {
        battle_set_ds8(static_cast<uint16_t>(BATTLE_TERRAIN_GRID + i), ground);
    }
    // A short input leaves the remaining layout bytes as they were after the set-up above.
    for (size_t i = 0; i < LAYOUT_BYTES && HEADER + i < size; ++i) {
        battle_set_ds8(static_cast<uint16_t>(LAYOUTS + i), data[HEADER + i]);
    }
    // Taken after the input is in place and before the routines run, so any later difference is
    // their doing.
    std::vector<uint8_t> tables, beyond;
    for (uint16_t i = TABLES; i < BATTLE_FORMATION_LAYOUTS + 12; ++i) {
        tables.push_back(battle_ds8(i));
    }
    for (uint16_t i = 0; i < BEYOND_BYTES; ++i) {
        beyond.push_back(battle_ds8(static_cast<uint16_t>(BEYOND + i)));
    }

    // Leaving the battle counts as a failure here, whatever the tables hold.
    try {
        near(battle_setup);
        near(battle_choose_enemy_formation);
        near(battle_deploy_armies);
    } catch (const Exit&) {
        std::abort();
    }

    uint16_t n = battle_ds16(BATTLE_UNIT_COUNT), records = battle_ds16(BATTLE_RECORDS_IN_USE);
    if (records > BATTLE_LAST_RECORD || n > records) {
        std::abort();
    }
    // The sums are 32 bits wide because 24 signed 16-bit counts can pass 32767.
    int32_t men[2] = {0, 0};
    bool placed[2] = {false, false};
    for (uint16_t i = 1; i <= n; ++i) {
        int side = (unit_word(i, UNIT_KIND) & UNIT_ENEMY_SIDE) != 0 ? 1 : 0;
        men[side] += static_cast<int16_t>(unit_word(i, UNIT_MEN));
        placed[side] = true;
        // Zero means no missile record. With 10 units and 14 records, only 11 to 14 are accepted
        // otherwise.
        uint16_t missile = unit_word(i, UNIT_MISSILE_RECORD);
        if (missile != 0 && (missile <= n || missile > records)) {
            std::abort();
        }
    }
    // Records after the units must carry FFFFh in the field where a unit names its missile record.
    for (uint16_t i = static_cast<uint16_t>(n + 1); i <= records; ++i) {
        uint16_t kind = unit_word(i, UNIT_KIND);
        if (unit_word(i, UNIT_MISSILE_RECORD) != 0xFFFF || (kind != 5 && kind != 6)) {
            std::abort();
        }
    }
    const uint16_t totals[2] = {BATTLE_PLAYER_MEN, BATTLE_ENEMY_MEN};
    for (int side = 0; side < 2; ++side) {
        // Totals are signed: FFF6h is -10, and such a side, like one without units, must sum to
        // zero men.
        auto total = static_cast<int16_t>(battle_ds16(totals[side]));
        if (men[side] != (placed[side] && total > 0 ? total : 0)) {
            std::abort();
        }
    }
    for (uint16_t i = TABLES; i < BATTLE_FORMATION_LAYOUTS + 12; ++i) {
        if (battle_ds8(i) != tables[i - TABLES]) {
            std::abort();
        }
    }
    for (uint16_t i = 0; i < BEYOND_BYTES; ++i) {
        if (battle_ds8(static_cast<uint16_t>(BEYOND + i)) != beyond[i]) {
            std::abort();
        }
    }
    return 0;
}
