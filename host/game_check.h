// After a run that ended without loading the game, or with a program's file
// error: the first of the game's files that fails and why, by the rules the
// machine's loader keeps, and which file to replace.
#pragma once

#include <string>

#include "machine/pc/game_files.h"

struct GameFilesFault {
    std::string what;            // "SUNDRY.EXE is empty", "the folder x does not exist", ...
    std::string file;            // the failing file's name; empty when the folder fails
    bool sound_driver = false;   // the failing file is the sound card's driver
    bool only_the_sound = false; // and every other file loads
    // How the failing file's open ended: MISSING when nothing of its name
    // is there, which asks for a file put in the folder, not a replacement.
    RegularFileOpen state = RegularFileOpen::OPENED;
};

// False when every file the start and the title need loads. With
// driver_headers the resident drivers must also have the header the
// programs fill their driver tables from, which the start does not read.
bool host_game_files_fault(const char* folder, char sound_letter, GameFilesFault* fault,
                           bool driver_headers = false);
// After a program ended with a file error (exit code 99): the line that
// names the game file to replace, the one the check finds failing or else
// the last one the program opened or looked for; empty when neither is
// known.
std::string host_game_file_to_replace(const char* folder, char sound_letter);
