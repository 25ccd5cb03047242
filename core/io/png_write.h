// Writing PNG files: 8-bit greyscale for a picture whose every pixel is grey, 8-bit RGB otherwise.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "io/bmp_write.h"
#include "picture/picture.h"

namespace zonal {

// Writes `picture` as a PNG into `sink`: greyscale when every pixel has red = green = blue, else
// RGB. Throws what the sink throws, or ZonalError when the picture cannot be encoded.
void WritePng(ByteSink& sink, const Picture& picture);

// Writes a width × height picture of grey levels (row by row from the top, `levels` holding
// width × height values) as an 8-bit greyscale PNG. A large picture's rows are filtered on the
// core's threads while zlib compresses; the file is the same bytes as libpng's (below).
void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels);

// The same file written by libpng alone, row by row: what WriteGreyPng gives for any picture.
void WriteGreyPngWithLibpng(ByteSink& sink, int width, int height,
                            std::span<const std::uint8_t> levels);

// The whole file for `picture`, in memory.
std::vector<std::uint8_t> EncodePng(const Picture& picture);

}  // namespace zonal
