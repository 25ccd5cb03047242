// The structural similarity index (SSIM) of Wang, Bovik, Sheikh and Simoncelli (2004) between the
// grey levels a pass started from and the grey levels it produced.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "filter/whole_pass.h"
#include "isa/isa.h"

namespace zonal {

// The side of the Gaussian window: an area narrower or lower than this has no SSIM.
inline constexpr int kSsimWindow = 11;

// The mean SSIM of a pass's outcome against its source, taken row by row as the pass hands the
// rows over. The local means, variances and covariance at each pixel are weighted by an 11 × 11
// Gaussian window (σ = 1.5, its taps scaled to sum to 1; variances and covariance are population
// ones), and SSIM = (2 μx μy + C1)(2 σxy + C2) / ((μx² + μy² + C1)(σx² + σy² + C2)) with
// C1 = (0.01 · 255)², C2 = (0.03 · 255)². The index is the mean of that map over the pixels whose
// window lies wholly inside the area: those at least 5 from every edge.
//
// Rows may come from the bottom up (as passes give them) or from the top down: the window is
// symmetric, so the map is the same either way. Only the last 11 rows are held, as the integers the
// window weights (x, y, x² + y², x·y); the filtering is separable, down the held rows and then
// along the row.
class StructuralSimilarity : public PassRowSink {
 public:
  StructuralSimilarity();
  ~StructuralSimilarity() override;

  // Every row must be as long as the first. Throws std::invalid_argument otherwise.
  void row(int y, std::span<const std::uint8_t> result,
           std::span<const std::uint8_t> source) override;

  // Whether the area seen so far is at least 11 × 11, so that some pixel's window fits in it.
  bool defined() const { return width_ >= kSsimWindow && rows_ >= kSsimWindow; }
  // The mean SSIM over the rows seen so far; NaN when not defined().
  double value() const;

 private:
  void filterRow();

  std::int64_t width_ = -1;  // −1 until the first row
  std::int64_t rows_ = 0;
  std::size_t padded_ = 0;  // the width rounded up to whole vectors
  // The last 11 rows, in slots taken round robin, each as four planes of 32-bit integers
  // `padded_` apart: x, y, x² + y² and x·y (x the source, y the result), made once per row so
  // that the sums down the window only add them. A slot is made when its first row comes, so a
  // picture of few rows never holds more than it gave.
  std::vector<std::vector<std::int32_t>> planes_;
  // Weighted sums down the window for each column: of x, y, x² + y² and x·y (x the source, y the
  // result), one after the other; then the SSIM map along a row.
  std::vector<double> columns_;
  std::vector<double> map_;
  double total_ = 0;
  std::int64_t count_ = 0;
};

// The mean SSIM of many results against one source, each picture held whole: the source's own
// weighted means are computed once, and each result row's squares and products once. For the same
// pictures it gives exactly what StructuralSimilarity gives when handed their rows from the bottom
// up, bit for bit. The block methods' sweeps measure dozens of results this way.
class SourceSimilarity {
 public:
  // `source`: width × height grey levels, rows from the top.
  SourceSimilarity(std::span<const std::uint8_t> source, int width, int height);

  // Whether the area is at least 11 × 11.
  bool defined() const { return width_ >= kSsimWindow && height_ >= kSsimWindow; }
  // The mean SSIM of `result` (width × height grey levels, rows from the top) against the source;
  // NaN when not defined(). Strips of rows are worked out on the core's threads (ParallelFor),
  // each with buffers of its own, and their rows added in one order: the value is the same
  // whatever the threads, and calls may run at the same time.
  double value(std::span<const std::uint8_t> result) const;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> source_;  // the source's levels
  std::vector<double> means_;         // its weighted mean at each pixel of the map
};

// The levels of the kernels StructuralSimilarity and SourceSimilarity run, so that tests can see
// the choice.
Isa SsimKernelsIsa();
Isa SourceSsimKernelsIsa();

}  // namespace zonal
