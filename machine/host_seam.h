// Everything the host reaches in the machine besides HostInterface: the run
// entry, the video memory and VGA state for presentation, the keyboard
// models for key events, the register set for the cheats, the fatal-path
// callback for finishing recordings.
#pragma once

#include "machine/bios.h"
#include "machine/cpu.h"
#include "machine/fatal.h"
#include "machine/host_interface.h"
#include "machine/memory.h"
#include "machine/run.h"
#include "machine/vga.h"
