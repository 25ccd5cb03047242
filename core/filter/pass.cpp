#include "filter/pass.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "filter/dct.h"
#include "isa/isa.h"
#include "isa/unaligned.h"

#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

// GCC and Clang build PaintRows for AVX-512, AVX2 and plain x86-64, and the pass paints with the
// one of the level in use; elsewhere it is built once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_PASS_X86_VARIANTS 1
#else
#define ZONAL_PASS_X86_VARIANTS 0
#endif

namespace zonal {

std::uint8_t GreyLevel(double sample) {
  // Rounding halves away from zero, then clamping, without a library call: below 0.5 (and NaN)
  // gives 0 and 254.5 or more gives 255; in between, sample + 0.5 truncated is the rounded value,
  // since the addition either is exact or rounds to the same integer.
  const double kept = sample >= 0.5 ? sample : 0.0;
  return static_cast<std::uint8_t>(static_cast<int>(std::min(kept, 254.5) + 0.5));
}

namespace {

// A block is held by rows here (DctRowBlock), rows[j][i] for the pixel (x0 + i, y0 + j): the order
// of the pictures' own rows, so whole rows are copied in and out.

// Reads the block at (x0, y0): the red component of each source pixel as a grey level, and 255
// (the low byte of kInvalidColor) where the block reaches past the picture.
void Gather(const Picture& source, int x0, int y0, DctRowBlock& block) {
  if (x0 + kBlockSize <= source.width() && y0 + kBlockSize <= source.height()) {
    // Wholly inside: the same values pixel() gives, read row by row without its checks.
    for (int j = 0; j < kBlockSize; ++j) {
      const TColor* colours = source.row(y0 + j) + x0;
#ifdef __wasm_simd128__
      // WebAssembly converts two unsigned integers to doubles at once; the compiler would convert
      // one at a time. The conversion is exact either way.
      const v128_t mask = wasm_i32x4_splat(0xFF);
      for (int i = 0; i < kBlockSize; i += 4) {
        const v128_t red = wasm_v128_and(wasm_v128_load(colours + i), mask);
        wasm_v128_store(&block.rows[j][i], wasm_f64x2_convert_low_u32x4(red));
        wasm_v128_store(&block.rows[j][i + 2],
                        wasm_f64x2_convert_low_u32x4(wasm_i32x4_shuffle(red, red, 2, 3, 2, 3)));
      }
#else
      for (int i = 0; i < kBlockSize; ++i) {
        block.rows[j][i] = static_cast<double>(colours[i] & 0xFFu);
      }
#endif
    }
    return;
  }
  for (int j = 0; j < kBlockSize; ++j) {
    for (int i = 0; i < kBlockSize; ++i) {
      block.rows[j][i] = static_cast<double>(source.pixel(x0 + i, y0 + j) & 0xFFu);
    }
  }
}

// GreyLevel and Grey on eight samples at once, in vectors. The same operations on the same values
// as GreyLevel, lane by lane: compare, select, minimum, add 0.5, truncate.
#ifdef __wasm_simd128__
// In WebAssembly the same steps in its two-lane vectors, with the truncation to integers as one
// instruction: the compiler turns a generic vector conversion into one guarded conversion per
// lane, since out-of-range values are undefined there. Here every value lies in 0.5 … 255, where
// the saturating truncation gives what a plain one does.
void PaintRows(const DctRowBlock& block, TColor* const (&colours)[kBlockSize]) {
  const v128_t zero = wasm_f64x2_splat(0.0), half = wasm_f64x2_splat(0.5),
               top = wasm_f64x2_splat(254.5);
  for (int j = 0; j < kBlockSize; ++j) {
    v128_t level[kBlockSize / 2];
    for (int i = 0; i < kBlockSize; i += 2) {
      const v128_t sample = wasm_v128_load(&block.rows[j][i]);
      const v128_t kept = wasm_v128_bitselect(sample, zero, wasm_f64x2_ge(sample, half));
      const v128_t clamped = wasm_v128_bitselect(kept, top, wasm_f64x2_lt(kept, top));
      level[i / 2] = wasm_i32x4_trunc_sat_f64x2_zero(wasm_f64x2_add(clamped, half));
    }
    for (int i = 0; i < kBlockSize; i += 4) {
      const v128_t four = wasm_i32x4_shuffle(level[i / 2], level[i / 2 + 1], 0, 1, 4, 5);
      const v128_t grey = wasm_v128_or(
          four, wasm_v128_or(wasm_i32x4_shl(four, 8), wasm_i32x4_shl(four, 16)));  // Grey(level)
      wasm_v128_store(colours[j] + i, grey);
    }
  }
}
#else
typedef double Samples __attribute__((vector_size(kBlockSize * sizeof(double))));
typedef std::int32_t Levels __attribute__((vector_size(kBlockSize * sizeof(std::int32_t))));
typedef double HalfSamples __attribute__((vector_size(kBlockSize / 2 * sizeof(double))));
typedef std::int32_t HalfLevels __attribute__((vector_size(kBlockSize / 2 * sizeof(std::int32_t))));

// A row's eight samples painted as S vectors of doubles and L vectors of levels (of the same
// lanes): the whole row at once for the baseline and AVX-512, half a row for AVX2, whose registers
// hold four doubles (GCC takes an eight-lane vector apart one lane at a time there).
template <class S, class L>
[[gnu::always_inline]] inline void PaintRowsWith(const DctRowBlock& block,
                                                 TColor* const (&colours)[kBlockSize]) {
  constexpr int kLanes = sizeof(S) / sizeof(double);
  for (int j = 0; j < kBlockSize; ++j) {
    for (int i = 0; i < kBlockSize; i += kLanes) {
      S sample;
      LoadUnaligned(sample, block.rows[j].data() + i);
      const S zero = {}, half = zero + 0.5, top = zero + 254.5;
      const S kept = sample >= half ? sample : zero;  // NaN fails the test too
      const S clamped = kept < top ? kept : top;
      const L level = __builtin_convertvector(clamped + half, L);
      const L grey = level | (level << 8) | (level << 16);  // Grey(level)
      StoreUnaligned(colours[j] + i, grey);
    }
  }
}

using PaintFunction = void (*)(const DctRowBlock&, TColor* const (&)[kBlockSize]);

void PaintRowsBaseline(const DctRowBlock& block, TColor* const (&colours)[kBlockSize]) {
  PaintRowsWith<Samples, Levels>(block, colours);
}
#if ZONAL_PASS_X86_VARIANTS
[[gnu::target("avx2")]] void PaintRowsAvx2(const DctRowBlock& block,
                                           TColor* const (&colours)[kBlockSize]) {
  PaintRowsWith<HalfSamples, HalfLevels>(block, colours);
}
[[gnu::target("avx512f")]] void PaintRowsAvx512(const DctRowBlock& block,
                                                TColor* const (&colours)[kBlockSize]) {
  PaintRowsWith<Samples, Levels>(block, colours);
}
#endif

PaintFunction PaintFor(Isa isa) {
  switch (isa) {
#if ZONAL_PASS_X86_VARIANTS
    case Isa::kAvx512:
      return PaintRowsAvx512;
    case Isa::kAvx2:
      return PaintRowsAvx2;
#endif
    default:
      return PaintRowsBaseline;
  }
}

// The code of the level in use, looked up once.
PaintFunction PaintInUse() {
  static const PaintFunction paint = PaintFor(IsaInUse());
  return paint;
}

void PaintRows(const DctRowBlock& block, TColor* const (&colours)[kBlockSize]) {
  PaintInUse()(block, colours);
}
#endif

// Paints the filtered block at (x0, y0) in grey; what falls outside the picture is dropped.
void Scatter(const DctRowBlock& block, int x0, int y0, Picture& result) {
  if (x0 + kBlockSize <= result.width() && y0 + kBlockSize <= result.height()) {
    // Wholly inside: what setPixel() would write, row by row without its checks.
    TColor* colours[kBlockSize];
    for (int j = 0; j < kBlockSize; ++j) colours[j] = result.row(y0 + j) + x0;
    PaintRows(block, colours);
    return;
  }
  for (int j = 0; j < kBlockSize; ++j) {
    for (int i = 0; i < kBlockSize; ++i) {
      result.setPixel(x0 + i, y0 + j, Grey(GreyLevel(block.rows[j][i])));
    }
  }
}

// The pass on grey levels (RunPassOnLevels), a column of blocks at a time, built for each
// instruction-set level: bytes widen to doubles and painted samples narrow to bytes L lanes at a
// time (2 at the baseline level, 8 with AVX2 and AVX-512). The painting is PaintRowsWith's
// operations on the same values, lane by lane, so every level gives GreyLevel's bits.
template <int L>
struct LevelLanes {
  typedef double D __attribute__((vector_size(L * sizeof(double))));
  typedef std::int32_t I __attribute__((vector_size(L * sizeof(std::int32_t))));
  typedef std::uint8_t B __attribute__((vector_size(L)));
  typedef std::uint8_t W __attribute__((vector_size(L * sizeof(std::int32_t))));  // I's bytes
};

// Eight levels as doubles.
template <int L>
[[gnu::always_inline]] inline void WidenLevels(const std::uint8_t* levels, double* samples) {
  using D = typename LevelLanes<L>::D;
  if constexpr (L == 2) {
    using B = typename LevelLanes<L>::B;
    for (int i = 0; i < kBlockSize; i += L) {
      B bytes;
      LoadUnaligned(bytes, levels + i);
      const D wide = __builtin_convertvector(bytes, D);
      StoreUnaligned(samples + i, wide);
    }
  } else {
    // Widened to 32-bit lanes by byte shuffles with zeros, then converted: GCC takes narrow
    // vectors of bytes apart one lane at a time.
    typedef std::uint8_t Bytes __attribute__((vector_size(16)));
    typedef std::uint64_t Words __attribute__((vector_size(16)));
    typedef std::int32_t Four __attribute__((vector_size(16)));
    std::uint64_t word;
    std::memcpy(&word, levels, sizeof word);
    const Words words = {word, 0};
    Bytes bytes;
    std::memcpy(&bytes, &words, sizeof bytes);
    const Bytes zero = {};
    const Bytes low = __builtin_shufflevector(bytes, zero, 0, 16, 16, 16, 1, 16, 16, 16, 2, 16, 16,
                                              16, 3, 16, 16, 16);
    const Bytes high = __builtin_shufflevector(bytes, zero, 4, 16, 16, 16, 5, 16, 16, 16, 6, 16, 16,
                                               16, 7, 16, 16, 16);
    Four first;
    Four second;
    std::memcpy(&first, &low, sizeof first);
    std::memcpy(&second, &high, sizeof second);
    const typename LevelLanes<L>::I all =
        __builtin_shufflevector(first, second, 0, 1, 2, 3, 4, 5, 6, 7);
    const D wide = __builtin_convertvector(all, D);
    StoreUnaligned(samples, wide);
  }
}

// GreyLevel of eight samples.
template <int L>
[[gnu::always_inline]] inline void NarrowSamples(const double* samples, std::uint8_t* levels) {
  using D = typename LevelLanes<L>::D;
  using I = typename LevelLanes<L>::I;
  using B = typename LevelLanes<L>::B;
  for (int i = 0; i < kBlockSize; i += L) {
    D sample;
    LoadUnaligned(sample, samples + i);
    const D zero = {}, half = zero + 0.5, top = zero + 254.5;
    const D kept = sample >= half ? sample : zero;  // NaN fails the test too
    const D clamped = kept < top ? kept : top;
    const I level = __builtin_convertvector(clamped + half, I);
    B bytes;
    if constexpr (L == 2) {
      bytes = __builtin_convertvector(level, B);
    } else {
      // Every level is 0 … 255: the low byte of each lane, by a byte shuffle (converting the
      // vector takes the lanes out one by one).
      typename LevelLanes<L>::W all;
      std::memcpy(&all, &level, sizeof all);
      bytes = __builtin_shufflevector(all, all, 0, 4, 8, 12, 16, 20, 24, 28);
    }
    StoreUnaligned(levels + i, bytes);
  }
}

using LevelColumn = std::array<DctRowBlock, kPassSteps>;

// Reads the column of blocks at x0: each level as a double, 255 where the view doesn't reach.
template <int L>
[[gnu::always_inline]] inline void GatherLevelsWith(const GreyLevelView& source, int x0,
                                                    LevelColumn& column) {
  for (int b = 0; b < kPassSteps; ++b) {
    const int y0 = b * kBlockSize;
    DctRowBlock& block = column[static_cast<std::size_t>(b)];
    if (source.colStride == 1 && x0 + kBlockSize <= source.width &&
        y0 + kBlockSize <= source.height) {
      for (int j = 0; j < kBlockSize; ++j) {
        WidenLevels<L>(source.data + (y0 + j) * source.rowStride + x0, block.rows[j].data());
      }
      continue;
    }
    for (int j = 0; j < kBlockSize; ++j) {
      for (int i = 0; i < kBlockSize; ++i) {
        const int x = x0 + i, y = y0 + j;
        block.rows[j][i] = x < source.width && y < source.height
                               ? source.data[y * source.rowStride + x * source.colStride]
                               : 255.0;
      }
    }
  }
}

// Paints the filtered column at x0 into the 400 × 400 levels.
template <int L>
[[gnu::always_inline]] inline void PaintLevelsWith(const LevelColumn& column, int x0,
                                                   std::uint8_t* result) {
  for (int b = 0; b < kPassSteps; ++b) {
    for (int j = 0; j < kBlockSize; ++j) {
      NarrowSamples<L>(column[static_cast<std::size_t>(b)].rows[j].data(),
                       result + static_cast<std::size_t>(b * kBlockSize + j) * kPassArea + x0);
    }
  }
}

void LevelColumnBaseline(const GreyLevelView& source, int x0, std::int32_t n, LevelColumn& column,
                         std::uint8_t* result) {
  GatherLevelsWith<2>(source, x0, column);
  DctFilterRows(column, n);
  PaintLevelsWith<2>(column, x0, result);
}
#if ZONAL_PASS_X86_VARIANTS
[[gnu::target("avx2")]] void LevelColumnAvx2(const GreyLevelView& source, int x0, std::int32_t n,
                                             LevelColumn& column, std::uint8_t* result) {
  GatherLevelsWith<8>(source, x0, column);
  DctFilterRows(column, n);
  PaintLevelsWith<8>(column, x0, result);
}
[[gnu::target("avx512f")]] void LevelColumnAvx512(const GreyLevelView& source, int x0,
                                                  std::int32_t n, LevelColumn& column,
                                                  std::uint8_t* result) {
  GatherLevelsWith<8>(source, x0, column);
  DctFilterRows(column, n);
  PaintLevelsWith<8>(column, x0, result);
}
#endif

using LevelColumnFunction = void (*)(const GreyLevelView&, int, std::int32_t, LevelColumn&,
                                     std::uint8_t*);

// The code of the level in use for RunPassOnLevels' columns, looked up once.
LevelColumnFunction LevelColumnInUse() {
#if ZONAL_PASS_X86_VARIANTS
  static const LevelColumnFunction chosen =
      ForIsaInUse<LevelColumnFunction>(LevelColumnBaseline, LevelColumnAvx2, LevelColumnAvx512);
  return chosen;
#else
  return LevelColumnBaseline;
#endif
}

}  // namespace

void RunPassOnLevels(const GreyLevelView& source, std::int32_t n, std::span<std::uint8_t> result) {
  if (result.size() != static_cast<std::size_t>(kPassArea) * kPassArea) {
    throw std::invalid_argument("RunPassOnLevels: the result must hold 400 x 400 levels");
  }
  LevelColumn column;
  for (int x0 = 0; x0 < kPassArea; x0 += kBlockSize) {
    // One column of blocks: gathered, filtered together, painted.
    LevelColumnInUse()(source, x0, n, column, result.data());
  }
}

Isa PassOnLevelsKernelsIsa() {
#if ZONAL_PASS_X86_VARIANTS
  if (LevelColumnInUse() == LevelColumnAvx512) return Isa::kAvx512;
  if (LevelColumnInUse() == LevelColumnAvx2) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

Isa PaintKernelsIsa() {
#if !defined(__wasm_simd128__) && ZONAL_PASS_X86_VARIANTS
  if (PaintInUse() == PaintRowsAvx512) return Isa::kAvx512;
  if (PaintInUse() == PaintRowsAvx2) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

void RunPass(const Picture& source, Picture& result, std::int32_t n, ProgressIndicator& progress) {
  // One column of blocks at a time: gathered, filtered together (the filter works on neighbouring
  // blocks side by side), then painted. Source and result are different pictures, so this gives
  // the same result as finishing each block before reading the next.
  std::array<DctRowBlock, kPassArea / kBlockSize> column;
  for (int x0 = 0; x0 < kPassArea; x0 += kBlockSize) {
    for (std::size_t b = 0; b < column.size(); ++b) {
      Gather(source, x0, static_cast<int>(b) * kBlockSize, column[b]);
    }
    DctFilterRows(column, n);
    for (std::size_t b = 0; b < column.size(); ++b) {
      Scatter(column[b], x0, static_cast<int>(b) * kBlockSize, result);
    }
    progress.Step();
  }
}

}  // namespace zonal
