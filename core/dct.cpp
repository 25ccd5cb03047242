// Zonal DCT block filter.
//
// The forward and inverse transforms are the 8 × 8 FDCT and IDCT of JPEG (ITU-T T.81, A.3.3),
// applied to the raw grey levels (no level shift, no quantisation beyond the zone mask):
//
//   F(u,v)  = ¼ C(u) C(v) Σx Σy f(x,y) cos((2x+1)uπ/16) cos((2y+1)vπ/16)   if u + v ≤ N, else 0
//   f'(x,y) = ¼ Σu Σv C(u) C(v) F(u,v) cos((2x+1)uπ/16) cos((2y+1)vπ/16)
//
// with C(0) = 1/√2 and C(k) = 1 otherwise. With every coefficient kept, f' = f up to rounding.
//
// The result must not depend on how fast the code is, so the arithmetic is fixed term by term:
//
//   forward, for each kept (u, v), x outer and y inner:
//       F ← (cos((2x+1)uπ/16) · f[x][y]) · cos((2y+1)vπ/16) + F
//       F ← ((C(u) · 0.25) · C(v)) · F
//   inverse, for each (x, y), u outer and v inner:
//       f ← (((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16)) · cos((2y+1)vπ/16) + f
//       f ← 0.25 · f
//
// every product and sum rounded to a double (the build forbids fused multiply-add). Each cosine
// is cos(m·π/16) with m = (2x+1)·u formed as an integer, evaluated once into a table with the same
// expression a fresh evaluation uses, so the table changes no value.
//
// What this file does differently from a term-by-term loop, without changing any rounding:
//  - masked coefficients are exactly zero, and adding a zero term leaves a running sum unchanged
//    (the sum starts at +0 and can never become −0), so the inverse skips them;
//  - cos(0) is exactly 1 and multiplying by 1 changes nothing, so the v = 0 products are skipped;
//  - a product that is the same for several outputs is formed once: cos((2x+1)uπ/16) · f[x][y]
//    for every v of one u, and ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16) for every y;
//  - independent outputs are computed side by side, eight to a vector. A vector operation is
//    eight scalar ones done at once, each lane rounded on its own, and every lane still adds its
//    own terms in the order above;
//  - the code is built for plain x86-64 (SSE2), AVX2 and AVX-512, and the best one the processor
//    supports is chosen once. Only additions and multiplications of doubles are used, which all
//    of them round identically.
#include "dct.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "dct_isa.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_DCT_X86_VARIANTS 1
#else
#define ZONAL_DCT_X86_VARIANTS 0
#endif

namespace zonal {
namespace {

constexpr int kMaxAngle = 15 * 7;  // largest m = (2x + 1)·u
constexpr int kMaxZone = 14;       // every coefficient has u + v ≤ 14

// Native vectors of 2, 4 or 8 doubles (SSE2, AVX2, AVX-512). Operations on them work lane by
// lane. Every function using them is inlined into the function of one instruction set, and they
// are passed by reference only, so no vector crosses a call.
typedef double Vec2 __attribute__((vector_size(2 * sizeof(double))));
typedef double Vec4 __attribute__((vector_size(4 * sizeof(double))));
typedef double Vec8 __attribute__((vector_size(8 * sizeof(double))));

// A row of eight outputs takes kParts<V> vectors of kLanes<V> doubles.
template <class V>
inline constexpr int kLanes = sizeof(V) / sizeof(double);
template <class V>
inline constexpr int kParts = 8 / kLanes<V>;

template <class V>
[[gnu::always_inline]] inline void Load(V& to, const double* from) {
  std::memcpy(&to, from, sizeof to);
}
template <class V>
[[gnu::always_inline]] inline void Store(double* to, const V& from) {
  std::memcpy(to, &from, sizeof from);
}

// The coefficients in the order of their diagonal u + v, and by u within one diagonal: the ones
// kept at zone limit n are then the first KeptCoefficients(n).
struct ZigZag {
  int u[64], v[64];
  ZigZag() {
    int k = 0;
    for (int d = 0; d <= kMaxZone; ++d) {
      for (int uu = std::max(0, d - 7); uu <= std::min(d, 7); ++uu, ++k) {
        u[k] = uu;
        v[k] = d - uu;
      }
    }
  }
};

// One kept coefficient as the inverse transform takes it.
struct Kept {
  int u, v;
  int at;  // where the forward transform left it
};

// The kept coefficients of one zone limit in the inverse's order, u then v.
struct KeptList {
  int count = 0;
  Kept items[64];
};

// Forward sums are left in one of two layouts: zig-zag order (few coefficients) or F[0…7][v]
// in the eight doubles from 8v (all of them).
enum Layout { kZigZag, kByColumn };

struct Tables {
  double byAngle[kMaxAngle + 1];  // cos(m·π/16)
  double basis[8][8];             // basis[i][k] = cos((2i + 1)·k·π/16)
  double basisT[8][8];            // basisT[k][i] = basis[i][k]

  // Forward transform in zig-zag order, position k holding (u, v):
  double zigU[8][64];      // zigU[x][k] = cos((2x+1)uπ/16)
  double zigV[8][64];      // zigV[y][k] = cos((2y+1)vπ/16)
  double zigScale[64];     // (C(u) · 0.25) · C(v)
  double zigNormProd[64];  // C(v) · C(u)

  // Forward transform by column:
  double columnScale[8][8];     // columnScale[v][u] = (C(u) · 0.25) · C(v)
  double columnNormProd[8][8];  // columnNormProd[v][u] = C(v) · C(u)

  KeptList kept[2][kMaxZone + 1];  // [layout][n]

  Tables() {
    for (int m = 0; m <= kMaxAngle; ++m) {
      byAngle[m] = std::cos(static_cast<double>(m) * std::numbers::pi / 16.0);
    }
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 8; ++k) {
        basis[i][k] = byAngle[(2 * i + 1) * k];
        basisT[k][i] = basis[i][k];
      }
    }
    const ZigZag zigZag;
    int zigAt[8][8];
    for (int k = 0; k < 64; ++k) {
      const int u = zigZag.u[k], v = zigZag.v[k];
      for (int i = 0; i < 8; ++i) {
        zigU[i][k] = basis[i][u];
        zigV[i][k] = basis[i][v];
      }
      zigScale[k] = (DctNorm(u) * 0.25) * DctNorm(v);
      zigNormProd[k] = DctNorm(v) * DctNorm(u);
      zigAt[u][v] = k;
    }
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        columnScale[v][u] = (DctNorm(u) * 0.25) * DctNorm(v);
        columnNormProd[v][u] = DctNorm(v) * DctNorm(u);
      }
    }
    for (int n = 0; n <= kMaxZone; ++n) {
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8 && u + v <= n; ++v) {
          kept[kZigZag][n].items[kept[kZigZag][n].count++] = {u, v, zigAt[u][v]};
          kept[kByColumn][n].items[kept[kByColumn][n].count++] = {u, v, 8 * v + u};
        }
      }
    }
  }
};

// Filled before main; nothing reads it during static initialisation.
const Tables kTables;

// The largest v kept in row u, or −1 when the row keeps nothing.
int LastKeptV(std::int32_t n, int u) {
  const std::int64_t last = static_cast<std::int64_t>(n) - u;
  return static_cast<int>(std::clamp<std::int64_t>(last, -1, 7));
}

// The inverse transform of the kept coefficients, given as scaled[at] = (C(v) · C(u)) · F[u][v],
// written into `block`. out[x] holds the running sums f[x][y] for the lanes y of one part; each is
// fed the kept coefficients in u-then-v order.
template <class V>
[[gnu::always_inline]] inline void Inverse(const double* scaled, const KeptList& kept,
                                           TDctBlock& block) {
  const Tables& t = kTables;
  // terms[k][x] = ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16) for the k-th kept coefficient.
  double terms[64][8];
  for (int k = 0; k < kept.count; ++k) {
    const Kept& c = kept.items[k];
    for (int p = 0; p < kParts<V>; ++p) {
      V cosXU;
      Load(cosXU, t.basisT[c.u] + p * kLanes<V>);
      Store(terms[k] + p * kLanes<V>, scaled[c.at] * cosXU);
    }
  }
  for (int p = 0; p < kParts<V>; ++p) {
    const int y0 = p * kLanes<V>;
    V out[8] = {};
    for (int k = 0; k < kept.count; ++k) {
      const Kept& c = kept.items[k];
      if (c.v == 0) {
        for (int x = 0; x < 8; ++x) out[x] = terms[k][x] + out[x];  // cos((2y+1)·0·π/16) = 1
      } else {
        V cosYV;  // cos((2y+1)vπ/16) for the part's y
        Load(cosYV, t.basisT[c.v] + y0);
        for (int x = 0; x < 8; ++x) out[x] = terms[k][x] * cosYV + out[x];
      }
    }
    for (int x = 0; x < 8; ++x) Store(block[x].data() + y0, 0.25 * out[x]);
  }
}

// Zone limit 0 ≤ n ≤ 7 with at most 8·kVectors coefficients kept: the forward sums run in
// zig-zag order, eight coefficients to a row of lanes, so that only the kept ones (and the rest
// of the last row) are summed.
template <class V, int kVectors>
[[gnu::always_inline]] inline void FilterFew(TDctBlock& block, int n) {
  const Tables& t = kTables;
  double scaled[8 * kVectors];
  for (int p = 0; p < kParts<V>; ++p) {
    V sum[kVectors] = {};
    for (int x = 0; x < 8; ++x) {
      V cosXU[kVectors];
      for (int k = 0; k < kVectors; ++k) Load(cosXU[k], t.zigU[x] + 8 * k + p * kLanes<V>);
      for (int y = 0; y < 8; ++y) {
        const double sample = block[x][y];
        for (int k = 0; k < kVectors; ++k) {
          V cosYV;
          Load(cosYV, t.zigV[y] + 8 * k + p * kLanes<V>);
          sum[k] = (cosXU[k] * sample) * cosYV + sum[k];
        }
      }
    }
    for (int k = 0; k < kVectors; ++k) {
      const int at = 8 * k + p * kLanes<V>;
      V scale, normProd;
      Load(scale, t.zigScale + at);
      Load(normProd, t.zigNormProd + at);
      Store(scaled + at, normProd * (scale * sum[k]));
    }
  }
  Inverse<V>(scaled, t.kept[kZigZag][n], block);
}

// Zone limit 8 ≤ n ≤ 14: sum[v] holds the forward sums F[u][v] for the lanes u of one part, so
// the product cos((2x+1)uπ/16) · f[x][y] is formed once for all eight v.
template <class V>
[[gnu::always_inline]] inline void FilterMany(TDctBlock& block, int n) {
  const Tables& t = kTables;
  double scaled[64];
  for (int p = 0; p < kParts<V>; ++p) {
    const int u0 = p * kLanes<V>;
    V sum[8] = {};
    for (int x = 0; x < 8; ++x) {
      V cosXU;  // cos((2x+1)uπ/16) for the part's u
      Load(cosXU, t.basis[x] + u0);
      for (int y = 0; y < 8; ++y) {
        const V weighted = cosXU * block[x][y];
        sum[0] = weighted + sum[0];  // cos((2y+1)·0·π/16) = 1
        for (int v = 1; v < 8; ++v) sum[v] = weighted * t.basis[y][v] + sum[v];
      }
    }
    for (int v = 0; v < 8; ++v) {
      V scale, normProd;
      Load(scale, t.columnScale[v] + u0);
      Load(normProd, t.columnNormProd[v] + u0);
      Store(scaled + 8 * v + u0, normProd * (scale * sum[v]));
    }
  }
  Inverse<V>(scaled, t.kept[kByColumn][n], block);
}

// Nothing is kept: every output is 0.25 · (+0).
void FilterNothing(TDctBlock& block, std::int32_t) {
  for (auto& column : block) column.fill(0.0);
}

using FilterFunction = void (*)(TDctBlock&, std::int32_t);

// The filters for one instruction set, [n] for n = 0 … 14: FilterFew with as few vectors as n
// needs (1, 3, 6, 10, 15, 21, 28 and 36 coefficients kept), then FilterMany.
#define ZONAL_DCT_FILTERS(Name, V, attributes)                              \
  template <int kVectors>                                                   \
  attributes void Name##Few(TDctBlock& block, std::int32_t n) {             \
    FilterFew<V, kVectors>(block, n);                                       \
  }                                                                         \
  attributes void Name##Many(TDctBlock& block, std::int32_t n) {            \
    FilterMany<V>(block, n);                                                \
  }                                                                         \
  constexpr FilterFunction k##Name##Filters[kMaxZone + 1] = {               \
      Name##Few<1>, Name##Few<1>, Name##Few<1>, Name##Few<2>, Name##Few<2>, \
      Name##Few<3>, Name##Few<4>, Name##Few<5>, Name##Many,   Name##Many,   \
      Name##Many,   Name##Many,   Name##Many,   Name##Many,   Name##Many};

ZONAL_DCT_FILTERS(Baseline, Vec2, )
#if ZONAL_DCT_X86_VARIANTS
ZONAL_DCT_FILTERS(Avx2, Vec4, [[gnu::target("avx2")]])
ZONAL_DCT_FILTERS(Avx512, Vec8, [[gnu::target("avx512f")]])
#endif
#undef ZONAL_DCT_FILTERS

const FilterFunction* FiltersFor(DctIsa isa) {
  switch (isa) {
#if ZONAL_DCT_X86_VARIANTS
    case DctIsa::kAvx512:
      return kAvx512Filters;
    case DctIsa::kAvx2:
      return kAvx2Filters;
#endif
    default:
      return kBaselineFilters;
  }
}

void FilterWith(const FilterFunction* filters, TDctBlock& block, std::int32_t n) {
  if (n < 0) return FilterNothing(block, n);
  const std::int32_t limit = std::min(n, kMaxZone);
  filters[limit](block, limit);
}

const FilterFunction* const kBestFilters = FiltersFor(DctIsaInUse());

}  // namespace

double DctNorm(std::int32_t k) {
  return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
}

double DctCos(int m) {
  return kTables.byAngle[m];
}

int KeptCoefficients(std::int32_t n) {
  int kept = 0;
  for (int u = 0; u < 8; ++u) kept += LastKeptV(n, u) + 1;
  return kept;
}

bool DctIsaSupported(DctIsa isa) {
#if ZONAL_DCT_X86_VARIANTS
  __builtin_cpu_init();  // this may run during static initialisation, before the library's own
#endif
  switch (isa) {
    case DctIsa::kBaseline:
      return true;
#if ZONAL_DCT_X86_VARIANTS
    case DctIsa::kAvx2:
      return __builtin_cpu_supports("avx2");
    case DctIsa::kAvx512:
      return __builtin_cpu_supports("avx512f");
#endif
    default:
      return false;
  }
}

DctIsa DctIsaInUse() {
  for (DctIsa isa : {DctIsa::kAvx512, DctIsa::kAvx2}) {
    if (DctIsaSupported(isa)) return isa;
  }
  return DctIsa::kBaseline;
}

void DctFilterBlockOn(DctIsa isa, TDctBlock& block, std::int32_t n) {
  FilterWith(FiltersFor(isa), block, n);
}

void DctFilterBlock(TDctBlock& block, std::int32_t n) {
  FilterWith(kBestFilters, block, n);
}

}  // namespace zonal
