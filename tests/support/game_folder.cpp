// Temporary game folders.
#include "tests/support/game_folder.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "machine/pc/game_files.h"
#include "os/os.h"
#include "tests/support/exepack_builder.h"
#include "tests/support/mz_builder.h"

// The sound driver file a sound letter loads (A, I, R, T), or nullptr.
const char* sound_driver_file(char letter)
{
    return mod_sound_driver_file(letter);
}

// Through the os layer: a path past 260 characters or a folder named like a
// device goes too on Windows. A link is removed, never followed.
void remove_tree(const std::string& path)
{
    // A missing name and a file that will not go both end here without a report, so a caller that
    // must know has to look at the name again, as remove_tree_soon does.
    if (os_remove(path.c_str()) == 0 || !os_is_folder(path.c_str()))
        return;
    std::vector<std::string> names;
    // The names are collected before any is removed, so the listing is not disturbed by the
    // removals below.
    os_list_folder(path.c_str(), &names);
    for (const std::string& name : names)
        remove_tree(path + "/" + name);
    // Works only once the folder is empty; if one entry stayed, this folder and those above it
    // stay as well.
    os_remove_folder(path.c_str());
}

bool remove_tree_soon(const std::string& path)
{
    OsStatus status;
    // Each round starts again on whatever is left. 100 waits of 50 ms make the 5 seconds, with the
    // time of the removals on top.
    for (int attempt = 0; attempt < 100; ++attempt) {
        remove_tree(path);
        // Only ENOENT counts as gone; any other status, an error included, leads to another round.
        if (os_status_light(path.c_str(), &status) == ENOENT)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

namespace {
std::string cased(const std::string& name, bool lower_case)
{
    std::string out = name;
    if (lower_case) {
        for (char& c : out) {
            // tolower is undefined for negative values other than EOF, which a plain char above
            // 127 can be, hence the step through unsigned char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return out;
}
} // namespace

// The default ends the process, but a replacement may return, so the members that call it stop
// their work straight afterwards.
void (*game_folder_failed)(const std::string& what) = [](const std::string& what) {
    std::fprintf(stderr, "the game folder: %s\n", what.c_str());
    std::abort();
};

// Called from the destructor, so a replacement must not throw.
void (*game_folder_left)(const std::string& path) = [](const std::string& path) {
    std::fprintf(stderr, "the game folder %s could not be removed: a file in it is still open\n",
                 path.c_str());
};

GameFolder::GameFolder() : path_(os_make_temporary_folder("tessarin-game-"))
{
    // Without a folder no member can work, so this aborts directly and does not go through the
    // replaceable hook.
    if (path_.empty()) {
        std::abort();
    }
}

// With owned_ false the destructor leaves the folder and everything written into it.
GameFolder::GameFolder(std::string existing) : path_(std::move(existing)), owned_(false) {}

GameFolder::~GameFolder()
{
    if (!owned_) {
        return;
    }
    // Windows removes a file that is open only once it is closed, and its
    // folder stays: a case that leaves the machine's files open says so.
    if (!remove_tree_soon(path_))
        game_folder_left(path_);
}

void GameFolder::write(const std::string& name, const std::vector<uint8_t>& bytes)
{
    // Mode "wb" creates the file or cuts an existing one to nothing, so no old bytes remain behind
    // shorter content.
    std::FILE* out = os_fopen(file(name).c_str(), "wb");
    if (out == nullptr) {
        // A name the system cannot hold (letters its locale lacks) fails
        // the case, not the whole binary.
        game_folder_failed("cannot make the file " + file(name) + ": " + os_error_text(errno));
        return;
    }
    // The data pointer of an empty vector may be null, so fwrite is passed over; the open alone
    // has made the empty file.
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
    }
    std::fclose(out);
}

void GameFolder::remove(const std::string& name)
{
    os_remove(file(name).c_str());
}

bool GameFolder::exists(const std::string& name) const
{
    OsStatus status;
    // Anything but ENOENT counts as existing, so a link to itself, which fails with ELOOP, is
    // reported as there.
    return os_status(file(name).c_str(), &status) != ENOENT;
}

void GameFolder::patch(const std::string& name, std::size_t offset, uint8_t value)
{
    // Mode "r+b" keeps the other bytes and does not create the file, so patching a missing name
    // fails.
    std::FILE* file = os_fopen(this->file(name).c_str(), "r+b");
    if (file == nullptr || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fputc(value, file) == EOF) {
        game_folder_failed("cannot patch the file " + this->file(name) + ": " + os_error_text(errno));
        // The failure may have come from the seek or the write, with the file already open.
        if (file != nullptr)
            std::fclose(file);
        return;
    }
    std::fclose(file);
}

void GameFolder::put(const std::string& name, const Content& content)
{
    if (const Damage* damaged = std::get_if<Damage>(&content)) {
        damage(name, *damaged);
        return;
    }
    // Clears the name first: opening it for writing would fail on a folder or a looping link, and
    // would wait for a reader on a FIFO.
    damage(name, Damage::MISSING);
    write(name, std::get<std::vector<uint8_t>>(content));
}

const char* GameFolder::cannot_make(Damage damage)
{
    if (OS_WINDOWS && damage == Damage::FIFO)
        return "Windows has no FIFOs";
    if (OS_WINDOWS && damage == Damage::LINK_LOOP)
        return "Windows makes no links without a privilege a user lacks";
    return nullptr;
}

void GameFolder::damage(const std::string& name, Damage damage)
{
    // Asked before anything is removed, so a damage that cannot be made leaves the old file in
    // place.
    if (const char* why = cannot_make(damage)) {
        game_folder_failed(std::string("cannot be made here: ") + why);
        return;
    }
    remove_tree(file(name));
    // Stays true for the kinds that report in another way: write calls the hook itself, and
    // resize_file throws.
    bool made = true;
    switch (damage) {
    case Damage::MISSING:
        break;
    case Damage::EMPTY:
        write(name, {});
        break;
    case Damage::FOLDER:
        made = std::filesystem::create_directory(file(name));
        break;
    case Damage::FIFO:
        made = os_make_fifo(file(name).c_str()) == 0;
        break;
    case Damage::LINK_LOOP: {
        std::error_code failed;
        // The link's target is the bare name, which is resolved from the link's own folder and so
        // leads back to the link.
        std::filesystem::create_symlink(name, file(name), failed);
        made = !failed;
    } break;
    case Damage::HUGE_FILE:
        // The file starts as a small MZ program and is then stretched to 3 * 2^30 = 3221225472
        // bytes, more than a signed 32-bit size can hold (2147483647).
        write(name, small_program(4, 0x90));
        std::filesystem::resize_file(file(name), 3ull << 30);
        break;
    }
    if (!made)
        game_folder_failed("cannot make " + file(name) + " as the case needs it");
}

bool CasesLeftOut::makes(const GameFolder::Content& content, const std::string& label)
{
    const GameFolder::Damage* damage = std::get_if<GameFolder::Damage>(&content);
    // File bytes can be made on any system, so they pass nullptr and are not noted.
    return makes(damage != nullptr ? GameFolder::cannot_make(*damage) : nullptr, label);
}

bool CasesLeftOut::makes(const char* why_not, const std::string& label)
{
    if (why_not == nullptr)
        return true;
    std::string left = label + " (" + why_not + ")";
    // The same label with the same reason is kept once, so a test may go over its table several
    // times without repeating itself in the skip line.
    if (std::find(left_.begin(), left_.end(), left) == left_.end())
        left_.push_back(left);
    return false;
}

std::string CasesLeftOut::line() const
{
    if (left_.empty())
        return "";
    std::string text = "the other cases ran; left out here: ";
    // Two entries "a (x)" and "b (y)" end the line as "a (x), b (y)".
    for (size_t i = 0; i < left_.size(); ++i)
        text += (i > 0 ? ", " : "") + left_[i];
    return text;
}

std::vector<uint8_t> GameFolder::small_packed_program(uint16_t image_paragraphs, uint8_t marker)
{
    // A paragraph is 16 bytes, so 4 paragraphs give a 64-byte image. The count must be at least 1,
    // because the marker is written to byte 0.
    std::vector<uint8_t> image(static_cast<size_t>(image_paragraphs) * 16, 0x90);
    image[0] = marker;
    return ExepackBuilder().image(image).entry(0, 0).stack(0, 0x100).build();
}

std::vector<uint8_t> GameFolder::small_program(uint16_t image_paragraphs, uint8_t marker)
{
    // Built as in small_packed_program, so for equal arguments both hold the same image, entry and
    // stack; the entry 0:0 is the marker byte.
    std::vector<uint8_t> image(static_cast<size_t>(image_paragraphs) * 16, 0x90);
    image[0] = marker;
    return MzBuilder().image(image).entry(0, 0).stack(0, 0x100).build();
}

// The programs differ in their first image byte, by which a test can tell which one was loaded;
// the sound driver's is its own letter. The default 0x40 paragraphs make a 1024-byte graphics
// driver image.
void GameFolder::add_resident_files(char sound_letter, bool lower_case, uint16_t driver_paragraphs)
{
    write(cased("SUNDRY.EXE", lower_case), small_program(2, 0x5E));
    write(cased("NAUDIO.MRV", lower_case), small_program(1, 0x4E));
    write(cased("PIXELDRV.EXE", lower_case), small_program(driver_paragraphs, 0x9D));
    write(cased("GLYPHS.MRV", lower_case), std::vector<uint8_t>{0x47, 0x4C, 0x59, 0x50});
    const char* driver = sound_driver_file(sound_letter);
    // A letter that has no driver file simply adds none.
    if (driver != nullptr) {
        write(cased(driver, lower_case), small_program(1, static_cast<uint8_t>(sound_letter)));
    }
}

void GameFolder::add_program_files(bool lower_case)
{
    const char* names[] = {"OVERTURE.EXE", "REALM.EXE", "CLASH.EXE", "WARFIELD.EXE", "BRAWL.EXE"};
    // Markers follow the order of the names: OVERTURE.EXE gets 1, REALM.EXE 2 and so on to
    // BRAWL.EXE with 5. Reordering the list changes them.
    uint8_t marker = 1;
    for (const char* name : names) {
        write(cased(name, lower_case), small_program(4, marker++));
    }
}
