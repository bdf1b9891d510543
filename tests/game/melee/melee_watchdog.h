// A bound on the time of a case whose draws must end: while it lives, a
// draw that never ends stops the run with a line saying so, instead of
// hanging it until the runner's own time-out. A thread of the test's
// own, so it holds on every system.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class MeleeWatchdog {
  public:
    explicit MeleeWatchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!woken_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stopped_; })) {
                  std::fprintf(stderr, "the case did not end within %d s\n", seconds);
                  std::fflush(stderr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~MeleeWatchdog() { stop(); }
    MeleeWatchdog(const MeleeWatchdog&) = delete;
    MeleeWatchdog& operator=(const MeleeWatchdog&) = delete;

    // The bounded part is over.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        woken_.notify_one();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stopped_ = false;
    std::thread thread_; // last: it starts once the rest is made
};
