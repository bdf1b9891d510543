// The one reset of the emulated PC: every device and table back to its
// power-on state, so that a run and every test start from the same machine.
#pragma once

// In this order: memory (every byte, the hand-over block, no diverted data
// segment); CPU and the callback stack top; the hook slots; the ports and
// every port global; the PIT and speaker; the VGA and the video BIOS mode;
// the picture decoder (entry slot pic_reset); DOS (handles closed, no
// context), its arena and the game folder's checks; the BIOS's held key; the
// time base and the random source; the set-up state (no host) and the running
// module's records; the sound chips through their entry slots (tandy_reset,
// opl_reset, mpu_reset) when set.
// The entry-point table and the fatal callback are registrations made before
// a run, not state, and are kept. The programs' own state has its reset in
// machine/programs/programs_reset.h, called after this one.
void pc_machine_reset();
