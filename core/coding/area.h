// The grey levels a coder works on: the processed area of a picture, and its 8 × 8 blocks with
// their exact DCT coefficients.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "filter/dct.h"
#include "picture/picture.h"

namespace zonal {

// A processed area's grey levels, rows from the top. Its blocks cover it whole: past the right or
// bottom edge a block repeats the area's last column or row, as RunWholePass pads.
struct GreyArea {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;  // width × height

  int blocksAcross() const { return (width + 7) / 8; }
  int blocksDown() const { return (height + 7) / 8; }
  std::size_t blocks() const {
    return static_cast<std::size_t>(blocksAcross()) * static_cast<std::size_t>(blocksDown());
  }
  std::size_t pixels() const {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  }
};

// The area the pass reads: the top-left 400 × 400 square of `source`, red components, 255 where
// the picture doesn't reach; or with `whole` the whole picture's red components.
GreyArea ReadArea(const Picture& source, bool whole);

// The exact DCT coefficients (the filter's DctCoefficients) of every block of the area after the
// level shift (sample − 128), blocks in raster order.
std::vector<TDctCoefficients> LevelShiftedCoefficients(const GreyArea& area);

// The samples of block (bx, by), level-shifted, [x][y], padded as GreyArea says.
TDctBlock LevelShiftedBlock(const GreyArea& area, int bx, int by);

// Rebuilds the area from per-block coefficients [u][v] (level-shifted): the exact inverse DCT
// (the filter's: for each sample, u outer and v inner,
// f ← (((C(v)·C(u))·F[u][v])·cos((2x+1)uπ/16))·cos((2y+1)vπ/16) + f, then f ← 0.25·f), plus 128,
// rounded and clamped by GreyLevel. Zero coefficients add nothing and are skipped. Only the
// pixels inside the area are written: `levels` gets width × height values.
void RebuildArea(const GreyArea& area, const std::vector<TDctCoefficients>& coefficients,
                 std::vector<std::uint8_t>& levels);

// The same for block b alone (raster order), into `levels`, which must hold the area's pixels.
void RebuildBlock(const GreyArea& area, std::size_t b, const TDctCoefficients& coefficients,
                  std::vector<std::uint8_t>& levels);

// The same adding every term, zero or not (a zero term adds ±0, which changes no level): quicker
// for a block whose coefficients are mostly non-zero.
void RebuildBlockAll(const GreyArea& area, std::size_t b, const TDctCoefficients& coefficients,
                     std::vector<std::uint8_t>& levels);

// The same from a block's terms alone: values[u·8 + v] is the coefficient F[u][v] where bit
// u·8 + v of `terms` is set, and the others count as zero whatever `values` holds. What a coder
// uses that knows which of its coefficients are zero.
void RebuildBlockMask(const GreyArea& area, std::size_t b, const double* values,
                      std::uint64_t terms, std::vector<std::uint8_t>& levels);

}  // namespace zonal
