// A fresh folder of the host tests' own under the temporary folder, made
// with the standard library alone so that it serves on Windows as well.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A folder "<prefix>-<random>" that did not exist before; the test removes it.
inline std::string test_make_folder(const std::string& prefix)
{
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, "-%012llx",
                      static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
        std::filesystem::path path = std::filesystem::temp_directory_path() / (prefix + suffix);
        std::error_code error;
        // False where the name is taken: another folder's, then try the next.
        if (std::filesystem::create_directory(path, error))
            return path.string();
        if (error)
            break;
    }
    std::fprintf(stderr, "no temporary folder for %s\n", prefix.c_str());
    std::abort();
}
