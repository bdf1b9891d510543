// The global hook slots.
#include "machine/pc/hooks.h"

// Defines the one global hook table, null in every slot at start. The two clears differ in reach.
RuntimeHooks runtime_hooks{};

// The trace slots and realm_turn_hook also survive this call; pc_hooks_reset empties them too.
void pc_hooks_clear_at_end()
{
    runtime_hooks.resident_services_hook = nullptr;
    runtime_hooks.realm_override_hook = nullptr;
    runtime_hooks.duel_override_hook = nullptr;
    runtime_hooks.battle_override_hook = nullptr;
    runtime_hooks.melee_override_hook = nullptr;
    runtime_hooks.port_in_hook = nullptr;
    runtime_hooks.port_out_hook = nullptr;
    runtime_hooks.sound_driver_hook = nullptr;
    runtime_hooks.wait_hook = nullptr;
    runtime_hooks.graphics_override_hook = nullptr;
}

void pc_hooks_reset()
{
    runtime_hooks = RuntimeHooks{};
}
