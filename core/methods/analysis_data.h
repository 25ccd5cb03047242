// What an AreaAnalysis holds, shared by the files that work on it (analysis.cpp, sweep.cpp,
// rules.cpp, inspect.cpp): the area's grey levels, every block's coefficients, the energies and the
// rules' orders, with the small helpers that read them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "filter/pass.h"
#include "methods/kernels.h"
#include "methods/methods.h"
#include "methods/rules.h"
#include "quality/ssim.h"
#include "threads/threads.h"

namespace zonal {

struct AreaAnalysis::Data {
  Transform transform = Transform::kDct;
  Basis basis = Basis::Fixed(Transform::kDct);
  bool whole = false;
  int width = 0;
  int height = 0;
  int blocksAcross = 0;
  int blocksDown = 0;
  std::vector<std::uint8_t> source;  // width × height, rows from the top
  // Per block (raster order of blocks), by coefficient order: blocks() · 64, made without clearing
  // since the forward transform writes every one.
  std::unique_ptr<double[]> coefficients;
  std::array<double, 64> energy{};          // Σ over the blocks of c², by coefficient order
  double totalEnergy = 0;                   // Σ of energy in coefficient order
  std::array<std::uint8_t, 64> zigzag{};    // 0, 1, …, 63
  std::array<std::uint8_t, 64> variance{};  // coefficient numbers by decreasing variance
  std::vector<double> variances;            // population variances, by coefficient order
  // The basis as a SizedBasis: made when first asked for.
  mutable std::once_flag sizedMade;
  mutable std::optional<SizedBasis> sizedBasis;
  // Per block, coefficient numbers by decreasing |c|: made when first asked for.
  mutable std::once_flag largestMade;
  mutable std::atomic<bool> largestReady = false;
  mutable std::vector<std::uint8_t> largest;

  const std::vector<std::uint8_t>& Largest() const {
    std::call_once(largestMade, [&] {
      largest.resize(blocks() * 64);
      ParallelFor(blocks(), 256, [&](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b) {
          rules::LargestOrder(coefficients.get() + b * 64, 64, largest.data() + b * 64);
        }
      });
      largestReady = true;
    });
    return largest;
  }

  std::size_t blocks() const {
    return static_cast<std::size_t>(blocksAcross) * static_cast<std::size_t>(blocksDown);
  }
  kernels::AreaShape shape() const { return {width, height, blocksAcross}; }

  // Sample p (y·8 + x) of block b: the area's grey level, past the right or bottom edge the last
  // column's or row's.
  template <typename Sample>
  void Gather(std::size_t b, Sample* out, std::size_t stride) const {
    kernels::GatherBlock(source.data(), width, height,
                         static_cast<int>(b % blocksAcross) * kBlockSize,
                         static_cast<int>(b / blocksAcross) * kBlockSize, out, stride);
  }

  // The order a rule adds a block's coefficients in, and how many it keeps at `parameter`.
  const std::uint8_t* Order(Rule rule, std::size_t b) const {
    switch (rule) {
      case Rule::kVariance:
        return variance.data();
      case Rule::kLargest:
        return Largest().data() + b * 64;
      default:
        return zigzag.data();
    }
  }
  int Kept(Rule rule, std::int32_t parameter) const {
    if (rule == Rule::kZone) return basis.ZoneKept(parameter);
    if (rule == Rule::kMask) throw std::invalid_argument("the mask rule takes a mask, not N or K");
    if (parameter < 0 || parameter > kCoefficientCount) {
      throw std::invalid_argument("K must be 0 to 64");
    }
    return parameter;
  }

  // The mask rule's order: the coefficient numbers whose (u, v) the mask keeps, in coefficient
  // order, then the others; `kept` gets how many it keeps.
  std::array<std::uint8_t, 64> MaskOrder(std::uint64_t mask, int& kept) const;
  // Writes block b's rebuilt samples into the result picture, as grey levels, inside the area.
  void Paint(std::size_t b, const double* sums, std::vector<std::uint8_t>& result) const;
  // The exact zonal filter's picture at zone n.
  std::vector<std::uint8_t> ExactResult(std::int32_t n) const;
  // Σ kept c² / Σ c² for the first k of `rule`'s order.
  double Energy(Rule rule, int k) const;
  // The figures of one result. `similarity` holds the source's part of SSIM, made once for many
  // results; it gives what the passes' row-by-row SSIM gives, bit for bit.
  MethodFigures Measure(Rule rule, std::int32_t parameter, int k,
                        std::span<const std::uint8_t> result, double keptEnergy,
                        const SourceSimilarity& similarity, bool ssim = true) const;
  // Hands `result` to `sink` row by row from the bottom up, with the source rows.
  void Feed(const std::vector<std::uint8_t>& result, PassRowSink& sink) const;
};

}  // namespace zonal
