// The kit's small fight for ClashBuilder: image records, a 133-row state
// table, a move table, the skill masks and the tactic tables.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/clash_builder.h"

// A tactic record: the key state and the goals of columns 0..23.
struct ClashTactic {
    uint16_t key;
    std::array<uint16_t, 24> goals;
};
// A record whose columns 0..11 (within reach) hold one goal and 12..23
// another.
ClashTactic clash_tactic(uint16_t key, uint16_t in_reach, uint16_t out_of_reach);
// The tactic table from DS:6066, ended by a FFFFh key.
void clash_tactics(ClashBuilder& clash, const std::vector<ClashTactic>& records);
// The opponent that stands and guards against a wind-up (the default), and
// the one that closes in and strikes.
void clash_passive_tactics(ClashBuilder& clash);
void clash_attacking_tactics(ClashBuilder& clash);
