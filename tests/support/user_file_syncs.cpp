/*
 * Records which file each sync reaches by routing pc_user_file_sync_hook through `record` while a
 * UserFileSyncs lives. Each note holds the identity of the synced file and of the target at that
 * moment; `story` later compares them with the target as it stands, so call it once the write is
 * over. Hook and pointer are global, so only one watcher may live at a time.
 */
#include "tests/support/user_file_syncs.h"

#include <utility>

#include "machine/pc/user_file.h"
#include "os/os.h"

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
    OsStatus file, target;
    if (watching != nullptr && os_status_fd(fd, &file) == 0) {
        bool has_target = os_status(watching->target_.c_str(), &target) == 0;
        watching->syncs_.push_back({file.kind == OsKind::FOLDER, file.volume, file.index, file.size,
                                    has_target, has_target ? target.volume : 0,
                                    has_target ? target.index : 0});
    }
    // The real result goes back to the caller, even when no note was taken.
    return os_sync(fd);
}

std::string UserFileSyncs::story() const
{
    OsStatus target;
    bool has_target = os_status(target_.c_str(), &target) == 0;
    std::string text;
    // If file 7 is synced while the target is file 3 and then renamed over it, the target is now
    // 7: the file matches, the old target does not, so it reads "before its rename".
    for (const Sync& sync : syncs_) {
        if (!text.empty())
            text += "; ";
        // Renamed already when the target then was the file it is now.
        bool renamed = has_target && sync.had_target && sync.target_volume == target.volume &&
                       sync.target_index == target.index;
        if (sync.folder)
            text += renamed ? "the folder after the rename" : "the folder before the rename";
        else if (!has_target || sync.volume != target.volume || sync.index != target.index)
            text += "another file";
        else
            text += (sync.size == target.size
                         ? std::string("the whole file ")
                         : std::to_string(sync.size) + " of " + std::to_string(target.size) + " bytes ") +
                    (renamed ? "after its rename" : "before its rename");
    }
    return text;
}
