// Checks of a melee building that come from the plan rules, not from the
// code: the floor's cells where its rooms' walls, posts and patterns put
// them, and a floor plan of building kind 1 laid from its two templates
// (tags, top and left passages, the seam between the halves, the stairs
// rooms' walls, the marks' conditions). Both read the emulated melee data
// segment: the room records, room kinds, templates and patterns there.
#pragma once

#include <cstdint>
#include <vector>

// The passage kind of a room's side (0 top, 2 right, 4 bottom, 6 left) on
// a floor: the top and left in the room's record, the bottom in the top of
// the record 11 on, the right in the left of the next record.
uint8_t melee_plan_side(int floor, int room, int side);
// The map of the current floor the floor build must leave: the border,
// then by building kind 1 the wall lines of walled and door sides and every
// room's corner posts, kind 3 each room's pattern. Building kind 2 is held
// only where the rule leaves no choice (expect_melee_floor_cells).
std::vector<uint8_t> melee_walled_floor_cells(int floor);
std::vector<uint8_t> melee_pattern_floor_cells();
// The map in the data segment against the rule for the building kind.
void expect_melee_floor_cells(int floor);
// Each floor's plan against the templates: some template and flip gives
// each half its tags and passages (a random passage a wall or a door), the
// seam rooms of row 7 alternate, stairs rooms are walled on three sides,
// and only doorless hall rooms that are no stairs rooms carry a mark.
void expect_melee_plan_from_templates(int floors);
