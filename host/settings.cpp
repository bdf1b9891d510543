// The settings record and its two files. Every problem in a file is one
// message with the file's path and line number; none stops the parse.
#include "host/settings.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "machine/pc/game_files.h"
#include "machine/pc/user_file.h"
#include "os/os.h"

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
    case SETTING_STRING:
        // A cut folder name would name another folder.
        if (value.size() > row.size - 1)
            return false;
        std::memset(base + row.field, 0, row.size);
        std::memcpy(base + row.field, value.data(), value.size());
        return true;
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

int host_settings_parse(HostSettings* settings, const char* text, size_t size, const char* path,
                        SettingsMessageSink sink)
{
    Reporter reporter{path ? path : "", sink, 0};
    const char* section = nullptr;
    int line_number = 0;
    const char* cursor = text;
    const char* text_end = text + size;
    // A byte-order mark is an editor's, not part of the first line.
    if (size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
        cursor += 3;
    while (cursor < text_end) {
        // Lines end at LF, CR LF or a lone CR.
        const char* end = cursor;
        while (end < text_end && *end != '\n' && *end != '\r')
            ++end;
        size_t length = static_cast<size_t>(end - cursor);
        bool has_nul = std::memchr(cursor, '\0', length) != nullptr;
        std::string line(cursor, length < LINE_MAX_USED ? length : LINE_MAX_USED);
        cursor = end;
        if (cursor < text_end)
            cursor += (*cursor == '\r' && cursor + 1 < text_end && cursor[1] == '\n') ? 2 : 1;
        ++line_number;
        if (has_nul) {
            reporter.report(line_number, "a NUL byte in the line (the line is ignored)");
            continue;
        }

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
        if (row->kind == SETTING_STRING && value.size() > row->size - 1) {
            reporter.report(line_number, "the value of '%s' is longer than %s characters (kept as it was)",
                            key.c_str(), std::to_string(row->size - 1).c_str());
            continue;
        }
        if (!apply_value(settings, *row, value))
            reporter.report(line_number, "bad value '%s' for '%s' (kept as it was)", value.c_str(),
                            key.c_str());
    }
    return reporter.count;
}

namespace {

void say(SettingsMessageSink sink, const std::string& message)
{
    (sink ? sink : host_settings_default_message)(message.c_str());
}

// Opens the file when it is a regular file that can be read, without
// waiting on a FIFO in its place; otherwise why not (empty when it does not
// exist, which needs no message).
std::FILE* open_settings_file(const char* path, std::string* why)
{
    RegularFileOpen result = RegularFileOpen::MISSING;
    int error = 0;
    std::FILE* file = mod_open_regular_file(path, &result, &error);
    OsStatus status;
    switch (result) {
    case RegularFileOpen::MISSING:
        return nullptr;
    case RegularFileOpen::UNREADABLE:
    case RegularFileOpen::HELD:
    case RegularFileOpen::TOO_LARGE: // an open alone gives neither of these two
    case RegularFileOpen::READ_ERROR:
        *why = std::string("cannot be read: ") + os_error_text(error);
        return nullptr;
    case RegularFileOpen::FOLDER:
        *why = "is a folder, not a settings file";
        return nullptr;
    case RegularFileOpen::NOT_REGULAR:
        *why = "is not a regular file";
        return nullptr;
    case RegularFileOpen::OPENED:
        break;
    }
    if (int failed = os_status_fd(fileno(file), &status); failed != 0)
        *why = std::string("cannot be read: ") + os_error_text(failed);
    else if (status.size > static_cast<int64_t>(SETTINGS_FILE_MAX))
        *why = "is larger than " + std::to_string(SETTINGS_FILE_MAX / (1024 * 1024)) + " MB";
    else
        return file;
    std::fclose(file);
    return nullptr;
}

} // namespace

int host_settings_read_file(HostSettings* settings, const char* path, SettingsMessageSink sink)
{
    std::string why;
    std::FILE* file = open_settings_file(path, &why);
    if (file == nullptr) {
        if (!why.empty())
            say(sink, std::string(path) + " " + why + ": skipped");
        return 0;
    }
    // One byte past the limit shows a file that grew after its status.
    std::vector<char> buffer;
    try {
        buffer.resize(SETTINGS_FILE_MAX + 1);
    } catch (const std::bad_alloc&) {
        std::fclose(file);
        say(sink, std::string(path) + " cannot be read: no memory for it: skipped");
        return 0;
    }
    size_t used = std::fread(buffer.data(), 1, buffer.size(), file);
    if (std::ferror(file))
        why = std::string("cannot be read: ") + os_error_text(errno);
    else if (used == buffer.size())
        why = "is larger than " + std::to_string(SETTINGS_FILE_MAX / (1024 * 1024)) + " MB";
    std::fclose(file);
    if (!why.empty()) {
        say(sink, std::string(path) + " " + why + ": skipped");
        return 0;
    }
    host_settings_parse(settings, buffer.data(), used, path, sink);
    return 1;
}

int host_settings_read_cfg(HostSettings* settings, const char* cfg_path, const char* ini_path,
                           SettingsMessageSink sink)
{
    if (!cfg_path || cfg_path[0] == '\0')
        return 0;
    OsStatus cfg_status;
    if (int failed = os_status(cfg_path, &cfg_status); failed != 0) {
        if (failed != ENOENT && failed != ENOTDIR)
            say(sink, std::string(cfg_path) + " cannot be read: " + os_error_text(failed) + ": skipped");
        return 0;
    }
    OsStatus ini_status;
    if (ini_path && ini_path[0] != '\0' && os_status(ini_path, &ini_status) == 0) {
        // Compared to the nanosecond: a Tessarin.ini saved after the menu wrote
        // its file wins, one of the same time does not.
        if (ini_status.modified_ns > cfg_status.modified_ns)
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

int host_settings_write_cfg(const HostSettings* settings, const char* path, std::string* why)
{
    if (!path || path[0] == '\0') {
        if (why)
            *why = "no path";
        return 0;
    }
    // A write killed on its way leaves its temporary; the next one clears it.
    pc_user_file_remove_stale(path, ".tmp");
    std::string temporary;
    FILE* file = pc_user_file_open(path, ".tmp", &temporary);
    if (!file) {
        if (why)
            *why = os_error_text(errno);
        return 0;
    }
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
    int error = pc_user_file_finish(file, temporary, path, ok ? 0 : (errno != 0 ? errno : EIO));
    if (error != 0) {
        if (why)
            *why = os_error_text(error);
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
    n = std::snprintf(candidates[count], SETTINGS_PATH_MAX, "%s%cTessarin.ini", game_folder, OS_SEPARATOR);
    count += (n >= 0 && n < static_cast<int>(SETTINGS_PATH_MAX)) ? 1 : 0;

    // The first candidate that is a readable regular file; one that exists
    // but cannot serve is named and the search goes on.
    const char* ini_path = nullptr;
    OsStatus seen[3];
    int seen_count = 0;
    for (int i = 0; i < count && !ini_path; ++i) {
        // The same file by another name (GAMEDIR "." is the current folder)
        // was looked at already.
        OsStatus status;
        if (os_status(candidates[i], &status) == 0) {
            bool again = false;
            for (int j = 0; j < seen_count; ++j)
                again = again || (seen[j].volume == status.volume && seen[j].index == status.index);
            if (again)
                continue;
            seen[seen_count++] = status;
        }
        std::string why;
        if (std::FILE* file = open_settings_file(candidates[i], &why)) {
            std::fclose(file);
            ini_path = candidates[i];
        } else if (!why.empty()) {
            say(host_settings_message, std::string(candidates[i]) + " " + why + ": skipped");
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
        n = std::snprintf(cfg_path, SETTINGS_PATH_MAX, "%s%cTessarin.cfg", game_folder, OS_SEPARATOR);
    }
    if (n < 0 || n >= static_cast<int>(SETTINGS_PATH_MAX))
        cfg_path[0] = '\0'; // a cut path would name another file

    if (ini_path && host_settings_read_file(settings, ini_path, host_settings_message))
        std::fprintf(stderr, "tessarin: settings from %s\n", ini_path);
    if (host_settings_read_cfg(settings, cfg_path, ini_path ? ini_path : "", host_settings_message))
        std::fprintf(stderr, "tessarin: the in-game menu's settings from %s\n", cfg_path);
}
