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

void whole_game_folder_write(GameFolder& folder);
