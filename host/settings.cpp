// The settings record and its two files. Every problem in a file is one
// message with the file's path and line number; none stops the parse.
#include "host/settings.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#define SETTINGS_FIELD(name) offsetof(HostSettings, name), sizeof(HostSettings::name)

const SettingsKey SETTINGS_KEYS[12] = {
    {"General", "start_fullscreen", SETTING_BOOL, SETTINGS_FIELD(start_fullscreen), 0, 1},
    {"General", "window_width", SETTING_INT_AUTO, SETTINGS_FIELD(window_width), 0, 16384},
    {"General", "window_height", SETTING_INT_AUTO, SETTINGS_FIELD(window_height), 0, 16384},
    {"General", "use_correct_aspect_ratio", SETTING_BOOL, SETTINGS_FIELD(use_correct_aspect_ratio), 0, 1},
    {"General", "use_integer_scaling", SETTING_BOOL, SETTINGS_FIELD(use_integer_scaling), 0, 1},
    {"General", "scaling_type", SETTING_SCALING, SETTINGS_FIELD(scaling_type), 0, 2},
    {"General", "sound", SETTING_SOUND, SETTINGS_FIELD(sound), 0, 4},
    {"General", "volume", SETTING_INT, SETTINGS_FIELD(volume), 0, 15},
    {"General", "mt32_roms", SETTING_STRING, SETTINGS_FIELD(mt32_roms), 0, 0},
    {"General", "skip_title", SETTING_BOOL, SETTINGS_FIELD(skip_title), 0, 1},
    {"Controller", "enable_joystick", SETTING_BOOL, SETTINGS_FIELD(enable_joystick), 0, 1},
    {"AdditionalFeatures", "random_seed", SETTING_SEED, SETTINGS_FIELD(random_seed), 0, 0},
};

namespace {

const char* const SECTIONS[] = {"General", "Controller", "AdditionalFeatures"};
const char* const SCALING_NAMES[] = {"sharp", "fuzzy", "blurry"};
const char* const SOUND_NAMES[] = {"adlib", "mt32", "speaker", "tandy", "none"};

constexpr size_t LINE_MAX_USED = 1023;

bool same_word(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

int name_index(const std::string& value, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (same_word(value, names[i]))
            return i;
    }
    return -1;
}

bool parse_int(const std::string& value, int32_t minimum, int32_t maximum, int32_t* out)
{
    if (value.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long number = std::strtol(value.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || number < minimum || number > maximum)
        return false;
    *out = static_cast<int32_t>(number);
    return true;
}

// Sets the field from the value; false when the value does not fit the kind.
bool apply_value(HostSettings* settings, const SettingsKey& row, const std::string& value)
{
    auto* base = reinterpret_cast<unsigned char*>(settings);
    int32_t number = 0;
    if (same_word(value, "default")) {
        HostSettings defaults;
        host_settings_defaults(&defaults);
        std::memcpy(base + row.field, reinterpret_cast<unsigned char*>(&defaults) + row.field, row.size);
        if (row.kind == SETTING_SEED)
            settings->random_seed_from_clock = 1;
        return true;
    }
    switch (row.kind) {
    case SETTING_BOOL:
        if (same_word(value, "true") || same_word(value, "yes") || same_word(value, "on") || value == "1")
            number = 1;
        else if (same_word(value, "false") || same_word(value, "no") || same_word(value, "off") ||
                 value == "0")
            number = 0;
        else
            return false;
        break;
    case SETTING_INT_AUTO:
        if (same_word(value, "auto")) {
            number = 0;
            break;
        }
        [[fallthrough]];
    case SETTING_INT:
        if (!parse_int(value, row.minimum, row.maximum, &number))
            return false;
        break;
    case SETTING_STRING: {
        size_t n = value.size() < row.size - 1 ? value.size() : row.size - 1;
        std::memset(base + row.field, 0, row.size);
        std::memcpy(base + row.field, value.data(), n);
        return true;
    }
    case SETTING_SCALING:
        number = name_index(value, SCALING_NAMES, 3);
        if (number < 0)
            return false;
        break;
    case SETTING_SOUND:
        number = name_index(value, SOUND_NAMES, 5);
        if (number < 0)
            return false;
        break;
    case SETTING_SEED: {
        if (same_word(value, "clock")) {
            settings->random_seed_from_clock = 1;
            settings->random_seed = 0;
            return true;
        }
        if (value.empty() || value[0] == '-')
            return false;
        errno = 0;
        char* end = nullptr;
        unsigned long long seed = std::strtoull(value.c_str(), &end, 0);
        if (errno != 0 || *end != '\0')
            return false;
        settings->random_seed_from_clock = 0;
        settings->random_seed = seed;
        return true;
    }
    }
    std::memcpy(base + row.field, &number, sizeof number);
    return true;
}

struct Reporter {
    const char* path;
    SettingsMessageSink sink;
    int count;

    void report(int line, const char* format, const char* a = "", const char* b = "")
    {
        char problem[512];
        std::snprintf(problem, sizeof problem, format, a, b);
        // Cut to 511 characters, as the message buffer of the sink holds.
        std::string message = std::string(path) + ":" + std::to_string(line) + ": " + problem;
        if (message.size() > 511)
            message.resize(511);
        (sink ? sink : host_settings_default_message)(message.c_str());
        ++count;
    }
};

} // namespace

void host_settings_defaults(HostSettings* settings)
{
    std::memset(settings, 0, sizeof *settings);
    settings->use_correct_aspect_ratio = 1;
    settings->volume = 15;
    settings->enable_joystick = 1;
    settings->random_seed_from_clock = 1;
}

void host_settings_default_message(const char* message)
{
    std::fprintf(stderr, "%s\n", message);
}

void host_settings_message(const char* message)
{
    std::fprintf(stderr, "tessarin: %s\n", message);
}

int host_settings_parse(HostSettings* settings, const char* text, const char* path, SettingsMessageSink sink)
{
    Reporter reporter{path ? path : "", sink, 0};
    const char* section = nullptr;
    int line_number = 0;
    const char* cursor = text;
    while (*cursor != '\0') {
        const char* end = std::strchr(cursor, '\n');
        size_t length = end ? static_cast<size_t>(end - cursor) : std::strlen(cursor);
        std::string line(cursor, length < LINE_MAX_USED ? length : LINE_MAX_USED);
        cursor = end ? end + 1 : cursor + length;
        ++line_number;

        size_t comment = line.find(';');
        if (comment != std::string::npos)
            line.resize(comment);
        line = trim(line);
        if (line.empty())
            continue;

        if (line[0] == '[') {
            size_t close = line.find(']');
            section = nullptr;
            if (close == std::string::npos) {
                reporter.report(line_number, "bad section line");
                continue;
            }
            std::string name = trim(line.substr(1, close - 1));
            if (name.size() > 63)
                name.resize(63);
            for (const char* known : SECTIONS) {
                if (name == known)
                    section = known;
            }
            if (!section)
                reporter.report(line_number, "unknown section [%s]", name.c_str());
            continue;
        }

        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            reporter.report(line_number, "expected key = value");
            continue;
        }
        std::string key = trim(line.substr(0, equals));
        std::string value = trim(line.substr(equals + 1));
        if (!section) {
            reporter.report(line_number, "'%s' outside a known section", key.c_str());
            continue;
        }
        const SettingsKey* row = nullptr;
        for (const SettingsKey& candidate : SETTINGS_KEYS) {
            if (std::strcmp(candidate.section, section) == 0 && key == candidate.key)
                row = &candidate;
        }
        if (!row) {
            reporter.report(line_number, "unknown option '%s' in [%s]", key.c_str(), section);
            continue;
        }
        if (!apply_value(settings, *row, value))
            reporter.report(line_number, "bad value '%s' for '%s' (kept as it was)", value.c_str(),
                            key.c_str());
    }
    return reporter.count;
}

int host_settings_read_file(HostSettings* settings, const char* path, SettingsMessageSink sink)
{
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    std::vector<char> buffer;
    size_t used = 0;
    try {
        buffer.resize(65536);
        for (;;) {
            if (buffer.size() - used < 2)
                buffer.resize(buffer.size() * 2);
            size_t got = std::fread(buffer.data() + used, 1, buffer.size() - used - 1, file);
            if (got == 0)
                break;
            used += got;
        }
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        return 0;
    }
    std::fclose(file);
    buffer[used] = '\0';
    host_settings_parse(settings, buffer.data(), path, sink);
    return 1;
}

int host_settings_read_cfg(HostSettings* settings, const char* cfg_path, const char* ini_path,
                           SettingsMessageSink sink)
{
    if (!cfg_path || cfg_path[0] == '\0')
        return 0;
    struct stat cfg_status;
    if (stat(cfg_path, &cfg_status) != 0)
        return 0;
    struct stat ini_status;
    if (ini_path && ini_path[0] != '\0' && stat(ini_path, &ini_status) == 0) {
        // Compared to the nanosecond: a Tessarin.ini saved after the menu wrote
        // its file wins, one of the same time does not.
        if (ini_status.st_mtim.tv_sec > cfg_status.st_mtim.tv_sec ||
            (ini_status.st_mtim.tv_sec == cfg_status.st_mtim.tv_sec &&
             ini_status.st_mtim.tv_nsec > cfg_status.st_mtim.tv_nsec))
            return 0;
    }
    return host_settings_read_file(settings, cfg_path, sink);
}

namespace {

// The lines of Tessarin.cfg in the menu's order of its settings pages.
struct CfgItem {
    const char* section;
    const char* key;
};
const CfgItem CFG_ITEMS[] = {
    {"General", "sound"},
    {"General", "volume"},
    {"General", "skip_title"},
    {"General", "start_fullscreen"},
    {"General", "use_correct_aspect_ratio"},
    {"General", "use_integer_scaling"},
    {"General", "scaling_type"},
    {"Controller", "enable_joystick"},
    {"AdditionalFeatures", "random_seed"},
};

bool write_cfg_value(FILE* file, const HostSettings* settings, const SettingsKey& row)
{
    int32_t number = 0;
    std::memcpy(&number, reinterpret_cast<const unsigned char*>(settings) + row.field, sizeof number);
    switch (row.kind) {
    case SETTING_SEED:
        if (settings->random_seed_from_clock)
            return std::fputs("clock\n", file) >= 0;
        return std::fprintf(file, "%llu\n", static_cast<unsigned long long>(settings->random_seed)) >= 0;
    case SETTING_SOUND:
        return std::fprintf(file, "%s\n", number >= 0 && number < 5 ? SOUND_NAMES[number] : "adlib") >= 0;
    case SETTING_SCALING:
        return std::fprintf(file, "%s\n", number >= 0 && number < 3 ? SCALING_NAMES[number] : "sharp") >= 0;
    case SETTING_BOOL:
        return std::fputs(number ? "true\n" : "false\n", file) >= 0;
    default:
        return std::fprintf(file, "%d\n", number) >= 0;
    }
}

} // namespace

int host_settings_write_cfg(const HostSettings* settings, const char* path)
{
    if (!path || path[0] == '\0')
        return 0;
    // Written beside the old file and renamed over it, so a failed write
    // leaves the old settings in place.
    std::string temporary = std::string(path) + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        return 0;
    bool ok = std::fputs(
                  "; Tessarin.cfg: the settings of Tessarin's in-game menu (Tessarin.ini's syntax). They are "
                  "read after\n; Tessarin.ini unless Tessarin.ini is newer. Delete this file to go back to "
                  "Tessarin.ini's settings.\n",
                  file) >= 0;
    for (const char* section : SECTIONS) {
        bool header = false;
        for (const CfgItem& item : CFG_ITEMS) {
            if (std::strcmp(item.section, section) != 0)
                continue;
            for (const SettingsKey& row : SETTINGS_KEYS) {
                if (std::strcmp(row.section, item.section) != 0 || std::strcmp(row.key, item.key) != 0)
                    continue;
                if (!header) {
                    ok = ok && std::fprintf(file, "\n[%s]\n", section) >= 0;
                    header = true;
                }
                ok = ok && std::fprintf(file, "%s = ", row.key) >= 0;
                ok = ok && write_cfg_value(file, settings, row);
            }
        }
    }
    ok = (std::fflush(file) == 0) && ok;
    ok = (std::fclose(file) == 0) && ok;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return 0;
    }
    return 1;
}

void host_settings_load(HostSettings* settings, const char* base_path, const char* game_folder,
                        char* cfg_path)
{
    char candidates[3][SETTINGS_PATH_MAX];
    int count = 0;
    int n = std::snprintf(candidates[count], SETTINGS_PATH_MAX, "Tessarin.ini");
    count += (n >= 0 && n < static_cast<int>(SETTINGS_PATH_MAX)) ? 1 : 0;
    if (base_path) {
        n = std::snprintf(candidates[count], SETTINGS_PATH_MAX, "%sTessarin.ini", base_path);
        count += (n >= 0 && n < static_cast<int>(SETTINGS_PATH_MAX)) ? 1 : 0;
    }
    n = std::snprintf(candidates[count], SETTINGS_PATH_MAX, "%s/Tessarin.ini", game_folder);
    count += (n >= 0 && n < static_cast<int>(SETTINGS_PATH_MAX)) ? 1 : 0;

    const char* ini_path = nullptr;
    for (int i = 0; i < count && !ini_path; ++i) {
        FILE* probe = std::fopen(candidates[i], "rb");
        if (probe) {
            std::fclose(probe);
            ini_path = candidates[i];
        }
    }

    cfg_path[0] = '\0';
    if (ini_path) {
        const char* slash = std::strrchr(ini_path, '/');
        const char* backslash = std::strrchr(ini_path, '\\');
        const char* separator = slash > backslash ? slash : backslash;
        int folder_length = separator ? static_cast<int>(separator - ini_path + 1) : 0;
        n = std::snprintf(cfg_path, SETTINGS_PATH_MAX, "%.*sTessarin.cfg", folder_length, ini_path);
    } else {
        n = std::snprintf(cfg_path, SETTINGS_PATH_MAX, "%s/Tessarin.cfg", game_folder);
    }
    if (n < 0 || n >= static_cast<int>(SETTINGS_PATH_MAX))
        cfg_path[0] = '\0'; // a cut path would name another file

    if (ini_path && host_settings_read_file(settings, ini_path, host_settings_message))
        std::fprintf(stderr, "tessarin: settings from %s\n", ini_path);
    if (host_settings_read_cfg(settings, cfg_path, ini_path ? ini_path : "", host_settings_message))
        std::fprintf(stderr, "tessarin: the in-game menu's settings from %s\n", cfg_path);
}
