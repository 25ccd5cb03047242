// Pictures and passes the batch tool's tests build on.
#pragma once

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "picture/picture.h"
#include "test_support.h"

namespace zonal::test {

// Smooth shapes with some noise: the quality figures change from zone to zone, as on a photograph.
inline Picture Smooth(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> noise(-6, 6);
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int level = ((x * 7 + y * 3) % 200) + 20 + noise(rng) + ((x / 13 + y / 9) % 2) * 30;
      picture.setPixel(x, y, MakeColor(static_cast<std::uint8_t>(level), 40, 200));
    }
  }
  return picture;
}

// The rows a pass hands over, kept as two grey pictures.
struct CollectedRows : PassRowSink {
  Picture result;
  Picture source;
  std::vector<int> order;  // the y of each row as it arrived
  CollectedRows(int width, int height) : result(width, height, 0), source(width, height, 0) {}
  void row(int y, std::span<const std::uint8_t> resultRow,
           std::span<const std::uint8_t> sourceRow) override {
    order.push_back(y);
    for (std::size_t x = 0; x < resultRow.size(); ++x) {
      result.setPixel(static_cast<int>(x), y, Grey(resultRow[x]));
      source.setPixel(static_cast<int>(x), y, Grey(sourceRow[x]));
    }
  }
};

// The window's result picture for `source` at zone `n`.
inline Picture WindowResult(const Picture& source, std::int32_t n) {
  Picture result(kPassArea, kPassArea, kWhite);
  NoProgress progress;
  RunPass(source, result, n, progress);
  return result;
}

}  // namespace zonal::test
