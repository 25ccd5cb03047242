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
//  - independent outputs are computed side by side in arrays the compiler can vectorise; each
//    output still adds its own terms in the order above.
#include "dct.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zonal {
namespace {

constexpr int kMaxAngle = 15 * 7;  // largest m = (2x + 1)·u

struct CosineTable {
  double byAngle[kMaxAngle + 1];  // cos(m·π/16)
  double basis[8][8];             // basis[i][k] = cos((2i + 1)·k·π/16)
  CosineTable() {
    for (int m = 0; m <= kMaxAngle; ++m) {
      byAngle[m] = std::cos(static_cast<double>(m) * std::numbers::pi / 16.0);
    }
    for (int i = 0; i < 8; ++i) {
      for (int k = 0; k < 8; ++k) basis[i][k] = byAngle[(2 * i + 1) * k];
    }
  }
};

const CosineTable& Cosines() {
  static const CosineTable table;
  return table;
}

// The largest v kept in row u, or −1 when the row keeps nothing.
int LastKeptV(std::int32_t n, int u) {
  const std::int64_t last = static_cast<std::int64_t>(n) - u;
  return static_cast<int>(std::clamp<std::int64_t>(last, -1, 7));
}

}  // namespace

double DctNorm(std::int32_t k) {
  return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
}

double DctCos(int m) {
  return Cosines().byAngle[m];
}

int KeptCoefficients(std::int32_t n) {
  int kept = 0;
  for (int u = 0; u < 8; ++u) kept += LastKeptV(n, u) + 1;
  return kept;
}

void DctFilterBlock(TDctBlock& block, std::int32_t n) {
  const auto& c = Cosines().basis;
  double norm[8];
  for (int k = 0; k < 8; ++k) norm[k] = DctNorm(k);

  // Forward transform of the kept coefficients. coef[u][v] stays 0 where masked.
  double coef[8][8] = {};
  int lastV[8];
  for (int u = 0; u < 8; ++u) {
    lastV[u] = LastKeptV(n, u);
    if (lastV[u] < 0) continue;
    double weighted[8][8];  // cos((2x+1)uπ/16) · f[x][y]
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) weighted[x][y] = c[x][u] * block[x][y];
    }
    double sum[8] = {};  // one running sum per v, all eight formed side by side
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        const double w = weighted[x][y];
        for (int v = 0; v < 8; ++v) sum[v] = w * c[y][v] + sum[v];
      }
    }
    for (int v = 0; v <= lastV[u]; ++v) coef[u][v] = ((norm[u] * 0.25) * norm[v]) * sum[v];
  }

  // Inverse transform over the kept coefficients, in u-then-v order for every output.
  double scaled[8][8];  // (C(v) · C(u)) · F[u][v]
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v <= lastV[u]; ++v) scaled[u][v] = (norm[v] * norm[u]) * coef[u][v];
  }
  for (int x = 0; x < 8; ++x) {
    double sum[8] = {};  // one running sum per y
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v <= lastV[u]; ++v) {
        const double t = scaled[u][v] * c[x][u];
        for (int y = 0; y < 8; ++y) sum[y] = t * c[y][v] + sum[y];
      }
    }
    for (int y = 0; y < 8; ++y) block[x][y] = 0.25 * sum[y];
  }
}

}  // namespace zonal
