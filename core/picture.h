// A picture surface: a width × height grid of colours with pixel read and write counted from the
// top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "color.h"

namespace zonal {

// No picture may hold more pixels than this (32 Mi). A larger one is refused as out of memory,
// so no file can make the program allocate more than kMaxPixels colours.
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;

class Picture {
 public:
  // The empty 0 × 0 picture.
  Picture() = default;
  // A width × height picture, every pixel `fill`. Throws ZonalError (SystemError(ENOMEM)) when
  // width or height is negative or the picture would exceed kMaxPixels.
  Picture(int width, int height, TColor fill = kWhite);

  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return pixels_.empty(); }

  // The colour at (x, y), or kInvalidColor outside the picture (and everywhere on an empty one).
  TColor pixel(int x, int y) const {
    if (!Contains(x, y)) return kInvalidColor;
    return pixels_[Index(x, y)];
  }
  // Sets (x, y) to `colour`, kept as a 24-bit 0x00BBGGRR value. A write outside is ignored.
  void setPixel(int x, int y, TColor colour) {
    if (!Contains(x, y)) return;
    pixels_[Index(x, y)] = colour & 0x00FFFFFFu;
  }

  // Direct row access for decoders and writers; y must be in 0 … height − 1.
  TColor* row(int y) { return pixels_.data() + Index(0, y); }
  const TColor* row(int y) const { return pixels_.data() + Index(0, y); }

  bool operator==(const Picture&) const = default;

 private:
  // One unsigned comparison per coordinate: a negative one wraps to a value above any size.
  bool Contains(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width_) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height_);
  }
  std::size_t Index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(x);
  }

  int width_ = 0;
  int height_ = 0;
  std::vector<TColor> pixels_;
};

}  // namespace zonal
