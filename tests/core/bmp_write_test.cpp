// The 24-bit BMP writer: the exact bytes of its headers and rows, and that the program's own
// reader reads back what it wrote.
#include "io/bmp_write.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "../cli/test_pictures.h"
#include "io/bmp.h"
#include "test_support.h"

namespace zonal {
namespace {

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (std::uint32_t{bytes[at + 3]} << 24);
}
std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

TEST(BmpWrite, HeadersAndBottomUpPaddedRows) {
  // 5 pixels of 3 bytes: 15 bytes, padded to 16.
  Picture picture(5, 3, kBlack);
  picture.setPixel(0, 2, MakeColor(0x11, 0x22, 0x33));  // first pixel of the bottom row
  picture.setPixel(4, 0, MakeColor(0xAA, 0xBB, 0xCC));  // last pixel of the top row
  const std::vector<std::uint8_t> bytes = EncodeBmp24(picture);

  ASSERT_EQ(bytes.size(), 54u + 3 * 16);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32At(bytes, 2), bytes.size());  // file size
  EXPECT_EQ(U32At(bytes, 6), 0u);            // reserved
  EXPECT_EQ(U32At(bytes, 10), 54u);          // pixel data offset
  EXPECT_EQ(U32At(bytes, 14), 40u);          // info header size
  EXPECT_EQ(U32At(bytes, 18), 5u);           // width
  EXPECT_EQ(U32At(bytes, 22), 3u);           // height, positive: bottom-up
  EXPECT_EQ(U16At(bytes, 26), 1u);           // planes
  EXPECT_EQ(U16At(bytes, 28), 24u);          // bits per pixel
  EXPECT_EQ(U32At(bytes, 30), 0u);           // no compression
  EXPECT_EQ(U32At(bytes, 34), 48u);          // pixel data size
  EXPECT_EQ(U32At(bytes, 46), 0u);           // no colour table
  // Stored first: the bottom row (y = 2), blue, green, red.
  EXPECT_EQ(bytes[54], 0x33);
  EXPECT_EQ(bytes[55], 0x22);
  EXPECT_EQ(bytes[56], 0x11);
  // Stored last: the top row, whose fifth pixel ends one byte before the padding.
  EXPECT_EQ(bytes[54 + 2 * 16 + 12], 0xCC);
  EXPECT_EQ(bytes[54 + 2 * 16 + 14], 0xAA);
  for (std::size_t row = 0; row < 3; ++row) EXPECT_EQ(bytes[54 + row * 16 + 15], 0) << row;
}

TEST(BmpWrite, RowBytesArePaddedToFour) {
  const struct {
    int width;
    std::size_t bytes;
  } cases[] = {{0, 0}, {1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {400, 1200}, {401, 1204}};
  for (const auto& c : cases) EXPECT_EQ(Bmp24RowBytes(c.width), c.bytes) << c.width;
}

TEST(BmpWrite, SizesBeyondTheFormatAreRefused) {
  EXPECT_EQ(Bmp24FileBytes(400, 400), 54u + 400u * 1200u);
  // 4 GiB and more does not fit the 32-bit size field.
  EXPECT_THROW(Bmp24FileBytes(65536, 32768), std::length_error);
  EXPECT_THROW(Bmp24FileBytes(-1, 1), std::length_error);
}

TEST(BmpWrite, TheProgramsReaderReadsBackEveryWidthsPadding) {
  for (int width = 1; width <= 4; ++width) {
    const Picture picture = test::RandomColours(width, 7, static_cast<unsigned>(width));
    EXPECT_EQ(DecodeBmp(EncodeBmp24(picture)), picture) << "width " << width;
  }
  const Picture large = test::RandomColours(403, 211, 9);
  EXPECT_EQ(DecodeBmp(EncodeBmp24(large)), large);
}

}  // namespace
}  // namespace zonal
