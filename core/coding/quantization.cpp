/*
 * Scales the JPEG base tables to a quality, builds the masks that select coefficients, and turns
 * blocks of DCT coefficients into quantized values and back. Coefficients are held [u][v], while
 * tables, masks and quantized blocks use natural order v·8 + u, so Quantize and Dequantize both
 * transpose on the way. Dequantize needs the same table that Quantize was given, or the values
 * come back on another scale.
 */
#include "coding/quantization.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "coding/kernels.h"

namespace zonal {

const std::array<std::uint8_t, 64> kZigzagNatural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// clang-format off
const QuantTable kLuminanceTable = {
    16, 11, 10, 16, 24,  40,  51,  61,
    12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,
    14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,
    24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99};

const QuantTable kChrominanceTable = {
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99};
// clang-format on

namespace {

QuantTable ScaledTable(const QuantTable& base, int quality) {
  if (quality < kMinQuality || quality > kMaxQuality) {
    throw std::invalid_argument("NormalizationArray: quality outside 1 … 100");
  }
  // Q = 50 gives 100, which leaves the base table as it is; Q = 100 gives 0.
  const long scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  QuantTable table;
  for (int i = 0; i < 64; ++i) {
    // The 50 rounds to the nearest whole number. At Q = 25 the scale is 200, so 16 becomes 3250 /
    // 100 = 32.
    const long entry = (base[i] * scale + 50) / 100;
    // At Q = 100 each entry comes out as 0 and is raised to 1, so Quantize can't divide by zero.
    // At Q = 10 an entry of 99 comes out as 495 and is cut to 255.
    table[i] = static_cast<std::uint16_t>(std::clamp(entry, 1L, 255L));
  }
  return table;
}

}  // namespace

QuantTable NormalizationArray(int quality) {
  return ScaledTable(kLuminanceTable, quality);
}

QuantTable ChromaNormalizationArray(int quality) {
  return ScaledTable(kChrominanceTable, quality);
}

CoefficientMask ZoneMask(std::int32_t n) {
  CoefficientMask mask = 0;
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      // The one must be 64 bits wide, since the shift goes up to 63. For n = 1 bits 0, 1 and 8 are
      // set.
      if (u + v <= n) mask |= CoefficientMask{1} << NaturalIndex(u, v);
    }
  }
  return mask;
}

std::vector<QuantizedBlock> Quantize(std::span<const TDctCoefficients> coefficients,
                                     const QuantTable& table, CoefficientMask keep) {
  alignas(64) double divisors[64];
  alignas(64) double reciprocals[64];
  alignas(64) double kept[64];
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const int i = NaturalIndex(u, v);
      // The kernel's arrays follow the coefficients' layout, u·8 + v, so table and mask are read
      // at i but stored transposed.
      divisors[u * 8 + v] = table[i];
      reciprocals[u * 8 + v] = 1.0 / divisors[u * 8 + v];
      kept[u * 8 + v] = (keep >> i & 1) ? 1.0 : 0.0;
    }
  }
  std::vector<QuantizedBlock> blocks(coefficients.size());
  std::int16_t q[64];
  alignas(64) double dequantized[64];
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    // |c| < 1100 for 8-bit samples, so q fits.
    coding::QuantizeJpeg(coefficients[b][0].data(), divisors, reciprocals, kept, q, dequantized);
    for (int u = 0; u < 8; ++u) {
      // Back to natural order: q[1], which is u = 0, v = 1, goes to position 8.
      for (int v = 0; v < 8; ++v) blocks[b][NaturalIndex(u, v)] = q[u * 8 + v];
    }
  }
  return blocks;
}

std::vector<TDctCoefficients> Dequantize(std::span<const QuantizedBlock> blocks,
                                         const QuantTable& table) {
  std::vector<TDctCoefficients> coefficients(blocks.size());
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) {
        const int i = NaturalIndex(u, v);
        // A coefficient that the mask dropped was stored as 0 and comes back as 0.
        coefficients[b][u][v] = double(blocks[b][i]) * double(table[i]);
      }
    }
  }
  return coefficients;
}

}  // namespace zonal
