// The coefficient order and what a basis does with a block: the JPEG zig-zag, the order of a
// transform's 64 coefficients (by frequency, then zig-zag position) that every rule breaks ties in,
// and a basis's own figures, coefficients and rebuild of one block. The bases themselves are made
// in fixed_bases.cpp (dct, dft, wht, haar) and klt.cpp.
#include <algorithm>
#include <array>
#include <stdexcept>

#include "methods/basis_builder.h"
#include "methods/methods.h"

namespace zonal {

namespace {

// Positions along the JPEG zig-zag: the anti-diagonals u + v = s in turn, an odd one walked with v
// rising, an even one with v falling.
std::array<std::array<int, 8>, 8> MakeZigzag() {
  std::array<std::array<int, 8>, 8> at{};
  int position = 0;
  for (int s = 0; s <= 14; ++s) {
    const int low = std::max(0, s - 7);
    const int high = std::min(s, 7);
    for (int step = 0; step <= high - low; ++step) {
      const int v = s % 2 == 1 ? low + step : high - step;
      at[s - v][v] = position++;
    }
  }
  return at;
}

}  // namespace

int ZigzagPosition(int u, int v) {
  static const auto table = MakeZigzag();
  if (u < 0 || u > 7 || v < 0 || v > 7) throw std::out_of_range("no such coefficient");
  return table[u][v];
}

Basis BasisBuilder::Make(Transform transform, const std::array<std::array<double, 64>, 64>& images,
                         const std::array<int, 64>& frequency) {
  Basis basis;
  basis.transform_ = transform;
  basis.images_ = images;
  basis.frequency_ = frequency;
  for (int k = 0; k < kCoefficientCount; ++k) basis.order_[k] = {k / 8, k % 8};
  std::sort(basis.order_.begin(), basis.order_.end(), [&](Frequency a, Frequency b) {
    const int fa = frequency[Basis::Index(a.u, a.v)];
    const int fb = frequency[Basis::Index(b.u, b.v)];
    if (fa != fb) return fa < fb;
    return ZigzagPosition(a.u, a.v) < ZigzagPosition(b.u, b.v);
  });
  for (int r = 0; r < kCoefficientCount; ++r) {
    basis.rows_[r] = images[Basis::Index(basis.order_[r].u, basis.order_[r].v)];
  }
  return basis;
}

BasisImage Basis::image(int u, int v) const {
  BasisImage out{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) out[x][y] = at(u, v, x, y);
  }
  return out;
}

int Basis::maxFrequency() const {
  return *std::max_element(frequency_.begin(), frequency_.end());
}

int Basis::ZoneKept(std::int32_t n) const {
  int kept = 0;
  for (int f : frequency_) kept += f <= n;
  return kept;
}

TDctCoefficients Basis::Coefficients(const TDctBlock& block) const {
  TDctCoefficients out{};
  for (int r = 0; r < kCoefficientCount; ++r) {
    double sum = 0.0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) sum += rows_[r][y * 8 + x] * block[x][y];
    }
    out[order_[r].u][order_[r].v] = sum;
  }
  return out;
}

TDctBlock Basis::Rebuild(const TDctCoefficients& coefficients, const KeptMask& kept) const {
  std::array<double, 64> sum{};
  for (int r = 0; r < kCoefficientCount; ++r) {
    const Frequency f = order_[r];
    if (!kept[f.u][f.v]) continue;
    const double c = coefficients[f.u][f.v];
    for (int p = 0; p < 64; ++p) sum[p] += c * rows_[r][p];
  }
  TDctBlock out{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) out[x][y] = sum[y * 8 + x];
  }
  return out;
}

}  // namespace zonal
