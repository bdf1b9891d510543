// One complete synthetic game folder that the real program plays from the
// title into every fight and back: the kits' writers composed, each writing
// only its own program's files, with the four sound drivers mapped to tunes
// and the strategic game's names, pictures, archives and box styles.
#pragma once

#include <cstdint>
#include <string>

class GameFolder;

// The provinces the title's seat tables hand over (DS:758, 764, 770: three
// words each).
constexpr uint16_t WHOLE_GAME_SEATS[3][3] = {{13, 21, 29}, {3, 5, 7}, {40, 44, 47}};

// Every province map: open ground (code 0), the seat the walk starts on
// (code 102) at strip SEAT_STRIP, row ROW, and east of it three rows of
// road ground (code 52, the road tables' kind 1) over strips FIRST_STRIP
// to LAST_STRIP, drawn as a band of the maps' run colour from LEFT, TOP
// to RIGHT, BOTTOM on the field's colour. The road's melee is the melee
// kit's mission, the hero guarded: he does not fall.
struct WholeGameRoad {
    static constexpr int SEAT_STRIP = 10, FIRST_STRIP = 11, LAST_STRIP = 14, ROW = 10;
    static constexpr uint8_t SEAT_CODE = 102, GROUND_CODE = 52;
    static constexpr uint16_t LEFT = 176, TOP = 90, RIGHT = 239, BOTTOM = 119;
    static constexpr uint16_t KIND = 1;
};

// Province p's block on the Strategic Map (inclusive pixel bounds).
struct WholeGameBlock {
    int left, top, right, bottom;
};
WholeGameBlock whole_game_block(int p);

void whole_game_folder_write(GameFolder& folder);
