#include "pass.h"

#include <cmath>

#include "dct.h"

namespace zonal {

std::uint8_t GreyLevel(double sample) {
  const double level = std::round(sample);  // halves away from zero
  if (!(level > 0.0)) return 0;             // also catches NaN
  if (level >= 255.0) return 255;
  return static_cast<std::uint8_t>(level);
}

void RunPass(const Picture& source, Picture& result, std::int32_t n, ProgressIndicator& progress) {
  TDctBlock block;
  for (int x0 = 0; x0 < kPassArea; x0 += kBlockSize) {
    for (int y0 = 0; y0 < kPassArea; y0 += kBlockSize) {
      for (int i = 0; i < kBlockSize; ++i) {
        for (int j = 0; j < kBlockSize; ++j) {
          block[i][j] = static_cast<double>(source.pixel(x0 + i, y0 + j) & 0xFFu);
        }
      }
      DctFilterBlock(block, n);
      for (int i = 0; i < kBlockSize; ++i) {
        for (int j = 0; j < kBlockSize; ++j) {
          result.setPixel(x0 + i, y0 + j, Grey(GreyLevel(block[i][j])));
        }
      }
    }
    progress.Step();
  }
}

}  // namespace zonal
