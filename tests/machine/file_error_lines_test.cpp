// The host's line after a program's file error, from what the real opens
// note: each way a program opens a game file meets each thing that can
// stand in the file's place, and the line is read as the user reads it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "machine/pc/cpu.h"
#include "machine/pc/dos.h"
#include "machine/pc/game_files.h"
#include "machine/pc/machine_reset.h"
#include "machine/pc/memory.h"
#include "machine/programs/programs_reset.h"
#include "machine/programs/realm_files.h"
#include "machine/programs/realm_module.h"
#include "machine/programs/sequence.h"
#include "tests/support/bytes_read.h"
#include "tests/support/game_folder.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/mz_builder.h"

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
        {Damage::HUGE_FILE, " is damaged: too big for its place in memory (3221225472 bytes)", false},
        {Damage::EMPTY, "", false},
    };
    CasesLeftOut left_out;
    for (const OpenPath& path : paths) {
        for (const Case& c : cases) {
            if (!left_out.makes(c.damage, "damage " + std::to_string(static_cast<int>(c.damage))))
                continue;
            folder.damage(path.name, c.damage);
            mod_game_file_note_reset();
            // Nothing waits (the open returns), nothing large is read.
            const long long read_before = test_bytes_read();
            path.open(*this, path.name);
            if (read_before >= 0) {
                EXPECT_LT(test_bytes_read() - read_before, 1 << 20) << path.label << ": a large read";
            }
            std::string line = "tessarin: ";
            if (c.what.empty() || (c.damage == Damage::HUGE_FILE && !path.whole_read))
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
    if (!left_out.line().empty())
        GTEST_SKIP() << left_out.line();
}

// The overlay that does not load is named with what to do about it as it
// stands: a folder, a FIFO or a link loop is there and wants replacing; only
// a name with nothing under it wants a file put in the folder.
TEST_F(FileErrorLines, TheOverlayThatDoesNotLoadIsNamedAsItStands)
{
    const std::string name = "EPLATES.BRL";
    const std::string fresh = ": replace it with a fresh copy from the release disks\n";
    const std::vector<uint8_t> overlay = GameFolder::small_program(2, 0xEE);
    struct Case {
        const char* label;
        GameFolder::Content file;
        std::string line; // after the name; empty: it loads
    };
    const Case cases[] = {
        {"missing", Damage::MISSING,
         " is missing: put a fresh copy from the release disks in " + folder.path() + "\n"},
        {"a folder", Damage::FOLDER, " is a folder, not the game's file" + fresh},
        {"a FIFO", Damage::FIFO, " is not a regular file" + fresh},
        {"a link loop", Damage::LINK_LOOP, std::string(" cannot be read: ") + std::strerror(ELOOP) + fresh},
        {"3 GB", Damage::HUGE_FILE,
         " is damaged: too big for its place in memory (" + std::to_string(3ull << 30) + " bytes)" + fresh},
        {"empty", Damage::EMPTY, " is empty (0 bytes)" + fresh},
        {"no DOS program", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'},
         " is damaged: not a DOS program (5 bytes)" + fresh},
        {"a relocation outside",
         MzBuilder().image(std::vector<uint8_t>(32, 0x90)).relocation(0x10, 0).build(),
         " is damaged: its program does not load (too big, or a relocation outside it)" + fresh},
        {"whole", overlay, ""},
    };
    CasesLeftOut left_out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (!left_out.makes(c.file, c.label))
            continue;
        folder.put(name, c.file);
        mod_game_file_note_reset();
        dos_call(0x4B03, name);
        EXPECT_EQ(cpu.cf, c.line.empty() ? 0 : 1);
        EXPECT_EQ(mod_game_overlay_line(folder.path().c_str()),
                  c.line.empty() ? "" : "tessarin: " + name + c.line);
    }

    // Made by the load that fails, and forgotten by the next game file
    // noted and by a reset, so a later error never blames the overlay.
    folder.write("SHEET4.PIC", {1});
    struct Forget {
        const char* label;
        std::function<void(FileErrorLines&)> forget;
    };
    const Forget forgets[] = {
        {"an overlay that loads",
         [&](FileErrorLines& t) {
             t.folder.write(name, overlay);
             t.dos_call(0x4B03, name);
         }},
        {"a DOS open", [](FileErrorLines& t) { t.dos_call(0x3D00, "SHEET4.PIC"); }},
        {"the note's reset", [](FileErrorLines&) { mod_game_file_note_reset(); }},
        // Last: the machine's reset also forgets the DOS context.
        {"the machine's reset", [](FileErrorLines&) { pc_machine_reset(); }},
    };
    for (const Forget& f : forgets) {
        folder.damage(name, Damage::EMPTY);
        dos_call(0x4B03, name);
        ASSERT_EQ(mod_game_overlay_line(folder.path().c_str()),
                  "tessarin: " + name + " is empty (0 bytes)" + fresh)
            << f.label;
        f.forget(*this);
        EXPECT_EQ(mod_game_overlay_line(folder.path().c_str()), "") << f.label;
    }
}

} // namespace
