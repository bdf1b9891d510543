// The file-size limit with standard error in a pipe, and the temporary
// names taken by folders.
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "machine/pc/user_file.h"

// A limit that could not be set is recorded as a test failure and not thrown, so the caller still
// gets a string back and goes on.
std::string with_file_size_limit(uint64_t bytes, const std::function<void()>& body)
{
    std::string errors;
    int failed = os_with_file_size_limit(bytes, body, &errors);
    if (failed != 0)
        ADD_FAILURE() << "no file-size limit here (" << os_error_text(failed)
                      << "): the test skips first with SKIP_WITHOUT_FILE_SIZE_LIMIT()";
    return errors;
}

TakenTemporaryNames::TakenTemporaryNames(const std::string& target, const char* suffix)
    : target_(target), suffix_(suffix)
{
    // Every attempt number gets its folder: one name left free would let the writer create its
    // temporary.
    for (int attempt = 0; attempt < PC_USER_FILE_ATTEMPTS; ++attempt) {
        os_make_folder(pc_user_file_temporary_name(target_, suffix_.c_str(), attempt).c_str());
    }
}

TakenTemporaryNames::~TakenTemporaryNames()
{
    // The names are built again from the stored target and suffix. Errors go into a code because a
    // destructor must not throw.
    for (int attempt = 0; attempt < PC_USER_FILE_ATTEMPTS; ++attempt) {
        std::error_code ignored;
        std::filesystem::remove(pc_user_file_temporary_name(target_, suffix_.c_str(), attempt), ignored);
    }
}
