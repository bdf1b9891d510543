// The mission kinds and their tables: which building is laid out, which
// object belongs to the mission, whether the objective is a room or
// character 6, and the special characters of mission kinds 6, 12 and 19.
// The tables come with the data image; every read stays in the segment.
#include "game/melee/building/melee_building_internal.h"

namespace {

// The mission kind itself is the index, so kind 12 reads the byte at table + 12. There is no range
// check here: a table passed in needs an entry for each kind that can be current.
uint8_t mission_entry(uint16_t table)
{
    return melee_ds8(static_cast<uint16_t>(table + melee_ds8(MELEE_MISSION_KIND)));
}

// The body of the tables' one-byte readers.
void answer_entry(uint16_t offset, uint16_t table)
{
    // When melee_enter answers true the body is skipped and melee_return is not called; each path
    // that goes on must end in one melee_return.
    if (melee_enter(melee_id(offset))) {
        return;
    }
    cpu.ax = mission_entry(table);
    melee_return();
}

// Like answer_entry, but the index is the caller's first argument instead of the mission kind, so
// a frame is opened and must be left before melee_return.
void answer_style(uint16_t offset, uint16_t table)
{
    if (melee_enter(melee_id(offset))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = melee_ds8(static_cast<uint16_t>(table + f.arg8(0)));
    f.leave();
    melee_return();
}

bool kind6_target(uint8_t i)
{
    return melee_ds8(MELEE_MISSION_KIND) == 6 && i == 6;
}

} // namespace

// The byte is used as an object record number: melee_object_taken marks that record taken and
// stores the same number as the character's item.
void melee_mission_style()
{
    answer_entry(0x66B6, MELEE_MISSION_OBJECT_TABLE);
}

void melee_style_table_a()
{
    answer_style(0x66C4, MELEE_STYLE_TABLE_A);
}

void melee_style_table_b()
{
    answer_style(0x66E4, MELEE_STYLE_TABLE_B);
}

void melee_mission_table_b()
{
    answer_entry(0x7122, MELEE_MISSION_TABLE_B);
}

void melee_mission_has_target()
{
    if (melee_enter(melee_id(0x7130))) {
        return;
    }
    // The entry is inverted: 0 in table B gives 1, anything else gives 0.
    cpu.ax = mission_entry(MELEE_MISSION_TABLE_B) == 0 ? 1 : 0;
    melee_return();
}

void melee_mission_table_c()
{
    answer_entry(0x7172, MELEE_MISSION_TABLE_C);
}

void melee_mission_table_d()
{
    answer_entry(0x7180, MELEE_MISSION_TABLE_D);
}

void melee_mission_table_e()
{
    answer_entry(0x718E, MELEE_MISSION_TABLE_E);
}

void melee_mission_target_alerted()
{
    answer_entry(0x719C, MELEE_MISSION_ALERTED_TABLE);
}

void melee_kind6_target_test()
{
    if (melee_enter(melee_id(0x7108))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = kind6_target(f.arg8(0)) ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_kind6_target_test_b()
{
    if (melee_enter(melee_id(0xA948))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = kind6_target(f.arg8(0)) ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_is_kind12_target()
{
    if (melee_enter(melee_id(0x713E))) {
        return;
    }
    MeleeFrame f;
    // The whole argument word is compared with 6 here, where the kind-6 tests compare a byte.
    cpu.ax = melee_ds8(MELEE_MISSION_KIND) == 12 && f.arg(0) == 6 ? 1 : 0;
    f.leave();
    melee_return();
}

void melee_is_mission_character()
{
    if (melee_enter(melee_id(0x7158))) {
        return;
    }
    MeleeFrame f;
    cpu.ax = mission_entry(MELEE_MISSION_TABLE_C) != 0 && f.arg8(0) == 6 ? 1 : 0;
    f.leave();
    melee_return();
}

// All four tests are made, whatever the first ones gave.
void melee_special_character_test()
{
    if (melee_enter(melee_id(0x1F1E))) {
        return;
    }
    MeleeFrame f;
    uint8_t a = f.arg8(0), b = f.arg8(1);
    melee_call(melee_noop_b, 0x1F24);
    uint16_t s = 0;
    // The pair counts when one is character 6 under kind 6 and the other is not character 0. With
    // a = 6 and b = 3 this sets s; with a = 6 and b = 0 it does not.
    if (melee_call(melee_kind6_target_test, 0x1F2D, {a}) == 1 && b != 0) {
        s = 1;
    }
    if (melee_call(melee_kind6_target_test, 0x1F42, {b}) == 1 && a != 0) {
        s = 1;
    }
    // Here the other one of the pair must carry the mark that melee_place_one_other writes.
    if (melee_call(melee_is_mission_character, 0x1F57, {a}) == 1 &&
        melee_ds8(static_cast<uint16_t>(MELEE_KIND19_MARK + b)) != 0) {
        s = 1;
    }
    if (melee_call(melee_is_mission_character, 0x1F74, {b}) == 1 &&
        melee_ds8(static_cast<uint16_t>(MELEE_KIND19_MARK + a)) != 0) {
        s = 1;
    }
    if (s == 1) {
        melee_call(melee_noop_c, 0x1FA2);
    }
    cpu.ax = s;
    f.leave();
    melee_return();
}

void melee_noop_b()
{
    if (melee_enter(melee_id(0x1FB0))) {
        return;
    }
    melee_return();
}

void melee_noop_c()
{
    if (melee_enter(melee_id(0x1FB2))) {
        return;
    }
    melee_return();
}
