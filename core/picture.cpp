/*
 * Makes a picture of one colour, checking its size before allocating.
 */
#include "picture.h"

#include <cerrno>

#include "error.h"

namespace zonal {

Picture::Picture(int width, int height, TColor fill) {
  // Widened to 64 bits first, since 65536 × 65536 would overflow an int.
  if (width < 0 || height < 0 ||
      static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > kMaxPixels) {
    throw SystemError(ENOMEM);
  }
  width_ = width;
  height_ = height;
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                 fill & 0x00FFFFFFu);
}

}  // namespace zonal
