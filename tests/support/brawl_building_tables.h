// The melee building's tables for BrawlBuilder, by name at their DS
// offsets: the step tables with the program's values, floor templates
// (a uniform set and one with untagged corridors) and mission tables.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/brawl_builder.h"

// The DS offset of a table by its name ("room_step", "room_step_words",
// "cell_step", "template_tags", "template_left_passages",
// "template_top_passages", "mission_building_table", ...).
uint16_t brawl_table(const std::string& name);

// room_step -11, 1, 11, -1; room_step_words -11, -10, 1, 12, 11, 10, -1,
// -12; cell_step -77, -76, 1, 78, 77, 76, -1, -78.
void brawl_step_tables(BrawlBuilder& brawl);
// Template t: every tag t + 1, left passages 4 with column 11 a wall, top
// passages 0.
void brawl_uniform_templates(BrawlBuilder& brawl);
// Template row 3 and columns 3 and 7 are untagged corridors between six
// halls (tag t + 1 + 14 * block); passages between a hall and a corridor are random, the
// others open, the template's outer sides walls.
void brawl_corridor_templates(BrawlBuilder& brawl);
// Every left passage of every template a door: no room is doorless.
void brawl_door_templates(BrawlBuilder& brawl);
// Walkable floors of a building with floors: template t one hall (every
// tag t + 1), every passage open but the grid's right side (column 11 a
// wall): each room joins its neighbours through the three cells between
// its posts, and any room can be made a stairs room.
void brawl_open_hall_templates(BrawlBuilder& brawl);
// A byte of a 28-entry mission table.
void brawl_mission_entry(BrawlBuilder& brawl, const std::string& table, uint8_t mission, uint8_t value);
