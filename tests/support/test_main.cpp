// The tests' main: SDL runs headless (no window, no sound device) unless
// the caller says otherwise, and on no display whatever the caller's; then
// GoogleTest runs the cases. Run as a test's second process, it plays that
// role instead; with --tessarin-case-server, it runs each case it is
// asked for alone, in a copy of itself that has run none.
//
// A death test's child that is this program started again (Windows has no
// fork) runs the test's fixture anew and dies without its destructors: the
// temporary folders it makes, and the files it holds open in them, would
// stay. Its temporary folder is therefore one of the parent's, emptied by
// the parent once each test has ended, when its children are gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "os/os.h"
#include "tests/support/game_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/test_child.h"

namespace {

constexpr char CHILDREN_VARIABLE[] = "TESSARIN_TEST_CHILDREN_TMPDIR";
constexpr char CASE_SERVER_FLAG[] = "--tessarin-case-server";

bool death_test_child(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    }
    return false;
}

// Takes the flag out of the arguments; whether it was there.
bool take_flag(int* argc, char** argv, const char* flag)
{
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) {
            for (int j = i; j < *argc; ++j)
                argv[j] = argv[j + 1];
            --*argc;
            return true;
        }
    }
    return false;
}

// The runner's requests, one a line on standard input: "NAME\tFOLDER\tLOG".
// Each case runs in a copy of this process, which has run no case: a case
// that passes only after another fails here, without a program start per
// case. The copy takes FOLDER as its TMPDIR (the runner checks it is left
// empty), writes into LOG, and ends through main's own end, where the
// sanitizers report. Said on standard output: "started PID" (the runner's
// time-out ends that process), then "ended STATUS". Gives -1 in the copy,
// which goes on to run the case; else the exit code at the input's end.
int serve_cases()
{
    // Read a byte at a time: a copy that lets go of buffered input would
    // move the shared read position back over requests already read.
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::string request;
    while (std::getline(std::cin, request)) {
        const size_t tab = request.find('\t');
        const size_t second = tab == std::string::npos ? tab : request.find('\t', tab + 1);
        if (second == std::string::npos) {
            std::fprintf(stderr, "tests: not a request: %s\n", request.c_str());
            return 2;
        }
        const std::string name = request.substr(0, tab);
        const std::string folder = request.substr(tab + 1, second - tab - 1);
        const std::string log = request.substr(second + 1);
        std::fflush(nullptr);
        OsChild child;
        if (!os_fork_child(&child)) {
            std::printf("ended -1\n");
            std::fflush(stdout);
            continue;
        }
        if (child.pid == 0) {
            if (std::freopen("/dev/null", "r", stdin) == nullptr ||
                std::freopen(log.c_str(), "a", stdout) == nullptr ||
                std::freopen(log.c_str(), "a", stderr) == nullptr)
                std::_Exit(3);
            // Unbuffered as it was: what a dying case writes last is kept.
            std::setvbuf(stderr, nullptr, _IONBF, 0);
            os_setenv("TMPDIR", folder.c_str());
            GTEST_FLAG_SET(filter, name);
            return -1;
        }
        std::printf("started %ld\n", child.pid);
        std::fflush(stdout);
        std::printf("ended %d\n", os_wait_child(&child, nullptr));
        std::fflush(stdout);
    }
    return 0;
}

void empty_folder(const std::string& folder)
{
    std::vector<std::string> names;
    os_list_folder(folder.c_str(), &names);
    for (const std::string& name : names) {
        if (!remove_tree_soon(folder + "/" + name))
            std::fprintf(stderr, "tests: %s/%s could not be removed\n", folder.c_str(), name.c_str());
    }
}

class EmptyChildrensFolder : public testing::EmptyTestEventListener {
  public:
    explicit EmptyChildrensFolder(std::string folder) : folder_(std::move(folder)) {}
    void OnTestEnd(const testing::TestInfo&) override { empty_folder(folder_); }

  private:
    std::string folder_;
};

} // namespace

int main(int argc, char** argv)
{
    if (int code = test_child_role(argc, argv); code >= 0)
        return code;
    test_drop_display();
    for (const char* name : {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER"}) {
        if (os_getenv(name) == nullptr)
            os_setenv(name, "dummy");
    }
    // Taken out before GoogleTest keeps the arguments for a death test's
    // child, which is this program started again.
    const bool server = take_flag(&argc, argv, CASE_SERVER_FLAG);
    const bool death_child = death_test_child(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (server) {
        if (int code = serve_cases(); code >= 0)
            return code;
    }
    std::string children;
    if (death_child) {
        if (const char* folder = os_getenv(CHILDREN_VARIABLE); folder != nullptr && *folder != '\0')
            os_setenv("TMPDIR", folder);
    } else {
        children = os_make_temporary_folder("tessarin-children-");
        if (!children.empty())
            os_setenv(CHILDREN_VARIABLE, children.c_str());
    }
    game_folder_failed = [](const std::string& what) { ADD_FAILURE() << what; };
    game_folder_left = [](const std::string& path) {
        ADD_FAILURE() << "the game folder " << path << " could not be removed: a file in it is still open";
    };
    if (!children.empty())
        testing::UnitTest::GetInstance()->listeners().Append(new EmptyChildrensFolder(children));
    const int status = RUN_ALL_TESTS();
    // Here, not at the program's end event, which a listing of the cases
    // (ctest's discovery) never reaches.
    if (!children.empty())
        remove_tree_soon(children);
    return status;
}
