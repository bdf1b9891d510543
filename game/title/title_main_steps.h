// Steps of title_main that stand behind the new-game screens, kept apart so
// that they can be run on their own.
#pragma once

#include <cstdint>

// Word +10 of the six person records := the home region v, then HOR +754
// and +756 from the origin tables by v's band (two title_random(3) draws).
void title_main_set_home_region(uint16_t v);
// The end every path of title_main takes: HOR +116 and +118, the set-up
// undone, the screen cleared, exit 1.
[[noreturn]] void title_main_finish();
