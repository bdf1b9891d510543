// Finds which game file stopped the start: the files in the order the
// machine loads them, each looked up as named and in lower case, and tried
// with the machine's own bounded loaders at their places in memory.
#include "host/game_check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/pc/pc_facts.h"
#include "machine/programs/modules.h"
#include "os/os.h"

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

// Empty when the file loads; otherwise its fault. paragraphs receives the
// size of a loaded program.
std::string check_file(const char* folder, const GameFileStep& step, bool driver_headers, uint16_t segment,
                       uint16_t* paragraphs, RegularFileOpen* state)
{
    std::string fault =
        mod_game_file_fault(folder, step.name, segment, step.limit, step.raw, state, paragraphs);
    if (!fault.empty() || step.raw || !driver_headers || !step.driver)
        return fault;
    uint32_t first = pc_read8(segment, DRIVER_FIRST_ENTRY);
    uint32_t count = pc_read16(segment, DRIVER_ENTRY_COUNT);
    if (count == 0 || first + count > DRIVER_ENTRIES)
        return std::string(step.name) + " is damaged: its driver header has no usable entries (" +
               std::to_string(count) + " from " + std::to_string(first) + ")";
    return "";
}

} // namespace

bool host_game_files_fault(const char* folder, char sound_letter, GameFilesFault* fault, bool driver_headers)
{
    *fault = GameFilesFault{};
    OsStatus status;
    if (int error = os_status(folder, &status); error != 0) {
        fault->what = error == ENOENT || error == ENOTDIR
                          ? std::string("the folder ") + folder + " does not exist"
                          : std::string("the folder ") + folder + " cannot be read: " + os_error_text(error);
        return true;
    }
    if (status.kind != OsKind::FOLDER) {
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
        RegularFileOpen state = RegularFileOpen::OPENED;
        uint16_t segment =
            step.segment != 0 ? step.segment : static_cast<uint16_t>(GRAPHICS_SEGMENT + graphics_paragraphs);
        std::string what = check_file(folder, step, driver_headers, segment, &paragraphs, &state);
        if (std::strcmp(step.name, "PIXELDRV.EXE") == 0)
            graphics_paragraphs = paragraphs;
        if (what.empty())
            continue;
        if (fault->what.empty()) {
            fault->what = what;
            fault->file = step.name;
            fault->state = state;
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
        return "tessarin: " + fault.what + mod_file_remedy_end(fault.state, folder) + "\n";
    }
    return mod_game_file_note_line(folder);
}
