// The MT-32: libmt32emu loaded at run time through the few functions of its
// C interface the host calls (declared here by the project, interface
// version 0 of the report handler), the search for the user's ROM images,
// the rendering added to the sound output, and midi_out, which feeds the
// synthesiser and the MIDI recording.
#pragma once

#include <cstdarg>
#include <cstdint>

// libmt32emu's C interface as the host uses it.
struct Mt32emuData;
using Mt32emuContext = Mt32emuData*;

constexpr int MT32EMU_RC_OK = 0;
constexpr int MT32EMU_RC_ADDED_CONTROL_ROM = 1;
constexpr int MT32EMU_RC_ADDED_PCM_ROM = 2;

union Mt32emuReportHandlerI;
// Version 0 of the report handler: every slot in the library's order.
struct Mt32emuReportHandlerV0 {
    int (*get_version_id)(Mt32emuReportHandlerI handler);
    void (*print_debug)(void* instance_data, const char* format, va_list list);
    void (*on_error_control_rom)(void* instance_data);
    void (*on_error_pcm_rom)(void* instance_data);
    void (*show_lcd_message)(void* instance_data, const char* message);
    void (*on_midi_message_played)(void* instance_data);
    int (*on_midi_queue_overflow)(void* instance_data);
    void (*on_midi_system_realtime)(void* instance_data, uint8_t system_realtime);
    void (*on_device_reset)(void* instance_data);
    void (*on_device_reconfig)(void* instance_data);
    void (*on_new_reverb_mode)(void* instance_data, uint8_t mode);
    void (*on_new_reverb_time)(void* instance_data, uint8_t time);
    void (*on_new_reverb_level)(void* instance_data, uint8_t level);
    void (*on_poly_state_changed)(void* instance_data, uint8_t part_number);
    void (*on_program_changed)(void* instance_data, uint8_t part_number, const char* sound_group_name,
                               const char* patch_name);
};
union Mt32emuReportHandlerI {
    const Mt32emuReportHandlerV0* v0;
};

struct Mt32Api {
    Mt32emuContext (*create_context)(Mt32emuReportHandlerI report_handler, void* instance_data);
    void (*free_context)(Mt32emuContext context);
    int (*add_machine_rom_file)(Mt32emuContext context, const char* machine_id, const char* filename);
    void (*set_stereo_output_samplerate)(Mt32emuContext context, double samplerate);
    int (*open_synth)(Mt32emuContext context);
    uint32_t (*convert_output_to_synth_timestamp)(Mt32emuContext context, uint32_t output_timestamp);
    void (*parse_stream_at)(Mt32emuContext context, const uint8_t* stream, uint32_t length,
                            uint32_t timestamp);
    void (*render_bit16s)(Mt32emuContext context, int16_t* stream, uint32_t frames);
};

constexpr int MT32_MACHINE_COUNT = 12;
extern const char* const MT32_MACHINE_IDS[MT32_MACHINE_COUNT];
constexpr int MT32_FOLDERS_MAX = 5;

extern Mt32emuContext mt32_context;

// Loads the library from this name (SDL_LoadObject); true when every
// function was found.
bool host_mt32_load_library(const char* name);
// "libmt32emu.so.2", then "libmt32emu.so".
bool host_mt32_load();
// Uses these functions in place of a loaded library.
void host_mt32_use_api(const Mt32Api* api);

// The search in the given folders (null entries skipped); true when a
// machine opened. Without ROMs its messages go to standard error.
bool host_mt32_search_folders(const char* const* folders, int count);
// main's search with the sound letter 'R': the library, then the folders
// TESSARIN_MT32ROMS, the setting, the preference and program folders'
// "roms", GAMEDIR. Without the library or ROMs the letter becomes 'A'.
void host_mt32_start(const char* env_folder, const char* setting_folder, const char* game_folder,
                     char* sound_letter);

struct HostSettings;
// main's call with the letter R: the search with TESSARIN_MT32ROMS and the
// setting mt32_roms; false (after its messages) means the AdLib's sound.
bool host_mt32_open(const HostSettings* settings, const char* game_folder);

// The report handler's slots.
int host_mt32_report_version(Mt32emuReportHandlerI handler);
void host_mt32_report_debug(void* instance_data, const char* format, va_list list);
void host_mt32_lcd_message(void* instance_data, const char* message);

bool host_mt32_is_open();
// Renders frames stereo frames and adds them, saturated, to the block.
void host_mt32_render_add(int16_t* stereo, int frames);

// The HostInterface's midi_out.
void host_midi_out(void* user_data, uint8_t byte, uint64_t time);
// TESSARIN_MIDI's recording ("cannot write" when it cannot be created),
// its completion by the end sequence, and its removal when the start
// fails before the game runs.
void host_midi_open(const char* path);
void host_midi_finish();
void host_midi_discard();

// Back to the start state (tests).
void host_mt32_reset();
