// Finds which game file stopped the start: the files in the order the
// machine loads them, each looked up as named and in lower case, and tried
// with the machine's own bounded loaders at their places in memory.
#include "host/game_check.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/modules.h"

namespace {

struct GameFileStep {
    const char* name;
    uint16_t segment; // 0: behind the graphics driver
    uint32_t limit;
    bool raw;
    bool sound;
    bool driver; // the programs fill their driver tables from its header
};

// The resident driver header the programs read: first entry number and
// entry count. The fights' tables hold entries 0 to 106 (the title's more),
// so a header past entry 106 fails them.
constexpr uint16_t DRIVER_FIRST_ENTRY = 46, DRIVER_ENTRY_COUNT = 48;
constexpr uint32_t DRIVER_ENTRIES = 107;

const char REPLACE[] = "replace it with a fresh copy from the release disks";

std::string lower_case(const char* name)
{
    std::string lower = name;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Empty when the file loads; otherwise its fault. paragraphs receives the
// size of a loaded program.
std::string check_file(const char* folder, const GameFileStep& step, bool driver_headers, uint16_t segment,
                       uint16_t* paragraphs)
{
    std::string path;
    RegularFileOpen why = RegularFileOpen::MISSING;
    int error = 0;
    std::FILE* file = nullptr;
    for (const std::string& candidate : {std::string(step.name), lower_case(step.name)}) {
        path = std::string(folder) + "/" + candidate;
        file = mod_open_regular_file(path.c_str(), &why, &error);
        if (why != RegularFileOpen::MISSING)
            break;
    }
    const std::string name = step.name;
    if (file == nullptr)
        return mod_file_state_text(name, why, error, 0);
    struct stat status;
    bool empty = fstat(fileno(file), &status) == 0 && status.st_size == 0;
    std::fclose(file);
    if (empty)
        return name + " is empty (0 bytes)";
    uint32_t size = 0;
    WholeFileRead read;
    uint8_t* bytes =
        mod_read_whole_file(path.c_str(), &size, mod_load_file_max(segment, step.limit, step.raw), &read);
    if (!bytes)
        return mod_file_state_text(
            name, read.why != RegularFileOpen::OPENED ? read.why : RegularFileOpen::READ_ERROR, read.error,
            read.size);
    std::string fault;
    if (!step.raw) {
        if (size < 28 || bytes[0] != 'M' || bytes[1] != 'Z') {
            fault = name + " is damaged: not a DOS program (" + std::to_string(size) + " bytes)";
        } else {
            uint32_t claimed = mod_exe_claimed_size(bytes);
            if (claimed > size)
                fault = name + " is damaged: cut short (" + std::to_string(size) + " of " +
                        std::to_string(claimed) + " bytes)";
        }
    }
    delete[] bytes;
    if (!fault.empty())
        return fault;
    if (step.raw) {
        if (!mod_load_raw_file_bounded(path.c_str(), segment, step.limit, nullptr))
            return name + " is damaged: too big for its place in memory (" + std::to_string(size) + " bytes)";
        return "";
    }
    ExeLoadInfo info{};
    if (!mod_load_exe_bounded(path.c_str(), segment, step.limit, &info))
        return name + " is damaged: its program does not load (too big, or a relocation outside it)";
    *paragraphs = info.paragraphs;
    if (driver_headers && step.driver) {
        uint32_t first = pc_read8(segment, DRIVER_FIRST_ENTRY);
        uint32_t count = pc_read16(segment, DRIVER_ENTRY_COUNT);
        if (count == 0 || first + count > DRIVER_ENTRIES)
            return name + " is damaged: its driver header has no usable entries (" + std::to_string(count) +
                   " from " + std::to_string(first) + ")";
    }
    return "";
}

} // namespace

bool host_game_files_fault(const char* folder, char sound_letter, GameFilesFault* fault, bool driver_headers)
{
    *fault = GameFilesFault{};
    struct stat status;
    if (stat(folder, &status) != 0) {
        fault->what = errno == ENOENT || errno == ENOTDIR
                          ? std::string("the folder ") + folder + " does not exist"
                          : std::string("the folder ") + folder + " cannot be read: " + std::strerror(errno);
        return true;
    }
    if (!S_ISDIR(status.st_mode)) {
        fault->what = std::string(folder) + " is not a folder";
        return true;
    }
    const char* sound_driver = mod_sound_driver_file(sound_letter);
    const GameFileStep steps[] = {
        {"SUNDRY.EXE", SERVICES_SEGMENT, NO_SOUND_SEGMENT, false, false, true},
        // Without a sound driver the programs take the no-sound driver's table.
        {"NAUDIO.MRV", NO_SOUND_SEGMENT, GRAPHICS_SEGMENT, false, false, sound_driver == nullptr},
        {sound_driver, SOUND_DRIVER_SEGMENT, SOUND_DRIVER_SEGMENT + 0x1000u, false, true, true},
        {"PIXELDRV.EXE", GRAPHICS_SEGMENT, PARK_SEGMENT, false, false, true},
        {"GLYPHS.MRV", 0, PARK_SEGMENT, true, false, false},
        {"OVERTURE.EXE", PROGRAM_LOAD_SEGMENT, LOAD_LIMIT_CONVENTIONAL, false, false, false},
        {"REALM.EXE", PROGRAM_LOAD_SEGMENT, LOAD_LIMIT_CONVENTIONAL, false, false, false},
    };
    uint16_t graphics_paragraphs = 0;
    for (const GameFileStep& step : steps) {
        if (!step.name)
            continue;
        uint16_t paragraphs = 0;
        uint16_t segment =
            step.segment != 0 ? step.segment : static_cast<uint16_t>(GRAPHICS_SEGMENT + graphics_paragraphs);
        std::string what = check_file(folder, step, driver_headers, segment, &paragraphs);
        if (std::strcmp(step.name, "PIXELDRV.EXE") == 0)
            graphics_paragraphs = paragraphs;
        if (what.empty())
            continue;
        if (fault->what.empty()) {
            fault->what = what;
            fault->file = step.name;
            fault->sound_driver = step.sound;
            fault->only_the_sound = step.sound;
            if (!step.sound)
                return true;
        } else {
            fault->only_the_sound = false;
            return true;
        }
    }
    return !fault->what.empty();
}

std::string host_game_file_to_replace(const char* folder, char sound_letter)
{
    GameFilesFault fault;
    if (host_game_files_fault(folder, sound_letter, &fault, true)) {
        if (fault.file.empty())
            return "tessarin: " + fault.what + "\n";
        return "tessarin: " + fault.what + ": " + REPLACE + "\n";
    }
    return mod_game_file_note_line(folder);
}
