// The strategic program (REALM.EXE), its core: the native routines, one
// per routine of the DOS program. All are far routines: the arguments are
// words on the emulated stack as the program pushed them (the first at
// [BP + 6]), the caller removes them, results come back in AX or DX:AX.
#pragma once

#include <cstdint>

// ---- Start, system and the hand-over to the fights -----------------------

// The program's entry; leaves only through the module's exit, or resumes
// inside start_fight after a fight.
void realm_main();

void realm_shutdown();
[[noreturn]] void realm_exit();
void realm_abort_check();
[[noreturn]] void realm_end_of_game();
void realm_flush_keyboard();
void realm_wait_joystick_idle();
void realm_alloc_paragraphs();
void realm_free_paragraphs();
void realm_delay_ticks();
void realm_random_below();
void realm_clamp();
// The picture decoder's palette callback.
void pic_realm_palette_thunk(uint16_t word);

void realm_start_duel();
void realm_start_melee();
void realm_start_battle();
void start_fight();

// The set-up of a game stage and the turn loop.
void realm_setup_stage();
void realm_turn_loop();
// The ranking of the armies told after a new game and a succession.
void realm_tell_army_ranking();

// ---- Persons and the realm state -----------------------------------------
// The names the screens and events use for some of them in the comments.

void realm_copy_person_area();
void provinces_owned();
void realm_random_free_neighbour();

// Attribute rules.
void realm_change_troops();
void realm_change_swordsmanship();
void realm_change_generalship();
void realm_change_land();
void realm_change_honor();
void realm_honor_without_family();
void realm_set_attributes_min();
void set_attributes_max();
void realm_scale_by_stage();
void realm_supported_troops(); // realm_person_rating
void realm_troops_times_generalship();

// Family, ties and relations.
void realm_count_family();
void realm_find_family_flag1000();
void realm_find_family_flag400();
void realm_remove_family_member();
void realm_change_relation1();
void realm_change_relation3();
void realm_change_relation2();
void realm_send_person_home(); // realm_reset_person_ties
void realm_countdown_step();
void realm_plan_marked(); // realm_plan_pending_action_2

// Army strength and the rivals' evaluation.
void army_strength();
// Leaves the strongest slot in AX.
void realm_strongest_army();
void realm_effective_strength();
void rivals_evaluation();
void realm_scale_by_128ths(); // realm_scale_128

// Told changes and emblem drawing.
void realm_change_troops_told();
void realm_cap_troops_told();  // realm_limit_troops_told, realm_change_land_told
void realm_send_player_home(); // realm_reset_player_ties
void realm_tell_signed_change();
void realm_level_message();
void realm_show_emblem();       // realm_show_portrait
void realm_show_emblem_panel(); // realm_redraw_panel_pictures

// ---- Creation, stages, the turn loop, the turns and the dispatcher -------

// Person creation.
void realm_create_person();
void pick_person_name();
void realm_fill_family();
void roll_attributes();
void realm_attribute_modifier();
void realm_pick_emblem();

// The turn loop's prompt before each turn.
void realm_rank_announcement();

// A participant's turn, the player's menus and the dispatcher.
void player_turn();
void realm_player_choices();
void event_dispatch();

// The season's events, the ageing and the period clock, the families.
void season_event();
void realm_challenge_offer();
void yearly_ageing();
void realm_period_check();
void realm_wedding_chance();
void realm_wedding();
// The rule of every wedding to the candidate: person k, the message that
// tells it, the offset of the routine that weds (for its calls' returns);
// false when k's family has no free slot.
bool realm_wed_candidate(uint16_t k, uint16_t message, uint16_t at);

// New rivals in empty slots and the rebel's next province.
void realm_raise_new_rivals();
void realm_find_player_border_province();

// One owner's campaign for land.
void clan_turn();

// The succession and the ranking told after it.
void realm_succession();
void realm_contested_succession();
void realm_install_successor();

// The end of a life: the final screens and the end table.
[[noreturn]] void final_screens();

// The dispatcher's branches for decisions 24 and 145 (person k, target j).
void realm_battle_against_all(uint16_t k, uint16_t j);
void realm_melee_against_person(uint16_t k, uint16_t j);
