#include "coding/kernels.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "filter/dct.h"
#include "isa/isa.h"
#include "isa/unaligned.h"

// GCC and Clang build the kernels for AVX-512, AVX2 and plain x86-64, each with vectors of that
// level's width; elsewhere they are built once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_CODING_X86_VARIANTS 1
#else
#define ZONAL_CODING_X86_VARIANTS 0
#endif

namespace zonal::coding {
namespace {

// Native vectors of L lanes: L doubles fill one register of the level a kernel is built for (2
// with SSE2 and WebAssembly's SIMD, 4 with AVX2, 8 with AVX-512); wider generic vectors are split
// badly by some compilers. Every function using them is inlined into a kernel of one level, so no
// vector crosses a call.
template <int L>
struct Lanes {
  typedef double D __attribute__((vector_size(L * sizeof(double))));
  typedef std::int64_t Q __attribute__((vector_size(L * sizeof(std::int64_t))));
  typedef std::int32_t I __attribute__((vector_size(L * sizeof(std::int32_t))));
  typedef std::int16_t S __attribute__((vector_size(L * sizeof(std::int16_t))));
  typedef std::uint8_t B __attribute__((vector_size(L)));
};

struct Tables {
  double cosine[64];  // [k·8 + x]: cos((2x + 1)·k·π/16)
  double norm[64];    // [u·8 + v]: C(v)·C(u), the inverse's weight
  double scale[64];   // [u·8 + v]: (C(u)·0.25)·C(v), the forward's
};

const Tables& DctTables() {
  static const Tables tables = [] {
    Tables t;
    for (int k = 0; k < 8; ++k) {
      for (int x = 0; x < 8; ++x) t.cosine[k * 8 + x] = DctCos((2 * x + 1) * k);
    }
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        t.norm[u * 8 + v] = DctNorm(v) * DctNorm(u);
        t.scale[u * 8 + v] = (DctNorm(u) * 0.25) * DctNorm(v);
      }
    }
    return t;
  }();
  return tables;
}

// The eight blocks' lanes go L at a time.
template <int L>
[[gnu::always_inline]] inline void ForwardEightWith(const double* samples, double* out) {
  using D = typename Lanes<L>::D;
  const Tables& t = DctTables();
  for (int h = 0; h < 8; h += L) {
    for (int u = 0; u < 8; ++u) {
      D sum[8] = {};
      for (int x = 0; x < 8; ++x) {
        const double cu = t.cosine[u * 8 + x];
        D weighted[8];
        for (int y = 0; y < 8; ++y) {
          LoadUnaligned(weighted[y], samples + (x * 8 + y) * 8 + h);
          weighted[y] = cu * weighted[y];
        }
        // Each v's sum goes y by y; the eight sums are independent, so they are interleaved.
        for (int y = 0; y < 8; ++y) {
          for (int v = 0; v < 8; ++v) sum[v] = weighted[y] * t.cosine[v * 8 + y] + sum[v];
        }
      }
      for (int v = 0; v < 8; ++v)
        StoreUnaligned(out + (u * 8 + v) * 8 + h, t.scale[u * 8 + v] * sum[v]);
    }
  }
}

// The inverse keeps rows y side by side, each as vectors of L samples x with sums of their own,
// so that no addition waits for the one before it and a row goes out as it is held. Eight
// vectors of sums stay in registers on every level: L rows of 8 / L vectors at a time, each time
// through all the terms. A term's weight times the cosines of u makes the vectors a; each row
// multiplies them by its cosine of v, one number from the table.
template <int L>
struct Rows {
  static constexpr int kParts = 8 / L;  // vectors per row
  using D = typename Lanes<L>::D;
  D f[L][kParts] = {};  // [row][part]: the samples of row y0 + row, x = part·L …
};

template <int L>
[[gnu::always_inline]] inline void AddTerm(const Tables& t, int index, double value, int y0,
                                           Rows<L>& rows) {
  using D = typename Lanes<L>::D;
  // From the index u·8 + v: C(v)·C(u), the cosines of u and those of v.
  const double weight = t.norm[index] * value;
  D a[Rows<L>::kParts];
  for (int p = 0; p < Rows<L>::kParts; ++p) {
    LoadUnaligned(a[p], t.cosine + (index & 0x38) + p * L);
    a[p] = weight * a[p];
  }
  const double* cosV = t.cosine + (index & 7) * 8 + y0;
  for (int r = 0; r < L; ++r) {
    for (int p = 0; p < Rows<L>::kParts; ++p) rows.f[r][p] = a[p] * cosV[r] + rows.f[r][p];
  }
}

// The grey levels of 0.25·f + 128 for rows y0 …, into grey[y][x] (as 32-bit integers: the
// narrowing to bytes goes for the whole block at once, in WriteRows).
template <int L>
[[gnu::always_inline]] inline void Paint(const Rows<L>& rows, int y0, std::int32_t (&grey)[8][8]) {
  using D = typename Lanes<L>::D;
  using I = typename Lanes<L>::I;
  for (int r = 0; r < L; ++r) {
    for (int p = 0; p < Rows<L>::kParts; ++p) {
      const D sample = 0.25 * rows.f[r][p] + 128.0;
      // GreyLevel lane by lane, with its very operations: below 0.5 (and NaN) gives 0, otherwise
      // min(sample, 254.5) + 0.5 truncated.
      const D zero = {};
      const D kept = sample >= 0.5 ? sample : zero;
      const D bounded = kept < 254.5 ? kept : zero + 254.5;
      StoreUnaligned(grey[y0 + r] + p * L, __builtin_convertvector(bounded + 0.5, I));
    }
  }
}

[[gnu::always_inline]] inline void WriteRows(const std::int32_t (&grey)[8][8], std::uint8_t* out,
                                             std::size_t stride, int columns, int rows) {
  std::uint8_t bytes[8][8];
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) bytes[y][x] = static_cast<std::uint8_t>(grey[y][x]);
  }
  for (int y = 0; y < rows; ++y) {
    std::memcpy(out + static_cast<std::size_t>(y) * stride, bytes[y],
                static_cast<std::size_t>(columns));
  }
}

template <int L>
[[gnu::always_inline]] inline void InverseMaskWith(const double* values, std::uint64_t terms,
                                                   std::uint8_t* out, std::size_t stride,
                                                   int columns, int rows) {
  const Tables& t = DctTables();
  std::int32_t grey[8][8];
  for (int y0 = 0; y0 < 8; y0 += L) {
    Rows<L> sums;
    for (std::uint64_t rest = terms; rest != 0; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      AddTerm<L>(t, i, values[i], y0, sums);
    }
    Paint<L>(sums, y0, grey);
  }
  WriteRows(grey, out, stride, columns, rows);
}

// Every term in order, the loops known to the compiler.
template <int L>
[[gnu::always_inline]] inline void InverseAllWith(const double* values, std::uint8_t* out,
                                                  std::size_t stride, int columns, int rows) {
  const Tables& t = DctTables();
  std::int32_t grey[8][8];
  for (int y0 = 0; y0 < 8; y0 += L) {
    Rows<L> sums;
    for (int i = 0; i < 64; ++i) AddTerm<L>(t, i, values[i], y0, sums);
    Paint<L>(sums, y0, grey);
  }
  WriteRows(grey, out, stride, columns, rows);
}

// The quotient's truncation (exact through 32-bit integers, the quotient being small), plus its
// sign where the remainder is at least ½: what std::round gives. q times the divisor is exact.
//
// Dividing costs more than all the rest, so the quotient is first taken as c times the divisor's
// reciprocal, which is within 10⁻¹² of the true quotient c / d (|c / d| < 2¹², two roundings of
// 2⁻⁵³ each), and so is the rounded quotient c / d. Where that product lies further than 10⁻⁶
// from the middle between two whole numbers, both round to the same whole number: |product| + ½
// truncated, with the product's sign. The values nearer a middle than that are divided instead,
// one by one (a DC value that is a whole number of eighths meets a small divisor's middles often;
// others seldom): the block's largest distance from a whole number, taken lane by lane, tells
// whether there are any.
template <int L>
[[gnu::always_inline]] inline void QuantizeJpegWith(const double* c, const double* divisors,
                                                    const double* reciprocals, const double* keep,
                                                    std::int16_t* q, double* dequantized) {
  using D = typename Lanes<L>::D;
  using I = typename Lanes<L>::I;
  using S = typename Lanes<L>::S;
  constexpr double kMargin = 1e-6;
  double offsets[64];  // |(|product| + ½) − whole − ½|: ½ at a middle, 0 at a whole number
  D largest = {};
  for (int i = 0; i < 64; i += L) {
    D dividend;
    D reciprocal;
    D divisor;
    D kept;
    LoadUnaligned(dividend, c + i);
    LoadUnaligned(reciprocal, reciprocals + i);
    LoadUnaligned(divisor, divisors + i);
    LoadUnaligned(kept, keep + i);
    const D zero = {};
    const D product = dividend * reciprocal;
    const D magnitude = product < 0 ? -product : product;
    const D shifted = magnitude + 0.5;
    const D whole = __builtin_convertvector(__builtin_convertvector(shifted, I), D);
    const D centred = shifted - whole - 0.5;
    const D offset = centred < 0 ? -centred : centred;
    StoreUnaligned(offsets + i, offset);
    largest = largest < offset ? offset : largest;
    const D value = (product < 0 ? zero - whole : whole) * kept;
    StoreUnaligned(q + i, __builtin_convertvector(__builtin_convertvector(value, I), S));
    StoreUnaligned(dequantized + i, value * divisor);
  }
  double most = 0;
  for (int lane = 0; lane < L; ++lane) most = most < largest[lane] ? largest[lane] : most;
  if (most <= 0.5 - kMargin) return;
  for (int i = 0; i < 64; ++i) {
    if (offsets[i] <= 0.5 - kMargin) continue;
    const double quotient = c[i] / divisors[i];
    const double truncated = static_cast<double>(static_cast<std::int32_t>(quotient));
    const double rest = quotient - truncated;
    const double up = rest >= 0.5 ? 1.0 : (rest <= -0.5 ? -1.0 : 0.0);
    const double value = (truncated + up) * keep[i];
    q[i] = static_cast<std::int16_t>(static_cast<std::int32_t>(value));
    dequantized[i] = value * divisors[i];
  }
}

// ⌊clamp(x, 0, levels − 1)⌋ is clamp(⌊x⌋, 0, levels − 1), and for a value from 0 to 2¹⁶ the
// floor is the truncation through 32-bit integers. Lanes whose step is 0 take x = 0 (their
// quotient may be NaN) and give the mean.
template <int L>
[[gnu::always_inline]] inline void QuantizeAllocationWith(const double* mean, const double* step,
                                                          const double* levels, const double* in,
                                                          double* out) {
  using D = typename Lanes<L>::D;
  using I = typename Lanes<L>::I;
  for (int i = 0; i < 64; i += L) {
    D m;
    D s;
    D l;
    D c;
    LoadUnaligned(m, mean + i);
    LoadUnaligned(s, step + i);
    LoadUnaligned(l, levels + i);
    LoadUnaligned(c, in + i);
    const D half = l / 2;
    const D zero = {};
    const D x = s > 0 ? (c - m) / s + half : zero;
    const D top = l - 1;
    const D low = x < 0 ? zero : x;
    const D bounded = top < low ? top : low;
    const D index = __builtin_convertvector(__builtin_convertvector(bounded, I), D);
    const D value = m + (index - half + 0.5) * s;
    StoreUnaligned(out + i, s > 0 ? value : m);
  }
}

struct Kernels {
  void (*forwardEight)(const double*, double*);
  void (*inverseMask)(const double*, std::uint64_t, std::uint8_t*, std::size_t, int, int);
  void (*inverseAll)(const double*, std::uint8_t*, std::size_t, int, int);
  void (*quantizeJpeg)(const double*, const double*, const double*, const double*, std::int16_t*,
                       double*);
  void (*quantizeAllocation)(const double*, const double*, const double*, const double*, double*);
};

#define ZONAL_CODING_KERNELS(Name, L, attributes)                                                 \
  attributes void Name##ForwardEight(const double* samples, double* out) {                        \
    ForwardEightWith<L>(samples, out);                                                            \
  }                                                                                               \
  attributes void Name##InverseMask(const double* values, std::uint64_t terms, std::uint8_t* out, \
                                    std::size_t stride, int columns, int rows) {                  \
    InverseMaskWith<L>(values, terms, out, stride, columns, rows);                                \
  }                                                                                               \
  attributes void Name##InverseAll(const double* values, std::uint8_t* out, std::size_t stride,   \
                                   int columns, int rows) {                                       \
    InverseAllWith<L>(values, out, stride, columns, rows);                                        \
  }                                                                                               \
  attributes void Name##QuantizeJpeg(const double* c, const double* divisors,                     \
                                     const double* reciprocals, const double* keep,               \
                                     std::int16_t* q, double* dequantized) {                      \
    QuantizeJpegWith<L>(c, divisors, reciprocals, keep, q, dequantized);                          \
  }                                                                                               \
  attributes void Name##QuantizeAllocation(const double* mean, const double* step,                \
                                           const double* levels, const double* in, double* out) { \
    QuantizeAllocationWith<L>(mean, step, levels, in, out);                                       \
  }                                                                                               \
  constexpr Kernels k##Name##Kernels = {Name##ForwardEight, Name##InverseMask, Name##InverseAll,  \
                                        Name##QuantizeJpeg, Name##QuantizeAllocation};

ZONAL_CODING_KERNELS(Baseline, 2, )
#if ZONAL_CODING_X86_VARIANTS
ZONAL_CODING_KERNELS(Avx2, 4, [[gnu::target("avx2")]])
ZONAL_CODING_KERNELS(Avx512, 8, [[gnu::target("avx512f")]])
#endif
#undef ZONAL_CODING_KERNELS

// The kernels of the level in use, looked up once.
const Kernels& InUse() {
  static const Kernels& kernels = []() -> const Kernels& {
    switch (IsaInUse()) {
#if ZONAL_CODING_X86_VARIANTS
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
#if ZONAL_CODING_X86_VARIANTS
  if (&InUse() == &kAvx512Kernels) return Isa::kAvx512;
  if (&InUse() == &kAvx2Kernels) return Isa::kAvx2;
#endif
  return Isa::kBaseline;
}

void ForwardEight(const double* samples, double* out) {
  InUse().forwardEight(samples, out);
}

void InverseMask(const double* values, std::uint64_t terms, std::uint8_t* out, std::size_t stride,
                 int columns, int rows) {
  InUse().inverseMask(values, terms, out, stride, columns, rows);
}

void InverseAll(const double* values, std::uint8_t* out, std::size_t stride, int columns,
                int rows) {
  InUse().inverseAll(values, out, stride, columns, rows);
}

void QuantizeJpeg(const double* c, const double* divisors, const double* reciprocals,
                  const double* keep, std::int16_t* q, double* dequantized) {
  InUse().quantizeJpeg(c, divisors, reciprocals, keep, q, dequantized);
}

void QuantizeAllocation(const double* mean, const double* step, const double* levels,
                        const double* in, double* out) {
  InUse().quantizeAllocation(mean, step, levels, in, out);
}

}  // namespace zonal::coding
