// The MT-32 through libmt32emu, which is loaded at run time: without the
// library or without the user's ROM images the game gets the AdLib's sound.
#include "host/mt32.h"

#include <SDL.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/midi_file.h"
#include "host/settings.h"
#include "machine/pc/pc_facts.h"
#include "os/os.h"

// Finds a usable MT-32 machine at run time, feeds it MIDI bytes and mixes its sound into the
// output. The library's functions go into a table first; then the folders are searched until one
// machine opens, and its context is kept in mt32_context. From then on host_midi_out passes bytes
// to the synthesiser and host_mt32_render_add draws samples from it. The MIDI recording takes the
// same bytes whether or not a synthesiser is open. The array's order is the order in which
// machines are tried within a folder.
const char* const MT32_MACHINE_IDS[MT32_MACHINE_COUNT] = {
    "mt32_1_07", "mt32_1_06", "mt32_1_05", "mt32_1_04",  "mt32_bluer", "mt32_2_07",
    "mt32_2_06", "mt32_2_04", "mt32_2_03", "cm32l_1_02", "cm32l_1_00", "cm32ln_1_00",
};

Mt32emuContext mt32_context = nullptr;

namespace {

constexpr size_t MT32_FOLDER_MAX = 1023;
constexpr size_t MT32_NAME_MAX = 255;
constexpr size_t MT32_PATH_MAX = 4999;
// Bounds the work per folder, since every listed file is offered to the library again for each of
// the 12 machines.
constexpr int MT32_NAMES_MAX = 64;
constexpr int MT32_RENDER_BLOCK = 4096;

// Its pointers may be called only while api_ready is true or mt32_context is set.
Mt32Api api;
bool api_ready = false;
char last_lcd_message[64];

// The slots are filled by position, so their order must match Mt32emuReportHandlerV0; the LCD
// callback is the fifth. It has static storage because contexts are created with a pointer to it.
const Mt32emuReportHandlerV0 report_handler = {
    host_mt32_report_version,
    host_mt32_report_debug,
    nullptr,
    nullptr,
    host_mt32_lcd_message,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The slot's type sets the cast, and nothing checks it against the library's function: the
// signatures in Mt32Api must match the C interface exactly.
template <typename F>
bool find_function(void* library, const char* name, F* slot)
{
    *slot = reinterpret_cast<F>(SDL_LoadFunction(library, name));
    return *slot != nullptr;
}

// The folder's names in the directory's order, hidden ones left out.
std::vector<std::string> list_folder(const char* folder, bool* opened)
{
    std::vector<std::string> names;
    std::vector<std::string> all;
    *opened = os_list_folder(folder, &all);
    for (const std::string& name : all) {
        // Skipped names do not count towards MT32_NAMES_MAX.
        if (name[0] == '.' || name.size() > MT32_NAME_MAX) {
            continue;
        }
        names.push_back(name);
        if (static_cast<int>(names.size()) == MT32_NAMES_MAX) {
            break;
        }
    }
    return names;
}

// Creates a context for one machine id and offers it every file in the folder, so ROMs are
// recognised by the library and not by their names. On success the context passes to mt32_context;
// on failure it is freed here, and the next machine starts with a fresh one.
bool try_machine(const char* machine, const char* folder, const std::vector<std::string>& names)
{
    Mt32emuReportHandlerI handler;
    handler.v0 = &report_handler;
    Mt32emuContext context = api.create_context(handler, nullptr);
    if (context == nullptr) {
        return false;
    }
    bool control = false;
    bool pcm = false;
    for (const std::string& name : names) {
        std::string path = os_join(folder, name);
        if (path.size() > MT32_PATH_MAX) {
            continue;
        }
        int result = api.add_machine_rom_file(context, machine, path.c_str());
        // Other result codes are ignored, as a folder may hold files that are not ROMs of this
        // machine. Both kinds must turn up, in any order.
        control = control || result == MT32EMU_RC_ADDED_CONTROL_ROM;
        pcm = pcm || result == MT32EMU_RC_ADDED_PCM_ROM;
    }
    // Set before open_synth, because the library applies the rate when the synthesiser opens.
    api.set_stereo_output_samplerate(context, double{OUTPUT_RATE});
    if (control && pcm && api.open_synth(context) == MT32EMU_RC_OK) {
        mt32_context = context;
        std::fprintf(stderr, "tessarin: the MT-32 (%s) from %s\n", machine, folder);
        return true;
    }
    api.free_context(context);
    return false;
}

} // namespace

bool host_mt32_load_library(const char* name)
{
    void* library = SDL_LoadObject(name);
    if (library == nullptr) {
        return false;
    }
    // Collected in a local table, so a library that lacks a function leaves the current api
    // untouched. The && chain stops at the first missing one.
    Mt32Api loaded{};
    bool found = find_function(library, "mt32emu_create_context", &loaded.create_context) &&
                 find_function(library, "mt32emu_free_context", &loaded.free_context) &&
                 find_function(library, "mt32emu_add_machine_rom_file", &loaded.add_machine_rom_file) &&
                 find_function(library, "mt32emu_set_stereo_output_samplerate",
                               &loaded.set_stereo_output_samplerate) &&
                 find_function(library, "mt32emu_open_synth", &loaded.open_synth) &&
                 find_function(library, "mt32emu_convert_output_to_synth_timestamp",
                               &loaded.convert_output_to_synth_timestamp) &&
                 find_function(library, "mt32emu_parse_stream_at", &loaded.parse_stream_at) &&
                 find_function(library, "mt32emu_render_bit16s", &loaded.render_bit16s);
    if (!found) {
        // An older library without the machine-id calls cannot serve.
        SDL_UnloadObject(library);
        return false;
    }
    // The library is not unloaded after this, as the table's pointers lead into it.
    host_mt32_use_api(&loaded);
    return true;
}

bool host_mt32_load()
{
    // On Windows beside the program or on the PATH, under the names of the
    // library's MinGW and MSVC builds.
    if (OS_WINDOWS)
        return host_mt32_load_library("libmt32emu.dll") || host_mt32_load_library("mt32emu.dll");
    return host_mt32_load_library("libmt32emu.so.2") || host_mt32_load_library("libmt32emu.so");
}

// Copies the table, so the caller's may be a local variable.
void host_mt32_use_api(const Mt32Api* functions)
{
    api = *functions;
    api_ready = true;
}

// Tries all machines in one folder before the next folder, so an earlier folder wins even when a
// later one holds a machine nearer the front of the list. Null, overlong and unreadable folders
// are passed over.
bool host_mt32_search_folders(const char* const* folders, int count)
{
    if (!api_ready) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const char* folder = folders[i];
        if (folder == nullptr || std::strlen(folder) > MT32_FOLDER_MAX) {
            continue;
        }
        bool opened = false;
        std::vector<std::string> names = list_folder(folder, &opened);
        if (!opened) {
            continue;
        }
        for (const char* machine : MT32_MACHINE_IDS) {
            if (try_machine(machine, folder, names)) {
                return true;
            }
        }
    }
    std::fputs("tessarin: no MT-32 ROMs (a control ROM and a PCM ROM, any names) in:\n", stderr);
    for (int i = 0; i < count; ++i) {
        if (folders[i] != nullptr) {
            std::fprintf(stderr, "  %s\n", folders[i]);
        }
    }
    return false;
}

void host_mt32_start(const char* env_folder, const char* setting_folder, const char* game_folder,
                     char* sound_letter)
{
    // A table already set through host_mt32_use_api is kept, and no library is loaded.
    if (!api_ready && !host_mt32_load()) {
        std::fputs("tessarin: no MT-32 emulation (libmt32emu was not found)\n", stderr);
        std::fputs("tessarin: the AdLib's sound instead\n", stderr);
        *sound_letter = 'A';
        return;
    }
    // Both strings must outlive the search, because folders holds pointers into them.
    std::string pref_roms;
    std::string base_roms;
    if (char* pref = SDL_GetPrefPath("", "Tessarin")) {
        pref_roms = std::string(pref) + "roms";
        SDL_free(pref);
    }
    if (char* base = SDL_GetBasePath()) {
        base_roms = std::string(base) + "roms";
        SDL_free(base);
    }
    // Highest priority first. Entries without a value stay null, so the positions are fixed and
    // the search skips them.
    const char* folders[MT32_FOLDERS_MAX] = {
        env_folder,
        setting_folder != nullptr && setting_folder[0] != '\0' ? setting_folder : nullptr,
        pref_roms.empty() ? nullptr : pref_roms.c_str(),
        base_roms.empty() ? nullptr : base_roms.c_str(),
        game_folder,
    };
    if (!host_mt32_search_folders(folders, MT32_FOLDERS_MAX)) {
        std::fputs("tessarin: the AdLib's sound instead\n", stderr);
        *sound_letter = 'A';
    }
}

// The letter starts as 'R' and host_mt32_start changes it only on failure, so an unchanged letter
// means that a machine is open.
bool host_mt32_open(const HostSettings* settings, const char* game_folder)
{
    char letter = 'R';
    host_mt32_start(os_getenv("TESSARIN_MT32ROMS"), settings != nullptr ? settings->mt32_roms : nullptr,
                    game_folder, &letter);
    return letter == 'R';
}

int host_mt32_report_version(Mt32emuReportHandlerI)
{
    return 0;
}

void host_mt32_report_debug(void*, const char*, va_list) {}

void host_mt32_lcd_message(void*, const char* message)
{
    // Prints a message only when it differs from the last within the first 63 characters, which is
    // what last_lcd_message holds beside its terminator. The buffer starts empty, so an empty
    // first message prints nothing.
    if (message == nullptr || std::strncmp(message, last_lcd_message, 63) == 0) {
        return;
    }
    std::snprintf(last_lcd_message, sizeof last_lcd_message, "%.63s", message);
    std::fprintf(stderr, "tessarin: the MT-32's display: %s\n", message);
}

bool host_mt32_is_open()
{
    return mt32_context != nullptr;
}

// Adds to what stereo already holds, so the other sound must be in the block before this call. The
// buffer needs room for 2 * frames samples.
void host_mt32_render_add(int16_t* stereo, int frames)
{
    if (mt32_context == nullptr || frames <= 0) {
        return;
    }
    // A fixed block: the audio path allocates nothing per frame.
    static int16_t block[2 * MT32_RENDER_BLOCK];
    for (int done = 0; done < frames;) {
        // 5000 frames are rendered as 4096 and then 904; the second part starts at sample 8192,
        // two samples to a frame.
        int n = frames - done < MT32_RENDER_BLOCK ? frames - done : MT32_RENDER_BLOCK;
        api.render_bit16s(mt32_context, block, static_cast<uint32_t>(n));
        int16_t* out = stereo + 2 * done;
        for (int i = 0; i < 2 * n; ++i) {
            // Summed in 32 bits and then clamped: 30000 + 10000 gives 32767 instead of wrapping to
            // a negative sample.
            int32_t sum = int32_t{out[i]} + block[i];
            out[i] = static_cast<int16_t>(sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum);
        }
        done += n;
    }
}

void host_midi_out(void*, uint8_t byte, uint64_t time)
{
    if (mt32_context != nullptr) {
        // The library counts time in 32 bits at its own rate, so the output sample time is
        // converted first. The recording below keeps the full 64-bit time.
        uint32_t synth_time =
            api.convert_output_to_synth_timestamp(mt32_context, static_cast<uint32_t>(time));
        api.parse_stream_at(mt32_context, &byte, 1, synth_time);
    }
    host_midi_record_byte(byte, time);
}

void host_midi_open(const char* path)
{
    // errno is read straight after the failed open, before another call can change it.
    if (!host_midi_file_open(path)) {
        std::fprintf(stderr, "tessarin: cannot write %s: %s\n", path, os_error_text(errno).c_str());
    }
}

void host_midi_finish()
{
    host_midi_file_close();
}

void host_midi_discard()
{
    host_midi_file_discard();
}

void host_mt32_reset()
{
    // The context is freed through the table, so this must come before the table is cleared.
    if (mt32_context != nullptr && api_ready && api.free_context != nullptr) {
        api.free_context(mt32_context);
    }
    mt32_context = nullptr;
    api = Mt32Api{};
    api_ready = false;
    std::memset(last_lcd_message, 0, sizeof last_lcd_message);
}
