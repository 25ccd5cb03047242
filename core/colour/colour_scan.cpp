#include "colour/colour_scan.h"

#include <bit>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "coding/entropy_bits.h"
#include "coding/jpeg_file.h"
#include "colour/colour_jpeg.h"

namespace zonal {
namespace {

// The standard chrominance tables, T.81 Table K.4 (DC) and K.6 (AC), as libjpeg-turbo's
// jpeg_set_defaults installs them.
constexpr std::uint8_t kChromaDcSymbols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// clang-format off
constexpr std::uint8_t kChromaAcSymbols[] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61,
    0x71, 0x13, 0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33,
    0x52, 0xf0, 0x15, 0x62, 0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18,
    0x19, 0x1a, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44,
    0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63,
    0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a,
    0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97,
    0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4,
    0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca,
    0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7,
    0xe8, 0xe9, 0xea, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
// clang-format on
const HuffmanTable kStandardDcChrominance = {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0},
                                             kChromaDcSymbols};
const HuffmanTable kStandardAcChrominance = {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77},
                                             kChromaAcSymbols};

constexpr std::uint8_t kZrl = 0xF0;
constexpr std::uint8_t kEob = 0x00;

// Each symbol's canonical code and its length in one word, code · 256 + length (0 for a symbol
// without a code): the codes of one length consecutive, in the order of their symbols, each
// length's first the last length's next code doubled.
using PackedCodes = std::array<std::uint32_t, 256>;
PackedCodes Pack(const HuffmanTable& table) {
  PackedCodes packed{};
  std::size_t at = 0;
  unsigned next = 0;
  for (int length = 1; length <= 16; ++length) {
    for (int k = 0; k < table.counts[static_cast<std::size_t>(length - 1)]; ++k) {
      packed[table.symbols[at++]] = next++ << 8 | static_cast<unsigned>(length);
    }
    next <<= 1;
  }
  return packed;
}

// A component's two tables.
struct Tables {
  PackedCodes dc;
  PackedCodes ac;
};

// Each value from −kValues to kValues − 1 with its category and magnitude bits in one word,
// category · 65536 + bits (the value itself when positive, its ones' complement when negative).
constexpr int kValues = 2048;
std::vector<std::uint32_t> ValueCodes() {
  std::vector<std::uint32_t> codes(2 * kValues);
  for (int value = -kValues; value < kValues; ++value) {
    const int size = MagnitudeCategory(value);
    const int bits = value + (value >> 31);
    codes[static_cast<std::size_t>(value + kValues)] =
        static_cast<std::uint32_t>(size) << 16 |
        (static_cast<std::uint32_t>(bits) & ((1u << size) - 1));
  }
  return codes;
}

struct Codes {
  Tables luma{Pack(kStandardDcLuminance), Pack(kStandardAcLuminance)};
  Tables chroma{Pack(kStandardDcChrominance), Pack(kStandardAcChrominance)};
  std::vector<std::uint32_t> values = ValueCodes();
};

const Codes& TheCodes() {
  static const Codes codes;
  return codes;
}

[[noreturn]] void BeyondBaseline() {
  throw JpegCodingError("a quantized value beyond baseline JPEG");
}

// How many of the eight bytes of `word` are 0xFF: none, most of the time, which one test finds.
[[gnu::noinline]] int CountFullBytes(std::uint64_t word) {
  int count = 0;
  for (int shift = 0; shift < 64; shift += 8) count += ((word >> shift) & 0xFF) == 0xFF;
  return count;
}

[[gnu::always_inline]] inline int FullBytes(std::uint64_t word) {
  const std::uint64_t inverted = ~word;
  constexpr std::uint64_t kLow = 0x0101010101010101u;
  if (((inverted - kLow) & ~inverted & (kLow << 7)) == 0) return 0;
  return CountFullBytes(word);
}

// The scan's bits as they would go out: the lowest 64 − free of `buffer` not yet counted as
// bytes, the first the highest; each full 64 bits counted as eight bytes and one more per 0xFF.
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
    const int rest = length - free;
    const std::uint64_t full = buffer << free | code >> rest;
    bytes += 8 + static_cast<std::uint64_t>(FullBytes(full));
    buffer = code;
    free = 64 - rest;
  }

  // The bits left, filled with 1s up to a whole byte, go out byte by byte.
  std::uint64_t finish() {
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

// One block: its DC difference from `previousDc`, then its non-zero AC values with their runs
// (ZRL for each 16 zeros), and EOB unless the last value was at position 63.
[[gnu::always_inline]] inline void CodeBlock(BitCounter& out, const Tables& tables,
                                             const std::uint32_t* valueCodes,
                                             const std::int16_t* values, std::uint64_t zigzag,
                                             const std::uint8_t* order, int& previousDc) {
  const int dc = values[order[0]];
  const int difference = dc - previousDc;
  previousDc = dc;
  const int dcSize = MagnitudeCategory(difference);
  if (dcSize > 11) BeyondBaseline();
  const std::uint32_t dcCode = tables.dc[static_cast<std::size_t>(dcSize)];
  const int dcBits = difference + (difference >> 31);
  out.put(std::uint64_t{dcCode >> 8} << dcSize |
              (static_cast<std::uint64_t>(static_cast<unsigned>(dcBits)) & ((1u << dcSize) - 1)),
          static_cast<int>(dcCode & 0xFF) + dcSize);
  const std::uint32_t zrl = tables.ac[kZrl];
  int last = 0;
  for (std::uint64_t rest = zigzag & ~std::uint64_t{1}; rest != 0; rest &= rest - 1) {
    const int k = std::countr_zero(rest);
    int run = k - last - 1;
    last = k;
    for (; run > 15; run -= 16) out.put(zrl >> 8, static_cast<int>(zrl & 0xFF));
    const int value = values[order[k]];
    if (value < -kValues || value >= kValues) BeyondBaseline();
    const std::uint32_t bits = valueCodes[value + kValues];
    const int size = static_cast<int>(bits >> 16);
    // Every run 0 … 15 with a category 1 … 10 has its code.
    if (size > 10) BeyondBaseline();
    if (size == 0) throw std::invalid_argument("StandardColourFileBytes: a zero marked non-zero");
    const std::uint32_t code = tables.ac[static_cast<std::size_t>((run << 4) | size)];
    out.put(std::uint64_t{code >> 8} << size | (bits & 0xFFFF),
            static_cast<int>(code & 0xFF) + size);
  }
  if (last != 63) out.put(tables.ac[kEob] >> 8, static_cast<int>(tables.ac[kEob] & 0xFF));
}

// A partial MCU's padding block: the DC of the block before (a difference of 0), no AC.
[[gnu::always_inline]] inline void CodePadding(BitCounter& out, const Tables& tables) {
  out.put(tables.dc[0] >> 8, static_cast<int>(tables.dc[0] & 0xFF));
  out.put(tables.ac[kEob] >> 8, static_cast<int>(tables.ac[kEob] & 0xFF));
}

// The blocks across and down of each plane of a width × height picture at `subsampling`.
struct Layout {
  int across[3];
  int down[3];
};

Layout LayoutOf(int width, int height, Subsampling subsampling) {
  if (width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
    throw JpegCodingError("a JPEG file's sides are 1 to 65500 pixels");
  }
  const int hf = HorizontalFactor(subsampling);
  const int vf = VerticalFactor(subsampling);
  Layout layout{};
  layout.across[0] = (width + McuWidth(subsampling) - 1) / McuWidth(subsampling) * hf;
  layout.down[0] = (height + McuHeight(subsampling) - 1) / McuHeight(subsampling) * vf;
  for (int c = 1; c < 3; ++c) {
    layout.across[c] = layout.across[0] / hf;
    layout.down[c] = layout.down[0] / vf;
  }
  return layout;
}

std::uint64_t ScanBytes(int width, int height, Subsampling subsampling,
                        const std::array<ScanPlane, 3>& planes,
                        const std::array<std::uint8_t, 64>& order) {
  const Layout layout = LayoutOf(width, height, subsampling);
  for (std::size_t c = 0; c < 3; ++c) {
    if (planes[c].across != layout.across[c] || planes[c].down != layout.down[c]) {
      throw JpegCodingError("one block per 8 x 8 of each plane's coded size");
    }
  }
  const Codes& codes = TheCodes();
  const std::uint32_t* valueCodes = codes.values.data();
  const int hf = HorizontalFactor(subsampling);
  const int vf = VerticalFactor(subsampling);
  // Y's own blocks; those past them in the last MCUs are padding.
  const int lumaAcross = (width + 7) / 8;
  const int lumaDown = (height + 7) / 8;
  const auto yAcross = static_cast<std::size_t>(layout.across[0]);
  const auto cAcross = static_cast<std::size_t>(layout.across[1]);
  BitCounter out;
  int previous[3] = {0, 0, 0};
  for (int my = 0; my < layout.down[1]; ++my) {
    for (int mx = 0; mx < layout.across[1]; ++mx) {
      for (int v = 0; v < vf; ++v) {
        const int by = my * vf + v;
        for (int h = 0; h < hf; ++h) {
          const int bx = mx * hf + h;
          if (bx >= lumaAcross || by >= lumaDown) {
            CodePadding(out, codes.luma);
            continue;
          }
          const std::size_t b =
              static_cast<std::size_t>(by) * yAcross + static_cast<std::size_t>(bx);
          CodeBlock(out, codes.luma, valueCodes, planes[0].blocks[b].data(), planes[0].zigzag[b],
                    order.data(), previous[0]);
        }
      }
      const std::size_t b = static_cast<std::size_t>(my) * cAcross + static_cast<std::size_t>(mx);
      for (std::size_t c = 1; c < 3; ++c) {
        CodeBlock(out, codes.chroma, valueCodes, planes[c].blocks[b].data(), planes[c].zigzag[b],
                  order.data(), previous[c]);
      }
    }
  }
  return out.finish();
}

// The file's bytes around its scan, by subsampling: a file of one MCU of zeros written, less its
// scan as counted.
std::uint64_t MarkerBytes(Subsampling subsampling) {
  static std::once_flag once;
  static std::array<std::uint64_t, 3> bytes{};
  std::call_once(once, [] {
    for (const Subsampling s : kSubsamplings) {
      const int width = McuWidth(s);
      const int height = McuHeight(s);
      ColourBlocks zero;
      zero.lumaTable = NormalizationArray(50);
      zero.chromaTable = ChromaNormalizationArray(50);
      const std::size_t luma = static_cast<std::size_t>(HorizontalFactor(s) * VerticalFactor(s));
      zero.blocks[0].assign(luma, QuantizedBlock{});
      zero.blocks[1].assign(1, QuantizedBlock{});
      zero.blocks[2].assign(1, QuantizedBlock{});
      const std::vector<std::uint64_t> none(luma, 0);
      std::array<ScanPlane, 3> planes;
      for (std::size_t c = 0; c < 3; ++c) {
        planes[c] = {zero.blocks[c].data(), none.data(), c == 0 ? HorizontalFactor(s) : 1,
                     c == 0 ? VerticalFactor(s) : 1};
      }
      const std::uint64_t file = WriteColourJpegCoefficients(width, height, s, zero, false).size();
      bytes[static_cast<std::size_t>(s)] =
          file - ScanBytes(width, height, s, planes, kZigzagNatural);
    }
  });
  return bytes[static_cast<std::size_t>(subsampling)];
}

struct ZigzagBytes {
  std::array<std::array<std::uint64_t, 256>, 8> bytes{};
  ZigzagBytes() {
    for (std::size_t byte = 0; byte < 8; ++byte) {
      for (std::size_t value = 0; value < 256; ++value) {
        for (std::size_t bit = 0; bit < 8; ++bit) {
          if (value >> bit & 1) {
            bytes[byte][value] |= std::uint64_t{1} << kZigzagOfTransposed[byte * 8 + bit];
          }
        }
      }
    }
  }
};

}  // namespace

std::uint64_t StandardColourFileBytes(int width, int height, Subsampling subsampling,
                                      const std::array<ScanPlane, 3>& planes,
                                      const std::array<std::uint8_t, 64>& order) {
  const std::uint64_t scan = ScanBytes(width, height, subsampling, planes, order);
  return MarkerBytes(subsampling) + scan;
}

std::uint64_t ZigzagOfTransposedMask(std::uint64_t transposed) {
  static const ZigzagBytes zigzagBytes;
  std::uint64_t out = 0;
  for (std::size_t byte = 0; byte < 8; ++byte) {
    out |= zigzagBytes.bytes[byte][transposed >> (8 * byte) & 0xFF];
  }
  return out;
}

}  // namespace zonal
