// Zonal coding with bit allocation: each coefficient position gets a number of bits by its variance
// over the area's blocks, and every block's coefficient goes through a uniform quantizer of that
// many bits; fixed-length codes, no entropy coding.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "filter/dct.h"

namespace zonal {

// The budget B, bits per block, runs from 0 to 1024 (64 coefficients × 16 bits).
inline constexpr int kMinBudget = 0;
inline constexpr int kMaxBudget = 1024;
inline constexpr int kMaxCoefficientBits = 16;

// Per coefficient position, natural order (NaturalIndex(u, v)): the population mean and variance
// of that coefficient over the blocks. A coefficient that is the same in every block has exactly
// that value as mean and variance 0.
struct CoefficientStatistics {
  std::array<double, 64> mean{};
  std::array<double, 64> variance{};
};

CoefficientStatistics MeasureCoefficients(std::span<const TDctCoefficients> coefficients);

// Bits per coefficient position, natural order.
using BitAllocation = std::array<int, 64>;

// Every b starts at 0; `budget` times, one bit goes to the position with the largest
// variance · 4^(−b) among those with b < 16, ties to the earlier in zig-zag order (the DCT's
// coefficient order: frequency u + v, then zig-zag position). Throws std::invalid_argument for a
// budget outside 0 … 1024.
BitAllocation AllocateBits(const CoefficientStatistics& statistics, int budget);

// `more` steps of the same rule from `bits`: AllocateBits(s, B) followed by k more steps is
// AllocateBits(s, B + k). Throws std::invalid_argument when every position already has 16 bits.
void AllocateMoreBits(const CoefficientStatistics& statistics, BitAllocation& bits, int more);

// That rule's steps at any block size: `more` times, one bit to the position of `order` (natural
// indices, the coefficient order) with the largest variance[i] · 4^(−bits[i]) among those with
// bits[i] below 16, ties to the earlier in `order`. Throws std::invalid_argument when every
// position already has 16 bits.
template <class Index>
void GiveBitsInOrder(const double* variance, int* bits, std::span<const Index> order, int more) {
  for (int step = 0; step < more; ++step) {
    int best = -1;
    double bestValue = 0;
    for (const Index index : order) {
      const int i = static_cast<int>(index);
      if (bits[i] >= kMaxCoefficientBits) continue;
      // variance · 4^(−b), exact: a power of two only moves the exponent.
      const double value = std::ldexp(variance[i], -2 * bits[i]);
      if (best < 0 || value > bestValue) {
        best = i;
        bestValue = value;
      }
    }
    if (best < 0) throw std::invalid_argument("AllocateMoreBits: every position has 16 bits");
    ++bits[best];
  }
}

// The uniform quantizer's step for b bits, in standard deviations: the optimum steps for a
// Laplacian source for b = 1 … 8, halved for each bit beyond. b must be 1 … 16.
double QuantizerStep(int bits);

// Each block's coefficients as the decoder rebuilds them: μ where b = 0; otherwise the
// reconstruction level μ + (i − L/2 + ½)·Δ of index i = clamp(⌊(c − μ)/Δ + L/2⌋, 0, L − 1), with
// L = 2^b and Δ = QuantizerStep(b)·σ (μ when σ = 0).
// The quantizers of an allocation, per position (natural order): mean, step Δ (0 where every
// value is rebuilt as the mean) and levels L.
struct AllocationQuantizers {
  std::array<double, 64> mean{};
  std::array<double, 64> step{};
  std::array<double, 64> levels{};
};
AllocationQuantizers MakeQuantizers(const CoefficientStatistics& statistics,
                                    const BitAllocation& bits);
// One block's coefficients through them.
void QuantizeBlock(const AllocationQuantizers& quantizers, const TDctCoefficients& coefficients,
                   TDctCoefficients& rebuilt);

std::vector<TDctCoefficients> AllocationQuantize(std::span<const TDctCoefficients> coefficients,
                                                 const CoefficientStatistics& statistics,
                                                 const BitAllocation& bits);

// The side information sent once per picture: 4 bits for each b, and 64 bits (μ and σ as 32-bit
// floats) for each position with b > 0.
std::uint64_t AllocationSideBits(const BitAllocation& bits);

// Bit allocation at block size n (2, 4, 8, 16, 32) on the orthonormal DCT of n × n blocks after the
// level shift: the same greedy rule, quantizers and side information with n² positions. At 8 it
// gives exactly what the 8 × 8 functions above give.

// The budget at n runs 0 … MaxBudget(n) = 16·n² bits per block.
int MaxBudget(int n);
// The rate table's allocation rows at n: B = 0, RdBudgetStep(n), … up to RdBudgetLast(n) = 8·n²,
// the step max(1, n²/8) (at 8: 0, 8, … 512).
int RdBudgetStep(int n);
int RdBudgetLast(int n);

// Per position, natural order v·n + u: the population mean and variance over the blocks.
struct SizedStatistics {
  int size = 8;
  std::vector<double> mean;
  std::vector<double> variance;
};
// The statistics of blocks × n² coefficients given in natural order (block b's at b·n²).
SizedStatistics MeasureSizedCoefficients(std::span<const double> coefficients, int n);
// Bits per position (natural order) for `budget`: AllocateBits's rule at n, ties to the earlier in
// the zig-zag order at n. Throws std::invalid_argument for a budget outside 0 … MaxBudget(n).
std::vector<int> AllocateSizedBits(const SizedStatistics& statistics, int budget);
// 4·n² bits for the b's, and 64 for each position with b > 0.
std::uint64_t SizedAllocationSideBits(std::span<const int> bits);

}  // namespace zonal
