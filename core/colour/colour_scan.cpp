#include "colour/colour_scan.h"

#include <bit>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "coding/entropy_bits.h"
#include "coding/entropy_count.h"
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

struct Codes {
  ComponentCodes luma{PackHuffmanCodes(kStandardDcLuminance),
                      PackHuffmanCodes(kStandardAcLuminance)};
  ComponentCodes chroma{PackHuffmanCodes(kStandardDcChrominance),
                        PackHuffmanCodes(kStandardAcChrominance)};
};

const Codes& TheCodes() {
  static const Codes codes;
  return codes;
}

// What the colour counter throws: a value beyond baseline JPEG as the writer would refuse it, and
// a zero marked non-zero as the caller's fault.
struct ColourFail {
  [[noreturn]] void beyond() const {
    throw JpegCodingError("a quantized value beyond baseline JPEG");
  }
  [[noreturn]] void zeroMarked() const {
    throw std::invalid_argument("StandardColourFileBytes: a zero marked non-zero");
  }
};

// One block: its DC difference from `previousDc`, then its AC values.
[[gnu::always_inline]] inline void CodeBlock(BitCounter& out, const ComponentCodes& codes,
                                             const std::uint32_t* valueCodes,
                                             const std::int16_t* values, std::uint64_t zigzag,
                                             const std::uint8_t* order, int& previousDc) {
  const int dc = values[order[0]];
  const int difference = dc - previousDc;
  previousDc = dc;
  CountBlock(out, codes, valueCodes, values, difference, zigzag, order, ColourFail{});
}

// A partial MCU's padding block: the DC of the block before (a difference of 0), no AC.
[[gnu::always_inline]] inline void CodePadding(BitCounter& out, const ComponentCodes& codes) {
  out.put(codes.dc[0] >> 8, static_cast<int>(codes.dc[0] & 0xFF));
  out.put(codes.ac[kEobSymbol] >> 8, static_cast<int>(codes.ac[kEobSymbol] & 0xFF));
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
  const std::uint32_t* valueCodes = CountedValueCodes().data();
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
