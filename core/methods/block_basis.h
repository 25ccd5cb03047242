// What a SizedBasis holds, shared by the files that make and use one (block_basis.cpp, the
// sized analysis and its kernels).
#pragma once

#include <cstdint>
#include <vector>

#include "methods/methods.h"

namespace zonal {

struct SizedBasis::Values {
  Transform transform{};
  int n = 8;
  int count = 64;                // n²
  std::vector<double> images;    // [(u·n + v)·n² + y·n + x]
  std::vector<int> frequency;    // [u·n + v]
  std::vector<Frequency> order;  // the coefficient order
  std::vector<int> rank;         // [u·n + v]: place in order
  std::vector<double> rows;      // images in coefficient order: [r·n² + y·n + x]
};

}  // namespace zonal
