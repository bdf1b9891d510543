// Routines of the title program that are not native yet: each ends the run
// with its "recode: " line until it is built.
#include "game/title/title.h"
#include "machine/pc/fatal.h"

#define TITLE_NOT_NATIVE(name)                                                                               \
    void name()                                                                                              \
    {                                                                                                        \
        pc_fatal("recode: %s is not native yet\n", #name);                                                   \
    }

// Files and pictures.
TITLE_NOT_NATIVE(title_file_fatal_error)
TITLE_NOT_NATIVE(title_set_video_mode)
TITLE_NOT_NATIVE(title_open_data_item)
TITLE_NOT_NATIVE(title_file_find_entry)
TITLE_NOT_NATIVE(title_close_file)
TITLE_NOT_NATIVE(title_open_archive)
TITLE_NOT_NATIVE(title_close_archive)
TITLE_NOT_NATIVE(title_file_seek)
TITLE_NOT_NATIVE(title_picture_from_file)
void title_picture_refill(uint16_t, uint16_t)
{
    pc_fatal("recode: %s is not native yet\n", "title_picture_refill");
}
TITLE_NOT_NATIVE(title_file_refill_buffer)
TITLE_NOT_NATIVE(title_load_picture)
TITLE_NOT_NATIVE(title_load_picture_to_page)
TITLE_NOT_NATIVE(title_load_picture_to_work)
TITLE_NOT_NATIVE(title_load_picture_to_buffer)

// Lines, filled boxes and text.
TITLE_NOT_NATIVE(title_draw_line)
TITLE_NOT_NATIVE(title_clip_line)
TITLE_NOT_NATIVE(title_line_outcode)
TITLE_NOT_NATIVE(title_fill_rect)
TITLE_NOT_NATIVE(title_clear_spans)
TITLE_NOT_NATIVE(title_text_width)
TITLE_NOT_NATIVE(title_draw_text)
TITLE_NOT_NATIVE(title_draw_text_centred)

// Image sheets and display steps.
TITLE_NOT_NATIVE(title_prepare_images)
TITLE_NOT_NATIVE(title_show_window)
TITLE_NOT_NATIVE(title_dissolve_window)
TITLE_NOT_NATIVE(title_wait_retraces)

// Text page.
TITLE_NOT_NATIVE(title_text_page)

// The new-game screens.
TITLE_NOT_NATIVE(title_start_menu)
TITLE_NOT_NATIVE(title_name_screen)
TITLE_NOT_NATIVE(title_pick_region)
TITLE_NOT_NATIVE(title_difficulty_menu)
TITLE_NOT_NATIVE(title_attribute_bonus_menu)
