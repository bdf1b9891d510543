// Until the MT-32 emulation is built: no synthesiser (the letter R falls
// back to the AdLib with its two lines) and no MIDI recording.
#include <cstdio>

#include "host/mt32.h"

bool host_mt32_open(const HostSettings*, const char*)
{
    std::fputs("tessarin: no MT-32 emulation (libmt32emu was not found)\n"
               "tessarin: the AdLib's sound instead\n",
               stderr);
    return false;
}
bool host_mt32_is_open()
{
    return false;
}
void host_mt32_render_add(int16_t*, int) {}
void host_midi_open(const char*) {}
void host_midi_out(void*, uint8_t, uint64_t) {}
void host_midi_finish() {}
