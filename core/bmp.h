// Reading Windows bitmap (BMP/DIB) files.
//
// Headers: the 12-byte core header, OS/2 2.x (16 and 64 bytes), and the 40, 52, 56, 108 and
// 124-byte info headers. Depths 1, 2, 4 and 8 with a colour table; 24; 16 and 32 in their default
// layout or with bit-field masks of any width. RLE8 and RLE4. Rows bottom-up or top-down.
//
// Every field is checked against the file before use; a file can make the reader allocate at most
// one picture of kMaxPixels colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "picture.h"

namespace zonal {

// Random-access bytes to decode from: a file or a buffer.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Total length in bytes.
  virtual std::uint64_t size() const = 0;
  // Copies up to `count` bytes from `offset` into `out`; returns how many were copied (fewer only
  // at the end of the data). Throws ZonalError when the underlying read fails.
  virtual std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const = 0;
};

// Decodes a BMP held in memory. A zero-length input is the empty 0 × 0 picture. Throws ZonalError.
Picture DecodeBmp(std::span<const std::uint8_t> bytes);
// Decodes a BMP from any byte source. Throws ZonalError.
Picture DecodeBmp(const ByteSource& source);

// Opens `path` (as given: a relative path resolves against the current directory) and decodes it.
// A file that cannot be opened or read throws CannotOpenError with the path expanded to a full
// path; decoding errors as DecodeBmp.
Picture LoadBmpFile(const std::string& path);

}  // namespace zonal
