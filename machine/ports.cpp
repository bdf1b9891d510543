// Port routing: the installed hooks first; the devices join here.
#include "machine/ports.h"

#include "machine/hooks.h"

uint8_t pc_port_in(uint16_t port)
{
    if (runtime_hooks.port_in_hook != nullptr) {
        return runtime_hooks.port_in_hook(port);
    }
    return 0;
}

void pc_port_out(uint16_t port, uint8_t value)
{
    if (runtime_hooks.port_out_hook != nullptr && runtime_hooks.port_out_hook(port, value) != 0) {
        return;
    }
}
