// Passes that hand their outcome over row by row: the window's 400 × 400 pass, and a pass over
// every block of the whole picture. The batch tool builds its pictures and figures from these rows
// without holding a second full-size picture.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "filter/pass.h"
#include "picture/picture.h"

namespace zonal {

// Takes the rows of a pass's outcome.
class PassRowSink {
 public:
  virtual ~PassRowSink() = default;
  // Row y of the processed area. `result` holds the grey levels the pass painted, `source` the
  // grey levels it started from (the red components it read); both are the area's width long.
  // Rows arrive each once, in the pass's order: from the bottom row up, but from the top down in
  // RunWholePassAsRead.
  virtual void row(int y, std::span<const std::uint8_t> result,
                   std::span<const std::uint8_t> source) = 0;
};

// The window's pass: RunPass into a white 400 × 400 picture, then its rows (and the source rows it
// read, white where the source doesn't reach) handed to `sink`. `progress` steps as in RunPass.
void RunAreaPass(const Picture& source, std::int32_t n, PassRowSink& sink,
                 ProgressIndicator& progress);

// How many progress steps RunWholePass makes for a picture `height` rows high: one per row of
// blocks.
int WholePassSteps(int height);

// Filters every 8 × 8 block of the whole of `source` at zone limit `n`. A block that runs past the
// right or bottom edge is padded by repeating the picture's last column or row, and only its
// pixels inside the picture are kept, so the outcome is exactly the picture's size. Blocks are
// gathered, filtered and converted as in RunPass (red component, the zonal filter, GreyLevel).
// Rows of blocks are done from the bottom up; `progress` steps after each. An empty picture gives
// no rows and no steps.
void RunWholePass(const Picture& source, std::int32_t n, PassRowSink& sink,
                  ProgressIndicator& progress);

// RunWholePass's rows, each the same, over a picture that is still being read: read(r) must make
// rows [0, r) of `source` hold their colours (it is called with r growing, a row of blocks at a
// time, never at the same time as itself), and may throw, which ends the pass. Reading, filtering
// and `sink` overlap on the core's threads; the rows go to `sink` from the top row down, one at a
// time, and `progress` steps after each row of blocks.
void RunWholePassAsRead(const Picture& source, const std::function<void(int)>& read, std::int32_t n,
                        PassRowSink& sink, ProgressIndicator& progress);

// Sums the squared differences between result and source over every pixel of a pass.
class SquaredErrorSum : public PassRowSink {
 public:
  void row(int y, std::span<const std::uint8_t> result,
           std::span<const std::uint8_t> source) override;
  std::uint64_t sum() const { return sum_; }
  std::uint64_t pixels() const { return pixels_; }
  // The mean squared error; 0 when no pixel was seen.
  double meanSquaredError() const;

 private:
  std::uint64_t sum_ = 0;
  std::uint64_t pixels_ = 0;
};

// 10·log10(255² / mse) in decibels; +infinity when mse is 0.
double PeakSignalToNoise(double mse);

// A pixel of the error picture: 128 + 4 × (result − source), clamped to 0 … 255. Mid-grey means no
// error, lighter means the result came out too light.
std::uint8_t ErrorLevel(std::uint8_t result, std::uint8_t source);

}  // namespace zonal
