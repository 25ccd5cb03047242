// Bit allocation at block sizes other than 8, on the DCT at n of the methods (SizedBasis).
#include "coding/sized_allocation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "coding/quantization.h"
#include "filter/pass.h"
#include "methods/methods.h"
#include "methods/sized_analysis.h"
#include "threads/threads.h"

namespace zonal {

// Both divisions round up, so a partly covered block counts: a width of 20 at n = 16 gives 35 / 16
// = 2 across. A side of 0 gives no blocks.
std::size_t SizedBlocks(const GreyArea& area, int n) {
  return static_cast<std::size_t>((area.width + n - 1) / n) *
         static_cast<std::size_t>((area.height + n - 1) / n);
}

// Gathers each block's samples row by row, transforms them in runs, then moves the results from
// the basis's own coefficient order to natural order, which the statistics and the rebuild index
// by.
std::vector<double> SizedLevelShiftedCoefficients(const GreyArea& area, int n) {
  const SizedBasis& basis = SizedBasis::Fixed(Transform::kDct, n);
  const auto count = static_cast<std::size_t>(n * n);
  const std::size_t blocks = SizedBlocks(area, n);
  const int across = (area.width + n - 1) / n;
  std::vector<double> samples(blocks * count);
  // Runs of blocks on the core's threads, each its own blocks' samples and coefficients.
  std::vector<double> ordered(blocks * count);
  ParallelFor(blocks, 256, [&](std::size_t first, std::size_t last) {
    for (std::size_t b = first; b < last; ++b) {
      const int x0 = static_cast<int>(b % static_cast<std::size_t>(across)) * n;
      const int y0 = static_cast<int>(b / static_cast<std::size_t>(across)) * n;
      for (int y = 0; y < n; ++y) {
        const std::size_t row =
            static_cast<std::size_t>(std::min(y0 + y, area.height - 1)) * area.width;
        for (int x = 0; x < n; ++x) {
          // Clamping the column, like the row above, repeats the edge. With a width of 20 and n =
          // 16, the second block starts at 16 and its columns from 4 on read column 19.
          samples[b * count + y * n + x] =
              area.levels[row + std::min(x0 + x, area.width - 1)] - 128.0;
        }
      }
    }
    // Input and output are offset by the same first block, so each run writes only its own part of
    // `ordered`.
    sized::Forward(basis.values(), samples.data() + first * count, last - first,
                   ordered.data() + first * count);
  });
  std::vector<double> natural(blocks * count);
  const std::span<const Frequency> order = basis.order();
  for (std::size_t b = 0; b < blocks; ++b) {
    for (std::size_t r = 0; r < count; ++r) {
      // r counts in the basis's order; order[r] names the frequency whose natural place the value
      // takes.
      natural[b * count + order[r].v * n + order[r].u] = ordered[b * count + r];
    }
  }
  return natural;
}

// Takes two passes over the blocks, the means first and then the squared deviations from them. The
// work is split by position, not by block, so each floating-point sum is added in the same order
// however the threads share it, and the result doesn't depend on their number. The variance
// divides by the number of blocks, not by one less.
SizedStatistics MeasureSizedCoefficients(std::span<const double> coefficients, int n) {
  CheckBlockSize(n);
  const auto count = static_cast<std::size_t>(n * n);
  SizedStatistics s;
  s.size = n;
  s.mean.assign(count, 0.0);
  s.variance.assign(count, 0.0);
  const std::size_t blocks = coefficients.size() / count;
  // Without blocks the zeros assigned above stand, and the divisions by `blocks` are never
  // reached.
  if (blocks == 0) return s;
  // Each position's sums over the blocks in block order; runs of positions on the core's threads.
  ParallelFor(count, 8, [&](std::size_t first, std::size_t last) {
    const std::size_t run = last - first;
    std::vector<double> sum(run, 0.0);
    std::vector<char> same(run, 1);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t i = first; i < last; ++i) {
        const double c = coefficients[b * count + i];
        sum[i - first] += c;
        // i is below count, so coefficients[i] is the first block's value at this position.
        same[i - first] = same[i - first] && c == coefficients[i];
      }
    }
    std::vector<double> mean(run);
    for (std::size_t i = 0; i < run; ++i) mean[i] = sum[i] / double(blocks);
    std::vector<double> squares(run, 0.0);
    for (std::size_t b = 0; b < blocks; ++b) {
      for (std::size_t i = first; i < last; ++i) {
        const double d = coefficients[b * count + i] - mean[i - first];
        squares[i - first] += d * d;
      }
    }
    for (std::size_t i = first; i < last; ++i) {
      // A coefficient that is the same in every block: exactly that mean, no variance.
      s.mean[i] = same[i - first] ? coefficients[i] : mean[i - first];
      // The exact 0 matters: a rounded mean can differ slightly from a constant value (three times
      // 0.1 sums to just over 0.3) and would leave a tiny variance, which the rebuild's test for
      // sigma > 0 would take as real spread.
      s.variance[i] = same[i - first] ? 0.0 : squares[i - first] / double(blocks);
    }
  });
  return s;
}

// Changes `bits` in place, so a caller can go from one budget to the next without starting again,
// as AllocationRates does one bit at a time.
void AllocateMoreSizedBits(const SizedStatistics& statistics, std::vector<int>& bits, int more) {
  const int n = statistics.size;
  const SizedBasis& basis = SizedBasis::Fixed(Transform::kDct, n);
  // The positions in zig-zag order at n, which is the DCT's coefficient order.
  std::vector<int> natural;
  for (const Frequency f : basis.order()) natural.push_back(f.v * n + f.u);
  // Variances and bits stay in natural order; the list only gives the order of the positions.
  GiveBitsInOrder(statistics.variance.data(), bits.data(), std::span<const int>(natural), more);
}

std::vector<int> AllocateSizedBits(const SizedStatistics& statistics, int budget) {
  if (budget < 0 || budget > MaxBudget(statistics.size)) {
    throw std::invalid_argument("AllocateBits: budget outside 0 … " +
                                std::to_string(MaxBudget(statistics.size)));
  }
  std::vector<int> bits(static_cast<std::size_t>(statistics.size * statistics.size), 0);
  AllocateMoreSizedBits(statistics, bits, budget);
  return bits;
}

// Quantizes and rebuilds each coefficient in one go, without keeping the indices. The quantizers
// are first rearranged from natural order to the basis's order, in which the inverse transform
// takes its values, and `natural` leads from there back to each coefficient's place.
std::vector<std::uint8_t> SizedAllocationRebuild(const GreyArea& area, int n,
                                                 std::span<const double> coefficients,
                                                 const SizedStatistics& statistics,
                                                 std::span<const int> bits) {
  const SizedBasis& basis = SizedBasis::Fixed(Transform::kDct, n);
  const auto count = static_cast<std::size_t>(n * n);
  const std::size_t blocks = SizedBlocks(area, n);
  const int across = (area.width + n - 1) / n;
  // The quantizers per coefficient order.
  std::vector<double> mean(count), step(count), levels(count);
  std::vector<std::size_t> natural(count);
  const std::span<const Frequency> order = basis.order();
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t i = static_cast<std::size_t>(order[r].v * n + order[r].u);
    natural[r] = i;
    mean[r] = statistics.mean[i];
    const double sigma = std::sqrt(statistics.variance[i]);
    // A position with no bits or no spread keeps a step of 0, which the loop below takes as a sign
    // to use the mean alone.
    if (bits[i] > 0 && sigma > 0) {
      step[r] = QuantizerStep(bits[i]) * sigma;
      // Two to the power of the bits: 3 bits give 8 levels.
      levels[r] = std::ldexp(1.0, bits[i]);
    }
  }
  // Lists all the coefficients for the inverse, since a position without bits still adds its mean.
  // Sixteen bits hold the indices as long as n² is at most 65,536.
  std::vector<std::uint16_t> all(count);
  for (std::size_t r = 0; r < count; ++r) all[r] = static_cast<std::uint16_t>(r);
  std::vector<std::uint8_t> out(area.pixels());
  // Runs of blocks on the core's threads, each painting its own blocks.
  ParallelFor(blocks, 64, [&](std::size_t first, std::size_t last) {
    std::vector<double> rebuilt(count), samples(count);
    for (std::size_t b = first; b < last; ++b) {
      for (std::size_t r = 0; r < count; ++r) {
        const double c = coefficients[b * count + natural[r]];
        const double m = mean[r];
        const double s = step[r];
        const double l = levels[r];
        if (s > 0) {
          // As QuantizeAllocation: the index clamped to 0 … L − 1, then its reconstruction level.
          const double half = l / 2;
          // With mean 10, step 2 and 8 levels, c = 13.5 gives x = 5.75, index 5 and a rebuilt 10 +
          // 1.5 · 2 = 13. c = 30 gives x = 14, is held at index 7 and comes back as 17.
          const double x = (c - m) / s + half;
          const double bounded = std::min(l - 1, x < 0 ? 0.0 : x);
          // The cast cuts off the fraction, which equals rounding down because `bounded` isn't
          // negative. Clamping has to come first: converting a double outside the integer's range
          // is undefined.
          const double index = static_cast<double>(static_cast<std::int32_t>(bounded));
          rebuilt[r] = m + (index - half + 0.5) * s;
        } else {
          rebuilt[r] = m;
        }
      }
      sized::Inverse(basis.values(), rebuilt.data(), all.data(), static_cast<int>(count),
                     samples.data());
      const int x0 = static_cast<int>(b % static_cast<std::size_t>(across)) * n;
      const int y0 = static_cast<int>(b / static_cast<std::size_t>(across)) * n;
      // Only the part of the block inside the area is written; the repeated edge samples are
      // dropped. Blocks don't overlap, so the threads write separate pixels.
      for (int y = 0; y < std::min(n, area.height - y0); ++y) {
        for (int x = 0; x < std::min(n, area.width - x0); ++x) {
          out[static_cast<std::size_t>(y0 + y) * area.width + x0 + x] =
              GreyLevel(samples[y * n + x] + 128.0);
        }
      }
    }
  });
  return out;
}

}  // namespace zonal
