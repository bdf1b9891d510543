// The strategic program's maps for the tests: the Strategic Map's 48
// RunLists and a province's data file (grid by strip i and row j, runs,
// marker groups) as the compressed data files the program decodes, a
// sprite sheet with a colour of its own for every cut, the archives that
// hold them in a GameFolder, and a queue of the draws realm_random_below
// gives.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "game/realm/core/realm_links.h"
#include "machine/pc/hooks.h"

class GameFolder;

struct MapRunSpec {
    uint8_t y;
    uint16_t x, width;
};

class StrategicMapBuilder {
  public:
    std::array<std::vector<MapRunSpec>, 49> runs{}; // provinces 1 to 48
    // Province p a 40 by 33 block of 3 runs at column (p - 1) % 8, row
    // (p - 1) / 8.
    static StrategicMapBuilder small_realm();
    std::vector<uint8_t> bytes() const;
    std::vector<uint8_t> file() const;
};

struct MarkerItemSpec {
    uint16_t x;
    uint8_t y;
    uint8_t index = 0; // the name index, 0 to 127
};

struct MarkerGroupSpec {
    uint8_t kind;
    std::vector<MarkerItemSpec> items;
};

class ProvinceFileBuilder {
  public:
    ProvinceFileBuilder() { grid.fill(0); }
    std::array<uint8_t, 400> grid; // cell (i, j) at 20 i + j
    std::vector<MapRunSpec> runs;
    std::vector<MarkerGroupSpec> groups;
    uint8_t& cell(int i, int j) { return grid[static_cast<size_t>(20 * i + j)]; }
    // Every cell of strips i0..i1 and rows j0..j1.
    ProvinceFileBuilder& area(int i0, int j0, int i1, int j1, uint8_t code);
    std::vector<uint8_t> bytes() const;
    std::vector<uint8_t> file() const;
};

std::string realm_province_file_name(int n);
// 320 by 96: marker k's cut in colour 100 + k, walking frame f of row d in
// colour 150 + 4 d + f, the rest 0.
std::vector<uint8_t> realm_sprite_sheet_picture();
uint8_t realm_marker_colour(int kind);
uint8_t realm_walker_colour(int row, int frame);
// The three archives of the builder's names: the Strategic Map, the sprite
// sheet, the provinces given.
void realm_maps_kit_write(GameFolder& folder, const StrategicMapBuilder& map,
                          const std::map<int, ProvinceFileBuilder>& provinces,
                          const std::vector<uint8_t>& sheet);
// The slots of the core's links that the maps fill.
const std::vector<RealmLinkSlot>& realm_maps_link_slots();

// Each realm_random_below(n) gives the next draw of the queue (below n); a
// draw asked of an empty queue fails the case. Chains the trace hook it
// finds and puts it back.
class RealmDrawQueue {
  public:
    RealmDrawQueue();
    ~RealmDrawQueue();
    RealmDrawQueue(const RealmDrawQueue&) = delete;
    RealmDrawQueue& operator=(const RealmDrawQueue&) = delete;
    std::deque<uint16_t> draws;
    std::vector<uint16_t> ranges; // the n of every draw asked
    // With window_from set, only the first window_draws draws after each
    // report of that routine come from the queue; the others are the
    // generator's own.
    TraceId window_from = 0;
    int window_draws = 0;
    int window_left = 0;
    static RealmDrawQueue* current;

  private:
    TraceHook previous_;
};
