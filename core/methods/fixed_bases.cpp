// The fixed bases: the DCT (with the zonal filter's own cosines), the DFT as real cosine and sine
// pairs, the Walsh–Hadamard transform in sequency order and the Haar wavelet, each made once. Their
// frequencies are u + v, or for the DFT the distance of u and v from 0 around the circle.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "filter/dct.h"
#include "methods/basis_builder.h"
#include "methods/methods.h"

namespace zonal {

Basis BasisBuilder::MakeFixed(Transform transform) {
  // One-dimensional rows for the separable transforms, [k][x].
  using Rows1 = std::array<std::array<double, 8>, 8>;
  std::array<std::array<double, 64>, 64> images{};
  std::array<int, 64> frequency{};
  const auto separable = [&](const Rows1& w) {
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        for (int x = 0; x < 8; ++x) {
          for (int y = 0; y < 8; ++y) images[u * 8 + v][y * 8 + x] = w[u][x] * w[v][y];
        }
        frequency[u * 8 + v] = u + v;
      }
    }
  };
  switch (transform) {
    case Transform::kDct: {
      // C(u) C(v) / 4 · cos((2x+1)uπ/16) · cos((2y+1)vπ/16), with the filter's own cosines.
      Rows1 w{};
      for (int k = 0; k < 8; ++k) {
        for (int x = 0; x < 8; ++x) w[k][x] = DctNorm(k) * 0.5 * DctCos((2 * x + 1) * k);
      }
      separable(w);
      break;
    }
    case Transform::kWht: {
      // Sylvester's Hadamard rows, each put at its number of sign changes (sequency), / √8.
      Rows1 w{};
      for (int row = 0; row < 8; ++row) {
        std::array<double, 8> h{};
        for (int x = 0; x < 8; ++x) h[x] = (std::popcount(unsigned(row & x)) % 2) ? -1.0 : 1.0;
        int changes = 0;
        for (int x = 1; x < 8; ++x) changes += h[x] != h[x - 1];
        for (int x = 0; x < 8; ++x) w[changes][x] = h[x] / std::sqrt(8.0);
      }
      separable(w);
      // ±1/8 exactly, whatever √8 rounds to.
      for (auto& image : images) {
        for (double& value : image) value = value > 0 ? 0.125 : -0.125;
      }
      break;
    }
    case Transform::kHaar: {
      Rows1 w{};
      const double a = 1.0 / std::sqrt(8.0);
      const double b = 0.5;
      const double c = 1.0 / std::sqrt(2.0);
      w[0] = {a, a, a, a, a, a, a, a};
      w[1] = {a, a, a, a, -a, -a, -a, -a};
      w[2] = {b, b, -b, -b, 0, 0, 0, 0};
      w[3] = {0, 0, 0, 0, b, b, -b, -b};
      for (int k = 0; k < 4; ++k) {
        w[4 + k] = {};
        w[4 + k][2 * k] = c;
        w[4 + k][2 * k + 1] = -c;
      }
      separable(w);
      break;
    }
    case Transform::kDft: {
      // θ = 2π(ux + vy)/8 = (ux + vy)·π/4: √2·cos θ and √2·sin θ at the eight angles, exactly.
      const double r = std::numbers::sqrt2;
      const std::array<double, 8> cosine = {r, 1, 0, -1, -r, -1, 0, 1};
      const std::array<double, 8> sine = {0, 1, r, 1, 0, -1, -r, -1};
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          const int pu = (8 - u) % 8;
          const int pv = (8 - v) % 8;
          const bool self = pu == u && pv == v;
          const bool first = v < pv || (v == pv && u < pu);
          for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
              const int m = (u * x + v * y) % 8;
              double value;
              if (self) {
                value = (m == 0 ? 1.0 : -1.0) / 8.0;  // θ is a multiple of π
              } else {
                value = (first ? cosine[m] : sine[m]) / 8.0;
              }
              images[u * 8 + v][y * 8 + x] = value;
            }
          }
          const auto g = [](int k) { return std::min(k, 8 - k); };
          frequency[u * 8 + v] = g(u) + g(v);
        }
      }
      break;
    }
    case Transform::kKlt:
      throw std::invalid_argument("the klt basis comes from the blocks");
  }
  return Make(transform, images, frequency);
}

const Basis& Basis::Fixed(Transform transform) {
  static const Basis dct = BasisBuilder::MakeFixed(Transform::kDct);
  static const Basis dft = BasisBuilder::MakeFixed(Transform::kDft);
  static const Basis wht = BasisBuilder::MakeFixed(Transform::kWht);
  static const Basis haar = BasisBuilder::MakeFixed(Transform::kHaar);
  switch (transform) {
    case Transform::kDct:
      return dct;
    case Transform::kDft:
      return dft;
    case Transform::kWht:
      return wht;
    case Transform::kHaar:
      return haar;
    case Transform::kKlt:
      break;
  }
  throw std::invalid_argument("the klt basis comes from the blocks");
}

}  // namespace zonal
