// Whether a character has come into a room of another tag than the one it
// remembers (a hall left for a room, or the other way round).
#include "game/melee/characters/melee_characters_internal.h"

void melee_same_tag_as_remembered_room()
{
    melee_char_routine(melee_id(0x82E0), [](MeleeFrame& f) {
        uint8_t i = f.arg8(0);
        uint8_t left = melee_call8(melee_room_tag, 0x82F2, {melee_char8(MELEE_REMEMBERED_ROOM, i)});
        uint8_t entered = melee_call8(melee_room_tag, 0x8308, {melee_char8(MELEE_ROOM, i)});
        melee_char_answer(left != entered);
    });
}
