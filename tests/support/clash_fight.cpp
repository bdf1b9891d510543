// The kit's small fight.
#include "tests/support/clash_fight.h"

void clash_default_fight(ClashBuilder&) {}
