// The threads the core's batch work runs on: whole pictures and tables (zonal-cli's --whole,
// --sweep, --compare and --rd). Work is split into independent pieces (blocks, rows of a figure,
// rows of a table); every sum over pieces is formed afterwards in one fixed order, so the results
// are the same bits whatever the number of threads or the split.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zonal {

// The count in use: ZONAL_THREADS when it names one (1 … 1024), else the processors this process
// may run on (its affinity mask). Chosen on first use; a value that names no count is refused on
// standard error and the default taken.
int ThreadCount();

// The count ZONAL_THREADS asks for when it is `requested` (null or empty: none), or `fallback`;
// `refusal` gets the message for a value that names no count, else "".
int ChooseThreadCount(const char* requested, int fallback, std::string& refusal);

// The processors this process may run on (sched_getaffinity), at least 1.
int AvailableProcessors();

// From now on the core runs on the calling thread alone, whatever ZONAL_THREADS says: for the
// window, whose work stays on its UI thread. Call before any work.
void UseCallingThreadOnly();

// Runs body(begin, end) over pieces of at most `grain` that together cover [0, count) once each,
// on ThreadCount() threads; with one thread, or a count within one grain, as one call
// body(0, count) on the calling thread. Pieces run in any order and at the same time:
// each may write only what is its own. Returns when every piece is done; an exception thrown by a
// piece is thrown again here.
void ParallelFor(std::size_t count, std::size_t grain,
                 const std::function<void(std::size_t, std::size_t)>& body);

// Runs items 0 … count − 1 through three stages, as an assembly line: first(i) for one item at a
// time in order, then middle(i) for several items at once on any thread, then last(i) in order on
// the calling thread. Item i's stages run one after another; at most `inFlight` items are between
// the start of first and the end of last, so item i + inFlight starts only once item i is done (a
// ring of `inFlight` buffers indexed i % inFlight is safe). While one item is in `last`, later ones
// are in `first` and `middle`: serial steps such as decoding a file and writing one overlap each
// other and the parallel work. With one thread (or `inFlight` under 3) the stages run item by item
// on the calling thread. An exception thrown by a stage stops the line, and the first one thrown
// is thrown again here once every stage under way has returned.
void RunPipeline(std::size_t count, std::size_t inFlight,
                 const std::function<void(std::size_t)>& first,
                 const std::function<void(std::size_t)>& middle,
                 const std::function<void(std::size_t)>& last);

}  // namespace zonal
