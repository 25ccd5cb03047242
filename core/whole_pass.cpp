/*
 * Filters a picture with the zone limit n and hands result and source grey levels to a sink, one
 * row at a time from the bottom up. One pass covers the fixed kPassArea square, the other the
 * picture's full size, holding a single strip of blocks in memory. The squared-error sum gathers
 * such rows, and its mean feeds the signal-to-noise figure.
 */
#include "whole_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "dct.h"

namespace zonal {

void RunAreaPass(const Picture& source, std::int32_t n, PassRowSink& sink,
                 ProgressIndicator& progress) {
  Picture result(kPassArea, kPassArea, kWhite);
  RunPass(source, result, n, progress);
  std::uint8_t resultRow[kPassArea];
  std::uint8_t sourceRow[kPassArea];
  for (int y = kPassArea - 1; y >= 0; --y) {
    for (int x = 0; x < kPassArea; ++x) {
      // The source may be smaller than the square, so pixel() has to answer for coordinates
      // outside it. Both buffers are reused for the next row, so a sink must copy what it wants to
      // keep.
      resultRow[x] = RedOf(result.pixel(x, y));
      sourceRow[x] = static_cast<std::uint8_t>(source.pixel(x, y) & 0xFFu);
    }
    sink.row(y, resultRow, sourceRow);
  }
}

int WholePassSteps(int height) {
  // Rounds up without the overflow that adding kBlockSize first could cause: with blocks of 8,
  // height 29 gives 28 / 8 + 1 = 4.
  return height <= 0 ? 0 : (height - 1) / kBlockSize + 1;
}

void RunWholePass(const Picture& source, std::int32_t n, PassRowSink& sink,
                  ProgressIndicator& progress) {
  const int width = source.width();
  const int height = source.height();
  if (width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width);

  // One row of blocks at a time: its source grey levels and its results, row after row.
  std::vector<std::uint8_t> sourceStrip(kBlockSize * w);
  std::vector<std::uint8_t> resultStrip(kBlockSize * w);
  TDctBlock block;

  // Starts at the bottom strip, the only one that can be short: height 29 gives y0 = 24 and 5
  // rows.
  for (int y0 = (WholePassSteps(height) - 1) * kBlockSize; y0 >= 0; y0 -= kBlockSize) {
    const int rows = std::min(kBlockSize, height - y0);
    for (int j = 0; j < rows; ++j) {
      const TColor* colours = source.row(y0 + j);
      std::uint8_t* grey = sourceStrip.data() + j * w;
      for (std::size_t x = 0; x < w; ++x) grey[x] = static_cast<std::uint8_t>(colours[x] & 0xFFu);
    }
    for (int x0 = 0; x0 < width; x0 += kBlockSize) {
      const int columns = std::min(kBlockSize, width - x0);
      // Past the picture's edge the last column and the last row repeat.
      for (int i = 0; i < kBlockSize; ++i) {
        const std::size_t x = static_cast<std::size_t>(x0 + std::min(i, columns - 1));
        for (int j = 0; j < kBlockSize; ++j) {
          // The first index is the column, the second the row; the copy back below must match.
          block[i][j] = sourceStrip[std::min(j, rows - 1) * w + x];
        }
      }
      DctFilterBlock(block, n);
      for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
          resultStrip[j * w + static_cast<std::size_t>(x0 + i)] = GreyLevel(block[i][j]);
        }
      }
    }
    for (int j = rows - 1; j >= 0; --j) {
      sink.row(y0 + j, {resultStrip.data() + j * w, w}, {sourceStrip.data() + j * w, w});
    }
    progress.Step();
  }
}

void SquaredErrorSum::row(int, std::span<const std::uint8_t> result,
                          std::span<const std::uint8_t> source) {
  std::uint64_t sum = 0;
  for (std::size_t x = 0; x < result.size(); ++x) {
    const int d = int{result[x]} - int{source[x]};
    sum += static_cast<std::uint64_t>(d * d);
  }
  sum_ += sum;
  pixels_ += result.size();
}

double SquaredErrorSum::meanSquaredError() const {
  if (pixels_ == 0) return 0.0;
  return static_cast<double>(sum_) / static_cast<double>(pixels_);
}

double PeakSignalToNoise(double mse) {
  // Identical pictures would otherwise divide by zero.
  if (mse == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::uint8_t ErrorLevel(std::uint8_t result, std::uint8_t source) {
  // A difference of 31 gives 252; 32 gives 256, clamped to 255.
  const int level = 128 + 4 * (int{result} - int{source});
  return static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

}  // namespace zonal
