#include "picture/picture.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "picture/error.h"
#include "threads/threads.h"

namespace zonal {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

}  // namespace

void* AllocatePixelMemory(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* memory = std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  // Only advice: where the kernel has no huge pages to give, ordinary pages serve.
  ::madvise(memory, rounded, MADV_HUGEPAGE);
#if defined(MADV_POPULATE_WRITE)
  // The pages are made now, side by side on the core's threads, rather than one by one as the
  // first writes reach them (where the kernel clears each): in a virtual machine that clearing
  // costs more than decoding the page. Their contents are untouched; a kernel without the
  // advice leaves them to the writes, as before.
  const std::size_t pages = rounded / kHugePage;
  ParallelFor(pages, 1, [&](std::size_t first, std::size_t last) {
    ::madvise(static_cast<char*>(memory) + first * kHugePage, (last - first) * kHugePage,
              MADV_POPULATE_WRITE);
  });
#endif
  return memory;
}

void FreePixelMemory(void* memory, std::size_t bytes) noexcept {
  // The size alone tells which allocator made the block, so `bytes` must be the count given to
  // AllocatePixelMemory.
  if (bytes < kHugePage) {
    ::operator delete(memory);
  } else {
    std::free(memory);
  }
}

namespace {

// The number of pixels of a width × height picture; throws when it may not be held.
std::size_t CheckedPixelCount(int width, int height) {
  if (width < 0 || height < 0 ||
      static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > kMaxPixels) {
    throw SystemError(ENOMEM);
  }
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

}  // namespace

Picture::Picture(int width, int height, TColor fill) {
  pixels_.assign(CheckedPixelCount(width, height), fill & 0x00FFFFFFu);
  width_ = width;
  height_ = height;
}

Picture Picture::ForOverwrite(int width, int height) {
  Picture picture;
  // With no fill value, resize goes through PixelAllocator's no-argument construct, which leaves
  // each colour unwritten.
  picture.pixels_.resize(CheckedPixelCount(width, height));
  picture.width_ = width;
  picture.height_ = height;
  return picture;
}

Picture PictureFromRgba(std::span<const std::uint8_t> rgba, int width, int height) {
  Picture picture = Picture::ForOverwrite(width, height);
  // ForOverwrite has already refused negative and oversized dimensions, so this product cannot
  // wrap.
  if (rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    throw std::invalid_argument("PictureFromRgba: not width × height × 4 bytes");
  }
  const std::uint8_t* bytes = rgba.data();
  for (int y = 0; y < height; ++y) {
    TColor* row = picture.row(y);
    for (int x = 0; x < width; ++x, bytes += 4) {
      row[x] = OverWhite(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
  }
  return picture;
}

void ToLuma(Picture& picture) {
  ToLumaRows(picture, 0, picture.height());
}

void ToLumaRows(Picture& picture, int first, int end) {
  for (int y = std::max(first, 0); y < std::min(end, picture.height()); ++y) {
    TColor* row = picture.row(y);
    for (int x = 0; x < picture.width(); ++x) row[x] = Grey(LumaOf(row[x]));
  }
}

Picture CornerLuma(const Picture& picture, int side) {
  // A negative side counts as 0 and gives an empty picture; a 100 × 5 picture with side 8 gives 8
  // × 5.
  const int width = std::clamp(picture.width(), 0, std::max(side, 0));
  const int height = std::clamp(picture.height(), 0, std::max(side, 0));
  Picture luma = Picture::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) std::copy_n(picture.row(y), width, luma.row(y));
  ToLuma(luma);
  return luma;
}

}  // namespace zonal
