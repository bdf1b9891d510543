// The one place that joins the machine to the code built above it.
#include "host/entry_table.h"

#include "drivers/drivers.h"
#include "game/title/title_registration.h"
#include "host/cheats.h"
#include "machine/pc/entry_points.h"
#include "rtl/rtl_battle.h"
#include "rtl/rtl_duel.h"
#include "rtl/rtl_melee.h"
#include "rtl/rtl_title.h"
#include "sound/adlib_driver.h"
#include "sound/mpu401.h"
#include "sound/mt32_driver.h"
#include "sound/opl2.h"
#include "sound/speaker_driver.h"
#include "sound/tandy.h"
#include "sound/tandy_driver.h"

void host_register_entry_points()
{
    drivers_register_entry_points();
    title_register_entry_points();
    entry_points.rtl_battle_startup = rtl_battle_startup;
    entry_points.rtl_duel_startup = rtl_duel_startup;
    entry_points.rtl_melee_startup = rtl_melee_startup;
    entry_points.rtl_title_startup = rtl_title_startup;
    entry_points.duel_picture_refill = duel_picture_refill;
    entry_points.realm_cheat_override = strategic_cheat_hook;
    entry_points.duel_cheat_override = duel_cheat_hook;
    entry_points.battle_cheat_override = battle_cheat_hook;
    entry_points.melee_cheat_override = melee_cheat_hook;
    entry_points.realm_frame_cheats = host_apply_stat_cheats;
    entry_points.realm_idle_cheat = host_walk_map_cheat;
    entry_points.sdrv_speaker_entry = sdrv_speaker_entry;
    entry_points.sdrv_tandy_entry = sdrv_tandy_entry;
    entry_points.sdrv_adlib_entry = sdrv_adlib_entry;
    entry_points.sdrv_mt32_entry = sdrv_mt32_entry;
    entry_points.tandy_reset = tandy_reset;
    entry_points.tandy_port_write = tandy_port_write;
    entry_points.tandy_render = tandy_render;
    entry_points.opl_reset = opl_reset;
    entry_points.opl_port_write = opl_port_write;
    entry_points.opl_port_read = opl_port_read;
    entry_points.opl_render = opl_render;
    entry_points.mpu_reset = mpu_reset;
    entry_points.mpu_port_write = mpu_port_write;
    entry_points.mpu_port_read = mpu_port_read;
}
