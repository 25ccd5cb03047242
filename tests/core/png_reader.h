// A small PNG reader for comparing decoded pictures with reference images in tests. Reads
// non-interlaced PNGs of every colour type and bit depth, with tRNS transparency.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zonal::testing {

struct PngImage {
  int width = 0;
  int height = 0;
  // 8 or 16: the range of the samples below (samples of 1, 2 and 4 bits are widened to 8).
  int sampleBits = 8;
  // Red, green, blue and alpha of each pixel, rows from the top; alpha is the full range when
  // the file has no transparency.
  std::vector<std::array<std::uint16_t, 4>> pixels;

  const std::array<std::uint16_t, 4>& at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The image in `path`, or nothing (with `error` set) when it cannot be read.
std::optional<PngImage> ReadPng(const std::string& path, std::string* error = nullptr);

}  // namespace zonal::testing
