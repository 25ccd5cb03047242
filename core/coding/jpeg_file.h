// Real JPEG files through the system's libjpeg-turbo: baseline greyscale files written from
// quantized values (its coefficient interface), its own compressor and decompressor on grey
// levels, and the quantized values read back from a file. Every call keeps libjpeg's error exits
// inside a small scope of its own and reports them as JpegCodingError.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "coding/quantization.h"

namespace zonal {

// libjpeg-turbo refused or failed; what() is its message.
class JpegCodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The largest side a file may have here (JPEG's own limit).
inline constexpr int kMaxJpegSide = 65500;

// A baseline greyscale JPEG of a width × height picture whose blocks (raster order,
// ⌈width/8⌉ × ⌈height/8⌉ of them) hold exactly `blocks`, with `table` as its quantization table:
// written by jpeg_write_coefficients into memory. Standard Huffman tables, or with `optimize`
// the ones libjpeg-turbo computes for these values.
std::vector<std::uint8_t> WriteJpegCoefficients(int width, int height,
                                                std::span<const QuantizedBlock> blocks,
                                                const QuantTable& table, bool optimize);

// The size of the file WriteJpegCoefficients writes with the standard tables (no `optimize`) when
// its scan's entropy-coded segment holds `scanBytes` bytes (ScanByteCounter): the markers around
// the scan are the same for every picture and table, and are measured once on a file of one
// block. Throws JpegCodingError where WriteJpegCoefficients would for the picture's size.
std::uint64_t StandardJpegFileBytes(int width, int height, std::uint64_t scanBytes);

// libjpeg-turbo's own compressor on width × height grey levels (rows from the top): greyscale,
// jpeg_set_quality(quality, TRUE), its default DCT; optimal Huffman tables with `optimize`.
std::vector<std::uint8_t> CompressGreyJpeg(std::span<const std::uint8_t> levels, int width,
                                           int height, int quality, bool optimize);

// A file decoded by libjpeg-turbo (its default inverse DCT) to grey levels, rows from the top.
struct GreyImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> levels;
};
GreyImage DecompressGreyJpeg(std::span<const std::uint8_t> file);

// The quantized values and the first component's quantization table of a file, read through
// jpeg_read_coefficients. Blocks in raster order.
struct JpegCoefficients {
  int width = 0;
  int height = 0;
  int blocksAcross = 0;
  int blocksDown = 0;
  int components = 0;
  QuantTable table{};
  std::vector<QuantizedBlock> blocks;  // of the first component
};
JpegCoefficients ReadJpegCoefficients(std::span<const std::uint8_t> file);

}  // namespace zonal
