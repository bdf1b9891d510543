// The one place that joins the machine to the code built above it.
#include "host/entry_table.h"

#include "drivers/drivers.h"
#include "machine/entry_points.h"
#include "sound/mpu401.h"
#include "sound/opl2.h"
#include "sound/tandy.h"

void host_register_entry_points()
{
    drivers_register_entry_points();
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
