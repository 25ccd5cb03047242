#include "filter/whole_pass.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "filter/dct.h"
#include "threads/threads.h"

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

namespace {

// Row of blocks s (from the top) of `source`: its source grey levels, its blocks filtered together
// (as the window's pass does with a column), and its results, into `sourceStrip` and
// `resultStrip`, each rows × width levels. `blocks` has room for a row of blocks.
void FilterStrip(const Picture& source, std::int32_t n, int s, std::uint8_t* sourceStrip,
                 std::uint8_t* resultStrip, std::vector<DctRowBlock>& blocks) {
  const auto w = static_cast<std::size_t>(source.width());
  const int y0 = s * kBlockSize;
  const int rows = std::min(kBlockSize, source.height() - y0);
  for (int j = 0; j < rows; ++j) {
    const TColor* colours = source.row(y0 + j);
    std::uint8_t* grey = sourceStrip + j * w;
    for (std::size_t x = 0; x < w; ++x) grey[x] = static_cast<std::uint8_t>(colours[x] & 0xFFu);
  }
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::size_t x0 = b * kBlockSize;
    // Past the picture's edge the last column and the last row repeat.
    for (int j = 0; j < kBlockSize; ++j) {
      const std::uint8_t* grey = sourceStrip + std::min(j, rows - 1) * w;
      for (int i = 0; i < kBlockSize; ++i) {
        blocks[b].rows[j][i] = grey[std::min(x0 + i, w - 1)];
      }
    }
  }
  DctFilterRows(blocks, n);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const std::size_t x0 = b * kBlockSize;
    const std::size_t columns = std::min<std::size_t>(kBlockSize, w - x0);
    for (int j = 0; j < rows; ++j) {
      std::uint8_t* grey = resultStrip + j * w + x0;
      for (std::size_t i = 0; i < columns; ++i) grey[i] = GreyLevel(blocks[b].rows[j][i]);
    }
  }
}

std::size_t BlocksAcross(int width) {
  return (static_cast<std::size_t>(width) + kBlockSize - 1) / kBlockSize;
}

}  // namespace

void RunWholePass(const Picture& source, std::int32_t n, PassRowSink& sink,
                  ProgressIndicator& progress) {
  const int width = source.width();
  const int height = source.height();
  if (width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  const std::size_t strip = kBlockSize * w;  // one row of blocks' levels
  const int strips = WholePassSteps(height);

  // The rows of blocks go a batch at a time, from the bottom up: a batch's rows are filtered side
  // by side on the core's threads while the batch before hands its rows to `sink`, one row after
  // another in order, and steps `progress`. Each row of blocks is filtered on its own, so the
  // rows are the same whatever the threads; with one thread a batch is one row of blocks.
  const int threads = ThreadCount();
  const int batch = threads == 1 ? 1 : std::min(strips, 4 * threads);
  const std::size_t blocksAcross = BlocksAcross(width);
  std::vector<std::uint8_t> sources[2];
  std::vector<std::uint8_t> results[2];
  for (int i = 0; i < 2; ++i) {
    sources[i].resize(static_cast<std::size_t>(batch) * strip);
    results[i].resize(static_cast<std::size_t>(batch) * strip);
  }
  // Batch k holds the rows of blocks strips − 1 − k·batch downwards.
  const int batches = (strips + batch - 1) / batch;
  const auto firstOf = [&](int k) { return strips - 1 - k * batch; };
  const auto countOf = [&](int k) { return std::min(batch, firstOf(k) + 1); };
  const auto filterBatch = [&](int k) {
    std::uint8_t* sourceRows = sources[k % 2].data();
    std::uint8_t* resultRows = results[k % 2].data();
    ParallelFor(static_cast<std::size_t>(countOf(k)), 1, [&](std::size_t first, std::size_t last) {
      std::vector<DctRowBlock> blocks(blocksAcross);
      for (std::size_t i = first; i < last; ++i) {
        FilterStrip(source, n, firstOf(k) - static_cast<int>(i), sourceRows + i * strip,
                    resultRows + i * strip, blocks);
      }
    });
  };
  const auto handOver = [&](int k) {
    const std::uint8_t* sourceRows = sources[k % 2].data();
    const std::uint8_t* resultRows = results[k % 2].data();
    for (int i = 0; i < countOf(k); ++i) {
      const int y0 = (firstOf(k) - i) * kBlockSize;
      const int rows = std::min(kBlockSize, height - y0);
      const std::size_t at = static_cast<std::size_t>(i) * strip;
      for (int j = rows - 1; j >= 0; --j) {
        sink.row(y0 + j, {resultRows + at + j * w, w}, {sourceRows + at + j * w, w});
      }
      progress.Step();
    }
  };
  filterBatch(0);
  for (int k = 0; k < batches; ++k) {
    // Handing batch k over (task 0) and filtering batch k + 1 (task 1) at the same time.
    ParallelFor(k + 1 < batches ? 2 : 1, 1, [&](std::size_t first, std::size_t last) {
      for (std::size_t task = first; task < last; ++task) {
        if (task == 0) {
          handOver(k);
        } else {
          filterBatch(k + 1);
        }
      }
    });
  }
}

void RunWholePassAsRead(const Picture& source, const std::function<void(int)>& read, std::int32_t n,
                        PassRowSink& sink, ProgressIndicator& progress) {
  const int width = source.width();
  const int height = source.height();
  if (width <= 0 || height <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  const std::size_t strip = kBlockSize * w;  // one row of blocks' levels
  const int strips = WholePassSteps(height);
  // An assembly line over the rows of blocks, top down: reading a row of blocks' pixels, then
  // filtering it (several rows of blocks at once), then handing its rows over, so that reading,
  // filtering and the sink's work (writing a file) go on at the same time. A ring of `slots`
  // buffers holds the rows of blocks under way. Each row of blocks is filtered on its own, so the
  // rows are the same whatever the threads.
  const int threads = ThreadCount();
  const std::size_t slots =
      std::min<std::size_t>(static_cast<std::size_t>(strips), threads == 1 ? 1 : 4 * threads);
  std::vector<std::uint8_t> sources(slots * strip);
  std::vector<std::uint8_t> results(slots * strip);
  std::vector<std::vector<DctRowBlock>> blocks(slots,
                                               std::vector<DctRowBlock>(BlocksAcross(width)));
  RunPipeline(
      static_cast<std::size_t>(strips), slots,
      [&](std::size_t s) { read(std::min(height, static_cast<int>(s + 1) * kBlockSize)); },
      [&](std::size_t s) {
        const std::size_t slot = s % slots;
        FilterStrip(source, n, static_cast<int>(s), &sources[slot * strip], &results[slot * strip],
                    blocks[slot]);
      },
      [&](std::size_t s) {
        const std::size_t at = (s % slots) * strip;
        const int y0 = static_cast<int>(s) * kBlockSize;
        const int rows = std::min(kBlockSize, height - y0);
        for (int j = 0; j < rows; ++j) {
          sink.row(y0 + j, {&results[at + j * w], w}, {&sources[at + j * w], w});
        }
        progress.Step();
      });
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
