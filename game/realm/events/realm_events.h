// The strategic program's events and actions, first share: the arithmetic
// of the clans' wars, the settling of recorded threats, allied battles and
// raids, the threat pending for the whole realm, the family members that
// move between houses, the honor and relation settlements of events, and
// the fall of a person with its succession. Far routines: the words on the
// emulated stack as the program pushed them (the first at [BP + 6]), the
// result in AX.
#pragma once

// Clan war and province arithmetic.
void realm_war_odds();            // (a, b): a's chance; sets the war percent
void realm_apply_war_percent();   // (k)
void realm_clan_provinces_step(); // (winner, loser)
void realm_find_free_neighbour(); // (k, lists, count): a province or FFFFh
void realm_lands_touch();         // (a, b, lists, count_a, count_b): 1 or 0
void realm_submission_chance();   // (k): 0 to 100

// Settling threats, allied battles and raids.
void realm_resolve_threat();        // (k)
void realm_resolve_allied_battle(); // (k)
void realm_resolve_raid();          // (t); also a target of the far-call gate
void realm_spread_troop_losses();   // (a, b, c, d, shares)

// Facing the pending threat (event code 2).
void realm_event_face_threat(); // (k)

// Family members between houses.
void realm_give_family_member();        // (a, b, i, d)
void realm_send_family_member();        // (a, b)
void realm_return_family_member();      // (a, b, i, d)
void realm_recall_family_member();      // (a, b)
void realm_recall_all_family_members(); // (k, j)
void realm_remove_family_members_at();  // (k, j): 1 when one was removed
void realm_transfer_family_member();    // (k, j)

// Honor, troops and relation settlements.
void realm_event_join_march();     // (k, j), event code 131
void realm_player_honor_setback(); // (k)
void realm_settle_attempt();       // (k, j, c, d)
void realm_try_honor_change();     // (k, h): 0 when k has no heir

// The fall of a person: attribute loss, succession or replacement.
void realm_person_event(); // (k, loss, no_baseline)

// Fills the core's links with these routines.
void realm_events_register_links();
