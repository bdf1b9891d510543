// The drivers' slots of the entry-point table.
#include "drivers/drivers.h"

#include "drivers/egagfx_driver.h"
#include "drivers/gfx_driver.h"
#include "drivers/picture.h"
#include "drivers/services.h"
#include "machine/pc/entry_points.h"

// Stores the addresses of the graphics, service and picture routines in the shared entry_points
// table, so this has to run before a call through one of these slots can reach them.
void drivers_register_entry_points()
{
    entry_points.gfx_entry = gfx_entry;
    entry_points.gfx_override = gfx_dissolve_override;
    entry_points.svc_entry = svc_entry;
    entry_points.melee_driver_entry = melee_driver_entry;
    entry_points.pic_read_header = pic_read_header;
    entry_points.pic_read_header_word = pic_read_header_word;
    entry_points.pic_decode_pixels = pic_decode_pixels;
    entry_points.pic_reset = pic_reset;
}
