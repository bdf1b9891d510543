// The strategic program's plans and wars: the plan and the action pending
// for a person, carried out at its turn, the plans laid against the player
// that the far-call gate reaches, the war between two persons, the answer to
// the call to fight, and the player's visit and attack menus. Far routines:
// the words on the emulated stack as the program pushed them (the first at
// [BP + 6]), the result in AX.
#pragma once

// Pending plans at a person's turn.
void realm_run_pending_plan(); // (k)
void realm_step_plan();        // (routine offset, routine segment, k)
void realm_plan_code145();     // (k)

// Plans against the player, reached through the far-call gate.
void realm_plan_code133(); // (t)
void realm_plan_code137(); // (t)

// War between two persons (event code 134) and the call to fight (code 0).
void realm_event_make_war(); // (k, j)
void realm_event_fight();    // (k)

// The player's menus: the person to visit (its result) and the target of
// an attack.
void realm_visit_menu();
void realm_attack_target_menu();
