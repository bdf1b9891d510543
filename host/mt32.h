// The MT-32 synthesiser and the MIDI recording, as the sound output and
// main reach them.
#pragma once

#include <cstdint>

#include "host/settings.h"

// Searches the ROMs for the letter R; false (after its messages) means the
// AdLib's sound instead.
bool host_mt32_open(const HostSettings* settings, const char* game_folder);
bool host_mt32_is_open();
// Adds n stereo frames of the synthesiser's output to the block, saturated.
void host_mt32_render_add(int16_t* stereo, int frames);

// TESSARIN_MIDI's file, the MIDI interface's bytes, and the file's end.
void host_midi_open(const char* path);
void host_midi_out(void* user_data, uint8_t byte, uint64_t sample_time);
void host_midi_finish();
