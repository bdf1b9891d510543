// Direct mode for the strategic program's files and maps: the rig with the
// RealmBuilder's data image in the data segment, a game folder holding the
// kit's archives, the maps' routines and stand-ins for the screens' in
// their slots, a link clock and an idle callback that counts three ticks a
// call.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/realm/core/realm_calls.h"
#include "game/realm/core/realm_data.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_data.h"
#include "tests/support/game_folder.h"
#include "tests/support/realm_builder.h"
#include "tests/support/realm_maps_kit.h"
#include "tests/support/realm_rig.h"
#include "tests/support/realm_stand_ins.h"

class RealmMapsRig : public RealmRig {
  protected:
    RealmMapsRig();
    ~RealmMapsRig() override;

    // The builder's initialised data into the data segment, the kit's
    // archives into the folder.
    void load_image();
    void write_files();
    // A loaded province's data: the grid and the words load_province_map sets.
    void load_province(int n);
    uint8_t grid_cell(int i, int j) const;
    uint16_t ds16(uint16_t offset) const;
    uint8_t ds8(uint16_t offset) const;
    void set_ds16(uint16_t offset, uint16_t value);
    void set_person_word(int k, uint16_t field, uint16_t value);
    uint16_t person_word(int k, uint16_t field) const;
    void set_stage(uint16_t stage) { set_ds16(REALM_GAME_STAGE, stage); }
    // The first `words` words of the gate calls of graphics entry n.
    std::vector<std::vector<uint16_t>> gate_words(int n, size_t words = 8) const;

  public:
    GameFolder folder;
    RealmBuilder realm;
    StrategicMapBuilder strategic_map = StrategicMapBuilder::small_realm();
    std::map<int, ProvinceFileBuilder> provinces;
    std::vector<uint8_t> sprite_sheet = realm_sprite_sheet_picture();
    RealmStandIns stand_ins;
    uint32_t clock_seconds = 1000;
    int idle_calls = 0;
    // Runs at each idle call (1, 2, ...), before its ticks are counted: the
    // walk takes one step a call.
    std::function<void(int call)> on_idle;
    std::string folder_path;
};
