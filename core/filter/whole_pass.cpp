/*
 * Filters a picture in 8 × 8 blocks and hands grey rows to a sink, with helpers that turn such
 * rows into error figures. Both passes send the bottom row first and reuse their row buffers, so a
 * sink must copy what it wants to keep before row() returns. The area pass finishes a whole result
 * picture before the first row goes out; the whole-picture pass holds only one strip of up to
 * eight rows. SquaredErrorSum is one such sink.
 */
#include "filter/whole_pass.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "filter/dct.h"

namespace zonal {

void RunAreaPass(const Picture& source, std::int32_t n, PassRowSink& sink,
                 ProgressIndicator& progress) {
  Picture result(kPassArea, kPassArea, kWhite);
  RunPass(source, result, n, progress);
  std::uint8_t resultRow[kPassArea];
  std::uint8_t sourceRow[kPassArea];
  for (int y = kPassArea - 1; y >= 0; --y) {
    for (int x = 0; x < kPassArea; ++x) {
      resultRow[x] = RedOf(result.pixel(x, y));
      sourceRow[x] = static_cast<std::uint8_t>(source.pixel(x, y) & 0xFFu);
    }
    sink.row(y, resultRow, sourceRow);
  }
}

int WholePassSteps(int height) {
  // Rounds up without adding to height first, which could overflow near the top of int: 16 gives
  // 2, 17 gives 3.
  return height <= 0 ? 0 : (height - 1) / kBlockSize + 1;
}

void RunWholePass(const Picture& source, std::int32_t n, PassRowSink& sink,
                  ProgressIndicator& progress) {
  const int width = source.width();
  const int height = source.height();
  if (width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width);

  // One row of blocks at a time: its source grey levels, its blocks filtered together (as the
  // window's pass does with a column), and its results, row after row.
  std::vector<std::uint8_t> sourceStrip(kBlockSize * w);
  std::vector<std::uint8_t> resultStrip(kBlockSize * w);
  std::vector<DctRowBlock> blocks((w + kBlockSize - 1) / kBlockSize);

  // Starts at the lowest strip, the only one that can be short: height 20 gives y0 = 16 and rows =
  // 4.
  for (int y0 = (WholePassSteps(height) - 1) * kBlockSize; y0 >= 0; y0 -= kBlockSize) {
    const int rows = std::min(kBlockSize, height - y0);
    for (int j = 0; j < rows; ++j) {
      const TColor* colours = source.row(y0 + j);
      std::uint8_t* grey = sourceStrip.data() + j * w;
      for (std::size_t x = 0; x < w; ++x) grey[x] = static_cast<std::uint8_t>(colours[x] & 0xFFu);
    }
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const std::size_t x0 = b * kBlockSize;
      // Past the picture's edge the last column and the last row repeat.
      for (int j = 0; j < kBlockSize; ++j) {
        // With rows = 4, j = 6 reads strip row 3, so rows left over from the previous strip are
        // never used.
        const std::uint8_t* grey = sourceStrip.data() + std::min(j, rows - 1) * w;
        for (int i = 0; i < kBlockSize; ++i) {
          blocks[b].rows[j][i] = grey[std::min(x0 + i, w - 1)];
        }
      }
    }
    DctFilterRows(blocks, n);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      const std::size_t x0 = b * kBlockSize;
      // x0 is always below w, so the unsigned subtraction cannot wrap; w = 20 leaves 4 columns for
      // the block at 16.
      const std::size_t columns = std::min<std::size_t>(kBlockSize, w - x0);
      for (int j = 0; j < rows; ++j) {
        std::uint8_t* grey = resultStrip.data() + j * w + x0;
        for (std::size_t i = 0; i < columns; ++i) grey[i] = GreyLevel(blocks[b].rows[j][i]);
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
    // d lies in -255 … 255, so d * d is at most 65025 and fits an int.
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
  if (mse == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::uint8_t ErrorLevel(std::uint8_t result, std::uint8_t source) {
  // Differences from -32 to 31 stay distinct (0 to 252); 32 would give 256 and is clamped to 255.
  const int level = 128 + 4 * (int{result} - int{source});
  return static_cast<std::uint8_t>(std::clamp(level, 0, 255));
}

}  // namespace zonal
