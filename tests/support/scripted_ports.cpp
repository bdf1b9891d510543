// The scripted ports.
#include "tests/support/scripted_ports.h"

// Answers port reads and records port writes through one shared state.
ScriptedPorts scripted_ports;

uint8_t scripted_port_in(uint16_t port)
{
    ScriptedPorts& p = scripted_ports;
    if (port == 0x3DA) {
        ++p.status_reads;
        p.retrace = !p.retrace && !p.stuck;
        return p.retrace ? 0x08 : 0x00;
    }
    if (port == 0x40) {
        uint8_t b = p.high ? static_cast<uint8_t>(p.count >> 8) : static_cast<uint8_t>(p.count);
        if (p.high) {
            // The count falls only after its high byte is read, so both halves belong to one
            // value: FFFEh gives FEh, then FFh.
            p.count = static_cast<uint16_t>(p.count - p.step);
        }
        p.high = !p.high;
        return b;
    }
    return port == 0x201 ? p.game_port : 0xFF;
}

int scripted_port_out(uint16_t port, uint8_t value)
{
    scripted_ports.written.emplace_back(port, value);
    return 1;
}
