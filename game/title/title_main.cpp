// The title program's main flow and the set-up it makes and undoes: the
// drivers' jump table, video mode and pages, the Ctrl-Break vector, the
// program's own timer with the measurement of the display frame.
#include "game/title/title.h"
#include "machine/pc/fatal.h"

void title_main()
{
    pc_fatal("recode: %s is not native yet\n", "title_main");
}
