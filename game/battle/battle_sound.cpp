// The battle's music and sound effects: the music started and stopped by
// the shared sound mode (+784: 0 music and effects, 1 effects only, 2
// silent), its mood following the two sides' fortunes, the volleys of the
// missile troops and the closing tune.
#include "game/battle/battle.h"
#include "game/battle/battle_entry.h"
#include "machine/programs/hand_over.h"

namespace {

uint16_t sound_mode()
{
    return battle_hand_over16(hand_over::SOUND_EFFECTS_MODE);
}

void command(uint16_t number, uint16_t ret)
{
    battle_gate(BATTLE_SDRV_COMMAND, ret, {number});
}

// Each side's share of its starting men still on the field, in percent
// (an unsigned 32 by 16 bit divide): the player's minus the enemy's.
uint16_t share(uint16_t side, uint16_t start, uint16_t ret)
{
    uint32_t men = static_cast<uint32_t>(battle_call(battle_count_side_men, ret, {side})) * 100u;
    cpu.dx = static_cast<uint16_t>(men >> 16);
    cpu.ax = static_cast<uint16_t>(men);
    pc_battle_div16(battle_ds16(start), static_cast<uint16_t>(ret + 12));
    return cpu.ax;
}

int16_t share_difference(uint16_t ret)
{
    uint16_t p = share(0, BATTLE_PLAYER_MEN, ret);
    uint16_t e = share(1, BATTLE_ENEMY_MEN, static_cast<uint16_t>(ret + 20));
    return static_cast<int16_t>(p - e);
}

} // namespace

void battle_sound_start()
{
    battle_enter(battle_id(0x46E2));
    battle_set_ds16(BATTLE_MUSIC_MOOD, 0);
    battle_gate(BATTLE_SDRV_INIT, 0x46EE);
    if (sound_mode() == 0) {
        command(BATTLE_SOUND_MUSIC, 0x4702);
    }
    battle_return();
}

// Alt+V: 0 to 1, 1 and 2 to 0; switching off always stops the music.
void battle_toggle_music()
{
    battle_enter(battle_id(0x4706));
    auto mode = static_cast<uint16_t>(sound_mode() + 1);
    if (mode >= 2) {
        mode = 0;
    }
    battle_set_hand_over16(hand_over::SOUND_EFFECTS_MODE, mode);
    command(mode == 0 ? BATTLE_SOUND_MUSIC : BATTLE_SOUND_MUSIC_OFF, 0x4736);
    battle_return();
}

// (paused).
void battle_pause_music()
{
    battle_enter(battle_id(0x473A));
    BattleFrame f;
    if (sound_mode() == 0) {
        command(f.arg(0) != 0 ? BATTLE_SOUND_MUSIC_OFF : BATTLE_SOUND_MUSIC, 0x475E);
    }
    f.leave();
    battle_return();
}

// (unit): 6, 10 for kind 3, and 2 more for a volley of several figures.
void battle_volley_sound()
{
    battle_enter(battle_id(0x4762));
    BattleFrame f;
    uint16_t unit = f.arg(0);
    if (sound_mode() != 2) {
        uint16_t kind = battle_unit16(unit, UNIT_KIND) & UNIT_KIND_MASK;
        uint16_t number = BATTLE_SOUND_VOLLEY;
        if (kind == 3) {
            number = static_cast<uint16_t>(number + 4);
        }
        uint16_t per_figure = battle_ds16(
            static_cast<uint16_t>(BATTLE_KIND_TABLE + BATTLE_KIND_SIZE * kind + KIND_MEN_PER_FIGURE));
        cpu.ax = static_cast<uint16_t>(battle_unit16(unit, UNIT_MEN) + per_figure - 1);
        cpu.dx = (cpu.ax & 0x8000) != 0 ? 0xFFFF : 0;
        pc_battle_idiv16(per_figure, 0x47A6);
        if (static_cast<int16_t>(cpu.ax) > 1) {
            number = static_cast<uint16_t>(number + 2);
        }
        command(number, 0x47C0);
    }
    f.leave();
    battle_return();
}

// The mood -2..2 from the difference of the shares; a balanced battle
// keeps the last one, and the same mood is not sent twice.
void battle_music_mood()
{
    battle_enter(battle_id(0x47C4));
    BattleFrame f(6);
    if (sound_mode() == 0) {
        int16_t d = share_difference(0x47DC);
        int16_t mood = 0;
        mood = static_cast<int16_t>(mood + (d > 1) + (d > 3) - (d < -1) - (d < -3));
        if (mood != 0 && mood != battle_ds16s(BATTLE_MUSIC_MOOD)) {
            battle_set_ds16(BATTLE_MUSIC_MOOD, static_cast<uint16_t>(mood));
            battle_gate(BATTLE_SDRV_SET_MODE, 0x4864, {static_cast<uint16_t>(mood + 2)});
        }
    }
    f.leave();
    battle_return();
}

// The closing tune: 5 when the player came off no worse, else 0.
void battle_music_ending()
{
    battle_enter(battle_id(0x486A));
    BattleFrame f(4);
    if (sound_mode() == 0) {
        int16_t d = share_difference(0x4882);
        battle_gate(BATTLE_SDRV_SET_MODE, 0x48CA, {static_cast<uint16_t>(d >= 0 ? 5 : 0)});
    }
    f.leave();
    battle_return();
}
