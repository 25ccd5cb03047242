// The coders' vector kernels: the exact DCT of a block and its inverse, JPEG's quantization and the
// allocation's quantizers. Each is built for every instruction-set level with vectors of that
// level's width and hands its call to the build of the level in use (isa/isa.h). Every lane does
// the same operations in the same order on every level, and the build forbids fused multiply-add,
// so every level gives the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "isa/isa.h"

namespace zonal::coding {

// The forward transform of eight blocks side by side: samples[(x·8 + y)·8 + lane] holds sample
// (x, y) of block `lane`, level-shifted. Each coefficient is the filter's (DctCoefficients'): the
// running sum F ← (cos((2x+1)uπ/16)·f[x][y])·cos((2y+1)vπ/16) + F from +0 over x outer and y inner,
// then F ← ((C(u)·0.25)·C(v))·F. out[(u·8 + v)·8 + lane] gets the coefficients.
void ForwardEight(const double* samples, double* out);

// The inverse of one block from its terms: values[u·8 + v] is the coefficient F[u][v], and bit
// u·8 + v of `terms` says whether it takes part (the others are zero). Each sample adds the terms
// in index order (u outer, v inner), f ← ((C(v)·C(u))·F[u][v]·cos((2x+1)uπ/16))·cos((2y+1)vπ/16) +
// f, from +0; then the grey level of 0.25·f + 128 (GreyLevel's operations). `columns` × `rows` of
// them go to `out`, rows `stride` apart.
void InverseMask(const double* values, std::uint64_t terms, std::uint8_t* out, std::size_t stride,
                 int columns, int rows);

// The same with every term, values[u·8 + v] the coefficient F[u][v]: a zero term adds ±0, which
// changes no level, so this gives InverseMask's levels, with fewer steps per term.
void InverseAll(const double* values, std::uint8_t* out, std::size_t stride, int columns, int rows);

// JPEG's quantization of the 64 values of a block (any order, the same for every array):
// q[i] = c[i] / divisors[i] rounded half away from zero, times keep[i] (0 or 1), and what a decoder
// takes from it, dequantized[i] = q[i]·divisors[i]. reciprocals[i] must be 1 / divisors[i], the
// divisors whole numbers from 1 to 255 and |c / divisors| below 2¹².
void QuantizeJpeg(const double* c, const double* divisors, const double* reciprocals,
                  const double* keep, std::int16_t* q, double* dequantized);

// The allocation's quantizers on the 64 values of a block (any order, the same for every array):
// with half = levels / 2, index = clamp(⌊(in − mean) / step + half⌋, 0, levels − 1) and out =
// mean + (index − half + ½)·step where step > 0, and out = mean where step is 0. levels is at most
// 2¹⁶.
void QuantizeAllocation(const double* mean, const double* step, const double* levels,
                        const double* in, double* out);

// The level of the kernels the calls above run, so that tests can see the choice.
Isa KernelsIsa();

}  // namespace zonal::coding
