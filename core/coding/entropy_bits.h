// What each block of a baseline JPEG scan costs under the standard Huffman tables of ITU-T T.81
// Annex K.3 (luminance DC and AC), counted without writing anything.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "coding/quantization.h"

namespace zonal {

// A Huffman table as a JPEG file carries it: how many codes of each length 1 … 16, then the
// symbols in order of their codes.
struct HuffmanTable {
  std::array<std::uint8_t, 16> counts;
  std::span<const std::uint8_t> symbols;
};

// The standard luminance tables (T.81 Table K.3 for DC, K.5 for AC).
extern const HuffmanTable kStandardDcLuminance;
extern const HuffmanTable kStandardAcLuminance;

// The number of magnitude bits of a value: 0 for 0, else the bit length of |value|.
int MagnitudeCategory(int value);

// The bits of each block in one greyscale scan, blocks in scan order (raster order): the DC
// difference from the previous block's DC (the first from 0) as its category's Huffman code and
// the category's magnitude bits; then the AC values in zig-zag order, each non-zero one as the
// code of (run of zeros before it, its category) and its magnitude bits, a run of 16 zeros before
// it as a ZRL code each, and an EOB code after the last non-zero value unless that was the 63rd.
// Their sum is the scan's bits before byte stuffing and the final padding to a whole byte.
std::vector<std::uint32_t> BlockBits(std::span<const QuantizedBlock> blocks);

// The bits of one DC difference: its category's standard Huffman code and the magnitude bits.
std::uint32_t DcDifferenceBits(int difference);

}  // namespace zonal
