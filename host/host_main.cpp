// Start-up: the game's folder, the environment, the settings, the seed and
// the sound card, SDL with the joystick, audio device and window; then the
// machine's run; and the one end sequence every way out of the program runs.
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "host/cheat_flags.h"
#include "host/cheats.h"
#include "host/game_check.h"
#include "host/host.h"
#include "host/menu.h"
#include "host/mt32.h"
#include "host/start_box.h"
#include "machine/pc/game_files.h"
#include "machine/pc/pc_facts.h"
#include "machine/pc/user_file.h"
#include "machine/programs/host_seam.h"
#include "machine/programs/module_links.h"
#include "machine/programs/realm_files.h"
#include "os/os.h"

HostSettings host_settings;
HostInterface host_record;
bool fast_mode = false;
bool joystick_switch = true;
char game_dir[GAMEDIR_MAX];
char cfg_path[SETTINGS_PATH_MAX];
SDL_Window* host_window = nullptr;
SDL_Renderer* host_renderer = nullptr;
SDL_AudioDeviceID audio_device = 0;

namespace {

const char USAGE[] =
    "usage: tessarin GAMEDIR [/NT] [/NJ] [/AA|/AR|/AI|/AT|/AN]\n"
    "  GAMEDIR: the game's files (the original floppy's; without it, the program's folder if the game "
    "is there)\n"
    "  /NT: no title; /NJ: no joystick; the sound: /AA the AdLib's (the default), /AR the MT-32's, "
    "/AI the IBM speaker's, /AT Tandy's, /AN none\n";

constexpr int ARGUMENTS_MAX = 64;
char* arguments[ARGUMENTS_MAX];
MenuContext menu_context;
bool sdl_started = false;
int run_result = 0;
bool game_started = false;

void message(const char* text)
{
    std::fprintf(stderr, "tessarin: %s\n", text);
}

bool is_folder(const char* path)
{
    return os_is_folder(path);
}

// The exit code of the box being shown, or -1: a request to end the run
// then ends it at once with that code.
std::atomic<int> box_exit_code{-1};

// The terminal's request to end the run (Windows): the game's own quit,
// whose end sequence finishes the recordings, as SDL makes of SIGINT and
// SIGTERM on Linux.
bool end_requested()
{
    int code = box_exit_code.load();
    if (code >= 0)
        std::_Exit(code);
    if (!sdl_started)
        return false;
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    return SDL_PushEvent(&quit) == 1;
}

void show_box_then_exit(const char* text, const char* driver, int exit_code)
{
    box_exit_code = exit_code;
    host_show_start_box(text, driver);
    std::exit(exit_code);
}

bool same_option(const char* argument, const char* option)
{
    return SDL_strcasecmp(argument, option) == 0;
}

bool is_sound_option(const char* argument)
{
    return (argument[0] == '-' || argument[0] == '/') && (argument[1] == 'A' || argument[1] == 'a') &&
           argument[2] != '\0';
}

bool is_known_option(const char* argument)
{
    return same_option(argument, "/NT") || same_option(argument, "/NJ") || same_option(argument, "/J") ||
           is_sound_option(argument);
}

// Asks for the usage text: a user's usual ways, from DOS or from Unix.
bool is_help_option(const char* argument)
{
    return same_option(argument, "--help") || same_option(argument, "-h") || same_option(argument, "-?") ||
           same_option(argument, "/?") || same_option(argument, "/h");
}

[[noreturn]] void usage_exit()
{
    std::fputs(USAGE, stderr);
    std::exit(2);
}

bool holds_game(const char* folder)
{
    char path[SETTINGS_PATH_MAX];
    for (const char* name : {"OVERTURE.EXE", "overture.exe"}) {
        int n = std::snprintf(path, sizeof path, "%s%c%s", folder, OS_SEPARATOR, name);
        if (n < 0 || n >= static_cast<int>(sizeof path))
            continue;
        FILE* file = mod_open_regular_file(path);
        if (file) {
            std::fclose(file);
            return true;
        }
    }
    return false;
}

// The game's folder when the first argument does not give it: the
// program's folder, then the current one.
bool search_game_folder()
{
    char* base = SDL_GetBasePath();
    const char* candidates[2] = {base, "."};
    bool found = false;
    for (const char* candidate : candidates) {
        if (!candidate || found)
            continue;
        size_t length = std::strlen(candidate);
        if (length >= GAMEDIR_MAX)
            continue;
        std::memcpy(game_dir, candidate, length + 1);
        if (length > 1 && (game_dir[length - 1] == '/' || game_dir[length - 1] == '\\'))
            game_dir[length - 1] = '\0';
        found = holds_game(game_dir);
    }
    SDL_free(base);
    return found;
}

void finish_recordings()
{
    host_wav_finish();
    host_midi_finish();
}

// A start that fails before the game runs, or whose game files are not
// there, records nothing worth the last recording of that name.
void discard_recordings()
{
    host_wav_discard();
    host_midi_discard();
}

// The run entry's -1: the game's files, when one of them fails, with the
// first that does, why and what to do; otherwise the game itself ended
// without a code. Gives the lines for the box, or nothing.
std::string report_missing_files(bool files_missing, const GameFilesFault& fault)
{
    if (!files_missing) {
        std::fputs("tessarin: the game ended without reporting an exit code\n", stderr);
        return "";
    }
    char text[1400];
    std::snprintf(text, sizeof text,
                  "tessarin: the game's files are not all in %s (SUNDRY.EXE, NAUDIO.MRV, PIXELDRV.EXE, "
                  "GLYPHS.MRV, OVERTURE.EXE, ...)\n",
                  arguments[1]);
    std::string lines = text;
    lines += "tessarin: " + fault.what;
    if (!fault.file.empty())
        lines += mod_file_remedy_end(fault.state, arguments[1]);
    lines += "\n";
    if (fault.only_the_sound)
        lines += "tessarin: /AN runs the game without its sound\n";
    std::fputs(lines.c_str(), stderr);
    return lines;
}

void fill_interface(const std::tm& start)
{
    host_record.present_frame = host_present_frame;
    host_record.now_us = host_now_us;
    host_record.sleep_until = host_sleep_until;
    host_record.idle_until = host_idle_until;
    host_record.key_available = host_key_available;
    host_record.key_read = host_key_read;
    host_record.year = start.tm_year + 1900;
    host_record.month = start.tm_mon + 1;
    host_record.day = start.tm_mday;
    host_record.hour = start.tm_hour;
    host_record.minute = start.tm_min;
    host_record.second = start.tm_sec;
    host_record.hundredths = 0;
    host_record.game_folder = arguments[1];
    host_record.no_title = host_settings.skip_title ? 1 : 0;
    host_record.user_data = nullptr;
    int32_t sound = host_settings.sound;
    host_record.sound_letter = "ARITN"[sound >= 0 && sound <= 4 ? sound : 0];
    host_record.sound_out = host_sound_out;
    host_record.midi_out = host_midi_out;
    host_record.joystick_read = host_joystick_read;
    host_record.fast_poll_hint = fast_mode ? host_fast_poll_hint : nullptr;
    joystick_switch = host_settings.enable_joystick != 0;
}

} // namespace

void host_reset()
{
    host_settings_defaults(&host_settings);
    host_record = HostInterface{};
    fast_mode = false;
    joystick_switch = true;
    game_dir[0] = '\0';
    cfg_path[0] = '\0';
    host_window = nullptr;
    host_renderer = nullptr;
    audio_device = 0;
    std::memset(arguments, 0, sizeof arguments);
    menu_context = MenuContext{};
    sdl_started = false;
    run_result = 0;
    game_started = false;
    host_keyboard_reset();
    host_automation_reset();
    host_events_reset();
    host_joystick_reset();
    host_present_reset();
    host_sound_reset();
    host_menu_reset();
    host_cheats_reset();
    cheat_menu_block = CheatMenuBlock{};
    host_midi_discard();
    host_mt32_reset();
}

void host_apply_settings(int flags)
{
    if (flags & MENU_APPLY_CHEATS)
        host_cheats_from_menu(&cheat_menu_block, &cheat_flags);
    if ((flags & MENU_APPLY_FULLSCREEN) && host_window) {
        host_set_fullscreen(host_settings.start_fullscreen != 0);
        host_present_redraw();
    }
    if (flags & MENU_APPLY_VIDEO)
        host_video_setup();
}

void host_shutdown(int exit_code)
{
    host_menu_close();
    GameFilesFault fault;
    bool files_missing =
        run_result < 0 && host_game_files_fault(arguments[1], host_record.sound_letter, &fault);
    if (game_started && !files_missing)
        finish_recordings();
    else
        discard_recordings();
    if (audio_device) {
        SDL_CloseAudioDevice(audio_device);
        audio_device = 0;
    }
    std::string box;
    if (files_missing)
        host_box_hold_signals();
    if (run_result < 0)
        box = report_missing_files(files_missing, fault);
    // A program's file error names only what the program was reading; the
    // user also needs the game file to replace.
    if (run_result == MODULE_EXIT_FILE_ERROR)
        std::fputs(host_game_file_to_replace(arguments[1], host_record.sound_letter).c_str(), stderr);
    // The box comes after SDL has closed the window and the display: no
    // empty game window stands behind it, nor stays after a kill.
    const char* current = sdl_started ? SDL_GetCurrentVideoDriver() : nullptr;
    std::string driver = current ? current : "";
    if (sdl_started)
        SDL_Quit();
    std::fflush(stderr);
    if (!box.empty())
        show_box_then_exit(box.c_str(), driver.c_str(), exit_code);
    std::exit(exit_code);
}

void host_main(int argc, char** raw_argv, RunGameEntry run_game)
{
    os_attach_console();
    // Past a file-size limit a write fails, as on a full disk, instead of
    // the signal ending the game in the middle of a save.
    os_ignore_file_size_signal();
    os_on_end_request(end_requested);
    // The real clock's 70 frames a second need sleeps finer than Windows'
    // default 15.6 ms.
    os_fine_timer();

    // The arguments in UTF-8, whatever the system gave.
    static std::vector<std::string> utf8_arguments;
    static std::vector<char*> pointers;
    utf8_arguments = os_arguments(argc, raw_argv);
    pointers.clear();
    for (std::string& argument : utf8_arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    argc = static_cast<int>(utf8_arguments.size());
    char** argv = pointers.data();

    // 1. The game's folder. A request for help, or a first argument that
    // looks like an option none of ours is, gets the usage text before
    // anything is started; one beginning with '/' is a path.
    for (int i = 1; i < argc; ++i) {
        if (is_help_option(argv[i]) && !is_folder(argv[i]))
            usage_exit();
    }
    if (argc >= 2 && argv[1][0] == '-' && !is_known_option(argv[1]) && !is_folder(argv[1]))
        usage_exit();
    int count = 0;
    if (argc >= 2 && (is_folder(argv[1]) || !is_known_option(argv[1]))) {
        for (int i = 0; i < argc && i < ARGUMENTS_MAX - 1; ++i)
            arguments[count++] = argv[i];
    } else {
        if (!search_game_folder()) {
            std::fputs(USAGE, stderr);
            show_box_then_exit(USAGE, nullptr, 2);
        }
        arguments[count++] = argc > 0 ? argv[0] : const_cast<char*>("tessarin");
        arguments[count++] = game_dir;
        for (int i = 1; i < argc && count < ARGUMENTS_MAX - 1; ++i)
            arguments[count++] = argv[i];
    }
    arguments[count] = nullptr;

    // 2-5. The environment.
    host_automation_load();
    const char* cheats = os_getenv("TESSARIN_CHEATS");
    if (cheats && cheats[0] != '\0')
        host_parse_cheats(cheats, &cheat_flags, message);
    host_pictures_load();
    if (const char* frames = os_getenv("TESSARIN_FRAMES"))
        frame_limit = host_parse_frame_limit(frames, message);
    fast_mode = os_getenv("TESSARIN_FAST") != nullptr;

    // 6. The time and the settings.
    std::time_t now = std::time(nullptr);
    std::tm start{};
    if (std::tm* local = std::localtime(&now))
        start = *local;
    host_settings_defaults(&host_settings);
    cfg_path[0] = '\0';
    if (fast_mode) {
        start = std::tm{};
        start.tm_year = 89;
        start.tm_mon = 9;
        start.tm_mday = 25;
        start.tm_hour = 12;
    } else {
        char* base = SDL_GetBasePath();
        host_settings_load(&host_settings, base, arguments[1], cfg_path);
        SDL_free(base);
    }
    // What copies killed while they wrote left behind goes now, not at the
    // next write of its file; without a settings file (fast mode) the
    // settings' temporaries are not touched either.
    dos_realm_remove_stale_temporaries(arguments[1], "Tessarin.cfg");
    if (cfg_path[0] != '\0')
        pc_user_file_remove_stale(cfg_path, ".tmp");

    // 7. The interface record.
    fill_interface(start);

    // 8. The seed.
    // A TESSARIN_SEED that is no number is named and the seed chosen as
    // without it.
    const char* seed = os_getenv("TESSARIN_SEED");
    uint64_t given = 0;
    if (seed && host_parse_seed(seed, &given, message))
        host_record.random_seed = given;
    else if (fast_mode)
        host_record.random_seed = 0;
    else if (host_settings.random_seed_from_clock)
        host_record.random_seed = static_cast<uint64_t>(now);
    else
        host_record.random_seed = host_settings.random_seed;
    std::fprintf(stderr, "tessarin: random seed %llu (TESSARIN_SEED=%llu repeats it)\n",
                 static_cast<unsigned long long>(host_record.random_seed),
                 static_cast<unsigned long long>(host_record.random_seed));

    // 9-10. The options.
    for (int i = 2; i < count; ++i) {
        const char* argument = arguments[i];
        if (same_option(argument, "/NT"))
            host_record.no_title = 1;
        else if (same_option(argument, "/NJ"))
            joystick_switch = false;
        else if (same_option(argument, "/J"))
            joystick_switch = true;
        else if (is_sound_option(argument))
            host_record.sound_letter =
                static_cast<char>(std::toupper(static_cast<unsigned char>(argument[2])));
    }
    if (!std::strchr("ITARN", host_record.sound_letter) || host_record.sound_letter == '\0') {
        std::fputs(
            "tessarin: the reconstruction has the AdLib's sound driver (/AA), the IBM speaker's (/AI), "
            "Tandy's (/AT), the MT-32's (/AR) or none (/AN)\n",
            stderr);
        host_record.sound_letter = 'A';
    }

    // 11-12. The MIDI recording and the MT-32.
    if (const char* midi = os_getenv("TESSARIN_MIDI"))
        host_midi_open(midi);
    if (host_record.sound_letter == 'R' && !host_mt32_open(&host_settings, arguments[1]))
        host_record.sound_letter = 'A';

    // 13. SDL; the sound is started on its own so that a system without
    // one still plays the game, silent.
    host_choose_video_drivers();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "tessarin: %s\n", SDL_GetError());
        discard_recordings();
        std::exit(1);
    }
    sdl_started = true;
    host_headless = host_video_shows_nothing(SDL_GetCurrentVideoDriver());
    bool audio_started = false;
    if (host_record.sound_letter != 'N') {
        audio_started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!audio_started)
            std::fprintf(stderr, "tessarin: no sound: %s\n", SDL_GetError());
    }
    pc_set_fatal_callback(finish_recordings);

    // 14. The joystick.
    const char* joy = os_getenv("TESSARIN_JOY");
    joystick_script_given = joy != nullptr;
    if (joy)
        joystick_script = host_parse_joy(joy, message);
    else if (joystick_switch && SDL_NumJoysticks() > 0)
        host_joystick_open(0, true);
    if (!joystick_switch)
        host_record.joystick_read = nullptr;

    // 15. The audio device.
    if (audio_started && !fast_mode) {
        SDL_AudioSpec wanted;
        SDL_zero(wanted);
        wanted.freq = static_cast<int>(OUTPUT_RATE);
        wanted.format = AUDIO_S16LSB;
        wanted.channels = 2;
        wanted.samples = 1024;
        audio_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (audio_device)
            host_audio_queue.pause(audio_device, 0);
        else
            std::fprintf(stderr, "tessarin: no sound: %s\n", SDL_GetError());
    }

    // 16. The WAV recording.
    if (const char* wav = os_getenv("TESSARIN_WAV"))
        host_wav_open(wav);

    // 17-18. The window and the renderer; without vertical sync, since the
    // machine's own deadline paces the frames. A window nobody can see gets
    // no renderer. The full screen comes after, as Alt+Enter makes it: the
    // renderer may make the window anew. The window stays hidden until the
    // game presents its first picture: a start whose files are missing
    // shows its box with no empty game window before it.
    int width = host_settings.window_width ? host_settings.window_width : 960;
    int height = host_settings.window_height ? host_settings.window_height
                                             : (host_settings.use_correct_aspect_ratio ? 720 : 600);
    host_window = SDL_CreateWindow("Kestrune", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!host_window) {
        std::fprintf(stderr, "tessarin: cannot create the window: %s\n", SDL_GetError());
        host_shutdown(1);
    }
    if (!host_headless)
        host_renderer_open();
    if (host_settings.start_fullscreen) {
        host_set_fullscreen(true);
        SDL_ShowCursor(SDL_DISABLE);
    }

    // 19. The menu.
    menu_context.settings = &host_settings;
    menu_context.window = host_window;
    menu_context.renderer = host_renderer;
    menu_context.apply = host_apply_settings;
    menu_context.controller_state = host_controller_read;
    // A path the menu's buffer would cut names another file: none is written.
    if (std::strlen(cfg_path) < sizeof menu_context.cfg_path)
        std::memcpy(menu_context.cfg_path, cfg_path, std::strlen(cfg_path) + 1);
    menu_context.cheat_levels = &cheat_menu_block;
    host_cheats_to_menu(&cheat_flags, &cheat_menu_block);
    host_menu_init(&menu_context);

    // 20-21. The game, then the end.
    game_started = true;
    run_result = run_game(&host_record);
    if (run_result < 0)
        host_shutdown(1);
    if (run_result != 0) {
        std::fprintf(stderr, "tessarin: the game ended with exit code %d\n", run_result);
        host_shutdown(1);
    }
    host_shutdown(0);
}
