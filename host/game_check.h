// After a run that ended without loading the game: the first of the game's
// files that fails and why, by the rules the machine's loader keeps.
#pragma once

#include <string>

struct GameFilesFault {
    std::string what;            // "SUNDRY.EXE is empty", "the folder x does not exist", ...
    bool sound_driver = false;   // the failing file is the sound card's driver
    bool only_the_sound = false; // and every other file loads
};

// False when every file the start and the title need loads.
bool host_game_files_fault(const char* folder, char sound_letter, GameFilesFault* fault);
