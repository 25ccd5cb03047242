// The size of a colour JPEG file with the standard Huffman tables, counted from its quantized
// values without writing it: what the colour curves' rows need, hundreds of times over.
#pragma once

#include <array>
#include <cstdint>

#include "coding/quantization.h"
#include "colour/ycbcr.h"

namespace zonal {

// One plane's quantized values as the counter reads them: `blocks` in raster order over the
// plane's coded size (YCbCrPlanes), `across` × `down` of them, each block's 64 values laid out as
// `order` says (order[k] is the index in a block of zig-zag position k: kZigzagNatural for
// QuantizedBlock's natural order, kTransposedOfZigzag for u·8 + v); `zigzag[b]` has bit k set for
// each zig-zag position k (1 … 63) whose value is non-zero in block b (bit 0 is not looked at, and
// values at positions without their bit count as zero).
struct ScanPlane {
  const QuantizedBlock* blocks = nullptr;
  const std::uint64_t* zigzag = nullptr;
  int across = 0;
  int down = 0;
};

// The bytes of the file WriteColourJpegCoefficients writes without `optimize` for these values of
// a width × height picture: its markers (the same for every picture and table, measured once on a
// small file) and its scan laid out as libjpeg-turbo lays it out. The scan interleaves the
// components MCU by MCU (Y's HorizontalFactor × VerticalFactor blocks, then Cb's, then Cr's), each
// component with its own DC prediction; Y codes with the luminance tables (T.81 K.3, K.5), Cb and
// Cr with the chrominance ones (K.4, K.6); a luma block wholly past ⌈width / 8⌉ × ⌈height / 8⌉
// is coded as libjpeg-turbo codes a partial MCU's padding, the DC of the block before and no AC;
// the bits are packed from the most significant, a zero byte stuffed after every 0xFF, and the
// last byte filled with 1s. Throws JpegCodingError where WriteColourJpegCoefficients would for
// the size or the planes' block counts, or for a value beyond baseline JPEG.
std::uint64_t StandardColourFileBytes(int width, int height, Subsampling subsampling,
                                      const std::array<ScanPlane, 3>& planes,
                                      const std::array<std::uint8_t, 64>& order);

// The zig-zag positions of a block's non-zero values (bit k for position k) from the indices
// u·8 + v of its non-zero values (bit u·8 + v): what ScanPlane's `zigzag` holds.
std::uint64_t ZigzagOfTransposedMask(std::uint64_t transposed);

}  // namespace zonal
