// The inner loop of counting a baseline JPEG scan's bytes without writing it, shared by the
// greyscale counter (ScanByteCounter) and the colour one (StandardColourFileBytes): one block's
// Huffman codes under the tables given for its component, packed into a 64-bit buffer that counts
// whole bytes and the zero byte stuffed after each 0xFF.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "coding/entropy_bits.h"

namespace zonal {

// The indices of a block's non-zero values: bit i set for each q[i] that is not zero (for
// values by index u·8 + v, what ZigzagOfTransposedMask turns into a scan's zig-zag mask).
inline std::uint64_t NonzeroValues(const std::int16_t* q) {
#if defined(__SSE2__)
  std::uint64_t mask = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    // Saturation keeps every non-zero value non-zero.
    const __m128i bytes =
        _mm_packs_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i)),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + i + 8)));
    const auto zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
    mask |= std::uint64_t{~zeros & 0xFFFFu} << i;
  }
  return mask;
#else
  std::uint64_t mask = 0;
  for (int i = 0; i < 64; ++i) mask |= std::uint64_t{q[i] != 0} << i;
  return mask;
#endif
}

// Each symbol's canonical code and its length in one word, code · 256 + length (0 for a symbol
// without a code): the codes of one length consecutive, in the order of their symbols, each
// length's first the last length's next code doubled.
using PackedHuffmanCodes = std::array<std::uint32_t, 256>;
PackedHuffmanCodes PackHuffmanCodes(const HuffmanTable& table);

// One component's two tables, packed.
struct ComponentCodes {
  PackedHuffmanCodes dc;
  PackedHuffmanCodes ac;
};

// Each value from −kCountedValues to kCountedValues − 1 (an AC value that baseline JPEG codes lies
// well inside) with its category and magnitude bits in one word, category · 65536 + bits (the
// value itself when positive, its ones' complement when negative).
inline constexpr int kCountedValues = 2048;
const std::array<std::uint32_t, 2 * kCountedValues>& CountedValueCodes();

// How many of the eight bytes of `word` are 0xFF, one by one.
int CountFullBytes(std::uint64_t word);

// The same: none, most of the time, which one test finds.
[[gnu::always_inline]] inline int FullBytes(std::uint64_t word) {
  const std::uint64_t inverted = ~word;
  constexpr std::uint64_t kLow = 0x0101010101010101u;
  if (((inverted - kLow) & ~inverted & (kLow << 7)) == 0) return 0;
  return CountFullBytes(word);
}

// The scan's bits as they would go out: the lowest 64 − free of `buffer` not yet counted as
// bytes, the first the highest; each full 64 bits counted as eight bytes and one more per 0xFF.
// Kept as local values, it stays in registers.
struct BitCounter {
  std::uint64_t buffer = 0;
  int free = 64;
  std::uint64_t bytes = 0;

  [[gnu::always_inline]] void put(std::uint64_t code, int length) {
    if (length <= free) {
      buffer = buffer << length | code;
      free -= length;
      return;
    }
    // The buffer fills up: its 64 bits go out as eight bytes, and the code's last bits stay.
    const int rest = length - free;
    const std::uint64_t full = buffer << free | code >> rest;
    bytes += 8 + static_cast<std::uint64_t>(FullBytes(full));
    buffer = code;
    free = 64 - rest;
  }

  // All the bytes: the bits left, filled with 1s up to a whole byte, go out byte by byte.
  std::uint64_t finish() const {
    int bits = 64 - free;
    const int padding = (8 - bits % 8) % 8;
    const std::uint64_t held = bits == 0 ? 0 : buffer << (64 - bits);
    const std::uint64_t ones =
        padding == 0 ? 0 : ((std::uint64_t{1} << padding) - 1) << (64 - bits - padding);
    const std::uint64_t last = held | ones;
    bits += padding;
    std::uint64_t total = bytes;
    for (int shift = 56; shift >= 64 - bits; shift -= 8) {
      total += ((last >> shift) & 0xFF) == 0xFF ? 2 : 1;
    }
    return total;
  }
};

inline constexpr std::uint8_t kZrlSymbol = 0xF0;
inline constexpr std::uint8_t kEobSymbol = 0x00;

// One block under `codes`: its DC difference from the block before in its component, then its
// non-zero AC values with their runs (ZRL for each 16 zeros), and EOB unless the last value was
// at position 63. `values[order[k]]` is the value at zig-zag position k; `zigzag` has bit k set
// for each position 1 … 63 whose value is non-zero (bit 0 is not looked at). `fail` says what a
// value beyond baseline JPEG throws (fail.beyond(), which does not return) and what a zero marked
// non-zero does (fail.zeroMarked(), called before its code would be counted).
template <class Fail>
[[gnu::always_inline]] inline void CountBlock(BitCounter& out, const ComponentCodes& codes,
                                              const std::uint32_t* valueCodes,
                                              const std::int16_t* values, int difference,
                                              std::uint64_t zigzag, const std::uint8_t* order,
                                              const Fail& fail) {
  const int dcSize = MagnitudeCategory(difference);
  if (dcSize > 11) fail.beyond();
  const std::uint32_t dcCode = codes.dc[static_cast<std::size_t>(dcSize)];
  const int dcBits = difference + (difference >> 31);  // difference − 1 when negative
  out.put(std::uint64_t{dcCode >> 8} << dcSize |
              (static_cast<std::uint64_t>(static_cast<unsigned>(dcBits)) & ((1u << dcSize) - 1)),
          static_cast<int>(dcCode & 0xFF) + dcSize);
  const std::uint32_t zrl = codes.ac[kZrlSymbol];
  int last = 0;
  for (std::uint64_t rest = zigzag & ~std::uint64_t{1}; rest != 0; rest &= rest - 1) {
    const int k = std::countr_zero(rest);
    int run = k - last - 1;
    last = k;
    for (; run > 15; run -= 16) out.put(zrl >> 8, static_cast<int>(zrl & 0xFF));
    const int value = values[order[k]];
    if (value < -kCountedValues || value >= kCountedValues) fail.beyond();
    const std::uint32_t bits = valueCodes[value + kCountedValues];
    const int size = static_cast<int>(bits >> 16);
    // Every run 0 … 15 with a category 1 … 10 has its code.
    if (size > 10) fail.beyond();
    if (size == 0) fail.zeroMarked();
    const std::uint32_t code = codes.ac[static_cast<std::size_t>((run << 4) | size)];
    out.put(std::uint64_t{code >> 8} << size | (bits & 0xFFFF),
            static_cast<int>(code & 0xFF) + size);
  }
  if (last != 63) {
    out.put(codes.ac[kEobSymbol] >> 8, static_cast<int>(codes.ac[kEobSymbol] & 0xFF));
  }
}

}  // namespace zonal
