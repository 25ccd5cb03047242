// Colour JPEG files through the system's libjpeg-turbo: baseline JFIF files of three components
// written from quantized values (its coefficient interface), its own compressor and decompressor
// on RGB pictures, and a file's components read back. Errors come as JpegCodingError.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "coding/jpeg_file.h"
#include "coding/quantization.h"
#include "colour/ycbcr.h"

namespace zonal {

// Quantized values of the three planes (Y, Cb, Cr), each plane's blocks in raster order over its
// coded size (YCbCrPlanes), and the two tables: Y's and the chroma's.
struct ColourBlocks {
  std::array<std::vector<QuantizedBlock>, 3> blocks;
  QuantTable lumaTable{};
  QuantTable chromaTable{};
};

// A baseline JFIF file of a width × height picture with three components (Y with the sampling
// factors of `subsampling`, Cb and Cr 1 × 1; Y on table 0, Cb and Cr on table 1) holding exactly
// `coded`'s values: written by jpeg_write_coefficients into memory. The standard luminance and
// chrominance Huffman tables (T.81 Annex K.3–K.6), or with `optimize` the ones libjpeg-turbo
// computes for these values. Each plane's blocks cover its coded size (YCbCrPlanes); luma blocks
// wholly past ⌈width / 8⌉ × ⌈height / 8⌉ lie in the last MCUs' padding, and the file holds what
// libjpeg-turbo writes for any partial MCU there (the DC of the block before, no AC), which no
// decoder shows. Throws JpegCodingError for a size outside 1 … 65500 or blocks that don't match
// it.
std::vector<std::uint8_t> WriteColourJpegCoefficients(int width, int height,
                                                      Subsampling subsampling,
                                                      const ColourBlocks& coded, bool optimize);

// libjpeg-turbo's own compressor on the area's RGB pixels: its JFIF YCbCr conversion,
// jpeg_set_quality(quality, TRUE), Y's sampling factors those of `subsampling`, its default DCT;
// optimal Huffman tables with `optimize`.
std::vector<std::uint8_t> CompressColourJpeg(const RgbArea& area, int quality,
                                             Subsampling subsampling, bool optimize);

// A file decoded by libjpeg-turbo to RGB with its defaults (the default inverse DCT, chroma
// upsampled by its "fancy" interpolation): what a viewer shows. A greyscale file gives equal red,
// green and blue. Throws JpegCodingError for a file it refuses or one past kMaxPixels.
RgbArea DecompressColourJpeg(std::span<const std::uint8_t> file);

// The decoded planes of a three-component file with the sampling of one of `Subsampling`'s
// (jpeg_read_raw_data: each component after its inverse DCT, before upsampling or conversion), at
// their coded size as YCbCrPlanes sets it. Throws JpegCodingError for any other file.
YCbCrPlanes DecompressColourPlanes(std::span<const std::uint8_t> file);

// Every component of a file as jpeg_read_coefficients gives it. Throws JpegCodingError for a file
// libjpeg-turbo refuses or one past kMaxPixels.
struct JpegComponent {
  int id = 0;
  int horizontalFactor = 1;
  int verticalFactor = 1;
  // The component's own blocks, ⌈its samples / 8⌉ across and down (libjpeg's width_in_blocks
  // and height_in_blocks); the blocks a partial MCU adds past them are left out.
  int blocksAcross = 0;
  int blocksDown = 0;
  QuantTable table{};
  std::vector<QuantizedBlock> blocks;  // raster order
};
struct JpegComponents {
  int width = 0;
  int height = 0;
  bool jfif = false;  // a JFIF APP0 marker
  std::vector<JpegComponent> components;
};
JpegComponents ReadJpegComponents(std::span<const std::uint8_t> file);

}  // namespace zonal
