// A temporary GAMEDIR for the tests: synthetic resident and program files,
// in upper or lower case, with any file left out or damaged on request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "os/os.h"

// The sound driver file a sound letter loads (A, I, R, T), or nullptr.
const char* sound_driver_file(char letter);

// Removes a file, a link or a folder and all it holds.
void remove_tree(const std::string& path);
// The same, tried again for up to 5 seconds while the name stays: on
// Windows a process that has just ended may still hold a file in it, or the
// folder as its current one. Whether it went.
bool remove_tree_soon(const std::string& path);
// What a GameFolder that could not be removed calls: it says so on standard
// error, and the tests' main makes it fail the case.
extern void (*game_folder_left)(const std::string& path);
// What a GameFolder that cannot make or change a file calls: it says so
// and aborts, and the tests' main makes it fail the case alone, so that a
// name the system cannot hold does not end the whole binary.
extern void (*game_folder_failed)(const std::string& what);

class GameFolder {
  public:
    GameFolder();
    // A folder that exists already: written into and kept.
    explicit GameFolder(std::string existing);
    ~GameFolder();
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return os_join(path_, name); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes);
    void remove(const std::string& name);
    bool exists(const std::string& name) const;
    // Overwrites one byte of a file (a damaged copy of a good file).
    void patch(const std::string& name, std::size_t offset, uint8_t value);
    // What can stand in a game file's place: nothing, an empty file, a
    // folder, a FIFO, a link to itself (ELOOP, which root meets too), a
    // sparse file of 3 GB that takes no room on the disk.
    enum class Damage { MISSING, EMPTY, FOLDER, FIFO, LINK_LOOP, HUGE_FILE };
    // Why the damage cannot be made on this system (Windows has no FIFOs,
    // and makes no links for a user), or nullptr; a test skips on it.
    static const char* cannot_make(Damage damage);
    // The name's file (if any) replaced by the damage.
    void damage(const std::string& name, Damage damage);
    // What stands under a name: a damage, or the file's bytes.
    using Content = std::variant<Damage, std::vector<uint8_t>>;
    // Whatever stood under the name replaced by the content.
    void put(const std::string& name, const Content& content);

    // SUNDRY.EXE, NAUDIO.MRV, PIXELDRV.EXE (image of driver_paragraphs
    // paragraphs), GLYPHS.MRV and the sound driver of the letter, as small
    // plain MZ programs (GLYPHS.MRV raw); lower_case stores lower-case names.
    void add_resident_files(char sound_letter = 'A', bool lower_case = false,
                            uint16_t driver_paragraphs = 0x40);
    // OVERTURE.EXE, REALM.EXE, CLASH.EXE, WARFIELD.EXE, BRAWL.EXE.
    void add_program_files(bool lower_case = false);

    // A small plain program whose image holds the marker bytes at offset 0.
    static std::vector<uint8_t> small_program(uint16_t image_paragraphs, uint8_t marker);
    // The same program, EXEPACK-packed.
    static std::vector<uint8_t> small_packed_program(uint16_t image_paragraphs, uint8_t marker);

  private:
    std::string path_;
    bool owned_ = true;
};

// The cases of a table that this system cannot make (a FIFO, a link on
// Windows): the test passes over them, runs the others, and skips at its
// end with a line naming them.
class CasesLeftOut {
  public:
    // Whether the content can be made here; where not, noted by its label.
    bool makes(const GameFolder::Content& content, const std::string& label);
    // The same for a case of any kind: why_not, where it is not nullptr,
    // says why it cannot be made here.
    bool makes(const char* why_not, const std::string& label);
    // "" where none was left out; else the skip line.
    std::string line() const;

  private:
    std::vector<std::string> left_;
};
