// The sound folder's part of the entry-point table: each chip's reset, port
// and render entries and each sound driver's entry.
#include "sound/sound_entry_points.h"

#include "machine/pc/entry_points.h"
#include "sound/adlib_driver.h"
#include "sound/mpu401.h"
#include "sound/mt32_driver.h"
#include "sound/opl2.h"
#include "sound/speaker_driver.h"
#include "sound/tandy.h"
#include "sound/tandy_driver.h"

void sound_register_entry_points()
{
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
