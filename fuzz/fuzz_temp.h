// The fuzz targets' temporary folder: the test kit's game folder, made under
// TMPDIR on first use and removed with all it holds when the target ends.
// libFuzzer ends with exit(), which runs the static's destructor; a crash
// leaves the folder, and the run reports it beside the crash.
#pragma once

#include <string>

#include "tests/support/game_folder.h"

inline const std::string& fuzz_temp_folder()
{
    static GameFolder folder;
    return folder.path();
}
