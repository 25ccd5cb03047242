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
// width × height values) as an 8-bit greyscale PNG.
void WriteGreyPng(ByteSink& sink, int width, int height, std::span<const std::uint8_t> levels);

// Writes `picture` as an 8-bit RGB PNG (24 bits a pixel) whatever its colours, grey or not: what
// a colour coder's rebuilt picture is written as.
void WriteRgbPng(ByteSink& sink, const Picture& picture);

// The whole file for `picture`, in memory.
std::vector<std::uint8_t> EncodePng(const Picture& picture);
// The whole file WriteRgbPng writes, in memory.
std::vector<std::uint8_t> EncodeRgbPng(const Picture& picture);

}  // namespace zonal
