// Progress of zonal-cli's long runs on a terminal, and its exit statuses.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "filter/pass.h"

namespace zonal::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// "\rzonal-cli: 37%" on standard error while a long pass runs, when standard error is a terminal;
// silent otherwise.
class TerminalProgress : public ProgressIndicator {
 public:
  TerminalProgress(bool shown, long long totalSteps)
      : shown_(shown && totalSteps > 0 && ::isatty(STDERR_FILENO) == 1), total_(totalSteps) {}
  ~TerminalProgress() override { clear(); }

  void Step() override {
    ++done_;
    if (!shown_) return;
    const int percent = static_cast<int>(done_ * 100 / total_);
    if (percent == percent_) return;
    percent_ = percent;
    std::fprintf(stderr, "\rzonal-cli: %d%%", percent);
    std::fflush(stderr);
  }
  // Wipes the line; the next step draws it again.
  void clear() {
    if (percent_ < 0) return;
    std::fputs("\r                \r", stderr);
    std::fflush(stderr);
    percent_ = -1;
  }

 private:
  bool shown_;
  long long total_;
  long long done_ = 0;
  int percent_ = -1;  // what the line shows, −1 when nothing
};

// Steps another indicator for work that runs on several threads at once: one step at a time.
class SharedProgress : public ProgressIndicator {
 public:
  explicit SharedProgress(ProgressIndicator& inner) : inner_(inner) {}
  void Step() override {
    const std::lock_guard<std::mutex> lock(mutex_);
    inner_.Step();
  }

 private:
  ProgressIndicator& inner_;
  std::mutex mutex_;
};

}  // namespace zonal::cli
