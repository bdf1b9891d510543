// A file-size limit for the run of a test's body: a write past it fails
// with EFBIG as on a full disk, SIGXFSZ ignored as the host ignores it.
// Standard error goes to a pipe meanwhile (no file, so the limit does not
// cut it short) and is handed back. Windows has no such limit: a test that
// needs one skips there with SKIP_WITHOUT_FILE_SIZE_LIMIT(), and a call
// without one fails the test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "os/os.h"

constexpr uint64_t NO_FILE_SIZE_LIMIT = UINT64_MAX;
std::string with_file_size_limit(uint64_t bytes, const std::function<void()>& body);

#define SKIP_WITHOUT_FILE_SIZE_LIMIT()                                                                       \
    if (OS_WINDOWS)                                                                                          \
    GTEST_SKIP() << "Windows has no file-size limit, so no write can be made to fail here as on a full disk"

// The names a writer of target tries for its temporary, all taken by
// folders, so that its creation fails; removes them again.
class TakenTemporaryNames {
  public:
    TakenTemporaryNames(const std::string& target, const char* suffix);
    ~TakenTemporaryNames();
    TakenTemporaryNames(const TakenTemporaryNames&) = delete;
    TakenTemporaryNames& operator=(const TakenTemporaryNames&) = delete;

  private:
    std::string target_, suffix_;
};
