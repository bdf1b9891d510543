// What the melee's own files share beyond the routine list: the end of a
// start-up that failed and its "brawl: " line.
#pragma once

#include <cstdint>

// Ends the melee with the code; before the hand-over's results are preset
// it presets them first, so no earlier fight's results reach the
// strategic game.
[[noreturn]] void melee_end_starting(int code);
// The data image's text at the DS offset as a "brawl: " line on standard
// error, up to `end` (or a zero byte), without its line breaks.
void melee_failure_line(uint16_t text, char end);
