// A small picture of a melee building's plan as a binary PPM: each floor's
// 11 by 14 rooms side by side, a room 8 by 8 pixels coloured by its tag,
// its sides by passage kind, stairs rooms, the mission room and the
// objective room marked. Reads the RoomRecords of the emulated data segment.
#pragma once

#include <cstdint>
#include <vector>

std::vector<uint8_t> melee_plan_picture(int floors);
