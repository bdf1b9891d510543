// The settings parser, the .cfg precedence and the writer of Tessarin.cfg.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/settings.h"
#include "machine/pc/user_file.h"
#include "os/os.h"
#include "tests/host/held_file.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_child.h"
#include "tests/support/user_file_syncs.h"

namespace {

// Shared by the tests of this file. parsed() empties it before each parse, but a direct call of
// host_settings_read_file or host_settings_read_cfg only adds to it, so a test that checks it
// after such a call must clear it first.
std::vector<std::string> messages;

// The message callback of the settings calls. It keeps a copy of the text, so the pointer has to
// last only for the call.
void collect(const char* message)
{
    messages.push_back(message);
}

// Parses the text over fresh defaults, so a field whose line was refused shows its default. The
// length is passed on its own because some cases hold a NUL byte, and "t.ini" is the name each
// expected message starts with.
HostSettings parsed(const std::string& text)
{
    HostSettings settings;
    host_settings_defaults(&settings);
    messages.clear();
    host_settings_parse(&settings, text.data(), text.size(), "t.ini", collect);
    return settings;
}

TEST(HostSettings, Defaults)
{
    HostSettings settings;
    // Fills the record with junk first. Without it, a field that host_settings_defaults forgot
    // could hold 0 by chance and pass the checks for 0.
    std::memset(&settings, 0x55, sizeof settings);
    host_settings_defaults(&settings);
    EXPECT_EQ(settings.start_fullscreen, 0);
    EXPECT_EQ(settings.use_correct_aspect_ratio, 1);
    EXPECT_EQ(settings.volume, 15);
    EXPECT_EQ(settings.enable_joystick, 1);
    EXPECT_EQ(settings.random_seed_from_clock, 1);
    EXPECT_EQ(settings.mt32_roms[0], '\0');
    EXPECT_EQ(settings.random_seed, 0u);
}

TEST(HostSettings, ValuesByKind)
{
    struct Case {
        std::string line;
        // A pointer to member, so that one table can check a different field on each row.
        int32_t HostSettings::*field;
        int32_t expected;
        // True when the line must give exactly one message and leave the field at its default.
        bool bad;
    };
    // Numbers take their base from the prefix as in C: 015 is octal, 1 * 8 + 5 = 13, and 0x0F is
    // 15. As 15 is also the default volume, the 0x0F row differs from a refused one only by its
    // missing message. Named values match in any case, and a named option takes no number:
    // scaling_type = 1 is refused though Fuzzy is stored as 1.
    const Case cases[] = {
        {"volume = 16", &HostSettings::volume, 15, true},
        {"volume = 15x", &HostSettings::volume, 15, true},
        {"volume = 0x0F", &HostSettings::volume, 15, false},
        {"volume = 015", &HostSettings::volume, 13, false},
        {"volume =", &HostSettings::volume, 15, true},
        {"volume = 99999999999999999999", &HostSettings::volume, 15, true},
        {"window_width = auto", &HostSettings::window_width, 0, false},
        {"window_width = AUTO", &HostSettings::window_width, 0, false},
        {"window_width = -5", &HostSettings::window_width, 0, true},
        {"window_width = 16384", &HostSettings::window_width, 16384, false},
        {"scaling_type = 1", &HostSettings::scaling_type, 0, true},
        {"scaling_type = Fuzzy", &HostSettings::scaling_type, 1, false},
        {"sound = MT32", &HostSettings::sound, 1, false},
        {"sound = none ; remark", &HostSettings::sound, 4, false},
        {"start_fullscreen = Yes", &HostSettings::start_fullscreen, 1, false},
        {"use_correct_aspect_ratio = off", &HostSettings::use_correct_aspect_ratio, 0, false},
        {"use_correct_aspect_ratio = 2", &HostSettings::use_correct_aspect_ratio, 1, true},
        {"volume = DEFAULT", &HostSettings::volume, 15, false},
    };
    for (const Case& c : cases) {
        HostSettings settings = parsed("[General]\n" + c.line + "\n");
        EXPECT_EQ(settings.*c.field, c.expected) << c.line;
        EXPECT_EQ(messages.size(), c.bad ? 1u : 0u) << c.line;
    }
    parsed("[General]\nvolume = 16\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "t.ini:2: bad value '16' for 'volume' (kept as it was)");
}

TEST(HostSettings, TheSeedAndTheRomFolder)
{
    // A plain strtoull would take "-1" and wrap it to 18446744073709551615, so the sign has to be
    // refused by itself. The next case accepts that very number when it is written out.
    HostSettings settings = parsed("[AdditionalFeatures]\nrandom_seed = -1\n");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(settings.random_seed_from_clock, 1);
    // 2^64 - 1, the largest seed a 64-bit field can hold. Giving a seed also turns
    // random_seed_from_clock off.
    settings = parsed("[AdditionalFeatures]\nrandom_seed = 18446744073709551615\n");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(settings.random_seed, 18446744073709551615ull);
    EXPECT_EQ(settings.random_seed_from_clock, 0);
    // The later line wins, and default must undo both fields: the seed goes back to 0 and the
    // clock flag back to 1.
    settings = parsed("[AdditionalFeatures]\nrandom_seed = 5\nrandom_seed = default\n");
    EXPECT_EQ(settings.random_seed_from_clock, 1);
    EXPECT_EQ(settings.random_seed, 0u);

    // The remark goes, and so do the blanks before it; otherwise the folder name would end in
    // spaces.
    settings = parsed("[General]\nmt32_roms = /roms/mt32   ; the real one\n");
    EXPECT_STREQ(settings.mt32_roms, "/roms/mt32");
    // An empty value is valid for the folder and clears it, unlike an empty volume, which is
    // refused.
    settings = parsed("[General]\nmt32_roms = /x\nmt32_roms =\n");
    EXPECT_STREQ(settings.mt32_roms, "");
    // A folder name too long for its field is refused, not cut to another.
    settings = parsed("[General]\nmt32_roms = /x\nmt32_roms = " + std::string(256, 'r') + "\n");
    EXPECT_STREQ(settings.mt32_roms, "/x");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "t.ini:3: the value of 'mt32_roms' is longer than 255 characters (kept as it was)");
    // The longest name that fits: 255 characters are stored whole and without a message, one more
    // is refused as above.
    settings = parsed("[General]\nmt32_roms = " + std::string(255, 'r') + "\n");
    EXPECT_EQ(std::strlen(settings.mt32_roms), 255u);
    EXPECT_TRUE(messages.empty());
}

TEST(HostSettings, ByteOrderMarkLineEndsAndNul)
{
    struct Case {
        std::string text;
        int32_t volume;
        // Where a row sets it, skip_title stands after the first volume line and so shows that
        // parsing went on past that line.
        int32_t skip_title;
        std::vector<std::string> messages;
    };
    // A lone LF, CR LF and a lone CR each end one line. The fourth row mixes all three, and its
    // volume is 7 because the line after the lone CR is read last. The rows with a NUL add it as a
    // char, since a string literal turned into a std::string would stop there.
    const Case cases[] = {
        {"\xEF\xBB\xBF[General]\nvolume = 3\nskip_title = 1\n", 3, 1, {}},
        {"[General]\r\nvolume = 4\r\n\r\nskip_title = 1\r\n", 4, 1, {}},
        {"[General]\rvolume = 5\r\rskip_title = 1", 5, 1, {}},
        {"[General]\nvolume = 6\r\nskip_title = 1\rvolume = 7\n", 7, 1, {}},
        // The NUL's line has no effect; the lines after it still count.
        {std::string("[General]\nvolume = 6") + '\0' + " junk\nskip_title = 1\n",
         15,
         1,
         {"t.ini:2: a NUL byte in the line (the line is ignored)"}},
        {std::string("[General]\r") + '\0' + "\rvolume = 2",
         2,
         0,
         {"t.ini:2: a NUL byte in the line (the line is ignored)"}},
        // A mark anywhere but at the start is text like any other.
        {"[General]\n\xEF\xBB\xBFvolume = 3\n",
         15,
         0,
         {"t.ini:2: unknown option '\xEF\xBB\xBFvolume' in [General]"}},
    };
    for (const Case& c : cases) {
        HostSettings settings = parsed(c.text);
        EXPECT_EQ(settings.volume, c.volume) << c.text;
        EXPECT_EQ(settings.skip_title, c.skip_title) << c.text;
        // The whole list is compared, so an unexpected message fails the row as much as a missing
        // one.
        EXPECT_EQ(messages, c.messages) << c.text;
    }
}

TEST(HostSettings, MessagesWithLineNumbers)
{
    parsed("volume = 3\n[General\n[Sound]\nfoo = 1\n[General]\njunk\nfoo = 1\n\n  ; only a remark\r\n"
           "[Controller] trailing\nenable_joystick = no\r\n[AdditionalFeatures]\nvolume = 3\n");
    const std::vector<std::string> expected = {
        "t.ini:1: 'volume' outside a known section",
        "t.ini:2: bad section line",
        "t.ini:3: unknown section [Sound]",
        "t.ini:4: 'foo' outside a known section",
        "t.ini:6: expected key = value",
        "t.ini:7: unknown option 'foo' in [General]",
        "t.ini:13: unknown option 'volume' in [AdditionalFeatures]",
    };
    EXPECT_EQ(messages, expected);
    // Section names are matched by case, unlike named values, but blanks inside the brackets are
    // dropped. So [general] gives one message for itself and one for the volume below it, while [
    // General ] opens the section and sets 4.
    HostSettings settings = parsed("[general]\nvolume = 3\n[ General ]\nvolume = 4\n");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "t.ini:2: 'volume' outside a known section");
    EXPECT_EQ(settings.volume, 4);
}

TEST(HostSettings, OnlyTheFirst1023CharactersOfALineCount)
{
    // The value's digits past the cut are not seen, so 1 remains.
    std::string line = "volume = " + std::string(1023 - 10, ' ') + "1" + "5";
    // "volume = " is 9 characters and the blanks are 1013, so the 1 is character 1023 and the 5 is
    // character 1024. Read uncut, the value would be 15, which is valid and would give no message
    // either.
    HostSettings settings = parsed("[General]\n" + line + "\n");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(settings.volume, 1);
    // Here the cut falls inside the remark, so the value before it stands, and the line after the
    // long one is still read.
    std::string long_line = "[General]\nvolume = 7 ;" + std::string(1500, 'x') + "\nskip_title = 1\n";
    settings = parsed(long_line);
    EXPECT_EQ(settings.volume, 7);
    EXPECT_EQ(settings.skip_title, 1);
}

// Gives each test a new temporary folder and removes it with all it holds afterwards, so a test
// may count the files in it.
class SettingsFiles : public ::testing::Test {
  protected:
    void SetUp() override
    {
        folder = os_make_temporary_folder("tessarin-settings-");
        // A fatal failure in SetUp keeps the test body from running; with an empty folder name,
        // path() would point at the root of the file system.
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string path(const char* name) const { return folder + "/" + name; }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement.
    // The callers need that before they set its time, hold it or have it replaced.
    void write(const char* name, const std::string& text) const { std::ofstream(path(name)) << text; }
    // A failed assertion here returns from this helper only; the calling test runs on and is
    // marked as failed.
    void set_time(const char* name, std::chrono::microseconds since_1970) const
    {
        ASSERT_TRUE(set_file_time(path(name), since_1970)) << name;
    }
    // The old file alone is in the folder, as it was.
    void expect_only_the_old_file() const
    {
        std::stringstream text;
        text << std::ifstream(path("Tessarin.cfg")).rdbuf();
        EXPECT_EQ(text.str(), "[General]\nvolume = 9\n");
        // No temporary file is left behind.
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            (void)entry;
            ++files;
        }
        EXPECT_EQ(files, 1);
    }
    std::string folder;
};

TEST_F(SettingsFiles, TheCfgIsReadUnlessTheIniIsNewer)
{
    write("Tessarin.ini", "[General]\nvolume = 3\n");
    write("Tessarin.cfg", "[General]\nvolume = 9\n");
    // The times to the microsecond: a Tessarin.ini saved within the second
    // after the menu wrote its file is newer.
    using std::chrono::microseconds;
    const microseconds second{1000000}, cfg_time = 200 * second;
    struct Case {
        microseconds ini_time;
        // What host_settings_read_cfg must return: 1 when the file was read, 0 when it was passed
        // over. Equal times count for Tessarin.cfg.
        int read;
    } cases[] = {
        {100 * second, 1},
        {cfg_time - microseconds{100}, 1},
        {cfg_time, 1},
        {cfg_time + microseconds{100}, 0},
        {cfg_time + second / 2, 0},
        {300 * second, 0},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.ini_time.count());
        set_time("Tessarin.ini", c.ini_time);
        set_time("Tessarin.cfg", cfg_time);
        HostSettings settings;
        host_settings_defaults(&settings);
        EXPECT_EQ(host_settings_read_cfg(&settings, path("Tessarin.cfg").c_str(),
                                         path("Tessarin.ini").c_str(), collect),
                  c.read);
        // A file passed over must not touch the record, so the volume stays at its default of 15.
        EXPECT_EQ(settings.volume, c.read ? 9 : 15);
    }
    HostSettings settings;
    host_settings_defaults(&settings);
    // An empty or missing Tessarin.cfg gives 0. With no Tessarin.ini to compare with, the file is
    // read whatever its time: the last round above left Tessarin.ini newer, and the result is
    // still 1.
    EXPECT_EQ(host_settings_read_cfg(&settings, "", path("Tessarin.ini").c_str(), collect), 0);
    EXPECT_EQ(host_settings_read_cfg(&settings, path("none.cfg").c_str(), "", collect), 0);
    EXPECT_EQ(host_settings_read_cfg(&settings, path("Tessarin.cfg").c_str(), "", collect), 1);
}

TEST_F(SettingsFiles, WritingTessarinCfg)
{
    HostSettings settings;
    host_settings_defaults(&settings);
    settings.sound = 3;
    settings.volume = 7;
    settings.scaling_type = SCALING_BLURRY;
    // Not among the options the file holds. It is set to show that it stays out of the text, and
    // goes back to 0 before the records are compared.
    settings.window_width = 800;
    settings.random_seed_from_clock = 0;
    settings.random_seed = 42;
    ASSERT_EQ(host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str()), 1);
    std::stringstream text;
    text << std::ifstream(path("Tessarin.cfg")).rdbuf();
    EXPECT_EQ(
        text.str(),
        "; Tessarin.cfg: the settings of Tessarin's in-game menu (Tessarin.ini's syntax). They are read "
        "after\n; Tessarin.ini unless Tessarin.ini is newer. Delete this file to go back to Tessarin.ini's "
        "settings.\n"
        "\n[General]\nsound = tandy\nvolume = 7\nskip_title = false\nstart_fullscreen = false\n"
        "use_correct_aspect_ratio = true\nuse_integer_scaling = false\nscaling_type = blurry\n"
        "\n[Controller]\nenable_joystick = true\n"
        "\n[AdditionalFeatures]\nrandom_seed = 42\n");

    // Read back, it gives the same record but for what it does not hold.
    HostSettings back;
    host_settings_defaults(&back);
    messages.clear();
    ASSERT_EQ(host_settings_read_file(&back, path("Tessarin.cfg").c_str(), collect), 1);
    EXPECT_TRUE(messages.empty());
    settings.window_width = 0;
    // Compares every byte, padding and the unused end of mt32_roms included. That works only while
    // host_settings_defaults leaves two records byte for byte alike.
    EXPECT_EQ(std::memcmp(&back, &settings, sizeof back), 0);

    EXPECT_EQ(host_settings_write_cfg(&settings, ""), 0);
    EXPECT_EQ(host_settings_write_cfg(&settings, path("no/such/Tessarin.cfg").c_str()), 0);
}

TEST_F(SettingsFiles, AFailedWriteKeepsTheOldFileAndSaysWhy)
{
    SKIP_WITHOUT_FILE_SIZE_LIMIT();
    write("Tessarin.cfg", "[General]\nvolume = 9\n");
    // A file size limit of 0 makes every write fail, also as root.
    int written = -1;
    std::string why;
    // The limit holds only during the call, so the results are carried out by reference and
    // checked afterwards. written starts at -1, which would show that the function was never run.
    with_file_size_limit(0, [&] {
        HostSettings settings;
        host_settings_defaults(&settings);
        written = host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str(), &why);
    });
    EXPECT_EQ(written, 0);
    EXPECT_EQ(why, std::strerror(EFBIG));
    expect_only_the_old_file();
}

// Tessarin.cfg held open by another program, or marked read-only itself:
// the write says why, and the old file stays. A hold of a moment is
// waited for and the settings are written.
TEST_F(SettingsFiles, ACfgAnotherProgramHoldsOrMarkedReadOnly)
{
    if (!OS_WINDOWS)
        GTEST_SKIP() << "POSIX has no hold that keeps a rename out, and renames over a read-only file";
    using enum Refusal::Kind;
    const struct {
        const char* label;
        Refusal::Kind kind;
        HeldFile::Sharing sharing;
        std::string why; // empty: written
    } cases[] = {
        {"held with no sharing", HELD, HeldFile::NO_SHARING, os_error_text(EBUSY)},
        {"held with read sharing", HELD, HeldFile::READ_SHARING, os_error_text(EBUSY)},
        {"held for a moment", BRIEF, HeldFile::READ_SHARING, ""},
        {"marked read-only", READ_ONLY, HeldFile::READ_SHARING, std::strerror(EACCES)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A round that succeeds leaves new settings in the file, so each round starts again from
        // the old text.
        std::filesystem::remove(path("Tessarin.cfg"));
        write("Tessarin.cfg", "[General]\nvolume = 9\n");
        // Made after the file is written, since the hold or the read-only mark would refuse the
        // test's own write as well.
        Refusal refusal(path("Tessarin.cfg"), c.kind, c.sharing);
        ASSERT_TRUE(refusal.made());
        HostSettings settings;
        host_settings_defaults(&settings);
        std::string why;
        int written = host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str(), &why);
        int waited = refusal.waits();
        // Ended before the checks: expect_only_the_old_file opens the file, which a hold with no
        // sharing would keep out.
        refusal.end();
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(written, c.why.empty() ? 1 : 0);
        // A read-only mark is no hold: nothing is waited for.
        EXPECT_EQ(waited > 0, c.kind != READ_ONLY) << waited;
        if (!c.why.empty())
            expect_only_the_old_file();
    }
}

// A disk that takes the bytes but fails to keep them: the sync before the
// rename fails, and the old file stays.
TEST_F(SettingsFiles, AFailedSyncKeepsTheOldFileAndSaysWhy)
{
    write("Tessarin.cfg", "[General]\nvolume = 9\n");
    // Stands in for the sync call and fails as a broken disk does, with -1 and errno set.
    pc_user_file_sync_hook = [](int) {
        errno = EIO;
        return -1;
    };
    HostSettings settings;
    host_settings_defaults(&settings);
    std::string why;
    int written = host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str(), &why);
    // The hook is global, so it is taken away before any check. No assertion that returns early
    // may stand between setting and clearing it, or later tests would fail their writes too.
    pc_user_file_sync_hook = nullptr;
    EXPECT_EQ(written, 0);
    EXPECT_EQ(why, os_error_text(EIO));
    expect_only_the_old_file();
}

// A write killed on its way leaves its temporary; the next write removes
// those of Tessarin.cfg whose writer is gone, and leaves the names another
// running copy (or this one) may be writing at the same moment.
TEST_F(SettingsFiles, AWriteRemovesTheTemporariesOfGoneCopiesOnly)
{
    // One this copy is writing right now, under its lock.
    std::string held;
    // The descriptor stays open, and with it the lock, until os_close near the end; the write in
    // between must therefore leave this file alone.
    int fd = pc_user_file_create(path("Tessarin.cfg"), ".tmp", &held);
    ASSERT_GE(fd, 0);
    // 2147483000 is above any process id the system hands out; a second
    // copy of this program is running; this copy's own names it does not
    // hold are left overs.
    TestChild running({"wait"});
    ASSERT_GT(running.pid(), 0);
    const std::string pid = std::to_string(os_process_id());
    // A temporary's name carries its writer's process id, with or without a number after a dash.
    // The last name has this process's own id, so a check for a running process alone would
    // wrongly keep it.
    const std::vector<std::string> gone = {"Tessarin.cfg.2147483000.tmp", "Tessarin.cfg.2147483000-3.tmp",
                                           "Tessarin.cfg." + pid + "-5.tmp"};
    // Each name misses the rule for removal in one point: no process id, the id of a running
    // process, an id that is not a number, another file's name, another ending.
    const std::vector<std::string> kept = {
        "Tessarin.cfg.tmp", "Tessarin.cfg." + std::to_string(running.pid()) + ".tmp", "Tessarin.cfg.12x.tmp",
        "Tessarin.ini.2147483000.tmp", "Tessarin.cfg.2147483000.bak"};
    for (const std::string& name : gone)
        write(name.c_str(), "left over\n");
    for (const std::string& name : kept)
        write(name.c_str(), "another copy's\n");

    HostSettings settings;
    host_settings_defaults(&settings);
    settings.volume = 3;
    // With a fixed seed the last line of the file is random_seed = 42, so the comparison at the
    // end would notice a file cut short.
    settings.random_seed_from_clock = 0;
    settings.random_seed = 42;
    ASSERT_EQ(host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str()), 1);
    for (const std::string& name : gone)
        EXPECT_FALSE(std::filesystem::exists(path(name.c_str()))) << name;
    // Checks the text as well, so a file emptied or written over is noticed and not only a removed
    // one.
    for (const std::string& name : kept) {
        std::stringstream text;
        text << std::ifstream(path(name.c_str())).rdbuf();
        EXPECT_EQ(text.str(), "another copy's\n") << name;
    }
    EXPECT_TRUE(std::filesystem::exists(held));
    os_close(fd);

    // The file is whole: its last line holds too.
    HostSettings back;
    host_settings_defaults(&back);
    ASSERT_EQ(host_settings_read_file(&back, path("Tessarin.cfg").c_str(), collect), 1);
    EXPECT_EQ(std::memcmp(&back, &settings, sizeof back), 0);
}

// The new file is on the disk before the rename puts it in the old one's
// place, and the rename after it.
TEST_F(SettingsFiles, AWriteIsSyncedBeforeItsRenameAndItsFolderAfter)
{
    write("Tessarin.cfg", "[General]\nvolume = 9\n");
    UserFileSyncs syncs(path("Tessarin.cfg"));
    HostSettings settings;
    host_settings_defaults(&settings);
    ASSERT_EQ(host_settings_write_cfg(&settings, path("Tessarin.cfg").c_str()), 1);
    // Syncing the file keeps its bytes, but the new name is an entry of the folder, so the rename
    // lasts through a power cut only once the folder is synced too.
    EXPECT_EQ(syncs.story(), "the whole file before its rename; the folder after the rename");
}

TEST_F(SettingsFiles, ABigFileIsReadWhole)
{
    std::string text = "[General]\n";
    // The one setting comes after some 200,000 bytes of remarks, so a reader that stopped early
    // would leave the volume at 15.
    while (text.size() < 200000)
        text += "; filler line of a long remark that only makes the file bigger than its first buffer\n";
    text += "volume = 4\n";
    write("big.ini", text);
    HostSettings settings;
    host_settings_defaults(&settings);
    ASSERT_EQ(host_settings_read_file(&settings, path("big.ini").c_str(), collect), 1);
    EXPECT_EQ(settings.volume, 4);
    EXPECT_EQ(host_settings_read_file(&settings, path("none.ini").c_str(), collect), 0);
}

} // namespace
