// The user's settings: the record, its defaults and limits, the parser of
// Tessarin.ini's syntax, the search for Tessarin.ini and Tessarin.cfg and
// the writer of Tessarin.cfg. Free of SDL so the fuzz build can take it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum ScalingType : int32_t { SCALING_SHARP = 0, SCALING_FUZZY = 1, SCALING_BLURRY = 2 };

struct HostSettings {
    int32_t start_fullscreen;
    int32_t window_width;
    int32_t window_height;
    int32_t use_correct_aspect_ratio;
    int32_t use_integer_scaling;
    int32_t scaling_type;
    int32_t sound; // 0 adlib, 1 mt32, 2 speaker, 3 tandy, 4 none
    int32_t volume;
    char mt32_roms[256];
    int32_t skip_title;
    int32_t enable_joystick;
    int32_t random_seed_from_clock;
    uint64_t random_seed;
};

enum SettingKind : int32_t {
    SETTING_BOOL = 0,
    SETTING_INT = 1,
    SETTING_INT_AUTO = 2,
    SETTING_STRING = 3,
    SETTING_SCALING = 4,
    SETTING_SOUND = 5,
    SETTING_SEED = 6,
};

struct SettingsKey {
    const char* section;
    const char* key;
    SettingKind kind;
    size_t field; // byte offset in HostSettings
    size_t size;
    int32_t minimum;
    int32_t maximum;
};

extern const SettingsKey SETTINGS_KEYS[12];

constexpr size_t SETTINGS_PATH_MAX = 1100;
// Settings files are a few lines; anything bigger is not one.
constexpr size_t SETTINGS_FILE_MAX = 1024 * 1024;

// Receives each problem as one line of text, without the line feed.
using SettingsMessageSink = void (*)(const char* message);

void host_settings_defaults(HostSettings* settings);
// The text of size bytes; a NUL inside it is a fault of its line.
int host_settings_parse(HostSettings* settings, const char* text, size_t size, const char* path,
                        SettingsMessageSink sink);
// Writes the message and a line feed to standard error.
void host_settings_default_message(const char* message);
// Writes "tessarin: " and the message.
void host_settings_message(const char* message);
// Reads a regular file of at most SETTINGS_FILE_MAX bytes; any other (a
// folder, a FIFO, a device, unreadable, too big) is skipped with a message.
int host_settings_read_file(HostSettings* settings, const char* path, SettingsMessageSink sink);
int host_settings_read_cfg(HostSettings* settings, const char* cfg_path, const char* ini_path,
                           SettingsMessageSink sink);
// Through a temporary file beside it, renamed over it; why (when given)
// receives the error's text on failure.
int host_settings_write_cfg(const HostSettings* settings, const char* path, std::string* why = nullptr);

// Finds Tessarin.ini (the current folder, then base_path, which ends with a
// separator and may be null, then GAMEDIR), reads it and Tessarin.cfg with
// their messages, and leaves the .cfg path (SETTINGS_PATH_MAX) in cfg_path.
void host_settings_load(HostSettings* settings, const char* base_path, const char* game_folder,
                        char* cfg_path);
