// The host's line after a program's file error, from what the real opens
// note: each way a program opens a game file meets each thing that can
// stand in the file's place, and the line is read as the user reads it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/memory.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/sequence.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"

namespace {

constexpr uint16_t DATA = 0x3000;
constexpr uint16_t NAME = 0x0100;
constexpr uint16_t BLOCK = 0x0200;
constexpr uint16_t HANDLE = 0x01C0;

using Damage = GameFolder::Damage;

class FileErrorLines : public MachineTest {
  public:
    void SetUp() override
    {
        context = DosContext{folder.path().c_str(), nullptr, nullptr, nullptr};
        dos_set_context(&context);
        mod_set_game_folder(folder.path().c_str());
        link.game_folder = folder.path().c_str();
        mod_realm_init(pc_mem(REALM_DATA_SEGMENT, 0), REALM_DATA_SEGMENT, HAND_OVER_SEGMENT, &link);
    }
    void TearDown() override
    {
        dos_realm_close_all_handles();
        mod_realm_init(nullptr, 0, HAND_OVER_SEGMENT, nullptr);
        dos_close_all_handles();
    }
    // The opens' rows reach these.
    void put_text(uint16_t segment, uint16_t offset, const std::string& text)
    {
        pc_copy_in(segment, offset, reinterpret_cast<const uint8_t*>(text.c_str()),
                   static_cast<uint32_t>(text.size() + 1));
    }
    void dos_call(uint16_t ax, const std::string& name)
    {
        cpu = CpuState{};
        cpu.ds = DATA;
        cpu.es = DATA;
        put_text(DATA, NAME, name);
        pc_write16(DATA, BLOCK, 0x5000);
        cpu.dx = NAME;
        cpu.bx = BLOCK;
        cpu.ax = ax;
        dos_int21();
    }

    GameFolder folder;
    DosContext context{};
    RealmModuleLink link{};
};

// The opens as the programs make them, with the name each program opens.
struct OpenPath {
    const char* label;
    const char* name;
    bool whole_read; // the whole file is read, so its size counts
    std::function<void(FileErrorLines&, const std::string&)> open;
};

TEST_F(FileErrorLines, EachOpenNamesTheFileAsItIs)
{
    const OpenPath paths[] = {
        {"the DOS open", "SHEET4.PIC", false,
         [](FileErrorLines& t, const std::string& n) { t.dos_call(0x3D00, n); }},
        {"the DOS overlay load", "EPLATES.BRL", true,
         [](FileErrorLines& t, const std::string& n) { t.dos_call(0x4B03, n); }},
        {"the strategic program's open", "MAPS.LIB", false,
         [](FileErrorLines& t, const std::string& n) {
             t.put_text(REALM_DATA_SEGMENT, NAME, n);
             dos_realm_open(NAME, 0, HANDLE);
             dos_realm_close_all_handles();
         }},
        {"a program's load", "CLASH.EXE", true,
         [](FileErrorLines&, const std::string& n) {
             ExeLoadInfo entry{};
             mod_prepare_dos(n.c_str(), &entry);
         }},
    };
    const std::string fresh = ": replace it with a fresh copy from the release disks\n";
    struct Case {
        Damage damage;
        std::string what; // after the name; empty: the file opens
        bool put;         // the remedy puts a file in the folder
    };
    const Case cases[] = {
        {Damage::MISSING, " is missing", true},
        {Damage::FOLDER, " is a folder, not the game's file", false},
        {Damage::FIFO, " is not a regular file", false},
        {Damage::LINK_LOOP, " cannot be read: Too many levels of symbolic links", false},
        // Too large only where it is read whole; a plain open takes it.
        {Damage::HUGE, " is damaged: too big for its place in memory (3221225472 bytes)", false},
        {Damage::EMPTY, "", false},
    };
    for (const OpenPath& path : paths) {
        for (const Case& c : cases) {
            folder.damage(path.name, c.damage);
            mod_game_file_note_reset();
            auto start = std::chrono::steady_clock::now();
            path.open(*this, path.name);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
                << path.label << ": nothing waits, nothing large is read";
            std::string line = "tessarin: ";
            if (c.what.empty() || (c.damage == Damage::HUGE && !path.whole_read))
                line += std::string("the program's last game file was ") + path.name + fresh;
            else if (c.put)
                line += path.name + c.what + ": put a fresh copy from the release disks in " + folder.path() +
                        "\n";
            else
                line += path.name + c.what + fresh;
            EXPECT_EQ(mod_game_file_note_line(folder.path().c_str()), line)
                << path.label << ", damage " << static_cast<int>(c.damage);
        }
        folder.remove(path.name);
    }
}

} // namespace
