// Reading PNG files with libpng: every colour type and bit depth, interlaced or not, with tRNS
// transparency. Samples are taken as stored (no gamma or colour-profile conversion); 16-bit samples
// become round(v · 255 / 65535); transparent pixels are composited over white, rounded to nearest.
//
// The header is checked before anything is allocated: a picture above kMaxPixels is refused as
// out of memory. Ancillary chunks the program has no use for (text, profiles, …) are skipped
// without being decompressed, so no chunk costs more than a bounded amount of memory.
#pragma once

#include <cstdint>
#include <span>

#include "io/byte_source.h"
#include "picture/picture.h"

namespace zonal {

// Whether a stream's first bytes are the PNG signature.
bool HasPngSignature(std::span<const std::uint8_t> head);
inline constexpr SignatureCheck kPngSignature{8, &HasPngSignature};

// Decodes a PNG. Throws ZonalError: "PNG image is not valid: <reason>" for damaged data,
// StreamReadError() when the file ends inside its headers, SystemError(ENOMEM) for a picture
// above kMaxPixels. Image data that ends early keeps the pixels already decoded; the rest are
// black.
Picture DecodePng(const ByteSource& source);

}  // namespace zonal
