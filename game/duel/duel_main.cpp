// The duel's main flow: the opponent's skill from the hand-over, the
// drivers, pages, archive, backdrop and scene, the timer and keyboard,
// bouts until one has an outcome, the results back into the hand-over,
// the game disk and the exit.
#include "game/duel/duel.h"
#include "game/duel/duel_entry.h"

// The start-up calls main through this entry; main shares its TraceId and
// asks the override hook once, here.
void duel_main_entry()
{
    if (duel_enter(duel_id(0x0010))) {
        return;
    }
    duel_main();
}
