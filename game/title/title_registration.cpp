// The title program's entries in the machine's entry-point table: its main
// and the far-call gate of its picture decoder.
#include "game/title/title_registration.h"

#include "game/title/title.h"
#include "machine/pc/entry_points.h"

void title_register_entry_points()
{
    entry_points.title_main = title_main;
    entry_points.title_picture_refill = title_picture_refill;
}
