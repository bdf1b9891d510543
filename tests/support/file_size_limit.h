// A file-size limit for the run of a test's body: a write past it fails
// with EFBIG as on a full disk, SIGXFSZ ignored as the host ignores it.
// Standard error goes to a pipe meanwhile (no file, so the limit does not
// cut it short) and is handed back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr uint64_t NO_FILE_SIZE_LIMIT = UINT64_MAX;
std::string with_file_size_limit(uint64_t bytes, const std::function<void()>& body);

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
