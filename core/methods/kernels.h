// The block methods' vector kernels: gathering blocks, the sums over blocks (coefficients, their
// squares and deviations, the KLT's sample products), adding terms back, rebuilding and painting
// whole areas, and the squared error. The arithmetic they keep, which makes every instruction set
// give the same values, is set out at the top of kernels.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "filter/pass.h"
#include "isa/isa.h"
#include "methods/methods.h"

// GCC and Clang build the kernels for AVX-512, AVX2 and plain x86-64, each with vectors of that
// level's width, and the entry points below hand every call to the kernels of the level in use
// (isa/isa.h); elsewhere they are built once.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_METHOD_X86_VARIANTS 1
#else
#define ZONAL_METHOD_X86_VARIANTS 0
#endif

namespace zonal::kernels {

// A basis's rows in coefficient order (Basis::rows()).
using Rows = std::array<std::array<double, 64>, kCoefficientCount>;

// Native vectors of L lanes: L doubles fill one register of the level the kernels are built for
// (2 with SSE2 and WebAssembly's SIMD, 4 with AVX2, 8 with AVX-512), so that every compiler maps
// each operation onto one instruction; wider generic vectors are split badly by some. Every
// function using them is inlined into a kernel of one level, so no vector crosses a call.
template <int L>
struct Lanes;
template <>
struct Lanes<2> {
  typedef double D __attribute__((vector_size(2 * sizeof(double))));
  typedef std::int64_t Q __attribute__((vector_size(2 * sizeof(std::int64_t))));
  typedef std::int32_t I __attribute__((vector_size(2 * sizeof(std::int32_t))));
  typedef std::uint8_t B __attribute__((vector_size(2)));
};
template <>
struct Lanes<4> {
  typedef double D __attribute__((vector_size(4 * sizeof(double))));
  typedef std::int64_t Q __attribute__((vector_size(4 * sizeof(std::int64_t))));
  typedef std::int32_t I __attribute__((vector_size(4 * sizeof(std::int32_t))));
  typedef std::uint8_t B __attribute__((vector_size(4)));
};
template <>
struct Lanes<8> {
  typedef double D __attribute__((vector_size(8 * sizeof(double))));
  typedef std::int64_t Q __attribute__((vector_size(8 * sizeof(std::int64_t))));
  typedef std::int32_t I __attribute__((vector_size(8 * sizeof(std::int32_t))));
  typedef std::uint8_t B __attribute__((vector_size(8)));
};

// Sample p (y·8 + x) of the block at (x0, y0) of a width × height area of grey levels, into
// out[p·stride]: past the right or bottom edge the last column's or row's.
template <typename Sample>
inline void GatherBlock(const std::uint8_t* source, int width, int height, int x0, int y0,
                        Sample* out, std::size_t stride) {
  if (x0 + kBlockSize <= width && y0 + kBlockSize <= height) {
    for (int y = 0; y < 8; ++y) {
      const std::uint8_t* row = source + static_cast<std::size_t>(y0 + y) * width + x0;
      for (int x = 0; x < 8; ++x) out[(y * 8 + x) * stride] = row[x];
    }
    return;
  }
  for (int y = 0; y < 8; ++y) {
    const std::size_t row = static_cast<std::size_t>(std::min(y0 + y, height - 1)) * width;
    for (int x = 0; x < 8; ++x)
      out[(y * 8 + x) * stride] = source[row + std::min(x0 + x, width - 1)];
  }
}

// Where the blocks of an area lie: `across` blocks to a row, the area width × height.
struct AreaShape {
  int width = 0;
  int height = 0;
  int across = 0;
};

// Every block's coefficients (blocks in raster order, `across` to a row of the area):
// coefficients[b·64 + r] is coefficient r of block b. Adds to squares[r] and sums[r] each block's
// c² and c, the blocks in order.
void ForwardBlocks(const Rows& rows, const std::uint8_t* source, int width, int height, int across,
                   std::size_t blocks, double* coefficients, double* squares, double* sums);

// Σ over the blocks of (c − mean)², per coefficient, the blocks in order.
void SumDeviations(const double* coefficients, std::size_t blocks, const double* mean,
                   double* deviations);

// How far apart SampleProducts wants the samples of one place p: the blocks rounded up to a
// multiple of 16, which it reads as whole vectors.
inline std::size_t LevelStride(std::size_t blocks) {
  return (blocks + 15) / 16 * 16;
}

// Sample p of block b of an area's blocks (as ForwardBlocks takes them) at levels[p·stride + b],
// and 0 past the last block up to the stride.
void GatherLevels(const std::uint8_t* source, int width, int height, int across, std::size_t blocks,
                  std::size_t stride, std::int16_t* levels);

// Σ over the blocks of s[i]·s[j] for every pair of samples i ≥ j, into products[j·64 + i] (the
// lower triangle of a column-major 64 × 64 matrix); sample p of block b is levels[p·stride + b],
// stride LevelStride(blocks), with zeros past the last block. The sums are exact: 32-bit integers
// over runs of at most 32,768 blocks (32,768·255² < 2³¹), then added as doubles, exact below 2⁵³;
// so any order of the products gives the same sums.
void SampleProducts(const std::int16_t* levels, std::size_t stride, double* products);

// Adds the terms from..to − 1 of a block, in the order `order` gives (coefficient numbers), to its
// 64 running sums.
void AddTerms(const Rows& rows, const double* coefficients, const std::uint8_t* order, int from,
              int to, double* sums);

// Rebuilds every block for `steps` counts of kept terms and paints each step's picture into
// results[step] (the area's grey levels, rows from the top). Block b takes its terms in its order
// (orders + b·orderStride; a stride of 0 gives every block the same order): from `from` up to
// counts[0] for the first step, then up to counts[1], and so on, adding them to its running sums,
// sums + b·64. Without `sums` each block starts from 0 and keeps nothing. With `energy`,
// energy[b] gains the squares of the terms added, in that order, and keptEnergy[step] the
// blocks' energies at that step, block by block.
void RebuildBlocks(const Rows& rows, const double* coefficients, const std::uint8_t* orders,
                   std::size_t orderStride, int from, const int* counts, int steps,
                   std::size_t blocks, double* sums, double* energy, double* keptEnergy,
                   AreaShape shape, std::uint8_t* const* results);

// Σ (a − b)² over n grey levels, exactly; a long run in pieces on the core's threads.
std::uint64_t SquaredError(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// The level of the kernels the calls above run, so that tests can see the choice.
Isa KernelsIsa();

}  // namespace zonal::kernels
