// A file another program holds open, as a viewer, a virus scanner or an
// indexer does: opened to read, with read sharing or with none, until it
// is released. On Windows a hold keeps others from what it does not share
// (held_file_windows.cpp); POSIX has no such modes, and its hold is a plain
// open file (held_file_posix.cpp).
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "os/os.h"

class HeldFile {
  public:
    enum Sharing { NO_SHARING, READ_SHARING };
    HeldFile(const std::string& path, Sharing sharing);
    ~HeldFile() { release(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Whether the file is open here now.
    bool held() const { return handle_ != nullptr; }
    void release();

  private:
    void* handle_ = nullptr;
};

// Sets the file's time as an editor's save does, to the microsecond:
// MinGW's std::filesystem sets whole seconds alone. True where it was set.
bool set_file_time(const std::string& path, std::chrono::microseconds since_1970);

// The waits of os_replace for a held file while it lives; where a hold is
// given, it ends at the first wait, as a hold of a moment does.
class ReplaceWaits {
  public:
    explicit ReplaceWaits(HeldFile* brief = nullptr)
    {
        brief_ = brief;
        count_ = 0;
        os_replace_wait_hook = [](int) {
            ++count_;
            if (brief_ != nullptr)
                brief_->release();
        };
    }
    ~ReplaceWaits()
    {
        os_replace_wait_hook = nullptr;
        brief_ = nullptr;
    }
    ReplaceWaits(const ReplaceWaits&) = delete;
    ReplaceWaits& operator=(const ReplaceWaits&) = delete;
    int count() const { return count_; }

  private:
    static inline HeldFile* brief_ = nullptr;
    static inline int count_ = 0;
};

// What keeps a user's file from being replaced while it lives: another
// program's hold that lasts, one of a moment that ends at the replace's
// first wait, or the file's own read-only mark; and the replace's waits.
class Refusal {
  public:
    enum Kind { HELD, BRIEF, READ_ONLY };
    Refusal(const std::string& path, Kind kind, HeldFile::Sharing sharing) : path_(path), kind_(kind)
    {
        if (kind == READ_ONLY) {
            std::filesystem::permissions(path,
                                         std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_write |
                                             std::filesystem::perms::others_write,
                                         std::filesystem::perm_options::remove);
        } else {
            hold_.emplace(path, sharing);
        }
        waits_.emplace(kind == BRIEF ? &*hold_ : nullptr);
    }
    ~Refusal() { end(); }
    Refusal(const Refusal&) = delete;
    Refusal& operator=(const Refusal&) = delete;

    // Whether the file is held, or marked.
    bool made() const { return kind_ == READ_ONLY || (hold_ && hold_->held()); }
    // The replace's waits so far.
    int waits() const { return waits_ ? waits_->count() : 0; }
    // The hold released, the mark taken off.
    void end()
    {
        waits_.reset();
        hold_.reset();
        if (kind_ == READ_ONLY) {
            std::error_code ignored;
            std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        }
    }

  private:
    std::string path_;
    Kind kind_;
    std::optional<HeldFile> hold_;
    std::optional<ReplaceWaits> waits_;
};
