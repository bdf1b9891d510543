// The kit's small fight for ClashBuilder: image records, a 133-row state
// table, a move table, the skill masks and the tactic tables.
#pragma once

#include "tests/support/clash_builder.h"
