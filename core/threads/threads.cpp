#include "threads/threads.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <exception>

#if ZONAL_SANITIZE_THREAD_PIECES
#include <atomic>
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
#include <tbb/concurrent_queue.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_pipeline.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>
#include <tbb/task_group.h>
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

#if ZONAL_HAVE_TBB && !ZONAL_SANITIZE_THREAD_PIECES
// The threads an arena of `threads` can have: oneTBB starts no more workers than the processors
// the process may use (less one for the calling thread), and asking for more only makes it warn.
int ArenaThreads(int threads) {
  const std::size_t allowed =
      tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(threads), allowed));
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
    static tbb::task_arena arena(ArenaThreads(threads));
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

void RunPipeline(std::size_t count, std::size_t inFlight,
                 const std::function<void(std::size_t)>& first,
                 const std::function<void(std::size_t)>& middle,
                 const std::function<void(std::size_t)>& last) {
  if (count == 0) return;
  if (inFlight == 0) inFlight = 1;
  const int threads = ThreadCount();
#if ZONAL_HAVE_TBB && !ZONAL_SANITIZE_THREAD_PIECES
  // The calling thread waits outside the arena while the pipeline runs, so it needs a worker of
  // oneTBB's to run on: none is started where the process may use one processor only, however
  // many threads ZONAL_THREADS asks for, and then the stages run on the calling thread below.
  const bool workers = ArenaThreads(threads) >= 2;
  if (threads > 1 && count > 1 && inFlight >= 3 && workers) {
    // oneTBB's pipeline runs the first two stages on the arena's other threads and queues each
    // item, in order, for the calling thread, which runs the last stage. Keeping the last stage on
    // one thread keeps what it works on (a file writer's state) in that processor's cache. Items
    // under way: `tokens` in the pipeline, up to `queued` in the queue, one in the last stage.
    const std::size_t tokens = (inFlight - 1) / 2;
    const std::size_t queued = inFlight - 1 - tokens;
    constexpr std::size_t kEnd = std::size_t(-1);
    // The arena keeps one of its slots for the calling thread, which stays out of it while it
    // runs the last stage: the first two stages run on the other threads − 1.
    static tbb::task_arena arena(ArenaThreads(threads));
    tbb::concurrent_bounded_queue<std::size_t> ready;
    ready.set_capacity(static_cast<std::ptrdiff_t>(queued));
    tbb::task_group_context context;
    tbb::task_group line;
    std::exception_ptr lineFailure;
    arena.execute([&] {
      line.run([&] {
        try {
          std::size_t next = 0;  // touched by the first stage alone, one item at a time
          tbb::parallel_pipeline(
              tokens,
              tbb::make_filter<void, std::size_t>(tbb::filter_mode::serial_in_order,
                                                  [&](tbb::flow_control& control) -> std::size_t {
                                                    if (next == count) {
                                                      control.stop();
                                                      return 0;
                                                    }
                                                    first(next);
                                                    return next++;
                                                  }) &
                  tbb::make_filter<std::size_t, std::size_t>(tbb::filter_mode::parallel,
                                                             [&](std::size_t i) {
                                                               middle(i);
                                                               return i;
                                                             }) &
                  tbb::make_filter<std::size_t, void>(tbb::filter_mode::serial_in_order,
                                                      [&](std::size_t i) { ready.push(i); }),
              context);
        } catch (...) {
          lineFailure = std::current_exception();
        }
        ready.push(kEnd);
      });
    });
    std::exception_ptr lastFailure;
    for (;;) {
      std::size_t i = kEnd;
      ready.pop(i);
      if (i == kEnd) break;
      if (lastFailure) continue;  // draining what was under way when the line was stopped
      try {
        last(i);
      } catch (...) {
        lastFailure = std::current_exception();
        context.cancel_group_execution();
      }
    }
    arena.execute([&] { line.wait(); });
    if (lastFailure) std::rethrow_exception(lastFailure);
    if (lineFailure) std::rethrow_exception(lineFailure);
    return;
  }
#endif
  if (threads > 1 && count > 1) {
    // Without oneTBB's pipeline (the ThreadSanitizer build, a room under 3, no worker): the items
    // go `inFlight` at a time, the first stage over them in order, their middle stages side by
    // side on ParallelFor's threads, then the last stage in order on the calling thread. The
    // stages overlap less, but each sees what it sees with oneTBB.
    for (std::size_t begin = 0; begin < count; begin += inFlight) {
      const std::size_t end = std::min(count, begin + inFlight);
      for (std::size_t i = begin; i < end; ++i) first(i);
      ParallelFor(end - begin, 1, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) middle(begin + i);
      });
      for (std::size_t i = begin; i < end; ++i) last(i);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    first(i);
    middle(i);
    last(i);
  }
}

}  // namespace zonal
