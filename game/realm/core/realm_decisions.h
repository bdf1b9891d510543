// The decisions event_dispatch carries out itself, as branches of it: each
// works in both dispatch modes and returns to the dispatcher's common end.
#pragma once

#include <cstdint>

// The two forms of a decision that is not open to person k: the guarded
// one sets the five attributes to 1 only in simulation, the direct one
// always.
void realm_worthless_exit(uint16_t k);
void realm_worthless_direct(uint16_t k);

void realm_decision_raise_troops(uint16_t k);   // 1
void realm_decision_sword_training(uint16_t k); // 8
void realm_decision_12(uint16_t k);
void realm_decision_land_for_honor(uint16_t k);  // 13
void realm_decision_honor_for_land(uint16_t k);  // 14
void realm_decision_battle_training(uint16_t k); // 20
void realm_decision_21(uint16_t k);
void realm_decision_150(uint16_t k, uint16_t j);
