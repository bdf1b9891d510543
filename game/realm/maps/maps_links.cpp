// The files', maps' and travel's routines in the core's table of links.
#include "game/realm/core/realm_links.h"
#include "game/realm/maps/maps.h"
#include "game/realm/maps/maps_save.h"

// Stores the addresses of the file, map, travel and save routines in the core's realm_links table,
// where realm_link_call finds them by field. It has to run before the first call through one of
// these fields, since nothing here fills them later.
void realm_maps_register_links()
{
    realm_links.realm_open_data_file = realm_open_data_file;
    realm_links.realm_close_data_file = realm_close_data_file;
    realm_links.realm_load_picture = realm_load_picture;
    realm_links.realm_load_file_to_buffer = realm_load_file_to_buffer;
    realm_links.realm_load_strategic_map_data = realm_load_strategic_map_data;
    realm_links.realm_fill_runs = realm_fill_runs;
    realm_links.realm_draw_province = realm_draw_province;
    realm_links.realm_province_reachable = realm_province_reachable;
    realm_links.realm_province_map_setup = realm_province_map_setup;
    realm_links.realm_travel_to = realm_travel_to;
    realm_links.file_error_exit = file_error_exit;
    realm_links.realm_save_restore = realm_save_restore;
}
