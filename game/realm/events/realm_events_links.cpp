// The events' routines in the core's table of links.
#include "game/realm/core/realm_links.h"
#include "game/realm/events/realm_events.h"
#include "game/realm/events/realm_family_events.h"
#include "game/realm/events/realm_plans.h"

// Stores plain function pointers, so it must run before anything calls through these entries. The
// routines take no C++ parameters, as their arguments travel on the emulated stack; a wrong
// pairing here would therefore still compile.
void realm_events_register_links()
{
    realm_links.realm_event_face_threat = realm_event_face_threat;
    realm_links.realm_event_join_march = realm_event_join_march;
    // The events call this routine directly as well, so pointing the link elsewhere would not
    // redirect the falls in duels and raids.
    realm_links.realm_person_event = realm_person_event;
    realm_links.realm_lands_touch = realm_lands_touch;
    realm_links.realm_clan_provinces_step = realm_clan_provinces_step;
    realm_links.realm_find_free_neighbour = realm_find_free_neighbour;
    realm_links.realm_submission_chance = realm_submission_chance;
    realm_links.realm_war_odds = realm_war_odds;
    realm_links.realm_apply_war_percent = realm_apply_war_percent;
    // Plans, wars and the player's menus.
    realm_links.realm_run_pending_plan = realm_run_pending_plan;
    realm_links.realm_event_make_war = realm_event_make_war;
    realm_links.realm_event_fight = realm_event_fight;
    realm_links.realm_visit_menu = realm_visit_menu;
    realm_links.realm_attack_target_menu = realm_attack_target_menu;
    // The bride offer and the family and raid events.
    realm_links.realm_pursue_bride_offer = realm_pursue_bride_offer;
    realm_links.realm_event_join_family = realm_event_join_family;
    realm_links.realm_event_disgrace = realm_event_disgrace;
    // This entry and the raid's serve both trial and real runs; the routine itself picks by the
    // dispatch mode, so one link each is enough.
    realm_links.realm_event_challenge = realm_event_challenge;
    realm_links.realm_event_seize_member = realm_event_seize_member;
    realm_links.realm_event_return_member = realm_event_return_member;
    realm_links.realm_event_raid = realm_event_raid;
}
