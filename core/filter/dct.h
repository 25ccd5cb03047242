// The zonal DCT block filter: forward 8 × 8 DCT, keep the coefficients with u + v ≤ N, inverse
// DCT, all in place on one block.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "isa/isa.h"

namespace zonal {

// 8 × 8 samples held by columns, [i][j] with i the column offset x inside the block and j the row
// offset y; the eight values of one i are consecutive.
using TDctBlock = std::array<std::array<double, 8>, 8>;

// 8 × 8 samples held by rows, the order of a picture's pixels: rows[j][i] is the sample at column
// offset i and row offset j. A type of its own, so that a block held one way cannot be passed
// where the other is meant. Each row of eight doubles fills one cache line.
struct alignas(64) DctRowBlock {
  std::array<std::array<double, 8>, 8> rows;
};

// The same samples held the other way.
DctRowBlock ToRows(const TDctBlock& block);
TDctBlock ToColumns(const DctRowBlock& block);

// The DCT normalisation C(k): 1/√2 (computed as 1.0 / sqrt(2.0)) for k = 0, exactly 1.0 otherwise.
double DctNorm(std::int32_t k);

// Replaces `block` by the inverse DCT of its DCT with every coefficient [u][v] where u + v > n set
// to zero. The output is neither rounded nor clamped. Any n is accepted: n ≥ 14 keeps all 64
// coefficients, n = 0 only the mean, a negative n nothing (the block comes back all zero).
void DctFilterBlock(TDctBlock& block, std::int32_t n);

// DctFilterBlock for blocks held by rows: gives every block exactly the values DctFilterBlock gives
// it held by columns. Faster than one DctFilterBlock call per block, as nothing is reordered and
// neighbouring blocks are filtered side by side. Both use the code of the level in use
// (IsaInUse); every level gives the same bits.
void DctFilterRows(std::span<DctRowBlock> blocks, std::int32_t n);

// DctFilterBlock and DctFilterRows with the code for `isa` rather than the level in use, for the
// tests and benchmarks that run each level by name. A level this processor cannot run (or a value
// that names none) throws std::invalid_argument and leaves the blocks as they were.
void DctFilterBlockOn(Isa isa, TDctBlock& block, std::int32_t n);
void DctFilterRowsOn(Isa isa, std::span<DctRowBlock> blocks, std::int32_t n);

// The level of the code DctFilterBlock and DctFilterRows run, so that tests can see the choice.
Isa DctFilterKernelsIsa();

// A block's DCT coefficients, [u][v]: u is the frequency that pairs with x (the first index of a
// TDctBlock), v the one that pairs with y.
using TDctCoefficients = std::array<std::array<double, 8>, 8>;

// The forward transform the filter applies to `block`, for every coefficient, computed by the
// filter's own code: exactly the values DctFilterBlock keeps for any zone limit (a kept
// coefficient does not depend on which others are kept).
TDctCoefficients DctCoefficients(const TDctBlock& block);

// How many coefficients of a block satisfy u + v ≤ n.
int KeptCoefficients(std::int32_t n);

// cos(m·π/16) for m = 0 … 105, the angles the transforms use ((2x + 1)·u with x, u in 0 … 7),
// each exactly the double a correctly rounding std::cos(double(m) * π / 16.0) gives, on every
// platform. Any other m throws std::out_of_range.
double DctCos(int m);

}  // namespace zonal
