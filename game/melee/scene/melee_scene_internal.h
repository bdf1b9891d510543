// What the scene's routines share: the room and character fields, the
// people counts of the current floor and the small calls they all make.
#pragma once

#include <cstdint>

#include "game/melee/building/melee_building_internal.h"
#include "game/melee/characters/melee_characters_internal.h"

inline uint8_t melee_scene_room_tag(uint8_t room)
{
    return melee_ds8(melee_room_field(room, MELEE_ROOM_TAG));
}
inline uint8_t melee_scene_room_present(uint8_t room)
{
    return melee_ds8(melee_room_field(room, MELEE_ROOM_PRESENT));
}
inline uint8_t melee_scene_mission()
{
    return melee_ds8(MELEE_MISSION_KIND);
}
inline uint8_t melee_scene_building()
{
    return melee_ds8(MELEE_BUILDING_KIND);
}
inline uint16_t melee_people_field(uint16_t table)
{
    return static_cast<uint16_t>(table + 2 * melee_ds8(MELEE_CURRENT_FLOOR));
}
// melee_random_below(n) as a byte.
inline uint8_t melee_scene_draw(uint16_t n, uint16_t ret)
{
    return melee_call8(melee_random_below, ret, {n});
}
