// The program's entry: until the host layer is in place it only explains
// how to start the game.
#include <cstdio>

int main()
{
    std::fputs(
        "usage: tessarin GAMEDIR [/NT] [/NJ] [/AA|/AR|/AI|/AT|/AN]\n"
        "  GAMEDIR: the game's files (the original floppy's; without it, the program's folder if the "
        "game is there)\n"
        "  /NT: no title; /NJ: no joystick; the sound: /AA the AdLib's (the default), /AR the MT-32's, "
        "/AI the IBM speaker's, /AT Tandy's, /AN none\n",
        stderr);
    return 2;
}
