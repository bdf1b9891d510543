// The machine's two folders form a tree: the PC below, the programs' process
// layer above it, and nothing of the machine reaches the folders built on it.
// Below them all, os/ holds every call of the operating system and uses
// nothing of the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Layer {
    const char* folder;
    std::vector<std::string> forbidden;
};

// Every include line of the folder's sources that names a forbidden folder.
std::vector<std::string> forbidden_includes(const std::filesystem::path& root, const Layer& layer)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer.folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("#include \"", 0) != 0) {
                continue;
            }
            for (const std::string& prefix : layer.forbidden) {
                if (line.compare(10, prefix.size(), prefix) == 0) {
                    found.push_back(entry.path().string() + ": " + line);
                }
            }
        }
    }
    return found;
}

} // namespace

TEST(Layering, NoFolderIncludesAFolderAboveIt)
{
    const char* source_dir = std::getenv("TESSARIN_SOURCE_DIR");
    ASSERT_NE(source_dir, nullptr);
    const std::filesystem::path root(source_dir);
    const std::vector<std::string> above_machine = {"drivers/", "rtl/",     "sound/", "game/",
                                                    "host/",    "unwired/", "tests/"};
    std::vector<std::string> above_pc = above_machine;
    above_pc.push_back("machine/programs/");
    const Layer layers[] = {{"machine/pc", above_pc}, {"machine/programs", above_machine}};
    for (const Layer& layer : layers) {
        ASSERT_TRUE(std::filesystem::is_directory(root / layer.folder)) << layer.folder;
        EXPECT_EQ(forbidden_includes(root, layer), std::vector<std::string>{}) << layer.folder;
    }
    // Nothing is left beside the two folders.
    for (const auto& entry : std::filesystem::directory_iterator(root / "machine")) {
        EXPECT_TRUE(entry.is_directory()) << entry.path();
    }
}

TEST(Layering, TheOperatingSystemIsCalledFromOsAlone)
{
    const char* source_dir = std::getenv("TESSARIN_SOURCE_DIR");
    ASSERT_NE(source_dir, nullptr);
    const std::filesystem::path root(source_dir);
    const Layer os_layer = {
        "os", {"machine/", "drivers/", "rtl/", "sound/", "game/", "host/", "unwired/", "tests/"}};
    EXPECT_EQ(forbidden_includes(root, os_layer), std::vector<std::string>{});
    // The system's own headers, and the test of which system it is, appear
    // in os/ only.
    const std::vector<std::string> system_marks = {"#include <unistd.h>",
                                                   "#include <fcntl.h>",
                                                   "#include <dirent.h>",
                                                   "#include <signal.h>",
                                                   "#include <sys/",
                                                   "#include <windows.h>",
                                                   "#include <strings.h>",
                                                   "#include <io.h>",
                                                   "_WIN32",
                                                   "__linux__",
                                                   "#include <csignal>"};
    // The tests' kit and the tests of the folders up to the sound's too,
    // but for this file, which names the marks.
    std::vector<std::string> found;
    for (const char* folder :
         {"machine", "host", "drivers", "rtl", "sound", "game", "unwired", "tests/support", "tests/machine",
          "tests/drivers", "tests/rtl", "tests/sound", "tests/unwired"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().filename() == "layering_test.cpp")
                continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                for (const std::string& mark : system_marks) {
                    if (line.find(mark) != std::string::npos)
                        found.push_back(entry.path().string() + ": " + line);
                }
            }
        }
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}
