// Block sizes: their list and checks, position bits and coding gain at n, and the table of error
// against block size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

#include "methods/methods.h"
#include "methods/sized_analysis.h"
#include "threads/threads.h"

namespace zonal {

// The list is searched rather than tested as a power of two, so 1 and 64 are refused as well as 6.
bool IsBlockSize(int n) {
  for (int size : kBlockSizes) {
    if (size == n) return true;
  }
  return false;
}

std::string BlockSizeList() {
  // Spelled out by hand, so a change to kBlockSizes needs the same change here or the messages
  // will name the wrong sizes.
  return "2, 4, 8, 16 or 32";
}

void CheckBlockSize(int n) {
  if (!IsBlockSize(n)) {
    throw std::invalid_argument("block size " + std::to_string(n) + " is not one of " +
                                BlockSizeList());
  }
}

TooFewBlocks::TooFewBlocks(int size, std::size_t needed, std::size_t had)
    : std::invalid_argument("the klt at " + std::to_string(size) + " × " + std::to_string(size) +
                            " needs at least " + std::to_string(needed) +
                            " blocks to learn its basis from; the area has " + std::to_string(had)),
      size_(size),
      needed_(needed),
      had_(had) {}

double PositionBits(Rule rule, int k, int n) {
  // Handing size 8 to the two-argument overload gives the very same bits as the 8 × 8 path.
  if (n == kDefaultBlockSize) return PositionBits(rule, k);
  const int count = n * n;
  // Keeping none or all of the coefficients leaves one possible set, so its position costs log2 1
  // = 0 bits.
  if (rule != Rule::kLargest || k <= 0 || k >= count) return 0.0;
  // log2 C(n², k) = Σ_{i=1..k} log2((n² − k + i) / i).
  double bits = 0.0;
  // Summing logarithms keeps the running value small where the binomial itself is huge. For n = 2,
  // k = 2: log2(3/1) + log2(4/2) = log2 6, about 2.585 bits.
  for (int i = 1; i <= k; ++i) bits += std::log2(double(count - k + i) / double(i));
  return bits;
}

double CodingGainOf(std::span<const double> variances) {
  if (variances.empty()) return std::numeric_limits<double>::infinity();
  double sum = 0.0;
  double logs = 0.0;
  for (double v : variances) {
    // The negated test catches NaN along with zero and negative variances, none of which has a
    // usable logarithm.
    if (!(v > 0.0)) return std::numeric_limits<double>::infinity();
    sum += v;
    logs += std::log10(v);
  }
  const double count = static_cast<double>(variances.size());
  // The arithmetic mean over the geometric mean, in dB: equal variances give 0, while 100 and 1
  // give 10 · (log10 50.5 − 1), about 7.03.
  return 10.0 * (std::log10(sum / count) - logs / count);
}

std::vector<int> SweepParameters(const SizedBasis& basis, Rule rule) {
  // A zone's parameter is a frequency, the other rules' a count, and both ends are included: the
  // dct at 8 gives 0 … 14 for zone and 0 … 64 otherwise.
  const int last = rule == Rule::kZone ? basis.maxFrequency() : basis.count();
  std::vector<int> all;
  for (int p = 0; p <= last; ++p) all.push_back(p);
  return all;
}

std::vector<int> CurveParameters(const SizedBasis& basis, Rule rule, int points) {
  if (rule == Rule::kZone) return SweepParameters(basis, rule);
  const int count = basis.count();
  // The inner max avoids dividing by zero, the outer one a step of 0 that would never end the loop
  // below. With 1024 coefficients and 100 points the step is 10, giving 0, 10 … 1020 and then
  // 1024: 104 values, so `points` is a guide and not a limit.
  const int step = std::max(1, count / std::max(1, points));
  std::vector<int> chosen;
  // Stopping short of count lets the line after the loop add it exactly once, whether or not the
  // step divides it.
  for (int k = 0; k < count; k += step) chosen.push_back(k);
  chosen.push_back(count);
  return chosen;
}

std::size_t AreaBlockCount(const Picture& source, bool whole, int n) {
  int width = whole ? source.width() : kPassArea;
  int height = whole ? source.height() : kPassArea;
  // One empty side empties both, so the rounding up below gives 0 blocks.
  if (width <= 0 || height <= 0) width = height = 0;
  // Rounds up, since a partly filled block at the edge is padded and still counts: 400 at 32 gives
  // 431 / 32 = 13 each way, 169 blocks.
  return static_cast<std::size_t>((width + n - 1) / n) *
         static_cast<std::size_t>((height + n - 1) / n);
}

bool CompareLeavesOutKlt(const Picture& source, bool whole, int block) {
  // Size 8 is exempt because its klt accepts fewer than n² blocks. In the 400 × 400 area 16 stays
  // (625 blocks for 256) and 32 is left out (169 for 1024).
  return block != kDefaultBlockSize &&
         AreaBlockCount(source, whole, block) < KltBlocksNeeded(block);
}

int BlockSweepKept(double fraction, int n) {
  const int count = n * n;
  const auto k = static_cast<int>(std::floor(fraction * count + 0.5));
  // A small share can round to nothing: 0.1 at n = 2 gives floor(0.9) = 0, raised here to 1.
  return std::clamp(k, 1, count);
}

void CheckBlockFraction(double fraction) {
  // Written as a negation so that NaN, which fails both comparisons, is refused too.
  if (!(fraction > 0.0 && fraction <= 1.0)) {
    throw std::invalid_argument("the share kept must be above 0 and at most 1");
  }
}

int BlockSweepSteps() {
  return static_cast<int>(kTransforms.size() * kBlockSizes.size());
}

std::vector<BlockSweepRow> BlockSweep(const Picture& source, Rule rule, double fraction, bool whole,
                                      ProgressIndicator* progress) {
  // The share becomes a coefficient count, which these rules take as their parameter; zone would
  // read it as a frequency.
  if (rule != Rule::kZigzag && rule != Rule::kVariance && rule != Rule::kLargest) {
    throw std::invalid_argument("the block sweep takes zigzag, variance or largest");
  }
  CheckBlockFraction(fraction);
  // Every row is in place before the threads start, so the vector never grows while they hold
  // references into it.
  std::vector<BlockSweepRow> rows;
  for (Transform t : kTransforms) {
    for (int n : kBlockSizes) {
      BlockSweepRow row;
      row.transform = t;
      row.block = n;
      row.kept = BlockSweepKept(fraction, n);
      row.measured = t != Transform::kKlt || AreaBlockCount(source, whole, n) >= KltBlocksNeeded(n);
      rows.push_back(row);
    }
  }
  // Each row is worked out alone, so the rows go to the core's threads (the slowest, the klt at
  // 16, first): which thread makes a row changes none of its bits.
  const auto work = [&](BlockSweepRow& row) {
    // The figures keep their defaults, and BlockSweepLine prints dashes by looking at `measured`,
    // not at them.
    if (!row.measured) return;
    const AreaAnalysis analysis(source, row.transform, whole, row.block);
    const MethodFigures f = analysis.Figures(rule, row.kept);
    row.mse = f.mse;
    row.psnr = f.psnr;
    row.ssim = f.ssim;
    row.energy = f.energy;
    row.codingGain = analysis.CodingGain();
  };
  ParallelFor(rows.size(), 1, [&](std::size_t first, std::size_t last) {
    // Counting down changes only the order of work: each result lands in its own row, so the table
    // keeps its order.
    for (std::size_t at = first; at < last; ++at) work(rows[rows.size() - 1 - at]);  // klt first
  });
  if (progress) {
    // Stepped after the threads have finished, so `progress` is called from this thread alone.
    for (std::size_t i = 0; i < rows.size(); ++i) progress->Step();
  }
  return rows;
}

std::string BlockSweepHeader() {
  return "transform\tblock\tkept\tmse\tpsnr_db\tssim\tenergy\tcoding_gain_db\n";
}

std::string BlockSweepLine(const BlockSweepRow& row) {
  const std::string name(TransformName(row.transform));
  char line[256];
  if (!row.measured) {
    // Five dashes keep the line at the header's eight columns.
    std::snprintf(line, sizeof line, "%s\t%d\t%d\t-\t-\t-\t-\t-\n", name.c_str(), row.block,
                  row.kept);
    return line;
  }
  // Infinity is written by hand because printf may spell it "inf" or "infinity" depending on the
  // library.
  char psnr[32] = "inf";
  if (!std::isinf(row.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", row.psnr);
  char ssim[32] = "-";
  if (row.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *row.ssim);
  char gain[32] = "inf";
  if (!std::isinf(row.codingGain)) std::snprintf(gain, sizeof gain, "%.4f", row.codingGain);
  std::snprintf(line, sizeof line, "%s\t%d\t%d\t%.6f\t%s\t%s\t%.6f\t%s\n", name.c_str(), row.block,
                row.kept, row.mse, psnr, ssim, row.energy, gain);
  return line;
}

std::string BlockSweepTable(std::span<const BlockSweepRow> rows) {
  std::string table = BlockSweepHeader();
  for (const BlockSweepRow& row : rows) table += BlockSweepLine(row);
  return table;
}

}  // namespace zonal
