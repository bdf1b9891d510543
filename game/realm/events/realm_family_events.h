// The strategic program's family and raid events: the pursuit of a bride
// offer with the player's wedding, and the handlers of the dispatcher's
// codes 132 (a member joins another house), 133 (disgrace), 135 (a
// challenge), 137 (seizing a member), 138 (bringing one home) and 139 (a
// raid). Each handler runs as a trial (the expected outcome put straight on
// the live records, nothing shown) or carried out. Far routines: the words
// on the emulated stack as the program pushed them (the first at [BP + 6]).
#pragma once

// The bride offer (no words) and the player's wedding to her (no words).
void realm_pursue_bride_offer();
void realm_player_weds_bride();

// Event handlers, each (k, j): k acts, j is acted upon.
void realm_event_join_family();   // 132
void realm_event_disgrace();      // 133
void realm_event_challenge();     // 135
void realm_event_seize_member();  // 137
void realm_event_return_member(); // 138
void realm_event_raid();          // 139
