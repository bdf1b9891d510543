// What the alarm does to the mission when the objective's room is present
// on the floor being shown: the alarm's object is placed at its cell. In
// mission kind 1 the deed decides the record; the objective room counts
// as armed once the alarm's object lies there.
#include "game/melee/building/melee_building_internal.h"

namespace {

constexpr uint8_t DEED_MISSION = 1;
constexpr uint8_t DEED_RECORD = 6, ALARM_RECORD = 8, OBJECT_RECORD = 3;
constexpr uint8_t SHOWN_STATE = 2;

void place(uint8_t record, uint16_t ret)
{
    melee_call(melee_place_object, ret,
               {record, melee_ds8(MELEE_CURRENT_FLOOR), melee_ds16(MELEE_OBJECTIVE_CELL), SHOWN_STATE});
}

} // namespace

void melee_alarm_objective_check()
{
    if (melee_enter(melee_id(0x6FE0))) {
        return;
    }
    if (melee_ds8(MELEE_OBJECTIVE_FLOOR) == melee_ds8(MELEE_CURRENT_FLOOR) &&
        melee_call(melee_objective_room_flag, 0x6FF0) != 0 &&
        melee_byte_call(melee_room_present, 0x6FFC, {melee_ds8(MELEE_OBJECTIVE_ROOM)}) != 0) {
        melee_call(melee_alarm_objective_effect, 0x7001);
    }
    melee_return();
}

// Without the deed and without the alarm, mission kind 1 places nothing.
void melee_alarm_objective_effect()
{
    if (melee_enter(melee_id(0x7004))) {
        return;
    }
    if (melee_ds8(MELEE_MISSION_KIND) == DEED_MISSION) {
        if (melee_ds8(MELEE_DEED_DONE) != 0) {
            place(DEED_RECORD, 0x702A);
        } else if (melee_ds8(MELEE_ALARM_RAISED) != 0) {
            place(ALARM_RECORD, 0x7050);
            melee_set_ds8(MELEE_OBJECTIVE_ROOM_ARMED, 1);
        }
    } else {
        place(OBJECT_RECORD, 0x7070);
        melee_set_ds8(MELEE_OBJECTIVE_ROOM_ARMED, 1);
    }
    melee_return();
}
