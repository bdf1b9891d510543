// The box of a start that fails: its lines fit the screen, and it shows
// only where a driver draws on a display.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/start_box.h"
#include "os/os.h"

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text's words in order, whatever the breaks.
std::string squeezed(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n')
            out += c;
    return out;
}

TEST(StartBox, LongLinesAreBrokenWithinTheColumns)
{
    const std::string path = "/home/player/" + std::string(60, 'k') + "/saves/" + std::string(70, 'q');
    struct Case {
        const char* label;
        std::string text;
        int columns;
        std::vector<std::string> expected; // empty: only the bounds are held
    };
    const Case cases[] = {
        {"short lines stay", "one two\n  three\n", 20, {"one two", "  three"}},
        {"at the last blank", "alpha beta gamma delta", 12, {"alpha beta", "gamma delta"}},
        {"a line of exactly the columns", "abcd efgh", 9, {"abcd efgh"}},
        {"the indentation is kept",
         "  GAMEDIR: the game's files here",
         16,
         {"  GAMEDIR: the", "  game's files", "  here"}},
        {"after a slash in a path", "in /no/such/kestrune/folder", 16, {"in /no/such/", "kestrune/folder"}},
        {"a word longer than the line", "abcdefghijkl", 5, {"abcde", "fghij", "kl"}},
        {"a UTF-8 letter is not split", "ab\xC3\xA9\xC3\xA9\xC3\xA9", 5, {"ab\xC3\xA9", "\xC3\xA9\xC3\xA9"}},
        {"a 160-character folder",
         "tessarin: the game's files are not all in " + path + " (SUNDRY.EXE, ...)",
         60,
         {}},
    };
    for (const Case& c : cases) {
        std::string wrapped = host_wrap_box_text(c.text, c.columns);
        if (!c.expected.empty()) {
            EXPECT_EQ(lines_of(wrapped), c.expected) << c.label;
        }
        for (const std::string& line : lines_of(wrapped))
            EXPECT_LE(line.size(), static_cast<size_t>(c.columns)) << c.label << ": " << line;
        EXPECT_EQ(squeezed(wrapped), squeezed(c.text)) << c.label;
        EXPECT_EQ(wrapped.back() == '\n', c.text.back() == '\n') << c.label;
    }
}

TEST(StartBox, ItsColumnsFitTheScreen)
{
    // The box's frame and its widest glyphs: 78 pixels, 17 a column.
    for (int width : {640, 800, 1024, 1280}) {
        int columns = host_box_columns(width);
        EXPECT_LE(78 + 17 * columns, width) << width;
        EXPECT_GT(78 + 17 * (columns + 1), width) << width;
    }
    EXPECT_EQ(host_box_columns(100), 20);
    EXPECT_EQ(host_box_columns(3840), 100);
}

// Sets variables for one case and puts back what was there.
class Environment {
  public:
    void set(const char* name, const char* value)
    {
        const char* old = os_getenv(name);
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            os_setenv(name, value);
        else
            os_unsetenv(name);
    }
    ~Environment()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->was_set)
                os_setenv(it->name.c_str(), it->value.c_str());
            else
                os_unsetenv(it->name.c_str());
        }
    }

  private:
    struct Saved {
        std::string name;
        bool was_set;
        std::string value;
    };
    std::vector<Saved> saved_;
};

TEST(StartBox, ShowsOnlyWhereADriverDrawsOnADisplay)
{
    struct Case {
        const char* driver; // SDL's, once it runs; null before
        const char* chosen; // SDL_VIDEODRIVER
        const char* display;
        const char* wayland;
        bool shows;
        bool shows_on_windows; // where Windows' own driver has its desktop
    };
    const Case cases[] = {
        {"x11", nullptr, nullptr, nullptr, true, true},
        {"wayland", nullptr, nullptr, nullptr, true, true},
        {"windows", nullptr, nullptr, nullptr, false, true},
        {"dummy", nullptr, ":5", "wayland-0", false, false},
        {"offscreen", nullptr, ":5", nullptr, false, false},
        {"evdev", nullptr, ":5", nullptr, false, false},
        {"KMSDRM", nullptr, ":5", nullptr, false, false},
        {"", nullptr, ":5", nullptr, false, false},
        {nullptr, nullptr, ":5", nullptr, true, true},
        {nullptr, nullptr, nullptr, "wayland-0", true, true},
        {nullptr, nullptr, nullptr, nullptr, false, true},
        {nullptr, nullptr, "", "", false, true},
        {nullptr, "dummy", ":5", "wayland-0", false, false},
        {nullptr, "offscreen", ":5", nullptr, false, false},
        {nullptr, "evdev", ":5", nullptr, false, false},
        {nullptr, "x11", nullptr, "wayland-0", false, false},
        {nullptr, "x11", ":5", nullptr, true, true},
        {nullptr, "wayland", ":5", nullptr, false, false},
        {nullptr, "wayland,x11", ":5", nullptr, true, true},
        {nullptr, "offscreen,x11", ":5", nullptr, false, false},
        {nullptr, "windows", nullptr, nullptr, false, true},
        {nullptr, "windows,x11", ":5", nullptr, true, true},
        {nullptr, "dummy,windows", nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        Environment environment;
        environment.set("SDL_VIDEODRIVER", c.chosen);
        environment.set("DISPLAY", c.display);
        environment.set("WAYLAND_DISPLAY", c.wayland);
        environment.set("WAYLAND_SOCKET", nullptr);
        EXPECT_EQ(host_box_can_show(c.driver), OS_WINDOWS ? c.shows_on_windows : c.shows)
            << (c.driver ? c.driver : "(before SDL)") << " SDL_VIDEODRIVER=" << (c.chosen ? c.chosen : "-")
            << " DISPLAY=" << (c.display ? c.display : "-")
            << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "-");
    }
}

} // namespace
