// The failing start's box: SDL's own box, shown through os_show_box, which
// on Linux runs it in a process group of its own that the run can end
// (SDL's X11 box comes from a child it forks and waits for, deaf to
// signals and alive after its parent), and on Windows in the run itself.
#include "host/start_box.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "os/os.h"

namespace {

// SDL's X11 box: 46 pixels around the text, in a 12-point font; at
// 100 dpi, the finest of X's bitmap fonts, its widest glyphs (W, M) take
// up to 17 pixels.
constexpr int BOX_FRAME_PX = 46 + 32;
constexpr int GLYPH_PX = 17;
constexpr int COLUMNS_MIN = 20;
// Lines longer than this are hard to read, whatever the screen.
constexpr int COLUMNS_MAX = 100;
// Windows: Wine's box (comctl32's task dialog) is 240 dialog units wide
// whatever its text; in its 8-point Tahoma the text beside the icon has
// 349 pixels, where the widest glyphs (W, M) take 11. A longer line it
// breaks again at its blanks, and one with none it clips. Windows' own box
// (the older one: the program has no manifest for the newer) takes the
// lines as they come.
constexpr int WINDOWS_BOX_TEXT_PX = 349;
constexpr int WINDOWS_GLYPH_PX = 11;

bool set(const char* name)
{
    const char* value = os_getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool has_display(const char* driver)
{
    // Windows' own driver always has its desktop.
    if (SDL_strcasecmp(driver, "windows") == 0)
        return OS_WINDOWS;
    if (SDL_strcasecmp(driver, "x11") == 0)
        return set("DISPLAY");
    if (SDL_strcasecmp(driver, "wayland") == 0)
        return set("WAYLAND_DISPLAY") || set("WAYLAND_SOCKET");
    return false;
}

// Shows the box, in the process os_show_box chose.
void show_box(const char* text)
{
    // Where SDL finds no display, its box would fall back on another way
    // (zenity) that prints its own failure.
    host_choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !host_box_can_show(SDL_GetCurrentVideoDriver()))
        return;
    SDL_Rect screen;
    int width = 1024;
    if (SDL_GetDisplayUsableBounds(0, &screen) == 0 && screen.w > 0)
        width = screen.w;
    std::string wrapped = host_wrap_box_text(text, host_box_columns(width));
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Kestrune", wrapped.c_str(), nullptr);
}

// Where a broken line may end: at a blank or after a separator inside a
// path (either of Windows' two; not an option's "[/NT]" or "|/AR"), never
// inside a UTF-8 character.
size_t break_at(const std::string& line, size_t from, size_t columns)
{
    for (size_t at = columns; at > from; --at) {
        if (line[at] == ' ')
            return at;
        if (at >= from + 2 && os_is_separator(line[at - 1]) && !std::strchr(" [|(", line[at - 2]))
            return at;
    }
    size_t at = columns;
    while (at > from + 1 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
        --at;
    return at;
}

bool has_two_words(const std::string& text)
{
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    return first != std::string::npos && text.find(' ', first) < last;
}

} // namespace

bool host_box_can_show(const char* driver)
{
    if (driver != nullptr)
        return SDL_strcasecmp(driver, "x11") == 0 || SDL_strcasecmp(driver, "wayland") == 0 ||
               (OS_WINDOWS && SDL_strcasecmp(driver, "windows") == 0);
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen == nullptr || chosen[0] == '\0')
        return has_display("windows") || has_display("x11") || has_display("wayland");
    // The first of the user's list that can start is SDL's.
    std::string list = chosen;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        std::string name = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (has_display(name.c_str()))
            return true;
        if (host_video_shows_nothing(name.c_str()))
            return false;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

std::string host_wrap_box_text(const std::string& text, int columns)
{
    const size_t width = static_cast<size_t>(columns > 1 ? columns : 1);
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        bool newline = end != std::string::npos;
        std::string line = text.substr(start, newline ? end - start : std::string::npos);
        start = newline ? end + 1 : text.size();
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || indent >= width / 2)
            indent = 0;
        while (line.size() > width) {
            size_t at = break_at(line, indent, width);
            // A lone word left for the last line takes the word before it
            // along, where both fit and the line broken keeps two words.
            size_t tail = line.find_first_not_of(' ', at);
            size_t before = line.rfind(' ', at - 1);
            if (tail != std::string::npos && line.find(' ', tail) == std::string::npos &&
                before != std::string::npos && before > indent &&
                indent + line.size() - before - 1 <= width &&
                has_two_words(line.substr(indent, before - indent)))
                at = before;
            out.append(line, 0, at);
            out += '\n';
            size_t rest = line.find_first_not_of(' ', at);
            line = rest == std::string::npos ? "" : std::string(indent, ' ') + line.substr(rest);
        }
        out += line;
        if (newline)
            out += '\n';
    }
    return out;
}

int host_box_columns(int screen_width)
{
    int columns = (screen_width - BOX_FRAME_PX) / GLYPH_PX;
    columns = columns < COLUMNS_MIN ? COLUMNS_MIN : columns > COLUMNS_MAX ? COLUMNS_MAX : columns;
    if (OS_WINDOWS)
        columns = std::min(columns, WINDOWS_BOX_TEXT_PX / WINDOWS_GLYPH_PX);
    return columns;
}

void host_box_hold_signals()
{
    os_hold_end_signals();
}

void host_show_start_box(const char* text, const char* driver)
{
    if (!host_box_can_show(driver))
        return;
    os_show_box(show_box, text);
}

void host_choose_video_drivers()
{
    const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (chosen != nullptr && chosen[0] != '\0')
        return;
    // libwayland's own rules for finding its socket.
    const char* display = os_getenv("WAYLAND_DISPLAY");
    const char* runtime = os_getenv("XDG_RUNTIME_DIR");
    if (set("WAYLAND_SOCKET") || (display != nullptr && display[0] == '/') ||
        (runtime != nullptr && runtime[0] == '/'))
        return;
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || SDL_strcasecmp(name, "wayland") == 0)
            continue;
        if (!list.empty())
            list += ',';
        list += name;
    }
    // Over an empty SDL_VIDEODRIVER, which would keep SDL's own choice.
    if (!list.empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, list.c_str(), SDL_HINT_OVERRIDE);
}
