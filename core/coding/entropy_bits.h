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

// The bytes of one greyscale scan's entropy-coded segment under the standard tables, counted
// without keeping them: the blocks' codes as BlockBits counts them, packed from the most
// significant bit, a zero byte stuffed after every 0xFF, and the last byte filled with 1s, as a
// baseline JPEG writer lays them out.
class ScanByteCounter {
 public:
  // The next block in scan order (raster order): `values` its 64 quantized values in the layout
  // of TDctCoefficients (index u·8 + v, the transpose of QuantizedBlock's), `dc` its DC value, and
  // `zigzag` the zig-zag positions 1 … 63 whose values are non-zero (bit k for position k; bit 0
  // is not looked at). Values at other positions count as zero whatever `values` holds. Throws
  // std::invalid_argument for a value beyond baseline JPEG, as BlockBits does; the counter is
  // then spent.
  void add(const std::int16_t* values, int dc, std::uint64_t zigzag);
  // The segment's bytes, its last byte filled; the counter is spent.
  std::uint64_t finish();

 private:
  // The bits not yet counted as bytes: the lowest 64 − free_ of the buffer, the first the highest.
  std::uint64_t buffer_ = 0;
  int free_ = 64;
  std::uint64_t bytes_ = 0;
  int previousDc_ = 0;
};

// The zig-zag position of each coefficient, by its index u·8 + v; and back.
extern const std::array<std::uint8_t, 64> kZigzagOfTransposed;
extern const std::array<std::uint8_t, 64> kTransposedOfZigzag;

}  // namespace zonal
