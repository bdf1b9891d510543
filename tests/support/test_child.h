// This test binary run once more as a second process with a role, for the
// rules that need another live or killed copy of this program (fork has no
// Windows form):
//   {"wait"}            lives until it is killed;
//   {"write", TARGET}   begins a safe write of TARGET, says its temporary's
//                       name on a line with the first bytes written, and
//                       waits to be killed in the middle of the write;
//   {"hold", PATH}      opens the file to read, as any program does, says
//                       "open" on a line, and keeps it open.
//   {"desktop"}         connects to the desktop, says "desktop" on a line
//                       and lives until it is killed: while it does, the
//                       desktop's own process (Windows) holds none of the
//                       tests' files (os_use_desktop). Started by the
//                       script that runs the tests, with any parent id.
// A child ends by itself when this process is gone. The tests' main runs
// the role before GoogleTest reads the arguments.
#pragma once

#include <string>
#include <vector>

#include "os/os.h"

class TestChild {
  public:
    // program: this binary, or a copy of it (the file of another program).
    explicit TestChild(const std::vector<std::string>& role, const std::string& program = os_program_path());
    ~TestChild();
    TestChild(const TestChild&) = delete;
    TestChild& operator=(const TestChild&) = delete;

    // -1 where it could not be started.
    long pid() const { return child_.pid; }
    // The next line it says; "" at its end.
    std::string line();
    // Ends it at once, as a crash would, and waits for it.
    void kill();

    // This binary copied into the folder under another program's name.
    static std::string copy_of_this_program(const std::string& folder);

  private:
    OsChild child_;
};

// Where the arguments name a role, runs it and gives its exit code; else -1.
int test_child_role(int argc, char** argv);
