// The steps of the final screens that keep the table of ended lives (the
// EndTable at DS:32686, one format with the title's listing): read from
// its file, place and enter a score, write it back, and list it.
#pragma once

#include <cstdint>

// Reads the file over the table. A record the file does not hold whole is
// empty; a province outside 1 to 48 reads as empty; a name ends by its
// 30th byte.
void realm_end_table_read();
// The place a score takes (a strictly higher score than the record's), or
// -1 when it beats none.
int realm_end_table_place(int16_t score);
// Moves the records from place i down one and enters the player's life
// there.
void realm_end_table_insert(int i);
// Writes the table; false (with a "realm: " line) when the file could not
// be written, the old file kept.
bool realm_end_table_write();
// The listing screen of the table.
void realm_end_table_list();
// The rank band of a score: 0 up to 50, then 51-80, 81-120, 121-152,
// 153-184, 185-224, 225-255 and 256 on.
int realm_score_band(int16_t score);
