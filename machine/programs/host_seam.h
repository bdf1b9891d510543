// Everything the host reaches in the machine besides HostInterface: the run
// entry, the video memory and VGA state for presentation, the keyboard
// models for key events, the register set for the cheats, the fatal-path
// callback for finishing recordings.
#pragma once

#include "machine/pc/bios.h"
#include "machine/pc/cpu.h"
#include "machine/pc/fatal.h"
#include "machine/pc/host_interface.h"
#include "machine/pc/memory.h"
#include "machine/pc/vga.h"
#include "machine/programs/run.h"
