#include "pass.h"

#include <algorithm>

#include "dct.h"

namespace zonal {

std::uint8_t GreyLevel(double sample) {
  // Rounding halves away from zero, then clamping, without a library call: below 0.5 (and NaN)
  // gives 0 and 254.5 or more gives 255; in between, sample + 0.5 truncated is the rounded value,
  // since the addition either is exact or rounds to the same integer.
  const double kept = sample >= 0.5 ? sample : 0.0;
  return static_cast<std::uint8_t>(static_cast<int>(std::min(kept, 254.5) + 0.5));
}

namespace {

// Reads the block at (x0, y0): the red component of each source pixel as a grey level, and 255
// (the low byte of kInvalidColor) where the block reaches past the picture.
void Gather(const Picture& source, int x0, int y0, TDctBlock& block) {
  if (x0 + kBlockSize <= source.width() && y0 + kBlockSize <= source.height()) {
    // Wholly inside: the same values pixel() gives, read row by row without its checks.
    for (int j = 0; j < kBlockSize; ++j) {
      const TColor* colours = source.row(y0 + j) + x0;
      for (int i = 0; i < kBlockSize; ++i) block[i][j] = static_cast<double>(colours[i] & 0xFFu);
    }
    return;
  }
  for (int i = 0; i < kBlockSize; ++i) {
    for (int j = 0; j < kBlockSize; ++j) {
      block[i][j] = static_cast<double>(source.pixel(x0 + i, y0 + j) & 0xFFu);
    }
  }
}

// Paints the filtered block at (x0, y0) in grey; what falls outside the picture is dropped.
void Scatter(const TDctBlock& block, int x0, int y0, Picture& result) {
  if (x0 + kBlockSize <= result.width() && y0 + kBlockSize <= result.height()) {
    // Wholly inside: what setPixel() would write, row by row without its checks.
    for (int j = 0; j < kBlockSize; ++j) {
      TColor* colours = result.row(y0 + j) + x0;
      for (int i = 0; i < kBlockSize; ++i) colours[i] = Grey(GreyLevel(block[i][j]));
    }
    return;
  }
  for (int i = 0; i < kBlockSize; ++i) {
    for (int j = 0; j < kBlockSize; ++j) {
      result.setPixel(x0 + i, y0 + j, Grey(GreyLevel(block[i][j])));
    }
  }
}

}  // namespace

void RunPass(const Picture& source, Picture& result, std::int32_t n, ProgressIndicator& progress) {
  TDctBlock block;
  for (int x0 = 0; x0 < kPassArea; x0 += kBlockSize) {
    for (int y0 = 0; y0 < kPassArea; y0 += kBlockSize) {
      Gather(source, x0, y0, block);
      DctFilterBlock(block, n);
      Scatter(block, x0, y0, result);
    }
    progress.Step();
  }
}

}  // namespace zonal
