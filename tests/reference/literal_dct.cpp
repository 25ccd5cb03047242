#include "literal_dct.h"

#include <cmath>
#include <numbers>

namespace zonal::reference {
namespace {

// cos(m·π/16) for the integer m = (2i + 1)·k, formed as an int, then converted. The empty asm
// statement hides m from the optimiser, so every call really evaluates its cosine: without it GCC
// folds the cosines of constant angles at compile time and hoists the rest out of the loops, and
// the baseline would no longer be the routine as written. It emits no instruction.
double Cos16(int i, int k) {
  int m = (2 * i + 1) * k;
  asm volatile("" : "+r"(m));
  return std::cos(static_cast<double>(m) * std::numbers::pi / 16.0);
}

double Norm(int k) {
  return k == 0 ? 1.0 / std::sqrt(2.0) : 1.0;
}

}  // namespace

TDctCoefficients LiteralDctForward(const TDctBlock& block, std::int32_t n) {
  TDctCoefficients coef;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      coef[u][v] = 0.0;
      if (u + v > n) continue;
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
          double t = Cos16(x, u) * block[x][y];
          t = t * Cos16(y, v);
          coef[u][v] = t + coef[u][v];
        }
      }
      coef[u][v] = ((Norm(u) * 0.25) * Norm(v)) * coef[u][v];
    }
  }
  return coef;
}

TDctBlock LiteralDctInverse(const TDctCoefficients& coef) {
  TDctBlock block;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      double f = 0.0;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          double t = (Norm(v) * Norm(u)) * coef[u][v];
          t = t * Cos16(x, u);
          t = t * Cos16(y, v);
          f = t + f;
        }
      }
      block[x][y] = 0.25 * f;
    }
  }
  return block;
}

void LiteralDctFilterBlock(TDctBlock& block, std::int32_t n) {
  block = LiteralDctInverse(LiteralDctForward(block, n));
}

void RunPassWith(BlockFilter filter, const Picture& source, Picture& result, std::int32_t n,
                 ProgressIndicator& progress) {
  TDctBlock block;
  for (int x0 = 0; x0 < kPassArea; x0 += kBlockSize) {
    for (int y0 = 0; y0 < kPassArea; y0 += kBlockSize) {
      for (int i = 0; i < kBlockSize; ++i) {
        for (int j = 0; j < kBlockSize; ++j) {
          block[i][j] = static_cast<double>(source.pixel(x0 + i, y0 + j) & 0xFFu);
        }
      }
      filter(block, n);
      for (int i = 0; i < kBlockSize; ++i) {
        for (int j = 0; j < kBlockSize; ++j) {
          result.setPixel(x0 + i, y0 + j, Grey(GreyLevel(block[i][j])));
        }
      }
    }
    progress.Step();
  }
}

}  // namespace zonal::reference
