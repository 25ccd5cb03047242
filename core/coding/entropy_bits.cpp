/*
 * Measures a greyscale baseline JPEG scan in two independent ways and builds the lookup tables
 * both rest on. BlockBits sums code lengths block by block, while ScanByteCounter packs the actual
 * codes through CountBlock, because stuffed bytes depend on the bit values and not just on their
 * number. Both carry the previous block's DC forward, so blocks must come in scan order. The code
 * tables are worked out once, on first use, and kept in function-local statics.
 */
#include "coding/entropy_bits.h"

#include <bit>
#include <cstdlib>
#include <stdexcept>

#include "coding/entropy_count.h"

namespace zonal {
namespace {

constexpr std::uint8_t kDcSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// clang-format off
constexpr std::uint8_t kAcSymbols[] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52,
    0xd1, 0xf0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6,
    0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3,
    0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8,
    0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
// clang-format on

// The code length of every symbol of a table; 0 for a symbol the table has no code for.
std::array<std::uint8_t, 256> CodeLengths(const HuffmanTable& table) {
  // With the DC table, length 1 has no symbols, length 2 takes symbol 0, length 3 takes symbols 1
  // to 5, and symbols 6 to 11 get lengths 4 to 9.
  std::array<std::uint8_t, 256> lengths{};
  std::size_t at = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int k = 0; k < table.counts[length - 1]; ++k) {
      lengths[table.symbols[at++]] = static_cast<std::uint8_t>(length);
    }
  }
  return lengths;
}

// A natural index is row · 8 + column, so swapping quotient and remainder transposes it: natural
// 10 (row 1, column 2) becomes 2 · 8 + 1 = 17.
std::array<std::uint8_t, 64> ZigzagOfTransposed() {
  std::array<std::uint8_t, 64> positions{};
  for (int k = 0; k < 64; ++k) {
    const int natural = kZigzagNatural[static_cast<std::size_t>(k)];
    positions[static_cast<std::size_t>((natural % 8) * 8 + natural / 8)] =
        static_cast<std::uint8_t>(k);
  }
  return positions;
}

std::array<std::uint8_t, 64> TransposedOfZigzag() {
  std::array<std::uint8_t, 64> indices{};
  for (int k = 0; k < 64; ++k) {
    const int natural = kZigzagNatural[static_cast<std::size_t>(k)];
    indices[static_cast<std::size_t>(k)] =
        static_cast<std::uint8_t>((natural % 8) * 8 + natural / 8);
  }
  return indices;
}

}  // namespace

const std::array<std::uint8_t, 64> kZigzagOfTransposed = ZigzagOfTransposed();
const std::array<std::uint8_t, 64> kTransposedOfZigzag = TransposedOfZigzag();

// The counts must add up to the number of symbols, 12 here and 162 for AC, since the loops that
// walk a table index its symbols by the counts without a bounds check.
const HuffmanTable kStandardDcLuminance = {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0},
                                           kDcSymbols};
const HuffmanTable kStandardAcLuminance = {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d},
                                           kAcSymbols};

// Traced on the DC table: symbol 0 gets the 2-bit code 00, symbols 1 to 5 get 2 to 6 in 3 bits,
// then 7 doubles to 14, so symbol 6 gets 1110 and is stored as 14 · 256 + 4.
PackedHuffmanCodes PackHuffmanCodes(const HuffmanTable& table) {
  PackedHuffmanCodes packed{};
  std::size_t at = 0;
  unsigned next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int k = 0; k < table.counts[static_cast<std::size_t>(length - 1)]; ++k) {
      packed[table.symbols[at++]] = next++ << 8 | static_cast<unsigned>(length);
    }
    // Doubling happens even for a length without codes, because the next code must still grow by
    // one bit.
    next <<= 1;
  }
  return packed;
}

const std::array<std::uint32_t, 2 * kCountedValues>& CountedValueCodes() {
  static const std::array<std::uint32_t, 2 * kCountedValues> codes = [] {
    std::array<std::uint32_t, 2 * kCountedValues> table{};
    for (int value = -kCountedValues; value < kCountedValues; ++value) {
      const int size = MagnitudeCategory(value);
      const int bits = value + (value >> 31);  // value − 1 for a negative value
      // The mask cuts off the sign extension of a negative value: −5 has category 3 and −6 & 7 =
      // 2, so its magnitude bits are 010, where +5 has 101.
      table[static_cast<std::size_t>(value + kCountedValues)] =
          static_cast<std::uint32_t>(size) << 16 |
          (static_cast<std::uint32_t>(bits) & ((1u << size) - 1));
    }
    return table;
  }();
  return codes;
}

// FullBytes comes here only after its quick test has found a 0xFF byte; keeping this loop out of
// line keeps the inlined put small.
[[gnu::noinline]] int CountFullBytes(std::uint64_t word) {
  int count = 0;
  for (int shift = 0; shift < 64; shift += 8) count += ((word >> shift) & 0xFF) == 0xFF;
  return count;
}

int MagnitudeCategory(int value) {
  return std::bit_width(static_cast<unsigned>(std::abs(value)));
}

std::uint32_t DcDifferenceBits(int difference) {
  static const std::array<std::uint8_t, 256> dc = CodeLengths(kStandardDcLuminance);
  const int size = MagnitudeCategory(difference);
  // The DC table has codes for categories 0 to 11 only, so differences run from −2047 to 2047. For
  // example, −5 costs a 3-bit code and 3 magnitude bits, 6 in all.
  if (size > 11) throw std::invalid_argument("DcDifferenceBits: a difference beyond baseline JPEG");
  return std::uint32_t{dc[static_cast<std::size_t>(size)]} + static_cast<std::uint32_t>(size);
}

std::vector<std::uint32_t> BlockBits(std::span<const QuantizedBlock> blocks) {
  static const std::array<std::uint8_t, 256> dc = CodeLengths(kStandardDcLuminance);
  static const std::array<std::uint8_t, 256> ac = CodeLengths(kStandardAcLuminance);
  std::vector<std::uint32_t> bits(blocks.size());
  int previous = 0;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const QuantizedBlock& q = blocks[b];
    const int dcSize = MagnitudeCategory(q[0] - previous);
    previous = q[0];
    std::uint32_t total = dc[dcSize] + dcSize;
    int run = 0;
    for (int k = 1; k < 64; ++k) {
      const int value = q[kZigzagNatural[k]];
      if (value == 0) {
        ++run;
        continue;
      }
      // ZRL codes are counted only once a non-zero value turns up, since trailing zeros belong to
      // EOB. A run of 35 costs two ZRL codes and leaves 3 for the value's own symbol.
      for (; run > 15; run -= 16) total += ac[kZrlSymbol];
      const int size = MagnitudeCategory(value);
      const std::uint8_t length = ac[(run << 4) | size];
      // The AC table stops at category 10, so a value such as 1024, of category 11, finds length 0
      // here.
      if (length == 0) throw std::invalid_argument("BlockBits: a value beyond baseline JPEG");
      total += length + size;
      run = 0;
    }
    // A run still open means the block ends in zeros. An all-zero block with an unchanged DC costs
    // 2 + 4 = 6 bits.
    if (run > 0) total += ac[kEobSymbol];
    bits[b] = total;
  }
  return bits;
}

namespace {

// What the greyscale counter throws for a value beyond baseline JPEG; it takes its masks as given.
struct GreyFail {
  [[noreturn]] void beyond() const {
    throw std::invalid_argument("BlockBits: a value beyond baseline JPEG");
  }
  // Nothing is checked here, so the caller's mask must mark non-zero values only; a marked zero
  // would be counted under a symbol of category 0.
  void zeroMarked() const {}
};

}  // namespace

void ScanByteCounter::add(const std::int16_t* values, int dc, std::uint64_t zigzag) {
  static const ComponentCodes codes{PackHuffmanCodes(kStandardDcLuminance),
                                    PackHuffmanCodes(kStandardAcLuminance)};
  static const std::uint32_t* const valueCodes = CountedValueCodes().data();
  // Works on a local copy of the counter's state, which is written back after the block.
  BitCounter out{buffer_, free_, bytes_};
  CountBlock(out, codes, valueCodes, values, dc - previousDc_, zigzag, kTransposedOfZigzag.data(),
             GreyFail{});
  buffer_ = out.buffer;
  free_ = out.free;
  bytes_ = out.bytes;
  // Updated after CountBlock, which needs the difference from the block before.
  previousDc_ = dc;
}

std::uint64_t ScanByteCounter::finish() {
  // The six bits 001010 of a lone all-zero block are filled to 00101011, one byte. The previous DC
  // is not reset, so another scan needs a new counter.
  bytes_ = BitCounter{buffer_, free_, bytes_}.finish();
  buffer_ = 0;
  free_ = 64;
  return bytes_;
}

}  // namespace zonal
