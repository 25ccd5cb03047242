// The Karhunen–Loève basis of a set of blocks: the eigenvectors of their sample correlation
// matrix, found with Eigen (the only file of the methods that needs it).
#include <Eigen/Dense>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "methods/basis_builder.h"
#include "methods/kernels.h"
#include "methods/methods.h"

namespace zonal {

Basis KltBasisOfLevels(const std::int16_t* levels, std::size_t blocks, std::size_t stride) {
  std::array<std::array<double, 64>, 64> images{};
  std::array<int, 64> frequency{};
  for (int i = 0; i < 64; ++i) frequency[(i % 8) * 8 + i / 8] = i;

  if (blocks == 0) {
    for (int i = 0; i < 64; ++i) images[(i % 8) * 8 + i / 8][i] = 1.0;
    return BasisBuilder::Make(Transform::kKlt, images, frequency);
  }
  // R's sums are of whole numbers, so exact in any order.
  using Matrix = Eigen::Matrix<double, 64, 64>;
  Matrix r = Matrix::Zero();
  kernels::SampleProducts(levels, stride, r.data());
  r.triangularView<Eigen::StrictlyUpper>() = r.transpose();
  r /= static_cast<double>(blocks);
  const Eigen::SelfAdjointEigenSolver<Matrix> solver(r);
  const Matrix& vectors = solver.eigenvectors();  // by increasing eigenvalue
  for (int i = 0; i < 64; ++i) {
    Eigen::Matrix<double, 64, 1> e = vectors.col(63 - i);
    // The first entry of largest magnitude, with entries within rounding of the largest counted
    // as equal, so that a tie in exact arithmetic goes to the first.
    const double largest = e.cwiseAbs().maxCoeff();
    int at = 0;
    while (std::abs(e[at]) < largest - 1e-9) ++at;
    if (e[at] < 0) e = -e;
    for (int p = 0; p < 64; ++p) images[(i % 8) * 8 + i / 8][p] = e[p];
  }
  return BasisBuilder::Make(Transform::kKlt, images, frequency);
}

Basis KltBasis(std::span<const std::uint8_t> samples) {
  const std::size_t blocks = samples.size() / 64;
  // Taken as 16-bit pairs, sample p of block b at levels[p·stride + b].
  const std::size_t stride = kernels::LevelStride(blocks);
  std::vector<std::int16_t> levels(stride * 64);
  for (std::size_t b = 0; b < blocks; ++b) {
    for (int p = 0; p < 64; ++p) levels[p * stride + b] = samples[b * 64 + p];
  }
  return KltBasisOfLevels(levels.data(), blocks, stride);
}

}  // namespace zonal
