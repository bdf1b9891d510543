// The tests' second processes: the roles, and starting one.
#include "tests/support/test_child.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "machine/pc/user_file.h"

namespace {

// Starts this program again as a helper process and, in that process, plays the role its arguments
// name. The constructor and test_child_role must agree on the order: flag, parent's process id,
// role, then the role's own argument. The helper reports by lines on standard output, which the
// parent reads with line(), and then waits to be killed or for the parent to go.
constexpr const char* ROLE_FLAG = "--tessarin-test-child";

// Until the parent is gone, or ten minutes at most.
void wait_for_parent(long parent)
{
    // 6000 waits of 100 ms make the ten minutes.
    for (int i = 0; i < 6000 && !os_process_gone(parent); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

} // namespace

TestChild::TestChild(const std::vector<std::string>& role, const std::string& program)
{
    std::vector<std::string> arguments = {program, ROLE_FLAG, std::to_string(os_process_id())};
    arguments.insert(arguments.end(), role.begin(), role.end());
    if (!os_start_child(arguments, true, &child_))
        child_.pid = -1;
}

TestChild::~TestChild()
{
    kill();
}

std::string TestChild::line()
{
    std::string text;
    os_child_line(&child_, &text);
    return text;
}

void TestChild::kill()
{
    os_kill_child(&child_);
}

std::string TestChild::copy_of_this_program(const std::string& folder)
{
    std::string copy = folder + "/another-program" + (OS_WINDOWS ? ".exe" : "");
    std::error_code failed;
    // With an error code the copy does not throw; a failure, such as a file already there, gives
    // an empty path.
    std::filesystem::copy_file(os_program_path(), copy, failed);
    return failed ? std::string() : copy;
}

int test_child_role(int argc, char** argv)
{
    if (argc < 4 || std::strcmp(argv[1], ROLE_FLAG) != 0)
        return -1;
    std::vector<std::string> arguments = os_arguments(argc, argv);
    long parent = std::atol(arguments[2].c_str());
    const std::string& role = arguments[3];
    if (role == "wait") {
        wait_for_parent(parent);
        return 0;
    }
    if (role == "write" && arguments.size() == 5) {
        std::string temporary;
        std::FILE* file = pc_user_file_open(arguments[4], ".tmp", &temporary);
        if (file == nullptr)
            return 1;
        std::fputs("the first half of the file", file);
        // Flushed before the name is said, so the bytes are in the file once the parent has read
        // the line.
        std::fflush(file);
        std::printf("%s\n", temporary.c_str());
        std::fflush(stdout);
        wait_for_parent(parent);
        return 0;
    }
    if (role == "hold" && arguments.size() == 5) {
        std::FILE* file = os_fopen(arguments[4].c_str(), "rb");
        if (file == nullptr)
            return 1;
        std::printf("open\n");
        // Output to a pipe is held back until flushed, and the parent would wait for the line.
        std::fflush(stdout);
        wait_for_parent(parent);
        std::fclose(file);
        return 0;
    }
    if (role == "desktop") {
        os_use_desktop();
        std::printf("desktop\n");
        std::fflush(stdout);
        // Until it is killed, or two hours at most.
        std::this_thread::sleep_for(std::chrono::hours(2));
        return 0;
    }
    // A known role with the wrong number of arguments also ends here. The 2 makes main exit, where
    // -1 would run the tests.
    std::fprintf(stderr, "no such test child role: %s\n", role.c_str());
    return 2;
}
