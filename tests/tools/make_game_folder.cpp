// make-game-folder DIR: writes the test kit's whole synthetic game folder
// into DIR (created if missing), for the whole-game test and for a
// developer who wants to see the game. Not part of the product.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tests/support/game_folder.h"
#include "tests/support/whole_game_folder.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-game-folder DIR\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error || !std::filesystem::is_directory(argv[1])) {
        std::fprintf(stderr, "make-game-folder: cannot make %s\n", argv[1]);
        return 1;
    }
    GameFolder folder{std::string(argv[1])};
    whole_game_folder_write(folder);
    return 0;
}
