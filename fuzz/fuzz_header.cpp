// Fuzz target: the header reader the page uses to refuse a picture before the browser decodes it.
// The input is read as each type whose header the reader knows; a ZonalError is a clear refusal.
// A size that comes back must be one the program's readers would accept: no negative side and no
// more than kMaxPixels pixels in all. Anything else (a crash, a sanitizer report, an abort) is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "io/picture_header.h"
#include "picture/error.h"
#include "picture/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const zonal::HeaderType type : {zonal::HeaderType::kPng, zonal::HeaderType::kJpeg,
                                       zonal::HeaderType::kGif, zonal::HeaderType::kWebp}) {
    try {
      const zonal::HeaderSize header = zonal::ReadHeaderSize(type, bytes);
      if (header.width < 0 || header.height < 0 ||
          (header.width > 0 && header.height > zonal::kMaxPixels / header.width)) {
        std::abort();
      }
    } catch (const zonal::ZonalError&) {
    }
  }
  try {
    (void)zonal::PictureType("input", bytes);
  } catch (const zonal::ZonalError&) {
  }
  return 0;
}
