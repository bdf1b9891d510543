// The routines of the strategic program's screens, events and maps that the
// core calls: one slot each in `realm_links`, named as the program's
// screens, events and maps name them. Each is a far routine taking its
// words on the emulated stack, its result in AX. The later parts register
// their routines here from their own folders; a slot still empty is the
// fatal "recode: " path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "machine/pc/hooks.h"

// name, code segment, offset; the core's own name for it in the comment.
#define REALM_LINK_ROUTINES(X)                                                                               \
    /* Screens, scrolls and input. */                                                                        \
    X(realm_message_wait, 0x1CEC, 0x0002)                                                                    \
    X(realm_message_wait_no_hotkeys, 0x1CEC, 0x00AA) /* realm_message_box */                                 \
    X(realm_message_box_number, 0x1CEC, 0x014E)                                                              \
    X(realm_message_wait_options, 0x1CEC, 0x01F6) /* realm_yes_no_box */                                     \
    X(realm_menu_choice, 0x1CEC, 0x02B8)                                                                     \
    X(realm_report_fight_result, 0x1000, 0x0602) /* realm_practice_outcome_message */                        \
    X(realm_read_key, 0x1CEC, 0x1246)                                                                        \
    X(realm_edit_text, 0x1CEC, 0x0476)  /* realm_text_entry */                                               \
    X(realm_check_disk, 0x1568, 0x0CCC) /* realm_setup_screen */                                             \
    X(realm_setup_graphics_tables, 0x1EAA, 0x0006)                                                           \
    X(realm_startup_pictures, 0x1CEC, 0x1A94)                                                                \
    X(realm_redraw_after_restore, 0x133F, 0x21B0)                                                            \
    X(realm_fill_rect, 0x168C, 0x0604) /* realm_prepare_screen */                                            \
    X(realm_draw_text, 0x2990, 0x008A)                                                                       \
    X(realm_draw_text_centred, 0x2990, 0x00F2)                                                               \
    X(realm_string_width, 0x2990, 0x0400)                                                                    \
    X(realm_draw_line, 0x168C, 0x04FC)                                                                       \
    X(realm_set_border_colour, 0x1EAA, 0x17B8)                                                               \
    X(realm_tile_cells, 0x1EAA, 0x11E2) /* realm_dialog_frame */                                             \
    X(realm_option_box, 0x1CEC, 0x17BC)                                                                      \
    X(realm_options_menu, 0x1CEC, 0x0846) /* realm_choice_list */                                            \
    X(realm_strategic_map, 0x2339, 0x0000)                                                                   \
    X(realm_number_to_text, 0x2990, 0x05A6)                                                                  \
    X(long_to_grouped_text, 0x2990, 0x0458)                                                                  \
    X(realm_copy_string_to_far, 0x168C, 0x084A)                                                              \
    X(realm_copy_string_from_far, 0x168C, 0x0861)                                                            \
    X(realm_compose_person_name, 0x1CEC, 0x072C)                                                             \
    X(realm_field_text, 0x1EAA, 0x0D48) /* realm_format_keyword */                                           \
    X(realm_add_weighted_score, 0x2567, 0x0B2E)                                                              \
    X(draw_message_scroll, 0x1EAA, 0x04A2)                                                                   \
    X(status_scroll, 0x2209, 0x000E)                                                                         \
    X(realm_draw_person_card, 0x2706, 0x09DC)                                                                \
    /* Events and actions. */                                                                                \
    X(realm_event_fight, 0x177D, 0x0002)                                                                     \
    X(realm_event_face_threat, 0x177D, 0x0486)   /* realm_decision_2 */                                      \
    X(realm_event_join_march, 0x177D, 0x087C)    /* realm_decision_131 */                                    \
    X(realm_event_join_family, 0x177D, 0x09B6)   /* realm_decision_132 */                                    \
    X(realm_event_disgrace, 0x177D, 0x0E7E)      /* realm_decision_133 */                                    \
    X(realm_event_make_war, 0x177D, 0x3132)      /* realm_decision_134 */                                    \
    X(realm_event_challenge, 0x177D, 0x16D0)     /* realm_decision_135 */                                    \
    X(realm_event_seize_member, 0x177D, 0x1B68)  /* realm_decision_137 */                                    \
    X(realm_event_return_member, 0x177D, 0x24E8) /* realm_decision_138 */                                    \
    X(realm_event_raid, 0x177D, 0x2CA0)          /* realm_decision_139 */                                    \
    X(realm_person_event, 0x133F, 0x1456)                                                                    \
    X(realm_run_pending_plan, 0x119E, 0x06B2)   /* realm_carry_out_plan */                                   \
    X(realm_attack_target_menu, 0x119E, 0x000A) /* realm_person_menu */                                      \
    X(realm_visit_menu, 0x119E, 0x0206)         /* realm_destination_menu */                                 \
    X(realm_pursue_bride_offer, 0x119E, 0x16FE) /* realm_player_action_menu */                               \
    X(realm_lands_touch, 0x1B28, 0x1B68)        /* realm_clan_turn_tally */                                  \
    X(realm_clan_provinces_step, 0x1B28, 0x189E)                                                             \
    X(realm_find_free_neighbour, 0x1B28, 0x1A26) /* realm_free_neighbour_of */                               \
    X(realm_submission_chance, 0x1B28, 0x174A)   /* realm_campaign_yield_chance */                           \
    X(realm_war_odds, 0x1B28, 0x1A94)            /* realm_attack_odds */                                     \
    X(realm_apply_war_percent, 0x1B28, 0x1716)   /* realm_campaign_troop_loss */                             \
    /* Maps, travel, files and saving. */                                                                    \
    X(realm_open_data_file, 0x290B, 0x0466)                                                                  \
    X(realm_close_data_file, 0x290B, 0x0498)                                                                 \
    X(realm_load_picture, 0x290B, 0x02AE)                                                                    \
    X(realm_load_file_to_buffer, 0x290B, 0x01FA)                                                             \
    X(realm_load_strategic_map_data, 0x2339, 0x03A8)                                                         \
    X(realm_fill_runs, 0x2339, 0x070C) /* realm_draw_province_shape */                                       \
    X(realm_draw_province, 0x2339, 0x0522)                                                                   \
    X(realm_province_reachable, 0x2339, 0x076E) /* realm_province_in_reach */                                \
    X(realm_province_map_setup, 0x261B, 0x000C)                                                              \
    X(realm_save_restore, 0x2817, 0x0004)                                                                    \
    X(realm_travel_to, 0x119E, 0x05C4)                                                                       \
    X(file_error_exit, 0x290B, 0x040C)

using RealmRoutine = void (*)();

struct RealmLinks {
#define REALM_LINK_FIELD(name, segment, offset) RealmRoutine name;
    REALM_LINK_ROUTINES(REALM_LINK_FIELD)
#undef REALM_LINK_FIELD
};

extern RealmLinks realm_links;

using RealmLinkSlot = RealmRoutine RealmLinks::*;

struct RealmLinkInfo {
    const char* name;
    TraceId id;
    RealmLinkSlot slot;
};

// Every slot, in the order of the list above.
extern const RealmLinkInfo realm_link_info[];
extern const size_t realm_link_count;
const RealmLinkInfo& realm_link_info_of(RealmLinkSlot slot);

// Every slot empty: the state before any part registers its routines.
void realm_links_reset();

// A far call of the slot's routine with the words, from the caller's
// segment with the return offset; answers AX. An empty slot ends the run.
uint16_t realm_link_call(RealmLinkSlot slot, uint16_t ret, std::initializer_list<uint16_t> args = {});
