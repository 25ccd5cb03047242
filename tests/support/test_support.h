// Helpers the tests of the core, the batch tool and the window share.
#pragma once

#include <cstdint>
#include <random>

#include "filter/dct.h"
#include "filter/pass.h"
#include "picture/picture.h"

namespace zonal::test {

// A progress indicator that shows nothing.
class NoProgress : public ProgressIndicator {
 public:
  void Step() override {}
};

// A progress indicator that counts its steps.
class CountingProgress : public ProgressIndicator {
 public:
  int steps = 0;
  void Step() override { ++steps; }
};

// Random colours: red, green and blue independent, so a fault that reads the wrong component
// shows. The same picture for the same arguments.
inline Picture RandomColours(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::uint32_t> colour(0, 0xFFFFFF);
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, colour(rng));
  }
  return picture;
}

// The block with x and y swapped.
inline TDctBlock Transposed(const TDctBlock& block) {
  TDctBlock transposed;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) transposed[j][i] = block[i][j];
  }
  return transposed;
}

}  // namespace zonal::test
