// The host tests' runner on Windows, which has no fork: each run is a child
// that GoogleTest's death tests start, the test binary itself running the
// test from its start up to the same run. The runs before it in that test
// are not run again there: the child reads their results where the parent
// left them, and finds the parent's folders, which stay until the test
// ends, in the order the test made them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "os/os.h"
#include "tests/host/host_runner.h"
#include "tests/support/game_folder.h"

namespace {

// The parent's folders of the test, to the child: joined with '|', which no
// Windows name holds.
constexpr char FOLDERS_VARIABLE[] = "TESSARIN_HOST_RUNNER_FOLDERS";

// Known at the first runner, before the parent sets the variable for a
// child of its own.
bool in_child()
{
    static const bool child = os_getenv(FOLDERS_VARIABLE) != nullptr;
    return child;
}

// The runners' folders of the test running now, in the order made.
struct TestFolders {
    std::string test;
    std::vector<std::string> folders;
    size_t made = 0; // the child's runners so far
};

TestFolders& test_folders()
{
    static TestFolders folders;
    return folders;
}

std::string current_test()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "";
}

// Removes the test's folders as it ends (in the parent).
class RemoveFolders : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo& test) override
    {
        for (const std::string& folder : test_folders().folders) {
            if (!remove_tree_soon(folder))
                std::fprintf(stderr, "host runner: %s.%s left %s, which could not be removed\n",
                             test.test_suite_name(), test.name(), folder.c_str());
        }
        test_folders() = TestFolders{};
    }
};

std::string run_record(int run)
{
    return ".run-" + std::to_string(run);
}

} // namespace

HostRunner::HostRunner()
{
    TestFolders& mine = test_folders();
    if (in_child()) {
        std::vector<std::string> folders;
        std::stringstream list(os_getenv(FOLDERS_VARIABLE));
        for (std::string folder; std::getline(list, folder, '|');)
            folders.push_back(folder);
        // The child makes its runners as the parent did, up to its run.
        if (mine.made >= folders.size()) {
            std::fputs("host runner: the child made more runners than the parent\n", stderr);
            std::abort();
        }
        folder_ = folders[mine.made++];
        return;
    }
    static bool listening = false;
    if (!listening) {
        testing::UnitTest::GetInstance()->listeners().Append(new RemoveFolders);
        listening = true;
    }
    if (mine.test != current_test())
        mine = TestFolders{current_test(), {}, 0};
    folder_ = os_make_temporary_folder("tessarin-host-");
    if (folder_.empty())
        std::abort();
    mine.folders.push_back(folder_);
}

// The folder stays until the test ends: a later run's child reads it.
HostRunner::~HostRunner() = default;

bool HostRunner::replaying()
{
    return in_child();
}

int HostRunner::start(const std::vector<std::string>& arguments)
{
    const int run = runs_++;
    if (user_ >= 0)
        ADD_FAILURE() << "Windows has no user ids to run the host as";
    std::string folders;
    for (const std::string& folder : test_folders().folders)
        folders += (folders.empty() ? "" : "|") + folder;
    const std::string err_path = path(".stderr");
    int exit_code = -1;
    auto seen = [&exit_code](int code) {
        exit_code = code;
        return true;
    };
    std::fflush(nullptr);
    if (!in_child())
        os_setenv(FOLDERS_VARIABLE, folders.c_str());
    // The child's statement: the host's lines go to .stderr, in binary as
    // the tests read them. In the parent, and for the runs before the
    // child's own, it is not run here.
    EXPECT_EXIT(
        {
            if (std::freopen(err_path.c_str(), "wb", stderr) == nullptr)
                std::_Exit(95);
            enter_host(arguments);
        },
        seen, "");
    if (in_child())
        return run; // a run of the parent's, read back by wait
    os_unsetenv(FOLDERS_VARIABLE);
    std::FILE* record = os_fopen(path(run_record(run)).c_str(), "wb");
    if (record == nullptr) {
        ADD_FAILURE() << "cannot keep the run's result in " << folder_;
        return run;
    }
    std::fprintf(record, "%d\n", exit_code);
    std::string err = read_file(".stderr");
    std::fwrite(err.data(), 1, err.size(), record);
    std::fclose(record);
    return run;
}

HostRun HostRunner::wait(int run, int)
{
    HostRun result;
    std::string record = read_file(run_record(run));
    size_t line = record.find('\n');
    if (line == std::string::npos) {
        ADD_FAILURE() << "no result of run " << run << " in " << folder_;
        return result;
    }
    result.exit_code = std::atoi(record.substr(0, line).c_str());
    result.err = record.substr(line + 1);
    return result;
}
