// What a SizedBasis holds, shared by the files that make and use one (block_basis.cpp, the sized
// analysis and its kernels): the images, frequencies and order, and the transform's fast form.
#pragma once

#include <cstdint>
#include <vector>

#include "methods/methods.h"

namespace zonal {

// One term of a coefficient in the separable form: weight · P[a][b], P = F·block·Fᵀ in the sense
// P[a][b] = Σ F[a][x]·F[b][y]·sample(x, y).
struct SeparableTerm {
  int a = 0;
  int b = 0;
  double weight = 1.0;
};

// A coefficient's terms flattened for the kernels: weight[i]·P at at[i] = b·n + a, the second only
// when `two`.
struct SeparableTerms {
  int at[2] = {0, 0};
  double weight[2] = {0, 0};
  bool two = false;
};

struct SizedBasis::Values {
  Transform transform{};
  int n = 8;
  int count = 64;                // n²
  std::vector<double> images;    // [(u·n + v)·n² + y·n + x]
  std::vector<int> frequency;    // [u·n + v]
  std::vector<Frequency> order;  // the coefficient order
  std::vector<int> rank;         // [u·n + v]: the place in order
  std::vector<double> rows;      // the images in coefficient order: [r·n² + y·n + x]
  // The separable form (dct, dft, wht, haar): the 1-D rows F[k][x] (n × n) and, per coefficient
  // in coefficient order, one or two terms; empty for klt, which is dense (rows).
  std::vector<double> factor;
  std::vector<std::vector<SeparableTerm>> terms;
  std::vector<double> factorT;            // F transposed: [x][k]
  std::vector<SeparableTerms> flatTerms;  // terms, flattened
  bool separable() const { return !factor.empty(); }
};

// The basis at 8 with the values of the 8 × 8 one.
SizedBasis SizedBasisOf(const Basis& basis);

// Fills the frequencies' order, ranks and rows of `values` from its images and frequencies.
void FinishSizedBasis(SizedBasis::Values& values);

}  // namespace zonal
