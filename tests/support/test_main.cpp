// The tests' main: SDL runs headless (no window, no sound device) unless
// the caller says otherwise, and on no display whatever the caller's; then
// GoogleTest runs the cases. Run as a test's second process, it plays that
// role instead.
//
// A death test's child that is this program started again (Windows has no
// fork) runs the test's fixture anew and dies without its destructors: the
// temporary folders it makes, and the files it holds open in them, would
// stay. Its temporary folder is therefore one of the parent's, emptied by
// the parent once each test has ended, when its children are gone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/os.h"
#include "tests/support/game_folder.h"
#include "tests/support/no_display.h"
#include "tests/support/test_child.h"

namespace {

constexpr char CHILDREN_VARIABLE[] = "TESSARIN_TEST_CHILDREN_TMPDIR";

bool death_test_child(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0)
            return true;
    }
    return false;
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
    std::string children;
    if (death_test_child(argc, argv)) {
        if (const char* folder = os_getenv(CHILDREN_VARIABLE); folder != nullptr && *folder != '\0')
            os_setenv("TMPDIR", folder);
    } else {
        children = os_make_temporary_folder("tessarin-children-");
        if (!children.empty())
            os_setenv(CHILDREN_VARIABLE, children.c_str());
    }
    game_folder_left = [](const std::string& path) {
        ADD_FAILURE() << "the game folder " << path << " could not be removed: a file in it is still open";
    };
    ::testing::InitGoogleTest(&argc, argv);
    if (!children.empty())
        testing::UnitTest::GetInstance()->listeners().Append(new EmptyChildrensFolder(children));
    const int status = RUN_ALL_TESTS();
    // Here, not at the program's end event, which a listing of the cases
    // (ctest's discovery) never reaches.
    if (!children.empty())
        remove_tree_soon(children);
    return status;
}
