/*
 * Computes each curve of kRdCurves in its own thread where one can be started, with curve 0 on the
 * caller's, then joins the results in kRdCurves order, whichever finishes first.
 */
#include "coding/parallel_rd.h"

#include <array>
#include <exception>
#include <system_error>
#include <thread>

#include "coding/coders.h"

namespace zonal {

std::vector<RdRow> ParallelRdTable(const GreyArea& area, int zoneQuality, bool optimize,
                                   int allocationBlock) {
  std::array<std::vector<RdRow>, kRdCurves.size()> curves;
  std::array<std::exception_ptr, kRdCurves.size()> errors;
  // Call c writes just slot c of both arrays, so no lock is needed.
  const auto work = [&](std::size_t c) {
    try {
      const CodingAnalysis analysis(area, allocationBlock);
      curves[c] = analysis.CurveRows(kRdCurves[c], zoneQuality, optimize);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is kept for the
      // caller.
      errors[c] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  std::size_t started = 1;  // curve 0 runs on this thread
  for (; started < kRdCurves.size(); ++started) {
    try {
      threads.emplace_back(work, started);
    } catch (const std::system_error&) {
      // If curve 2's thread fails, started stays 2 and curves 2 onward run here after curve 0.
      break;  // the rest on this thread
    }
  }
  work(0);
  for (std::size_t c = started; c < kRdCurves.size(); ++c) work(c);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
  std::vector<RdRow> rows;
  for (const std::vector<RdRow>& curve : curves)
    rows.insert(rows.end(), curve.begin(), curve.end());
  return rows;
}

}  // namespace zonal
