#include "tests/support/user_file_syncs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "machine/pc/user_file.h"

namespace {
UserFileSyncs* watching = nullptr;
} // namespace

UserFileSyncs::UserFileSyncs(std::string target) : target_(std::move(target))
{
    watching = this;
    pc_user_file_sync_hook = record;
}

UserFileSyncs::~UserFileSyncs()
{
    pc_user_file_sync_hook = nullptr;
    watching = nullptr;
}

int UserFileSyncs::record(int fd)
{
    struct stat file, target;
    if (watching != nullptr && fstat(fd, &file) == 0) {
        bool has_target = stat(watching->target_.c_str(), &target) == 0;
        watching->syncs_.push_back({S_ISDIR(file.st_mode), file.st_dev, file.st_ino, file.st_size, has_target,
                                    has_target ? target.st_dev : 0, has_target ? target.st_ino : 0});
    }
    return fsync(fd);
}

std::string UserFileSyncs::story() const
{
    struct stat target;
    bool has_target = stat(target_.c_str(), &target) == 0;
    std::string text;
    for (const Sync& sync : syncs_) {
        if (!text.empty())
            text += "; ";
        // Renamed already when the target then was the file it is now.
        bool renamed = has_target && sync.had_target && sync.target_device == target.st_dev &&
                       sync.target_inode == target.st_ino;
        if (sync.folder)
            text += renamed ? "the folder after the rename" : "the folder before the rename";
        else if (!has_target || sync.device != target.st_dev || sync.inode != target.st_ino)
            text += "another file";
        else
            text += (sync.size == target.st_size
                         ? std::string("the whole file ")
                         : std::to_string(sync.size) + " of " + std::to_string(target.st_size) + " bytes ") +
                    (renamed ? "after its rename" : "before its rename");
    }
    return text;
}
