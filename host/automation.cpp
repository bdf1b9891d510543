// present_frame and the automation that hangs on it: memory dumps, scripted
// key words and scan codes, screenshots, the frame limit; and in the
// presentation, picture dumps and key taps.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "machine/programs/host_seam.h"
#include "os/os.h"

// Fires scripted actions when a counter reaches the number in a script entry. Two counters are in
// use: host_present_frame advances frame_count and drives the dumps, keys, scan codes, screenshots
// and limit, while present_count, only read and reset here, drives pictures and taps. The scripts
// come from environment variables through the two load functions, and an empty one does nothing.
// host_present_wants_picture and host_present_automation must see the same present_count to agree
// on a picture.
int32_t frame_count = 0;
int32_t present_count = 0;
// Negative means no limit.
int32_t frame_limit = -1;

namespace {

std::vector<PeekScriptEntry> peek_script;
std::vector<KeyScriptEntry> key_script;
std::vector<ScanScriptEntry> scan_script;
std::vector<FrameScriptEntry> shot_script;
std::vector<FrameScriptEntry> picture_script;
std::vector<TapScriptEntry> tap_script;

void script_message(const char* message)
{
    std::fprintf(stderr, "tessarin: %s\n", message);
}

void dump_memory(const PeekScriptEntry& entry, int32_t frame)
{
    std::fprintf(stderr, "peek %ld %04X:%04X", static_cast<long>(frame), entry.segment, entry.offset);
    // The offset wraps inside its segment: four bytes from FFFEh are FFFEh, FFFFh, 0000h and
    // 0001h.
    for (uint32_t i = 0; i < entry.count; ++i)
        std::fprintf(stderr, " %02X", *pc_mem(entry.segment, static_cast<uint16_t>(entry.offset + i)));
    std::fputc('\n', stderr);
}

void screenshot(int32_t frame)
{
    char path[32];
    std::snprintf(path, sizeof path, "%ld.ppm", static_cast<long>(frame));
    // Static to keep a whole frame off the stack; each screenshot overwrites it.
    static uint32_t argb[FRAME_PIXELS];
    host_frame_to_argb(host_indexed_frame(), argb);
    host_write_ppm(path, argb);
    if (os_getenv("TESSARIN_DEBUGVGA"))
        host_vga_dump(stderr, frame);
}

// Queues a key press and its release together as SDL events. The "alt+" prefix, in either case,
// only sets the modifier on both events; no event for the Alt key itself is sent.
void push_tap(const TapScriptEntry& tap)
{
    const char* name = tap.name;
    bool alt = SDL_strncasecmp(name, "alt+", 4) == 0;
    if (alt)
        name += 4;
    SDL_Scancode scancode = SDL_GetScancodeFromName(name);
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.repeat = 0;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&event);
    event.type = SDL_KEYUP;
    event.key.state = SDL_RELEASED;
    SDL_PushEvent(&event);
}

} // namespace

void host_automation_load()
{
    peek_script = host_parse_peeks(os_getenv("TESSARIN_PEEK"), script_message);
    key_script = host_parse_keys(os_getenv("TESSARIN_KEYS"), script_message);
    scan_script = host_parse_scans(os_getenv("TESSARIN_SCANS"), script_message);
    shot_script = host_parse_frames_list(os_getenv("TESSARIN_SHOTS"), "TESSARIN_SHOTS", script_message);
    tap_script = host_parse_taps(os_getenv("TESSARIN_TAPS"), script_message);
    // A key SDL does not know would tap nothing.
    for (size_t i = 0; i < tap_script.size(); ++i) {
        const char* name = tap_script[i].name;
        const char* key = SDL_strncasecmp(name, "alt+", 4) == 0 ? name + 4 : name;
        // One unknown name drops the whole tap script, so push_tap is left with names that have a
        // scancode.
        if (SDL_GetScancodeFromName(key) == SDL_SCANCODE_UNKNOWN) {
            std::fprintf(stderr,
                         "tessarin: TESSARIN_TAPS: entry %zu, \"%ld:%s\", names no key SDL knows: the script "
                         "is not used\n",
                         i + 1, static_cast<long>(tap_script[i].number), name);
            tap_script.clear();
            break;
        }
    }
}

void host_pictures_load()
{
    picture_script =
        host_parse_frames_list(os_getenv("TESSARIN_PICTURES"), "TESSARIN_PICTURES", script_message);
}

void host_present_frame(void*)
{
    // Counted before the scripts are compared, so after a reset the first frame is 1.
    int32_t f = ++frame_count;
    // Dumps come first and show memory before this frame's keys are delivered.
    for (const PeekScriptEntry& entry : peek_script) {
        if (entry.frame == f)
            dump_memory(entry, f);
    }
    // Compared with >= so that a release whose frame has gone by still happens; a negative frame
    // means none is due.
    if (injected_release_frame >= 0 && f >= injected_release_frame)
        host_release_injected_key();
    for (const KeyScriptEntry& entry : key_script) {
        if (entry.frame == f) {
            host_key_ring_append(entry.word);
            // One key word a frame: a second entry for the same frame is dropped. Scan codes below
            // have no such stop, so a press and a release may share a frame, in script order.
            break;
        }
    }
    for (const ScanScriptEntry& entry : scan_script) {
        if (entry.frame == f)
            bios_module_keyboard_scan(entry.code, entry.extended, entry.make);
    }
    for (const FrameScriptEntry& entry : shot_script) {
        if (entry.frame == f) {
            screenshot(f);
            break;
        }
    }
    // Tested after the dumps and screenshots, so those of the last frame are still made.
    if (frame_limit >= 0 && f >= frame_limit)
        host_shutdown(0);
    host_present();
    host_pump_events();
}

bool host_present_wants_picture()
{
    for (const FrameScriptEntry& entry : picture_script) {
        if (entry.frame == present_count)
            return true;
    }
    return false;
}

void host_present_automation()
{
    int32_t p = present_count;
    for (const FrameScriptEntry& entry : picture_script) {
        if (entry.frame == p) {
            char path[32];
            std::snprintf(path, sizeof path, "pic-%ld.ppm", static_cast<long>(p));
            host_write_ppm(path, frame_pixels);
            // One file is enough, as a second entry would write the same name; taps that share a
            // number are all sent.
            break;
        }
    }
    for (const TapScriptEntry& entry : tap_script) {
        if (entry.number == p)
            push_tap(entry);
    }
}

void host_automation_reset()
{
    // With both counters at zero and the scripts empty, nothing fires until they are loaded again.
    frame_count = 0;
    present_count = 0;
    frame_limit = -1;
    peek_script.clear();
    key_script.clear();
    scan_script.clear();
    shot_script.clear();
    picture_script.clear();
    tap_script.clear();
}
