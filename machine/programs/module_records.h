// The per-module constant records through which the machine runs a module's
// timer and keyboard interrupt handlers in native form.
#pragma once

#include "machine/pc/running_records.h"

extern const ModuleTimerRecord title_timer_record;
extern const ModuleTimerRecord realm_timer_record;
extern const ModuleTimerRecord duel_timer_record;
extern const ModuleTimerRecord battle_timer_record;
extern const ModuleTimerRecord melee_timer_record;

extern const ModuleKeyboardRecord realm_keyboard_record;
extern const ModuleKeyboardRecord duel_keyboard_record;
extern const ModuleKeyboardRecord melee_keyboard_record;
