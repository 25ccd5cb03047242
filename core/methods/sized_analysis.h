// What an AreaAnalysis holds at a block size other than 8: the area's grey levels, every block's
// coefficients at n by coefficient order, their energies and variances and the rules' orders,
// with the block transforms (sized_kernels.cpp) that make and rebuild them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "isa/isa.h"
#include "methods/block_basis.h"
#include "methods/methods.h"
#include "quality/ssim.h"

namespace zonal {

namespace sized {

// Every block's coefficients (coefficient order, block b's at b·n²) of the blocks whose samples
// are `samples` (n² per block, y·n + x), with the basis's separable form or its dense rows.
void Forward(const SizedBasis::Values& basis, const double* samples, std::size_t blocks,
             double* coefficients);
// One block rebuilt from its first k terms in `order` (coefficient numbers), into n² samples
// (y·n + x). A separable basis gives values that depend only on the set kept; the dense klt adds
// its terms in the order given.
void Inverse(const SizedBasis::Values& basis, const double* coefficients,
             const std::uint16_t* order, int k, double* samples);
// Inverse for `blocks` blocks one after the other (coefficients and samples n² apart), block j
// taking its order at orders + j·orderStride.
void InverseBlocks(const SizedBasis::Values& basis, const double* coefficients,
                   const std::uint16_t* orders, std::size_t orderStride, int k, std::size_t blocks,
                   double* samples);
// GreyLevel (filter/pass.h), the same operations inline: halves away from zero, clamped.
inline std::uint8_t Level(double sample) {
  const double kept = sample >= 0.5 ? sample : 0.0;
  return static_cast<std::uint8_t>(static_cast<int>((kept < 254.5 ? kept : 254.5) + 0.5));
}
// Σ over the blocks of s_i·s_j for every j ≤ i, exactly, into products[i·count + j] (the lower
// triangle of a count × count matrix, row by row); sample p of block b is levels[p·stride + b].
void SampleProducts(const std::int16_t* levels, std::size_t stride, std::size_t blocks, int count,
                    std::int64_t* products);
// The level of the kernels the calls here run, so that tests can see the choice.
Isa KernelsIsa();
// The klt's terms from..to − 1 in `order` added to a block's running sums.
void AddTerms(const SizedBasis::Values& basis, const double* coefficients,
              const std::uint16_t* order, int from, int to, double* sums);

}  // namespace sized

// 10·log10 of the arithmetic over the geometric mean of `variances`; +infinity when one is 0.
double CodingGainOf(std::span<const double> variances);

struct AreaAnalysis::Sized {
  Transform transform{};
  bool whole = false;
  int n = 8;
  int count = 64;
  int width = 0;
  int height = 0;
  int across = 0;
  int down = 0;
  std::vector<std::uint8_t> source;  // width × height, rows from the top
  std::optional<SizedBasis> basis;
  std::unique_ptr<double[]> coefficients;  // blocks × n², coefficient order
  // Blocks taken through the transforms at a time.
  static constexpr std::size_t kChunk = 16;
  std::vector<double> energy;    // Σ over blocks of c², by coefficient order
  std::vector<double> variance;  // population variance, by coefficient order
  double totalEnergy = 0;
  std::vector<std::uint16_t> zigzag;         // 0, 1, …, n² − 1
  std::vector<std::uint16_t> varianceOrder;  // by decreasing variance
  mutable std::once_flag largestMade;
  mutable std::vector<std::uint16_t> largest;  // per block, by decreasing |c|

  Sized(const Picture& picture, Transform transform, bool whole, int n);

  std::size_t blocks() const {
    return static_cast<std::size_t>(across) * static_cast<std::size_t>(down);
  }
  const std::vector<std::uint16_t>& Largest() const;
  // The order block b adds its coefficients in under `rule`.
  const std::uint16_t* Order(Rule rule, std::size_t b) const;
  // K at `parameter` (N for zone); throws std::invalid_argument for K outside 0 … n² or the mask.
  int Kept(Rule rule, std::int32_t parameter) const;
  // Block b's n² samples (y·n + x), padded past the area's edges.
  void Gather(std::size_t b, double* samples) const;
  void GatherLevels(std::size_t b, std::uint8_t* levels) const;
  // Block b's samples as grey levels into the result, inside the area.
  void Paint(std::size_t b, const double* samples, std::vector<std::uint8_t>& result) const;
  void Paint(std::size_t b, const double* samples, std::uint8_t* result) const;
  std::vector<std::uint8_t> Result(Rule rule, int k) const;
  double Energy(Rule rule, int k) const;
  MethodFigures Measure(Rule rule, std::int32_t parameter, int k,
                        std::span<const std::uint8_t> result, double keptEnergy,
                        SourceSimilarity& similarity, bool ssim = true) const;
  // The rows at `parameters` (K not falling), each block rebuilt once per row on the core's
  // threads, the rows measured side by side a group at a time.
  std::vector<MethodFigures> Sweep(Rule rule, std::span<const int> parameters,
                                   ProgressIndicator* progress, bool ssim) const;
  double CodingGain() const;
};

}  // namespace zonal
