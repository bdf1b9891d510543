// The box of a start that fails: its lines fit the screen, and it shows
// only where a driver draws on a display.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "host/start_box.h"
#include "os/os.h"
#include "tests/host/host_runner.h"

namespace {

// Checks three functions of the box by calling them directly, so no window opens and no display is
// needed: host_wrap_box_text breaks the text, host_box_columns turns a screen width into a column
// count, and host_box_can_show decides from a driver name and the environment. The wrapping tests
// cut the result with lines_of to measure each line, and compare it through squeezed to see that
// no character was lost or moved. The long-path test joins the two halves, wrapping at the columns
// the screens give. The display test changes the process's own environment, so each of its cases
// puts the variables back before the next.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    // getline drops the newline it stops at, so "a\n" and "a" both give one line. A test that
    // cares about the final newline has to look at the text itself.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text's words in order, whatever the breaks.
std::string squeezed(const std::string& text)
{
    std::string out;
    // Blanks and newlines are what wrapping may add or remove. Everything else, backslashes and
    // each byte of a UTF-8 letter included, must come through in order.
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
    // Columns count bytes, not letters: in the UTF-8 case "ab" and one two-byte letter make 4, and
    // half of the next would fill the fifth. For the lone last word at 14 columns, "one two three"
    // is 13 and would fit, but "four" would then stand alone, so "three" moves down with it. At 10
    // columns the same move would leave "one" alone, so "four" stays by itself.
    const Case cases[] = {
        {"short lines stay", "one two\n  three\n", 20, {"one two", "  three"}},
        {"at the last blank", "alpha beta gamma delta", 12, {"alpha beta", "gamma delta"}},
        {"a line of exactly the columns", "abcd efgh", 9, {"abcd efgh"}},
        {"the indentation is kept",
         "  GAMEDIR: the game's files here",
         16,
         {"  GAMEDIR: the", "  game's files", "  here"}},
        {"after a slash in a path", "in /no/such/kestrune/folder", 16, {"in /no/such/", "kestrune/folder"}},
        // Windows' own separator; elsewhere a backslash is a letter.
        {"after a backslash in a path", "in C:\\no\\such\\kestrune\\folder", 16,
         OS_WINDOWS ? std::vector<std::string>{"in C:\\no\\such\\", "kestrune\\folder"}
                    : std::vector<std::string>{"in", "C:\\no\\such\\kestr", "une\\folder"}},
        {"not after an option's slash",
         "usage: tessarin [/NT] [/NJ]",
         18,
         {"usage: tessarin", "[/NT] [/NJ]"}},
        {"a lone last word takes the one before along", "one two three four", 14, {"one two", "three four"}},
        {"unless the line before would keep one word", "one three four", 10, {"one three", "four"}},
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
        // Held for the cases with an expected list too, so a wrong entry in the table that is too
        // wide also fails here.
        for (const std::string& line : lines_of(wrapped))
            EXPECT_LE(line.size(), static_cast<size_t>(c.columns)) << c.label << ": " << line;
        // Blind to blanks that were added or dropped, such as a lost indentation; the expected
        // lists catch those.
        EXPECT_EQ(squeezed(wrapped), squeezed(c.text)) << c.label;
        // Wrapping neither adds nor drops a final newline, which lines_of cannot show. No text in
        // the table is empty, as back() needs a character.
        EXPECT_EQ(wrapped.back() == '\n', c.text.back() == '\n') << c.label;
    }
}

TEST(StartBox, ItsColumnsFitTheBox)
{
    if (OS_WINDOWS) {
        // Wine's box is of one width on every screen: 349 pixels of text,
        // 11 a column.
        for (int width : {640, 800, 1024, 1280, 3840}) {
            // The two bounds together allow one answer: 31 columns take 341 of the 349 pixels, and
            // 32 would take 352.
            int columns = host_box_columns(width);
            EXPECT_LE(11 * columns, 349) << width;
            EXPECT_GT(11 * (columns + 1), 349) << width;
        }
        return;
    }
    // The box's frame and its widest glyphs: 78 pixels, 17 a column.
    for (int width : {640, 800, 1024, 1280}) {
        // The count must be the largest that fits: at 640 pixels 33 columns take 78 + 561 = 639,
        // and a 34th would make 656.
        int columns = host_box_columns(width);
        EXPECT_LE(78 + 17 * columns, width) << width;
        EXPECT_GT(78 + 17 * (columns + 1), width) << width;
    }
    // The count has a floor and a ceiling. By the sum above, 100 pixels would leave room for 1
    // column and 3840 for 221, but the answers stay at 20 and 100.
    EXPECT_EQ(host_box_columns(100), 20);
    EXPECT_EQ(host_box_columns(3840), 100);
}

// A Windows path of 200 and of 299 characters in the missing files' line,
// and the usage text, in the boxes they are shown in: every line within
// the box, every character there, a path broken after its separators, and
// no word of the usage alone on a line that another would have shared.
TEST(StartBox, LongPathsAndTheUsageInTheBoxesWidths)
{
    for (int screen : {640, 800, 1024, 1280}) {
        const int columns = host_box_columns(screen);
        SCOPED_TRACE(std::to_string(columns) + " columns");
        for (size_t length : {200u, 299u}) {
            std::string path = "C:\\Users\\Spieler";
            // Each round adds a backslash and nine of one letter, so every folder name differs and
            // finding one cannot be satisfied by another. From 16 characters, 19 rounds reach 206
            // for the length of 200; for 299 the letters run past 'z' into the signs after it.
            for (char letter = 'a'; path.size() < length; ++letter)
                path += "\\" + std::string(9, letter);
            // Cuts the overshoot to the exact length, which leaves a shorter last name: three
            // letters at 200, two at 299.
            path.resize(length);
            const std::string text =
                "tessarin: the game's files are not all in " + path + " (SUNDRY.EXE, ...)\n";
            const std::string wrapped = host_wrap_box_text(text, columns);
            EXPECT_EQ(squeezed(wrapped), squeezed(text));
            const std::vector<std::string> lines = lines_of(wrapped);
            for (const std::string& line : lines)
                EXPECT_LE(line.size(), static_cast<size_t>(columns)) << line;
            // Each of the path's names whole on a line: broken after its
            // separators only.
            if (OS_WINDOWS) {
                // Splitting at the backslash gives the names without their separators, since a
                // break may fall between a name and the next one but not inside it.
                std::stringstream names(path);
                for (std::string name; std::getline(names, name, '\\');) {
                    EXPECT_TRUE(std::any_of(
                        lines.begin(), lines.end(),
                        [&](const std::string& line) { return line.find(name) != std::string::npos; }))
                        << name << " broken in\n"
                        << wrapped;
                }
            }
        }
        for (const std::string& line : lines_of(host_wrap_box_text(HOST_USAGE_TEXT, columns))) {
            EXPECT_LE(line.size(), static_cast<size_t>(columns)) << line;
            size_t first = line.find_first_not_of(' ');
            // No blank after the first letter means one word on the line, whatever its
            // indentation. Such a word passes only when longer than half the columns: at 33
            // columns it needs at least 17 characters.
            if (first != std::string::npos && line.find(' ', first) == std::string::npos) {
                EXPECT_GT(line.size() - first, static_cast<size_t>(columns) / 2) << "alone: " << line;
            }
        }
    }
}

// Sets variables for one case and puts back what was there.
class Environment {
  public:
    // A null value removes the variable, while "" sets it to empty; the cases use both.
    void set(const char* name, const char* value)
    {
        const char* old = os_getenv(name);
        // The old value is copied before the variable changes, as the pointer may not outlive
        // that. was_set keeps a variable that was absent apart from one that was empty.
        saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
        if (value != nullptr)
            os_setenv(name, value);
        else
            os_unsetenv(name);
    }
    ~Environment()
    {
        // Goes backwards so that a name set twice ends with its first saved value, the one from
        // before this object.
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
    // With a driver running, its name decides alone: "x11" shows without DISPLAY, and "dummy" does
    // not show with one. Before that, the choice is read as a list in order: "wayland,x11" with
    // only DISPLAY set passes over wayland and shows, but "offscreen,x11" stops at offscreen,
    // which needs no display, and does not.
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
        // Made inside the loop, so its destructor restores the variables before the next case
        // saves them.
        Environment environment;
        environment.set("SDL_VIDEODRIVER", c.chosen);
        environment.set("DISPLAY", c.display);
        environment.set("WAYLAND_DISPLAY", c.wayland);
        // No case gives this one a value, so it is removed to keep one from the session running
        // the tests out of the answer.
        environment.set("WAYLAND_SOCKET", nullptr);
        EXPECT_EQ(host_box_can_show(c.driver), OS_WINDOWS ? c.shows_on_windows : c.shows)
            << (c.driver ? c.driver : "(before SDL)") << " SDL_VIDEODRIVER=" << (c.chosen ? c.chosen : "-")
            << " DISPLAY=" << (c.display ? c.display : "-")
            << " WAYLAND_DISPLAY=" << (c.wayland ? c.wayland : "-");
    }
}

} // namespace
