// One block of the pass, taken apart: the grey levels the pass reads, every DCT coefficient, which
// of them the zone keeps, the grey levels the pass paints, and how close the block comes back. The
// block inspector of the window shows this, and copies it as text.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "filter/dct.h"
#include "picture/picture.h"

namespace zonal {

// 8 × 8 grey levels of a block, [x][y] like a TDctBlock: x the column offset inside the block.
using TBlockLevels = std::array<std::array<std::uint8_t, 8>, 8>;

struct BlockInspection {
  int x0 = 0;  // the block's top-left pixel
  int y0 = 0;
  std::int32_t n = 0;  // the zone limit: coefficients with u + v ≤ n are kept

  TBlockLevels source{};  // the red components the pass reads, 255 outside the picture
  // All 64 coefficients, [u][v] (u pairs with x, v with y), kept or not: the filter's own values.
  TDctCoefficients coefficients{};
  std::array<std::array<bool, 8>, 8> kept{};  // [u][v]: u + v ≤ n
  int keptCount = 0;
  TBlockLevels result{};  // what the pass at n paints: filtered, rounded and clamped

  // Σ kept F² ÷ Σ F² as a percentage; 100 for a block whose coefficients are all zero (nothing
  // to lose).
  double energyKeptPercent = 100.0;
  double mse = 0.0;   // mean of (result − source)² over the 64 pixels
  double psnr = 0.0;  // 10·log10(255² / mse) in dB, +infinity when mse is 0
};

// Whether (x0, y0) is the origin of one of the pass's blocks: both in 0, 8, …, 392.
bool IsPassBlock(int x0, int y0);

// Takes apart the pass's block at (x0, y0) of `source` for zone limit `n`, reading the block
// exactly as RunPass does and filtering it with the same filter, so `result` equals, pixel for
// pixel, what RunPass at n paints there. Throws std::invalid_argument unless IsPassBlock(x0, y0).
BlockInspection InspectBlock(const Picture& source, int x0, int y0, std::int32_t n);

// The inspection as tab-separated text, numbers in the C locale whatever the process's locale:
//
//   block  x0  y0  zone  kept          (a header line, then its values)
//   block  24  40  3     10
//   source            then 8 lines, row y = 0 … 7, each the 8 grey levels x = 0 … 7
//   coefficients      then 8 lines, row v, each F[u][v] for u = 0 … 7 with six decimals
//   kept              then 8 lines, row v, each 1 where u + v ≤ n, else 0
//   result            then 8 lines, row y, the 8 grey levels the pass paints
//
// Values are separated by one tab and lines end with "\n"; the last line ends with one too, so the
// text is a well-formed text file and can be appended to another without joining lines.
std::string BlockInspectionText(const BlockInspection& inspection);

// `value` with six decimals and a '.' for the point, as the inspection text writes its figures,
// whatever the process's locale.
std::string FixedDecimal(double value);

}  // namespace zonal
