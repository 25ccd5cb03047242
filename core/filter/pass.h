// The processing pass: the 400 × 400 area of a source picture, block by block through the zonal
// filter, painted as grey into a result picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "isa/isa.h"
#include "picture/picture.h"

namespace zonal {

inline constexpr int kPassArea = 400;  // the square the pass covers, from the top-left corner
inline constexpr int kBlockSize = 8;   // blocks are kBlockSize × kBlockSize pixels
inline constexpr int kPassSteps = kPassArea / kBlockSize;  // one progress step per block column

// Anything that shows progress: each call advances it by its own fixed step.
class ProgressIndicator {
 public:
  virtual ~ProgressIndicator() = default;
  virtual void Step() = 0;
};

// A filtered sample as a grey level: rounded to the nearest integer (halves away from zero), then
// clamped to 0 … 255.
std::uint8_t GreyLevel(double sample);

// Filters the top-left 400 × 400 area of `source` at zone limit `n` and writes it, in grey, to the
// same place in `result`. Only the red component of each source pixel is used; reads outside the
// source give white. Columns of blocks go left to right, blocks top to bottom within a column, and
// `progress` is stepped once after each column: exactly kPassSteps times, never reset.
void RunPass(const Picture& source, Picture& result, std::int32_t n, ProgressIndicator& progress);

// Grey levels held by someone else (an array of another language): `width` × `height` levels,
// the level at (x, y) at data[y · rowStride + x · colStride], the strides in bytes (either may be
// negative).
struct GreyLevelView {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t rowStride = 0;
  std::ptrdiff_t colStride = 1;
  int width = 0;
  int height = 0;
};

// RunPass on grey levels, without picture surfaces: `result` (kPassArea × kPassArea levels, rows
// from the top) gets exactly the grey levels RunPass paints for a source whose red components are
// `source`'s levels. Reads outside `source` give white (255), as RunPass's do. Throws
// std::invalid_argument when `result` has another size.
void RunPassOnLevels(const GreyLevelView& source, std::int32_t n, std::span<std::uint8_t> result);

// The level of the code that paints the pass's blocks, so that tests can see the choice.
Isa PaintKernelsIsa();
// The same for RunPassOnLevels.
Isa PassOnLevelsKernelsIsa();

}  // namespace zonal
