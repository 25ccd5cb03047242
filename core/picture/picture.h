// A picture surface: a width × height grid of colours with pixel read and write counted from the
// top-left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "picture/color.h"

namespace zonal {

// No picture may hold more pixels than this (32 Mi). A larger one is refused as out of memory,
// so no file can make the program allocate more than kMaxPixels colours.
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 25;

// Memory for pictures' pixels. A large block is aligned to 2 MiB and offered to the kernel for
// huge pages, so that a 12-megapixel picture takes a few dozen page faults instead of some twelve
// thousand; a small one comes from operator new.
void* AllocatePixelMemory(std::size_t bytes);
void FreePixelMemory(void* memory, std::size_t bytes) noexcept;

// The allocator of pictures' pixels: memory as above, and a new element left default-initialised
// (for a TColor: not written at all), so that a decoder that writes every pixel itself touches
// each page once, not twice.
template <class T>
class PixelAllocator {
 public:
  using value_type = T;
  PixelAllocator() = default;
  template <class U>
  PixelAllocator(const PixelAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocatePixelMemory(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreePixelMemory(p, n * sizeof(T)); }

  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const PixelAllocator<U>&) const noexcept {
    return true;
  }
};

class Picture {
 public:
  // The empty 0 × 0 picture.
  Picture() = default;
  // A width × height picture, every pixel `fill`. Throws ZonalError (SystemError(ENOMEM)) when
  // width or height is negative or the picture would exceed kMaxPixels.
  Picture(int width, int height, TColor fill = kWhite);
  // A width × height picture whose pixels hold no defined colour yet: the caller must write every
  // one of them before the picture is used. Throws as the constructor above.
  static Picture ForOverwrite(int width, int height);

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
  std::vector<TColor, PixelAllocator<TColor>> pixels_;
};

// A picture from R, G, B, A bytes, four a pixel, rows top down (as a browser's decoder gives
// them), composited over white. Throws std::invalid_argument when `rgba` is not width × height × 4
// bytes long, and as the constructor does for a size that may not be held.
Picture PictureFromRgba(std::span<const std::uint8_t> rgba, int width, int height);

// Replaces every pixel by the grey of its luma (LumaOf), so that a pass, which reads the red
// component, reads the luma instead.
void ToLuma(Picture& picture);
// The same for rows [first, end) of `picture` alone (clamped to its rows).
void ToLumaRows(Picture& picture, int first, int end);

// The luma (ToLuma) of the top-left part of `picture`, at most `side` × `side` pixels: what a pass
// over a square of that side from the top-left corner reads. However large the picture, only that
// part is copied.
Picture CornerLuma(const Picture& picture, int side);

}  // namespace zonal
