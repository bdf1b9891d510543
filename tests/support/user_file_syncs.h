// Watches the syncs of a user file's safe write through the seam in
// machine/pc/user_file.h while it lives: each one still reaches the disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class UserFileSyncs {
  public:
    explicit UserFileSyncs(std::string target);
    ~UserFileSyncs();
    UserFileSyncs(const UserFileSyncs&) = delete;
    UserFileSyncs& operator=(const UserFileSyncs&) = delete;

    // The syncs seen, in order, told against the target as it is now:
    // "the whole file before its rename" (or "N of M bytes ...", or "...
    // after its rename"), "another file", "the folder after the rename"
    // (or "before"), joined with "; ".
    std::string story() const;

  private:
    // A file is told by its volume and index (os_status).
    struct Sync {
        bool folder;
        uint64_t volume;
        uint64_t index;
        int64_t size;
        bool had_target;
        uint64_t target_volume; // the target's file then
        uint64_t target_index;
    };
    static int record(int fd);

    std::string target_;
    std::vector<Sync> syncs_;
};
