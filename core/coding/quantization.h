// Threshold coding with the JPEG normalization array: each coefficient divided by its entry of the
// array, rounded to a whole number, and rebuilt as that number times the entry.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "coding/area.h"
#include "filter/dct.h"

namespace zonal {

// Entries of an 8 × 8 table in JPEG's natural order: index v·8 + u, the row the vertical
// frequency v and the column the horizontal u.
constexpr int NaturalIndex(int u, int v) {
  return v * 8 + u;
}

// The JPEG zig-zag order: the natural index at each position 0 … 63.
extern const std::array<std::uint8_t, 64> kZigzagNatural;

// A normalization (quantization) array Z, natural order, every entry 1 … 255.
using QuantTable = std::array<std::uint16_t, 64>;

// JPEG's quality factors run from 1 to 100.
inline constexpr int kMinQuality = 1;
inline constexpr int kMaxQuality = 100;

// The luminance table of ITU-T T.81 Annex K (Table K.1), natural order.
extern const QuantTable kLuminanceTable;

// The chrominance table of ITU-T T.81 Annex K (Table K.2), natural order.
extern const QuantTable kChrominanceTable;

// The table for quality Q (1 … 100): Z = clamp(⌊(T·S + 50) / 100⌋, 1, 255) with S = ⌊5000 / Q⌋
// below 50 and 200 − 2Q from 50 up, T the luminance table. Throws std::invalid_argument for a Q
// outside 1 … 100.
QuantTable NormalizationArray(int quality);
// The same with T the chrominance table: what a colour file's Cb and Cr are quantized with.
QuantTable ChromaNormalizationArray(int quality);

// Which coefficients a block may keep: bit NaturalIndex(u, v) = (i mod 8, i div 8) for bit i.
using CoefficientMask = std::uint64_t;
inline constexpr CoefficientMask kAllCoefficients = ~CoefficientMask{0};

// The coefficients with u + v ≤ n (none for a negative n, all 64 from n = 14).
CoefficientMask ZoneMask(std::int32_t n);

// A block's quantized values q, natural order: the layout of libjpeg's JBLOCK.
using QuantizedBlock = std::array<std::int16_t, 64>;

// q = c / Z rounded half away from zero for every coefficient in `keep`, 0 for the others; blocks
// in the order given.
std::vector<QuantizedBlock> Quantize(std::span<const TDctCoefficients> coefficients,
                                     const QuantTable& table, CoefficientMask keep);

// The coefficients a decoder takes from q: q·Z, [u][v].
std::vector<TDctCoefficients> Dequantize(std::span<const QuantizedBlock> blocks,
                                         const QuantTable& table);

}  // namespace zonal
