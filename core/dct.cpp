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
//  - the product cos((2x+1)uπ/16) · f[x][y] is the same for every v of one u, and
//    ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16) the same for every y of one x, so each is formed
//    once and reused;
//  - masked coefficients are exactly zero, and adding a zero term leaves a running sum unchanged
//    (the sum starts at +0 and can never become −0), so the inverse skips them;
//  - independent outputs are computed side by side, eight to a vector: the forward transform
//    holds the sums F[0…7][v] of one v in one vector, the inverse the sums f[x][0…7] of one x.
//    Each lane still adds its own terms in the order above; a vector operation is just eight
//    scalar ones done at once, rounded the same way.
//  - the code is built three times, for plain x86-64 (SSE2), AVX2 and AVX-512, and the best one
//    the processor supports is chosen once. Only additions and multiplications of doubles are
//    used, which every one of these instruction sets rounds identically.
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

// Eight doubles handled as one value; the compiler maps it onto whatever vector registers the
// function is built for (one 512-bit register, two 256-bit ones or four 128-bit ones).
typedef double Lanes __attribute__((vector_size(8 * sizeof(double))));

// Lanes are passed by reference only: passing them by value would depend on the instruction set.
[[gnu::always_inline]] inline void Load(Lanes& lanes, const double* from) {
  std::memcpy(&lanes, from, sizeof lanes);
}

struct Tables {
  double byAngle[kMaxAngle + 1];  // cos(m·π/16)
  double basis[8][8];             // basis[i][k] = cos((2i + 1)·k·π/16)
  double basisT[8][8];            // basisT[k][i] = basis[i][k]
  double norm[8];                 // C(k)
  double scale[8][8];             // scale[v][u] = (C(u) · 0.25) · C(v), the forward's factor
  double normProduct[8][8];       // normProduct[v][u] = C(v) · C(u), the inverse's factor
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
    for (int k = 0; k < 8; ++k) norm[k] = DctNorm(k);
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        scale[v][u] = (norm[u] * 0.25) * norm[v];
        normProduct[v][u] = norm[v] * norm[u];
      }
    }
  }
};

const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

// The largest v kept in row u, or −1 when the row keeps nothing.
int LastKeptV(std::int32_t n, int u) {
  const std::int64_t last = static_cast<std::int64_t>(n) - u;
  return static_cast<int>(std::clamp<std::int64_t>(last, -1, 7));
}

// The filter for a zone limit 0 ≤ n ≤ 14 whose kept coefficients lie in the columns v < kColumns
// (kColumns = min(n, 7) + 1). Always inlined, so that each instruction-set variant below gets its
// own copy built for its own registers.
template <int kColumns>
[[gnu::always_inline]] inline void FilterKept(const Tables& t, TDctBlock& block, int n) {
  // Forward: sum[v] holds the running sums of F[u][v] for u = 0 … 7 (lanes). Rows u with nothing
  // kept in column v are summed too and then dropped: that costs nothing extra in a vector.
  Lanes sum[kColumns] = {};
  for (int x = 0; x < 8; ++x) {
    Lanes cosXU;  // cos((2x+1)uπ/16), u = 0 … 7
    Load(cosXU, t.basis[x]);
    for (int y = 0; y < 8; ++y) {
      const Lanes weighted = cosXU * block[x][y];
      for (int v = 0; v < kColumns; ++v) sum[v] = weighted * t.basis[y][v] + sum[v];
    }
  }
  // (C(v) · C(u)) · F[u][v], the inverse's first product, for every kept coefficient; scaled[v]
  // holds u = 0 … 7.
  double scaled[kColumns][8];
  for (int v = 0; v < kColumns; ++v) {
    Lanes scale, normProduct;
    Load(scale, t.scale[v]);
    Load(normProduct, t.normProduct[v]);
    const Lanes product = normProduct * (scale * sum[v]);
    std::memcpy(scaled[v], &product, sizeof product);
  }

  // Inverse: out[x] holds the running sums of f[x][y] for y = 0 … 7 (lanes), fed the kept
  // coefficients in u-then-v order.
  Lanes out[8] = {};
  for (int u = 0; u < 8; ++u) {
    const int lastV = std::min(n - u, 7);
    Lanes cosXU;  // cos((2x+1)uπ/16), x = 0 … 7
    Load(cosXU, t.basisT[u]);
    for (int v = 0; v <= lastV; ++v) {
      Lanes cosYV;  // cos((2y+1)vπ/16), y = 0 … 7
      Load(cosYV, t.basisT[v]);
      double term[8];  // ((C(v) · C(u)) · F[u][v]) · cos((2x+1)uπ/16)
      const Lanes terms = scaled[v][u] * cosXU;
      std::memcpy(term, &terms, sizeof terms);
      for (int x = 0; x < 8; ++x) out[x] = term[x] * cosYV + out[x];
    }
  }
  for (int x = 0; x < 8; ++x) {
    const Lanes result = 0.25 * out[x];
    std::memcpy(block[x].data(), &result, sizeof result);
  }
}

[[gnu::always_inline]] inline void Filter(TDctBlock& block, std::int32_t n) {
  if (n < 0) {
    // Nothing is kept: every output is 0.25 · (+0).
    for (auto& column : block) column.fill(0.0);
    return;
  }
  const Tables& t = GetTables();
  const int limit = static_cast<int>(std::min<std::int32_t>(n, 14));
  switch (std::min(limit, 7) + 1) {
    case 1:
      return FilterKept<1>(t, block, limit);
    case 2:
      return FilterKept<2>(t, block, limit);
    case 3:
      return FilterKept<3>(t, block, limit);
    case 4:
      return FilterKept<4>(t, block, limit);
    case 5:
      return FilterKept<5>(t, block, limit);
    case 6:
      return FilterKept<6>(t, block, limit);
    case 7:
      return FilterKept<7>(t, block, limit);
    default:
      return FilterKept<8>(t, block, limit);
  }
}

void FilterBaseline(TDctBlock& block, std::int32_t n) {
  Filter(block, n);
}

#if ZONAL_DCT_X86_VARIANTS
[[gnu::target("avx2")]] void FilterAvx2(TDctBlock& block, std::int32_t n) {
  Filter(block, n);
}
[[gnu::target("avx512f")]] void FilterAvx512(TDctBlock& block, std::int32_t n) {
  Filter(block, n);
}
#endif

using FilterFunction = void (*)(TDctBlock&, std::int32_t);

FilterFunction FilterFor(DctIsa isa) {
  switch (isa) {
#if ZONAL_DCT_X86_VARIANTS
    case DctIsa::kAvx512:
      return FilterAvx512;
    case DctIsa::kAvx2:
      return FilterAvx2;
#endif
    default:
      return FilterBaseline;
  }
}

const FilterFunction bestFilter = FilterFor(DctIsaInUse());

}  // namespace

double DctNorm(std::int32_t k) {
  return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
}

double DctCos(int m) {
  return GetTables().byAngle[m];
}

int KeptCoefficients(std::int32_t n) {
  int kept = 0;
  for (int u = 0; u < 8; ++u) kept += LastKeptV(n, u) + 1;
  return kept;
}

bool DctIsaSupported(DctIsa isa) {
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
  FilterFor(isa)(block, n);
}

void DctFilterBlock(TDctBlock& block, std::int32_t n) {
  bestFilter(block, n);
}

}  // namespace zonal
