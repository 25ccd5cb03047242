// The vector kernels of the block methods' general path: every transform is a 64 × 64 matrix of
// basis images, every rule an order in which a block's coefficients are added back.
//
// The arithmetic is fixed so that the same block gives the same samples however it is reached:
//  - a coefficient is Σ over the 64 samples, taken row by row (y·8 + x), of φ·sample, the sum
//    starting at 0 and rounded to a double after every addition;
//  - a rebuilt sample is Σ of c·φ over the kept coefficients in the order the rule takes them
//    (zone and zigzag: coefficient order; variance: decreasing variance; largest: the block's
//    decreasing magnitude), starting at 0. Rules keep nested sets (the K + 1 kept include the K
//    kept), so a sweep over K adds one term per block and step and gives, bit for bit, what a
//    single rebuild at each K gives.
// Blocks are computed side by side in vectors (one lane per block, or per sample), and each lane
// still adds its own terms in that order; the build forbids fused multiply-add, so every
// instruction set gives the same values.
#include "methods/kernels.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace zonal::kernels {

namespace {

// Adds the terms from..to − 1 of a block, in the order `order` gives (coefficient numbers), to its
// 64 running sums.
[[gnu::always_inline]] inline void AddTermsInline(const Rows& rows, const double* coefficients,
                                                  const std::uint8_t* order, int from, int to,
                                                  double* sums) {
  V8 sum[8];
  std::memcpy(sum, sums, sizeof sum);
  for (int i = from; i < to; ++i) {
    const int r = order[i];
    const double c = coefficients[r];
    for (int j = 0; j < 8; ++j) {
      V8 row;
      std::memcpy(&row, rows[r].data() + j * 8, sizeof row);
      sum[j] += c * row;
    }
  }
  std::memcpy(sums, sum, sizeof sum);
}

typedef std::int32_t I8 __attribute__((vector_size(8 * sizeof(std::int32_t))));
typedef std::uint8_t B8 __attribute__((vector_size(8)));

// GreyLevel on a whole row of a block, as vectors: the same operations lane by lane (compare,
// select, minimum, add 0.5, truncate).
[[gnu::always_inline]] inline void PaintEight(const double* samples, std::uint8_t* levels) {
  V8 v;
  std::memcpy(&v, samples, sizeof v);
  const V8 zero = {};
  const V8 kept = v >= 0.5 ? v : zero;
  const V8 top = kept < 254.5 ? kept : zero + 254.5;
  const B8 out = __builtin_convertvector(__builtin_convertvector(top + 0.5, I8), B8);
  std::memcpy(levels, &out, sizeof out);
}

// Eight blocks at a time side by side, one lane each: samples[p·8 + lane] is sample p of block
// `lane`.
ZONAL_METHOD_CLONES void ForwardBlocksClones(const Rows& rows, const std::uint8_t* source,
                                             int width, int height, int across, std::size_t blocks,
                                             double* coefficients) {
  alignas(64) double samples[64 * 8] = {};
  for (std::size_t b0 = 0; b0 < blocks; b0 += 8) {
    const std::size_t lanes = std::min<std::size_t>(8, blocks - b0);
    if (lanes < 8) std::fill(std::begin(samples), std::end(samples), 0.0);
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      const std::size_t b = b0 + lane;
      GatherBlock(source, width, height, static_cast<int>(b % across) * kBlockSize,
                  static_cast<int>(b / across) * kBlockSize, samples + lane, 8);
    }
    for (int r = 0; r < kCoefficientCount; r += 8) {
      V8 sum[8] = {};
      for (int p = 0; p < 64; ++p) {
        V8 s;
        std::memcpy(&s, samples + p * 8, sizeof s);
        for (int i = 0; i < 8; ++i) sum[i] += rows[r + i][p] * s;
      }
      for (std::size_t lane = 0; lane < lanes; ++lane) {
        double* c = coefficients + (b0 + lane) * 64 + r;
        for (int i = 0; i < 8; ++i) c[i] = sum[i][lane];
      }
    }
  }
}

ZONAL_METHOD_CLONES void SumSquaresClones(const double* coefficients, std::size_t blocks,
                                          double* squares, double* sums) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) {
      squares[r] += c[r] * c[r];
      sums[r] += c[r];
    }
  }
}

ZONAL_METHOD_CLONES void SumDeviationsClones(const double* coefficients, std::size_t blocks,
                                             const double* mean, double* deviations) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) deviations[r] += (c[r] - mean[r]) * (c[r] - mean[r]);
  }
}

ZONAL_METHOD_CLONES void SampleProductsClones(const std::int16_t* levels, std::size_t blocks,
                                              double* products) {
  constexpr std::size_t kRun = 32768;
  for (std::size_t start = 0; start < blocks; start += kRun) {
    const std::size_t n = std::min(kRun, blocks - start);
    for (int i = 0; i < 64; ++i) {
      const std::int16_t* a = levels + i * blocks + start;
      for (int j = 0; j <= i; ++j) {
        const std::int16_t* b = levels + j * blocks + start;
        std::int32_t sum = 0;
        for (std::size_t t = 0; t < n; ++t) sum += a[t] * b[t];
        products[j * 64 + i] += sum;
      }
    }
  }
}

ZONAL_METHOD_CLONES void AddTermsClones(const Rows& rows, const double* coefficients,
                                        const std::uint8_t* order, int from, int to, double* sums) {
  AddTermsInline(rows, coefficients, order, from, to, sums);
}

// Blocks go one at a time through all the steps, so that their sums stay at hand.
ZONAL_METHOD_CLONES void RebuildBlocksClones(const Rows& rows, const double* coefficients,
                                             const std::uint8_t* orders, std::size_t orderStride,
                                             int from, const int* counts, int steps,
                                             std::size_t blocks, double* sums, double* energy,
                                             double* keptEnergy, AreaShape shape,
                                             std::uint8_t* const* results) {
  alignas(64) double fresh[64];
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    const std::uint8_t* order = orders + b * orderStride;
    double* s = fresh;
    if (sums) {
      s = sums + b * 64;
    } else {
      std::fill(std::begin(fresh), std::end(fresh), 0.0);
    }
    const int x0 = static_cast<int>(b % shape.across) * kBlockSize;
    const int y0 = static_cast<int>(b / shape.across) * kBlockSize;
    const int columns = std::min(kBlockSize, shape.width - x0);
    const int lines = std::min(kBlockSize, shape.height - y0);
    const std::size_t at = static_cast<std::size_t>(y0) * shape.width + x0;
    int done = from;
    for (int step = 0; step < steps; ++step) {
      const int to = counts[step];
      AddTermsInline(rows, c, order, done, to, s);
      if (energy) {
        for (int i = done; i < to; ++i) energy[b] += c[order[i]] * c[order[i]];
        keptEnergy[step] += energy[b];
      }
      done = to;
      std::uint8_t* out = results[step] + at;
      if (columns == kBlockSize && lines == kBlockSize) {
        for (int y = 0; y < kBlockSize; ++y) PaintEight(s + y * 8, out + y * shape.width);
      } else {
        for (int y = 0; y < lines; ++y) {
          for (int x = 0; x < columns; ++x) out[y * shape.width + x] = GreyLevel(s[y * 8 + x]);
        }
      }
    }
  }
}

ZONAL_METHOD_CLONES std::uint64_t SquaredErrorClones(const std::uint8_t* a, const std::uint8_t* b,
                                                     std::size_t n) {
  std::uint64_t squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int d = int{a[i]} - int{b[i]};
    squares += static_cast<std::uint32_t>(d * d);
  }
  return squares;
}

}  // namespace

// The entry points kernels.h declares, each handing its call to its clones.

void ForwardBlocks(const Rows& rows, const std::uint8_t* source, int width, int height, int across,
                   std::size_t blocks, double* coefficients) {
  ForwardBlocksClones(rows, source, width, height, across, blocks, coefficients);
}

void SumSquares(const double* coefficients, std::size_t blocks, double* squares, double* sums) {
  SumSquaresClones(coefficients, blocks, squares, sums);
}

void SumDeviations(const double* coefficients, std::size_t blocks, const double* mean,
                   double* deviations) {
  SumDeviationsClones(coefficients, blocks, mean, deviations);
}

void SampleProducts(const std::int16_t* levels, std::size_t blocks, double* products) {
  SampleProductsClones(levels, blocks, products);
}

void AddTerms(const Rows& rows, const double* coefficients, const std::uint8_t* order, int from,
              int to, double* sums) {
  AddTermsClones(rows, coefficients, order, from, to, sums);
}

void RebuildBlocks(const Rows& rows, const double* coefficients, const std::uint8_t* orders,
                   std::size_t orderStride, int from, const int* counts, int steps,
                   std::size_t blocks, double* sums, double* energy, double* keptEnergy,
                   AreaShape shape, std::uint8_t* const* results) {
  RebuildBlocksClones(rows, coefficients, orders, orderStride, from, counts, steps, blocks, sums,
                      energy, keptEnergy, shape, results);
}

std::uint64_t SquaredError(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return SquaredErrorClones(a, b, n);
}

}  // namespace zonal::kernels
