// Helpers the tests of the core, the batch tool and the window share.
#pragma once

#include <algorithm>
#include <cmath>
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

// Gradients, soft and hard edges and noise: what a photograph gives the transforms.
inline Picture MadeUpPhoto(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 6.0);
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double level = 60 + 0.3 * x + 40 * std::sin(y / 17.0) + noise(rng);
      if ((x - 150) * (x - 150) + (y - 120) * (y - 120) < 70 * 70) level += 90;  // a disc
      if (y > 260 && x % 40 < 20) level -= 50;                                   // stripes
      const auto red = static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
      picture.setPixel(x, y, MakeColor(red, 99, 17));
    }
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
