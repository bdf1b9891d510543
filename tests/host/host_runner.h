// Runs the real host in a child process with a stand-in for the machine's
// run entry: arguments, environment and folder as given, standard error
// captured, the exit code returned. On POSIX the child is forked
// (host_runner_posix.cpp); Windows has no fork, and the child is the test
// binary run again up to the same run (host_runner_windows.cpp).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "machine/pc/host_interface.h"
#include "os/os.h"

constexpr int HOST_RUN_TIMED_OUT = -2;

// The usage text word for word, as the program prints it.
inline constexpr char HOST_USAGE_TEXT[] =
    "usage: tessarin GAMEDIR [/NT] [/NJ] [/AA|/AR|/AI|/AT|/AN]\n"
    "  GAMEDIR: the game's files (the original floppy's; without it, the program's folder if the game "
    "is there)\n"
    "  /NT: no title; /NJ: no joystick; the sound: /AA the AdLib's (the default), /AR the MT-32's, "
    "/AI the IBM speaker's, /AT Tandy's, /AN none\n";

struct HostRun {
    int exit_code = -1;
    std::string err;
};

// The game as the test plays it; runs in the child, inside host_main.
using StubGame = std::function<int(HostInterface*)>;

class HostRunner {
  public:
    HostRunner();
    ~HostRunner();
    HostRunner(const HostRunner&) = delete;
    HostRunner& operator=(const HostRunner&) = delete;

    // The child's current folder, a fresh temporary one.
    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return os_join(folder_, name); }
    void write_file(const std::string& name, const std::string& bytes) const;
    // A folder in the child's (relative, one level after another), for the
    // run to find: on Windows the run's child replays the test, and finds
    // it as the parent made it. Made again, it stays.
    std::string make_folder(const std::string& relative) const;
    std::string read_file(const std::string& name) const;

    void set_env(const std::string& name, const std::string& value) { env_.emplace_back(name, value); }
    void set_game(StubGame game) { game_ = std::move(game); }
    // The child gives up root for this user id, so files it may not read
    // are unreadable also when the tests run as root (POSIX).
    void set_user(unsigned user) { user_ = static_cast<int>(user); }
    // Whether this process is a run's child replaying the test up to its
    // run (Windows): a program the test starts beside the host is the
    // parent's, which lives through the run; the child starts none.
    static bool replaying();

    // argv[0] is added. A host still running after the seconds is killed
    // (a test failure, exit code HOST_RUN_TIMED_OUT; on POSIX: Windows'
    // child is left to the test's own time limit).
    HostRun run(const std::vector<std::string>& arguments, int seconds = 60);
    // The same in two halves, for a test that acts while the host runs
    // (POSIX: the child's process id; on Windows the run has ended when
    // start returns).
    int start(const std::vector<std::string>& arguments);
    HostRun wait(int child, int seconds = 60);

  private:
    // In the child, standard error already in .stderr: the host's run.
    [[noreturn]] void enter_host(const std::vector<std::string>& arguments) const;

    std::string folder_;
    std::vector<std::pair<std::string, std::string>> env_;
    StubGame game_;
    int user_ = -1;
    int runs_ = 0; // started so far
};

// The stub's own report lines, as the game would print them.
void stub_say(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Mode 13h: a test card of 16 vertical bars, colour i with DAC entry i.
void stub_draw_card(int colour_offset = 0);
