#include "coding/allocation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "coding/quantization.h"

namespace zonal {

CoefficientStatistics MeasureCoefficients(std::span<const TDctCoefficients> coefficients) {
  CoefficientStatistics s;
  if (coefficients.empty()) return s;
  const double count = double(coefficients.size());
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int i = NaturalIndex(u, v);
      double sum = 0;
      bool same = true;
      const double first = coefficients[0][u][v];
      for (const TDctCoefficients& c : coefficients) {
        sum += c[u][v];
        same = same && c[u][v] == first;
      }
      if (same) {
        s.mean[i] = first;
        s.variance[i] = 0;
        continue;
      }
      const double mean = sum / count;
      double squares = 0;
      for (const TDctCoefficients& c : coefficients) {
        const double d = c[u][v] - mean;
        squares += d * d;
      }
      s.mean[i] = mean;
      s.variance[i] = squares / count;
    }
  }
  return s;
}

BitAllocation AllocateBits(const CoefficientStatistics& statistics, int budget) {
  if (budget < kMinBudget || budget > kMaxBudget) {
    throw std::invalid_argument("AllocateBits: budget outside 0 … 1024");
  }
  BitAllocation bits{};
  for (int step = 0; step < budget; ++step) {
    int best = -1;
    double bestValue = 0;
    for (int position = 0; position < 64; ++position) {
      const int i = kZigzagNatural[position];
      if (bits[i] >= kMaxCoefficientBits) continue;
      // variance · 4^(−b), exact: a power of two only moves the exponent.
      const double value = std::ldexp(statistics.variance[i], -2 * bits[i]);
      if (best < 0 || value > bestValue) {
        best = i;
        bestValue = value;
      }
    }
    ++bits[best];
  }
  return bits;
}

double QuantizerStep(int bits) {
  static constexpr double kSteps[8] = {1.4142, 1.0873, 0.7309, 0.4610,
                                       0.2800, 0.1657, 0.0961, 0.0549};
  if (bits < 1 || bits > kMaxCoefficientBits) {
    throw std::invalid_argument("QuantizerStep: bits outside 1 … 16");
  }
  return bits <= 8 ? kSteps[bits - 1] : std::ldexp(kSteps[7], 8 - bits);
}

std::vector<TDctCoefficients> AllocationQuantize(std::span<const TDctCoefficients> coefficients,
                                                 const CoefficientStatistics& statistics,
                                                 const BitAllocation& bits) {
  struct Quantizer {
    double mean = 0;
    double step = 0;  // 0: every value is rebuilt as the mean
    double levels = 0;
  };
  Quantizer quantizers[8][8];
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int i = NaturalIndex(u, v);
      Quantizer& q = quantizers[u][v];
      q.mean = statistics.mean[i];
      const double sigma = std::sqrt(statistics.variance[i]);
      if (bits[i] > 0 && sigma > 0) {
        q.step = QuantizerStep(bits[i]) * sigma;
        q.levels = std::ldexp(1.0, bits[i]);
      }
    }
  }
  std::vector<TDctCoefficients> rebuilt(coefficients.size());
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const Quantizer& q = quantizers[u][v];
        if (q.step == 0) {
          rebuilt[b][u][v] = q.mean;
          continue;
        }
        const double half = q.levels / 2;
        const double index = std::clamp(
            std::floor((coefficients[b][u][v] - q.mean) / q.step + half), 0.0, q.levels - 1);
        rebuilt[b][u][v] = q.mean + (index - half + 0.5) * q.step;
      }
    }
  }
  return rebuilt;
}

std::uint64_t AllocationSideBits(const BitAllocation& bits) {
  std::uint64_t side = 4 * 64;
  for (const int b : bits) side += b > 0 ? 64 : 0;
  return side;
}

}  // namespace zonal
