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
// Blocks are computed side by side in vectors (one lane per block, or per sample), as wide as the
// level in use has registers for, and each lane still adds its own terms in that order; the build
// forbids fused multiply-add, so every instruction set gives the same values.
#include "methods/kernels.h"

#include "isa/unaligned.h"
#include "threads/threads.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#if ZONAL_METHOD_X86_VARIANTS
#include <immintrin.h>
#endif

namespace zonal::kernels {

namespace {

// Adds the terms from..to − 1 of a block, in the order `order` gives (coefficient numbers), to its
// 64 running sums: eight vectors of sums at a time, which stay in registers on every level, the
// terms taken again for the next eight (each sum still gets its terms in order). With `fromZero`
// the sums start at 0 whatever `sums` holds.
template <int L>
[[gnu::always_inline]] inline void AddTermsInline(const Rows& rows, const double* coefficients,
                                                  const std::uint8_t* order, int from, int to,
                                                  double* sums, bool fromZero = false) {
  using D = typename Lanes<L>::D;
  constexpr int kChunk = 8 * L;  // samples summed at a time
  for (int at = 0; at < 64; at += kChunk) {
    D sum[8];
    for (int j = 0; j < 8; ++j) {
      D kept;
      LoadUnaligned(kept, sums + at + j * L);
      sum[j] = fromZero ? D{} : kept;
    }
    for (int i = from; i < to; ++i) {
      const int r = order[i];
      const double c = coefficients[r];
      for (int j = 0; j < 8; ++j) {
        D row;
        LoadUnaligned(row, rows[r].data() + at + j * L);
        sum[j] += c * row;
      }
    }
    // Written back a vector at a time: as one copy, GCC moves them in halves, which the painting's
    // whole-vector reads then wait for.
    for (int j = 0; j < 8; ++j) StoreUnaligned(sums + at + j * L, sum[j]);
  }
}

// GreyLevel on a whole row of a block, as vectors: the same operations lane by lane (compare,
// select, minimum, add 0.5, truncate).
template <int L>
[[gnu::always_inline]] inline void PaintEight(const double* samples, std::uint8_t* levels) {
  using D = typename Lanes<L>::D;
  using I = typename Lanes<L>::I;
  using B = typename Lanes<L>::B;
  for (int x = 0; x < 8; x += L) {
    D v;
    LoadUnaligned(v, samples + x);
    const D zero = {};
    const D kept = v >= 0.5 ? v : zero;
    const D top = kept < 254.5 ? kept : zero + 254.5;
    const I whole = __builtin_convertvector(top + 0.5, I);
    B out;
    if constexpr (L == 4) {
      // Every value is 0 … 255: the low byte of each lane, which GCC makes a byte shuffle
      // (converting the vector makes it take the lanes out one by one, with AVX2 and with
      // AVX-512 alike).
      typedef std::uint8_t Bytes __attribute__((vector_size(16)));
      Bytes bytes;
      std::memcpy(&bytes, &whole, sizeof bytes);
      out = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12);
    } else if constexpr (L == 8) {
      typedef std::uint8_t Bytes __attribute__((vector_size(32)));
      Bytes bytes;
      std::memcpy(&bytes, &whole, sizeof bytes);
      out = __builtin_shufflevector(bytes, bytes, 0, 4, 8, 12, 16, 20, 24, 28);
    } else {
      out = __builtin_convertvector(whole, B);
    }
    StoreUnaligned(levels + x, out);
  }
}

// Block b's samples as doubles, sample p (y·8 + x) at out[p]: a block inside the area a row at a
// time, L samples converted at once; one at the edge through GatherBlock.
template <int L>
[[gnu::always_inline]] inline void GatherDoubles(const std::uint8_t* source, int width, int height,
                                                 int x0, int y0, double* out) {
  using D = typename Lanes<L>::D;
  using B = typename Lanes<L>::B;
  if (x0 + kBlockSize > width || y0 + kBlockSize > height) {
    GatherBlock(source, width, height, x0, y0, out, 1);
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t* row = source + static_cast<std::size_t>(y0 + y) * width + x0;
    if constexpr (L == 2) {
      for (int x = 0; x < 8; x += L) {
        B levels;
        LoadUnaligned(levels, row + x);
        const D samples = __builtin_convertvector(levels, D);
        StoreUnaligned(out + y * 8 + x, samples);
      }
    } else {
      // The row's eight levels widened to 32-bit lanes by byte shuffles with zeros, then
      // converted: GCC takes narrow vectors of bytes apart one lane at a time.
      typedef std::uint8_t Bytes __attribute__((vector_size(16)));
      typedef std::uint64_t Words __attribute__((vector_size(16)));
      typedef std::int32_t Four __attribute__((vector_size(16)));
      typedef std::int32_t Eight __attribute__((vector_size(32)));
      std::uint64_t word;
      std::memcpy(&word, row, sizeof word);
      const Words words = {word, 0};
      Bytes bytes;
      std::memcpy(&bytes, &words, sizeof bytes);
      const Bytes zero = {};
      const Bytes low = __builtin_shufflevector(bytes, zero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16,
                                                16, 16, 3, 16, 16, 16);
      const Bytes high = __builtin_shufflevector(bytes, zero, 4, 16, 16, 16, 5, 16, 16, 16, 6, 16,
                                                 16, 16, 7, 16, 16, 16);
      Four first;
      Four second;
      std::memcpy(&first, &low, sizeof first);
      std::memcpy(&second, &high, sizeof second);
      if constexpr (L == 4) {
        const D a = __builtin_convertvector(first, D);
        const D b = __builtin_convertvector(second, D);
        StoreUnaligned(out + y * 8, a);
        StoreUnaligned(out + y * 8 + 4, b);
      } else {
        const Eight all = __builtin_shufflevector(first, second, 0, 1, 2, 3, 4, 5, 6, 7);
        const D samples = __builtin_convertvector(all, D);
        StoreUnaligned(out + y * 8, samples);
      }
    }
  }
}

// kBlocks blocks at a time, and for each kVectors · L coefficients side by side in vectors, one
// lane a coefficient: the basis is read transposed (φ of every coefficient at sample p in a row),
// each sample is multiplied into the kVectors vectors of its block's sums, and the kBlocks ·
// kVectors sums stay in registers (12 of the 16 of SSE2 and AVX2, which leaves GCC one for each
// product; 16 of AVX-512's 32). Every coefficient's sum still takes its 64 products in sample
// order.
template <int L>
[[gnu::always_inline]] inline void ForwardBlocksWith(const Rows& rows, const std::uint8_t* source,
                                                     int width, int height, int across,
                                                     std::size_t first, std::size_t blocks,
                                                     double* coefficients, double* squares,
                                                     double* sums) {
  using D = typename Lanes<L>::D;
  constexpr int kBlocks = 4;
  constexpr int kVectors = L == 8 ? 4 : 2;
  constexpr int kWidth = kVectors * L;  // coefficients summed at a time
  alignas(64) double transposed[64 * 64];
  for (int r = 0; r < 64; ++r) {
    for (int p = 0; p < 64; ++p) transposed[p * 64 + r] = rows[r][p];
  }
  alignas(64) double samples[kBlocks][64] = {};
  for (std::size_t b0 = first; b0 < blocks; b0 += kBlocks) {
    const int count = static_cast<int>(std::min<std::size_t>(kBlocks, blocks - b0));
    for (int i = 0; i < count; ++i) {
      const std::size_t b = b0 + i;
      GatherDoubles<L>(source, width, height, static_cast<int>(b % across) * kBlockSize,
                       static_cast<int>(b / across) * kBlockSize, samples[i]);
    }
    for (int r = 0; r < 64; r += kWidth) {
      D sum[kBlocks][kVectors];
#pragma GCC unroll 8
      for (int i = 0; i < kBlocks; ++i) {
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) sum[i][v] = D{};
      }
      for (int p = 0; p < 64; ++p) {
        D phi[kVectors];
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
          LoadUnaligned(phi[v], transposed + p * 64 + r + v * L);
        }
#pragma GCC unroll 8
        for (int i = 0; i < kBlocks; ++i) {
          const double sample = samples[i][p];
#pragma GCC unroll 4
          for (int v = 0; v < kVectors; ++v) sum[i][v] += phi[v] * sample;
        }
      }
      // The coefficients, and their squares and values added to the running sums block by block.
#pragma GCC unroll 4
      for (int v = 0; v < kVectors; ++v) {
        D square;
        D value;
        LoadUnaligned(square, squares + r + v * L);
        LoadUnaligned(value, sums + r + v * L);
#pragma GCC unroll 8
        for (int i = 0; i < kBlocks; ++i) {
          if (i == count) break;
          StoreUnaligned(coefficients + (b0 + i) * 64 + r + v * L, sum[i][v]);
          square += sum[i][v] * sum[i][v];
          value += sum[i][v];
        }
        StoreUnaligned(squares + r + v * L, square);
        StoreUnaligned(sums + r + v * L, value);
      }
    }
  }
}

[[gnu::always_inline]] inline void SumDeviationsWith(const double* coefficients, std::size_t blocks,
                                                     const double* mean, double* deviations) {
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) deviations[r] += (c[r] - mean[r]) * (c[r] - mean[r]);
  }
}

// Blocks summed in 32-bit integers at a time: 32,768·255² < 2³¹.
constexpr std::size_t kProductRun = 32768;

[[gnu::always_inline]] inline void SampleProductsWith(const std::int16_t* levels,
                                                      std::size_t stride, double* products) {
  for (std::size_t start = 0; start < stride; start += kProductRun) {
    const std::size_t end = std::min(stride, start + kProductRun);
    for (int i = 0; i < 64; ++i) {
      const std::int16_t* a = levels + i * stride;
      for (int j = 0; j <= i; ++j) {
        const std::int16_t* b = levels + j * stride;
        std::int32_t sum = 0;
        for (std::size_t t = start; t < end; ++t) sum += a[t] * b[t];
        products[j * 64 + i] += sum;
      }
    }
  }
}

#if ZONAL_METHOD_X86_VARIANTS
// The same sums with AVX2's multiply-add of 16-bit pairs (vpmaddwd: sixteen products of sixteen
// blocks into eight 32-bit lanes), for four samples i against two samples j at a time, so that
// every vector read serves two or four of them. Written with the processor's own operations, as
// no compiler makes vpmaddwd of plain vector code; the AVX-512 level uses it too.
[[gnu::target("avx2")]] void SampleProductsPairs(const std::int16_t* levels, std::size_t stride,
                                                 double* products) {
  for (std::size_t start = 0; start < stride; start += kProductRun) {
    const std::size_t end = std::min(stride, start + kProductRun);
    for (int i0 = 0; i0 < 64; i0 += 4) {
      for (int j0 = 0; j0 < i0 + 4; j0 += 2) {
        __m256i sum[4][2];
        for (int u = 0; u < 4; ++u) {
          sum[u][0] = _mm256_setzero_si256();
          sum[u][1] = _mm256_setzero_si256();
        }
        const std::int16_t* a0 = levels + i0 * stride;
        const std::int16_t* b = levels + j0 * stride;
        for (std::size_t t = start; t < end; t += 16) {
          const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + t));
          const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + stride + t));
#pragma GCC unroll 4
          for (int u = 0; u < 4; ++u) {
            const __m256i a =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a0 + u * stride + t));
            sum[u][0] = _mm256_add_epi32(sum[u][0], _mm256_madd_epi16(a, b0));
            sum[u][1] = _mm256_add_epi32(sum[u][1], _mm256_madd_epi16(a, b1));
          }
        }
        for (int u = 0; u < 4; ++u) {
          for (int v = 0; v < 2; ++v) {
            if (j0 + v > i0 + u) continue;
            alignas(32) std::int32_t lanes[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum[u][v]);
            std::int32_t total = 0;
            for (std::int32_t lane : lanes) total += lane;
            products[(j0 + v) * 64 + i0 + u] += total;
          }
        }
      }
    }
  }
}
#endif

// Blocks go one at a time through all the steps, so that their sums stay at hand.
template <int L>
[[gnu::always_inline]] inline void RebuildBlocksWith(
    const Rows& rows, const double* coefficients, const std::uint8_t* orders,
    std::size_t orderStride, int from, const int* counts, int steps, std::size_t first,
    std::size_t last, double* sums, double* energy, double* stepEnergy, std::size_t blocks,
    AreaShape shape, std::uint8_t* const* results) {
  alignas(64) double fresh[64] = {};  // read but not used by the first step
  for (std::size_t b = first; b < last; ++b) {
    const double* c = coefficients + b * 64;
    const std::uint8_t* order = orders + b * orderStride;
    double* s = sums ? sums + b * 64 : fresh;
    const int x0 = static_cast<int>(b % shape.across) * kBlockSize;
    const int y0 = static_cast<int>(b / shape.across) * kBlockSize;
    const int columns = std::min(kBlockSize, shape.width - x0);
    const int lines = std::min(kBlockSize, shape.height - y0);
    const std::size_t at = static_cast<std::size_t>(y0) * shape.width + x0;
    int done = from;
    for (int step = 0; step < steps; ++step) {
      const int to = counts[step];
      AddTermsInline<L>(rows, c, order, done, to, s, !sums && step == 0);
      if (energy) {
        for (int i = done; i < to; ++i) energy[b] += c[order[i]] * c[order[i]];
        stepEnergy[static_cast<std::size_t>(step) * blocks + b] = energy[b];
      }
      done = to;
      std::uint8_t* out = results[step] + at;
      if (columns == kBlockSize && lines == kBlockSize) {
        for (int y = 0; y < kBlockSize; ++y) PaintEight<L>(s + y * 8, out + y * shape.width);
      } else {
        for (int y = 0; y < lines; ++y) {
          for (int x = 0; x < columns; ++x) out[y * shape.width + x] = GreyLevel(s[y * 8 + x]);
        }
      }
    }
  }
}

// Integer sums of a run of squares fit in 32 bits (32768 · 255² < 2³²), so the compiler keeps
// them in vectors; the runs add up in 64 bits.
[[gnu::always_inline]] inline std::uint64_t SquaredErrorWith(const std::uint8_t* a,
                                                             const std::uint8_t* b, std::size_t n) {
  constexpr std::size_t kRun = 32768;
  std::uint64_t total = 0;
  for (std::size_t start = 0; start < n; start += kRun) {
    const std::size_t end = std::min(n, start + kRun);
    std::uint32_t sum = 0;
    for (std::size_t i = start; i < end; ++i) {
      const int d = int{a[i]} - int{b[i]};
      sum += static_cast<std::uint32_t>(d * d);
    }
    total += sum;
  }
  return total;
}

// The kernels of one level.
struct Kernels {
  void (*forwardBlocks)(const Rows&, const std::uint8_t*, int, int, int, std::size_t, std::size_t,
                        double*, double*, double*);
  void (*sumDeviations)(const double*, std::size_t, const double*, double*);
  void (*sampleProducts)(const std::int16_t*, std::size_t, double*);
  void (*addTerms)(const Rows&, const double*, const std::uint8_t*, int, int, double*);
  void (*rebuildBlocks)(const Rows&, const double*, const std::uint8_t*, std::size_t, int,
                        const int*, int, std::size_t, std::size_t, double*, double*, double*,
                        std::size_t, AreaShape, std::uint8_t* const*);
  std::uint64_t (*squaredError)(const std::uint8_t*, const std::uint8_t*, std::size_t);
};

// The kernels built for one level, `attributes` naming its instructions and L its vectors' lanes;
// the plain loops become vectors of that width by themselves.
#define ZONAL_METHOD_KERNELS(Name, L, attributes, sampleProducts)                                \
  attributes void Name##ForwardBlocks(const Rows& rows, const std::uint8_t* source, int width,   \
                                      int height, int across, std::size_t first,                 \
                                      std::size_t blocks, double* coefficients, double* squares, \
                                      double* sums) {                                            \
    ForwardBlocksWith<L>(rows, source, width, height, across, first, blocks, coefficients,       \
                         squares, sums);                                                         \
  }                                                                                              \
  attributes void Name##SumDeviations(const double* coefficients, std::size_t blocks,            \
                                      const double* mean, double* deviations) {                  \
    SumDeviationsWith(coefficients, blocks, mean, deviations);                                   \
  }                                                                                              \
  attributes void Name##AddTerms(const Rows& rows, const double* coefficients,                   \
                                 const std::uint8_t* order, int from, int to, double* sums) {    \
    AddTermsInline<L>(rows, coefficients, order, from, to, sums);                                \
  }                                                                                              \
  attributes void Name##RebuildBlocks(                                                           \
      const Rows& rows, const double* coefficients, const std::uint8_t* orders,                  \
      std::size_t orderStride, int from, const int* counts, int steps, std::size_t first,        \
      std::size_t last, double* sums, double* energy, double* stepEnergy, std::size_t blocks,    \
      AreaShape shape, std::uint8_t* const* results) {                                           \
    RebuildBlocksWith<L>(rows, coefficients, orders, orderStride, from, counts, steps, first,    \
                         last, sums, energy, stepEnergy, blocks, shape, results);                \
  }                                                                                              \
  attributes std::uint64_t Name##SquaredError(const std::uint8_t* a, const std::uint8_t* b,      \
                                              std::size_t n) {                                   \
    return SquaredErrorWith(a, b, n);                                                            \
  }                                                                                              \
  constexpr Kernels k##Name##Kernels = {Name##ForwardBlocks, Name##SumDeviations,                \
                                        sampleProducts,      Name##AddTerms,                     \
                                        Name##RebuildBlocks, Name##SquaredError};

void BaselineSampleProducts(const std::int16_t* levels, std::size_t stride, double* products) {
  SampleProductsWith(levels, stride, products);
}

ZONAL_METHOD_KERNELS(Baseline, 2, , BaselineSampleProducts)
#if ZONAL_METHOD_X86_VARIANTS
ZONAL_METHOD_KERNELS(Avx2, 4, [[gnu::target("avx2")]], SampleProductsPairs)
ZONAL_METHOD_KERNELS(Avx512, 8, [[gnu::target("avx512f")]], SampleProductsPairs)
#endif
#undef ZONAL_METHOD_KERNELS

// The kernels of the level in use, looked up once.
const Kernels& InUse() {
  static const Kernels& kernels = []() -> const Kernels& {
    switch (IsaInUse()) {
#if ZONAL_METHOD_X86_VARIANTS
      case Isa::kAvx512:
        return kAvx512Kernels;
      case Isa::kAvx2:
        return kAvx2Kernels;
#endif
      default:
        return kBaselineKernels;
    }
  }();
  return kernels;
}

}  // namespace

Isa KernelsIsa() {
#if ZONAL_METHOD_X86_VARIANTS
  if (&InUse() == &kAvx512Kernels) return Isa::kAvx512;
  if (&InUse() == &kAvx2Kernels) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

// The entry points kernels.h declares, each handing its call to the kernels of the level in use.

namespace {

// Pieces of blocks for the core's threads: a few per thread, none too small to be worth it.
std::size_t BlockGrain(std::size_t blocks) {
  return std::max<std::size_t>(64, blocks / (4 * static_cast<std::size_t>(ThreadCount())) + 1);
}

}  // namespace

void ForwardBlocks(const Rows& rows, const std::uint8_t* source, int width, int height, int across,
                   std::size_t blocks, double* coefficients, double* squares, double* sums) {
  // The coefficients piece by piece, on the core's threads (each piece's own running sums are
  // not used); then the sums over the blocks in their order, as the kernel adds them.
  ParallelFor(blocks, BlockGrain(blocks), [&](std::size_t first, std::size_t last) {
    alignas(64) double pieceSquares[64] = {};
    alignas(64) double pieceSums[64] = {};
    InUse().forwardBlocks(rows, source, width, height, across, first, last, coefficients,
                          pieceSquares, pieceSums);
  });
  for (std::size_t b = 0; b < blocks; ++b) {
    const double* c = coefficients + b * 64;
    for (int r = 0; r < 64; ++r) {
      squares[r] += c[r] * c[r];
      sums[r] += c[r];
    }
  }
}

void SumDeviations(const double* coefficients, std::size_t blocks, const double* mean,
                   double* deviations) {
  InUse().sumDeviations(coefficients, blocks, mean, deviations);
}

void SampleProducts(const std::int16_t* levels, std::size_t stride, double* products) {
  InUse().sampleProducts(levels, stride, products);
}

namespace {

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
typedef std::uint8_t Bytes8 __attribute__((vector_size(8)));
typedef std::int16_t Levels8 __attribute__((vector_size(16)));

// One row of eight neighbouring blocks (64 bytes from `row`) into the layout of GatherLevels:
// sample x of the row of block i goes to out[x·stride + i]. An 8 × 8 transposition of bytes in
// three rounds of interleaving (bytes, pairs, fours), which every compiler makes of unpack
// instructions, then each column widened to 16 bits.
inline void TransposeRow(const std::uint8_t* row, std::int16_t* out, std::size_t stride) {
  typedef std::uint64_t Words __attribute__((vector_size(16)));
  Bytes16 rows[8];
  for (int i = 0; i < 8; ++i) {
    // Eight bytes into the low half (as one 64-bit load: a partial copy into a vector goes
    // through memory with GCC).
    std::uint64_t word;
    std::memcpy(&word, row + 8 * i, sizeof word);
    const Words words = {word, 0};
    std::memcpy(&rows[i], &words, sizeof words);
  }
  Bytes16 bytes[4];
  for (int i = 0; i < 4; ++i) {
    bytes[i] = __builtin_shufflevector(rows[2 * i], rows[2 * i + 1], 0, 16, 1, 17, 2, 18, 3, 19, 4,
                                       20, 5, 21, 6, 22, 7, 23);
  }
  Bytes16 pairs[4];
  for (int i = 0; i < 2; ++i) {
    pairs[2 * i] = __builtin_shufflevector(bytes[2 * i], bytes[2 * i + 1], 0, 1, 16, 17, 2, 3, 18,
                                           19, 4, 5, 20, 21, 6, 7, 22, 23);
    pairs[2 * i + 1] = __builtin_shufflevector(bytes[2 * i], bytes[2 * i + 1], 8, 9, 24, 25, 10, 11,
                                               26, 27, 12, 13, 28, 29, 14, 15, 30, 31);
  }
  for (int i = 0; i < 2; ++i) {
    const Bytes16 low = __builtin_shufflevector(pairs[i], pairs[i + 2], 0, 1, 2, 3, 16, 17, 18, 19,
                                                4, 5, 6, 7, 20, 21, 22, 23);
    const Bytes16 high = __builtin_shufflevector(pairs[i], pairs[i + 2], 8, 9, 10, 11, 24, 25, 26,
                                                 27, 12, 13, 14, 15, 28, 29, 30, 31);
    // low holds columns 4i and 4i + 1, high 4i + 2 and 4i + 3.
    const Bytes16 fours[2] = {low, high};
    for (int h = 0; h < 2; ++h) {
      const Bytes8 first = __builtin_shufflevector(fours[h], fours[h], 0, 1, 2, 3, 4, 5, 6, 7);
      const Bytes8 second =
          __builtin_shufflevector(fours[h], fours[h], 8, 9, 10, 11, 12, 13, 14, 15);
      const Levels8 a = __builtin_convertvector(first, Levels8);
      const Levels8 b = __builtin_convertvector(second, Levels8);
      std::memcpy(out + (4 * i + 2 * h) * stride, &a, sizeof a);
      std::memcpy(out + (4 * i + 2 * h + 1) * stride, &b, sizeof b);
    }
  }
}

}  // namespace

void GatherLevels(const std::uint8_t* source, int width, int height, int across, std::size_t blocks,
                  std::size_t stride, std::int16_t* levels) {
  for (std::size_t b = 0; b < blocks;) {
    const int bx = static_cast<int>(b % across);
    const int by = static_cast<int>(b / across);
    if (bx + 8 <= across && (bx + 8) * kBlockSize <= width && (by + 1) * kBlockSize <= height) {
      // Eight blocks inside the area, a row of their samples at a time.
      for (int y = 0; y < kBlockSize; ++y) {
        TransposeRow(
            source + static_cast<std::size_t>(by * kBlockSize + y) * width + bx * kBlockSize,
            levels + b + y * 8 * stride, stride);
      }
      b += 8;
    } else {
      GatherBlock(source, width, height, bx * kBlockSize, by * kBlockSize, levels + b, stride);
      ++b;
    }
  }
  for (int p = 0; p < 64; ++p) {
    std::fill(levels + p * stride + blocks, levels + (p + 1) * stride, std::int16_t{0});
  }
}

void AddTerms(const Rows& rows, const double* coefficients, const std::uint8_t* order, int from,
              int to, double* sums) {
  InUse().addTerms(rows, coefficients, order, from, to, sums);
}

void RebuildBlocks(const Rows& rows, const double* coefficients, const std::uint8_t* orders,
                   std::size_t orderStride, int from, const int* counts, int steps,
                   std::size_t blocks, double* sums, double* energy, double* keptEnergy,
                   AreaShape shape, std::uint8_t* const* results) {
  // Blocks are independent: pieces of them on the core's threads. With `energy`, each block's
  // energy at each step is kept, and the steps' sums are formed afterwards block by block, in the
  // blocks' order.
  std::vector<double> stepEnergy(energy ? static_cast<std::size_t>(steps) * blocks : 0);
  ParallelFor(blocks, BlockGrain(blocks), [&](std::size_t first, std::size_t last) {
    InUse().rebuildBlocks(rows, coefficients, orders, orderStride, from, counts, steps, first, last,
                          sums, energy, energy ? stepEnergy.data() : nullptr, blocks, shape,
                          results);
  });
  if (energy) {
    for (std::size_t b = 0; b < blocks; ++b) {
      for (int step = 0; step < steps; ++step) {
        keptEnergy[step] += stepEnergy[static_cast<std::size_t>(step) * blocks + b];
      }
    }
  }
}

std::uint64_t SquaredError(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  // Whole numbers: the pieces' sums add up to the same total in any order.
  constexpr std::size_t kPiece = std::size_t{1} << 18;
  if (n <= kPiece) return InUse().squaredError(a, b, n);
  std::vector<std::uint64_t> pieces((n + kPiece - 1) / kPiece);
  ParallelFor(pieces.size(), 1, [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
      const std::size_t at = i * kPiece;
      pieces[i] = InUse().squaredError(a + at, b + at, std::min(kPiece, n - at));
    }
  });
  std::uint64_t total = 0;
  for (std::uint64_t piece : pieces) total += piece;
  return total;
}

}  // namespace zonal::kernels
