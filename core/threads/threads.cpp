#include "threads/threads.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#if ZONAL_SANITIZE_THREAD_PIECES
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#endif

#if defined(__linux__)
#include <sched.h>
#endif

#if ZONAL_HAVE_TBB
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#endif

namespace zonal {
namespace {

constexpr int kMostThreads = 1024;

bool callingThreadOnly = false;

#if ZONAL_SANITIZE_THREAD_PIECES
// The ThreadSanitizer build only: Debian's libtbb is not built for it, so the sanitizer cannot see
// how oneTBB hands work between its threads and reports its internals as races. There the pieces,
// split as oneTBB splits them (halves until a piece is within the grain), run on threads of their
// own, started and joined here, which the sanitizer follows: what it judges is our code's use of
// the pieces.
void Split(std::size_t first, std::size_t last, std::size_t grain,
           std::vector<std::pair<std::size_t, std::size_t>>& pieces) {
  if (last - first <= grain) {
    pieces.emplace_back(first, last);
    return;
  }
  const std::size_t middle = first + (last - first) / 2;
  Split(first, middle, grain, pieces);
  Split(middle, last, grain, pieces);
}

void RunPiecesOnThreads(std::size_t count, std::size_t grain, int threads,
                        const std::function<void(std::size_t, std::size_t)>& body) {
  std::vector<std::pair<std::size_t, std::size_t>> pieces;
  Split(0, count, grain, pieces);
  std::atomic<std::size_t> next = 0;
  std::exception_ptr failure;
  std::mutex failureMutex;
  const auto work = [&] {
    for (std::size_t i = next++; i < pieces.size(); i = next++) {
      try {
        body(pieces[i].first, pieces[i].second);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(failureMutex);
        if (!failure) failure = std::current_exception();
      }
    }
  };
  std::vector<std::thread> helpers;
  const std::size_t helperCount = std::min<std::size_t>(pieces.size(), threads) - 1;
  for (std::size_t t = 0; t < helperCount; ++t) helpers.emplace_back(work);
  work();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}
#endif

}  // namespace

int AvailableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
#endif
  return 1;
}

int ChooseThreadCount(const char* requested, int fallback, std::string& refusal) {
  refusal.clear();
  if (requested == nullptr || *requested == '\0') return fallback;
  errno = 0;
  char* end = nullptr;
  const long count = std::strtol(requested, &end, 10);
  const bool digits = requested[0] >= '0' && requested[0] <= '9' && *end == '\0';
  if (errno != 0 || !digits || count < 1 || count > kMostThreads) {
    refusal = std::string("ZONAL_THREADS=") + requested + " names no count of threads (1 to " +
              std::to_string(kMostThreads) + "); using " + std::to_string(fallback);
    return fallback;
  }
  return static_cast<int>(count);
}

int ThreadCount() {
  if (callingThreadOnly) return 1;
  static const int count = [] {
    std::string refusal;
    const int chosen =
        ChooseThreadCount(std::getenv("ZONAL_THREADS"), AvailableProcessors(), refusal);
    if (!refusal.empty()) std::fprintf(stderr, "zonal: %s\n", refusal.c_str());
    return chosen;
  }();
  return count;
}

void UseCallingThreadOnly() {
  callingThreadOnly = true;
}

void ParallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  if (grain == 0) grain = 1;
#if ZONAL_SANITIZE_THREAD_PIECES
  const int threads = ThreadCount();
  if (threads > 1 && count > grain) {
    RunPiecesOnThreads(count, grain, threads, body);
    return;
  }
#elif ZONAL_HAVE_TBB
  const int threads = ThreadCount();
  if (threads > 1 && count > grain) {
    // One arena of the chosen size for the whole process; a piece that runs ParallelFor again
    // shares it.
    static tbb::task_arena arena(threads);
    arena.execute([&] {
      tbb::parallel_for(
          tbb::blocked_range<std::size_t>(0, count, grain),
          [&](const tbb::blocked_range<std::size_t>& range) { body(range.begin(), range.end()); },
          tbb::simple_partitioner());
    });
    return;
  }
#endif
  body(0, count);
}

}  // namespace zonal
