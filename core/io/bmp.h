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

#include "io/byte_source.h"
#include "picture/picture.h"

namespace zonal {

// Whether a stream's first bytes begin a BMP file (the signature "BM"). Reading a pipe stops once
// the file header has arrived without it.
bool HasBmpSignature(std::span<const std::uint8_t> head);
inline constexpr SignatureCheck kBmpSignature{14, &HasBmpSignature};

// Decodes a BMP held in memory. A zero-length input is the empty 0 × 0 picture. Throws ZonalError.
Picture DecodeBmp(std::span<const std::uint8_t> bytes);
// Decodes a BMP from any byte source. Throws ZonalError.
Picture DecodeBmp(const ByteSource& source);

// Opens `path` (as given: a relative path resolves against the current directory) and decodes it.
// A file that cannot be opened or read throws CannotOpenError with the path expanded to a full
// path; decoding errors as DecodeBmp.
Picture LoadBmpFile(const std::string& path);

}  // namespace zonal
