/*
 * Measures how each of the 64 DCT coefficients varies over the blocks, shares out a bit budget by
 * that variance, and passes every block through the resulting quantizers. Data runs from
 * MeasureCoefficients through AllocateBits to AllocationQuantize, which builds the quantizers once
 * and applies them block by block. Blocks are indexed [u][v] while statistics, bits and quantizers
 * are in natural order, so NaturalIndex is applied wherever the two meet.
 */
#include "coding/allocation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "coding/kernels.h"
#include "coding/quantization.h"

namespace zonal {

CoefficientStatistics MeasureCoefficients(std::span<const TDctCoefficients> coefficients) {
  CoefficientStatistics s;
  // Without blocks the statistics stay zero; going on would read a first block that isn't there
  // and divide by 0.
  if (coefficients.empty()) return s;
  const double count = double(coefficients.size());
  // All 64 positions in one pass over the blocks, [u][v] as they are held; each position's sum
  // still goes block by block in order.
  double sum[64] = {};
  // Tracks exact equality with the first block, because a rounded mean could invent variance: ten
  // values of 0.1 add up to slightly less than 1.
  bool same[64];
  const double* first = coefficients[0][0].data();
  std::fill(std::begin(same), std::end(same), true);
  for (const TDctCoefficients& block : coefficients) {
    const double* c = block[0].data();
    for (int i = 0; i < 64; ++i) {
      sum[i] += c[i];
      same[i] = same[i] && c[i] == first[i];
    }
  }
  double mean[64];
  for (int i = 0; i < 64; ++i) mean[i] = sum[i] / count;
  // A second pass, since the deviations need the final means.
  double squares[64] = {};
  for (const TDctCoefficients& block : coefficients) {
    const double* c = block[0].data();
    for (int i = 0; i < 64; ++i) {
      const double d = c[i] - mean[i];
      squares[i] += d * d;
    }
  }
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int i = u * 8 + v;
      // A coefficient that is the same in every block: exactly that mean, no variance.
      s.mean[NaturalIndex(u, v)] = same[i] ? first[i] : mean[i];
      s.variance[NaturalIndex(u, v)] = same[i] ? 0.0 : squares[i] / count;
    }
  }
  return s;
}

BitAllocation AllocateBits(const CoefficientStatistics& statistics, int budget) {
  // The upper limit is 64 positions times 16 bits, so a budget that passes can't run out of
  // positions to fill.
  if (budget < kMinBudget || budget > kMaxBudget) {
    throw std::invalid_argument("AllocateBits: budget outside 0 … 1024");
  }
  BitAllocation bits{};
  AllocateMoreBits(statistics, bits, budget);
  return bits;
}

// Updates `bits` in place and continues from what it holds. With variances 16 and 3 alone above
// zero, the first two bits go to the 16 (which then counts as 4, then 1) and the third to the 3.
void AllocateMoreBits(const CoefficientStatistics& statistics, BitAllocation& bits, int more) {
  GiveBitsInOrder(statistics.variance.data(), bits.data(),
                  std::span<const std::uint8_t>(kZigzagNatural), more);
}

double QuantizerStep(int bits) {
  static constexpr double kSteps[8] = {1.4142, 1.0873, 0.7309, 0.4610,
                                       0.2800, 0.1657, 0.0961, 0.0549};
  if (bits < 1 || bits > kMaxCoefficientBits) {
    throw std::invalid_argument("QuantizerStep: bits outside 1 … 16");
  }
  // Past 8 bits the last step is halved per bit: 10 bits give 0.0549 / 4 = 0.013725.
  return bits <= 8 ? kSteps[bits - 1] : std::ldexp(kSteps[7], 8 - bits);
}

AllocationQuantizers MakeQuantizers(const CoefficientStatistics& statistics,
                                    const BitAllocation& bits) {
  AllocationQuantizers q;
  for (int i = 0; i < 64; ++i) {
    q.mean[i] = statistics.mean[i];
    const double sigma = std::sqrt(statistics.variance[i]);
    // Otherwise step and levels keep their 0, which marks a position rebuilt as its mean.
    if (bits[i] > 0 && sigma > 0) {
      q.step[i] = QuantizerStep(bits[i]) * sigma;
      q.levels[i] = std::ldexp(1.0, bits[i]);
    }
  }
  return q;
}

void QuantizeBlock(const AllocationQuantizers& quantizers, const TDctCoefficients& coefficients,
                   TDctCoefficients& rebuilt) {
  // Copied into natural order to line up with the quantizers' arrays, and back to [u][v]
  // afterwards.
  alignas(64) double in[64];
  alignas(64) double out[64];
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) in[NaturalIndex(u, v)] = coefficients[u][v];
  }
  coding::QuantizeAllocation(quantizers.mean.data(), quantizers.step.data(),
                             quantizers.levels.data(), in, out);
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) rebuilt[u][v] = out[NaturalIndex(u, v)];
  }
}

std::vector<TDctCoefficients> AllocationQuantize(std::span<const TDctCoefficients> coefficients,
                                                 const CoefficientStatistics& statistics,
                                                 const BitAllocation& bits) {
  const AllocationQuantizers quantizers = MakeQuantizers(statistics, bits);
  std::vector<TDctCoefficients> rebuilt(coefficients.size());
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    QuantizeBlock(quantizers, coefficients[b], rebuilt[b]);
  }
  return rebuilt;
}

std::uint64_t AllocationSideBits(const BitAllocation& bits) {
  // The fixed part is 256 bits; ten positions with bits add 640, making 896.
  std::uint64_t side = 4 * 64;
  for (const int b : bits) side += b > 0 ? 64 : 0;
  return side;
}

int MaxBudget(int n) {
  return kMaxCoefficientBits * n * n;
}

int RdBudgetStep(int n) {
  // At n = 2 the division gives 0, and the floor of 1 keeps a loop over budgets advancing.
  return std::max(1, n * n / 8);
}

int RdBudgetLast(int n) {
  // An average of 8 bits per coefficient, half of MaxBudget(n).
  return 8 * n * n;
}

std::uint64_t SizedAllocationSideBits(std::span<const int> bits) {
  // The position count comes from the span, so 64 entries give the same total as
  // AllocationSideBits.
  std::uint64_t side = 4 * static_cast<std::uint64_t>(bits.size());
  for (const int b : bits) side += b > 0 ? 64 : 0;
  return side;
}

}  // namespace zonal
