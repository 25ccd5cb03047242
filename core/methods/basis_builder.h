// How a Basis is made, shared by the files that make one: the fixed bases (fixed_bases.cpp) and the
// KLT (klt.cpp) hand their images and frequencies to Make, which puts them in coefficient order
// (basis.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "methods/methods.h"

namespace zonal {

// Fills a Basis, whose parts only it may set (a friend of Basis).
class BasisBuilder {
 public:
  // Images and frequencies by (u, v) (index u·8 + v; an image's values index y·8 + x), then the
  // coefficient order and the rows in it.
  static Basis Make(Transform transform, const std::array<std::array<double, 64>, 64>& images,
                    const std::array<int, 64>& frequency);
  // The basis of a fixed transform: dct, dft, wht or haar. Throws std::invalid_argument for klt.
  static Basis MakeFixed(Transform transform);
};

// KltBasis of `blocks` blocks given as kernels::SampleProducts takes them: sample p of block b at
// levels[p·stride + b], zeros past the last block up to the stride.
Basis KltBasisOfLevels(const std::int16_t* levels, std::size_t blocks, std::size_t stride);

}  // namespace zonal
