// IN and OUT of the native game code: routed to the emulated devices with
// the current emulated time, and the machine's port routers, which make the
// game's timing loops work (the status and timer ports advance emulated
// time) and count the joystick's one-shots.
#pragma once

#include <cstdint>

// Toggled by every read of 3DAh through the router; 0 after set-up.
extern uint8_t retrace_phase;
// What 3DAh answers while no port-in hook is installed.
extern uint8_t status_toggle;
// The joystick one-shot countdowns, in port reads.
extern int32_t oneshot_x;
extern int32_t oneshot_y;
// The DAC write index and the component (0-2) the next 3C9h write sets.
extern uint8_t dac_write_index;
extern uint8_t dac_component;

// Every port global back to its power-on value: retrace phase, status
// toggle, joystick one-shots and the DAC write position.
void pc_ports_reset();

uint8_t pc_port_in(uint16_t port);
void pc_port_out(uint16_t port, uint8_t value);
// OUT DX,AX: the low byte to the port, the high byte to the next one.
void pc_port_out16(uint16_t port, uint16_t value);

// The sound drivers' frame wait: the wait hook when one is installed.
void pc_wait_frame_call();

// The port hooks the run entry installs: device routing with emulated time.
uint8_t pc_port_in_router(uint16_t port);
int pc_port_out_router(uint16_t port, uint8_t value);
