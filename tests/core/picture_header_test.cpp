// The header reader stands in for the program's own readers where another decoder does the
// decoding, so it must refuse what they refuse before decoding, in their words, and read the size
// they decode.
#include "io/picture_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "format_files.h"
#include "io/jpeg_read.h"
#include "io/png_read.h"
#include "picture/picture.h"

namespace zonal {
namespace {

using testing::Bytes;
using testing::kTestData;
using testing::ReadBytes;

// What a reader does with a file: its picture's size, or its message.
struct Outcome {
  std::optional<HeaderSize> size;
  std::string message;
};

template <class Read>
Outcome OutcomeOf(Read read) {
  try {
    return {read(), ""};
  } catch (const ZonalError& error) {
    return {std::nullopt, error.what()};
  }
}

// Every PNG of the suite and every JPEG of the test data: where the header reader refuses a file,
// the decoder refuses it with the same message; where it accepts one, the decoder's picture (if
// the data further on is sound) has the size it read, up to a turn.
TEST(PictureHeader, AgreesWithTheReaders) {
  int refused = 0;
  for (const auto& [folder, type] :
       {std::pair{"pngsuite", HeaderType::kPng}, std::pair{"jpeg", HeaderType::kJpeg},
        std::pair{"formats", HeaderType::kJpeg}, std::pair{"formats", HeaderType::kPng}}) {
    for (const auto& entry : std::filesystem::directory_iterator(kTestData / folder)) {
      if (HeaderTypeFromName(entry.path().string()) != type) continue;
      SCOPED_TRACE(entry.path().string());
      const Bytes bytes = ReadBytes(entry.path());
      const Outcome header = OutcomeOf([&] { return ReadHeaderSize(type, bytes); });
      const Outcome decoded = OutcomeOf([&] {
        const MemorySource source(bytes);
        const Picture p = type == HeaderType::kPng ? DecodePng(source) : DecodeJpeg(source);
        return HeaderSize{p.width(), p.height()};
      });
      if (!header.size) {
        ++refused;
        EXPECT_EQ(header.message, decoded.message);
      } else if (decoded.size) {
        // A JPEG turned upright by its EXIF orientation may have its sides swapped.
        const auto sides = [](const HeaderSize& s) { return std::minmax(s.width, s.height); };
        EXPECT_EQ(sides(*header.size), sides(*decoded.size));
      }
    }
  }
  EXPECT_GT(refused, 0) << "the suite's broken headers must be among the files";
}

Bytes Chunk(const char* type, const Bytes& data) {
  Bytes chunk = {0, 0, 0, static_cast<std::uint8_t>(data.size())};
  chunk.insert(chunk.end(), type, type + 4);
  chunk.insert(chunk.end(), data.begin(), data.end());
  // The CRC over type and data, bit by bit.
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 4; i < chunk.size(); ++i) {
    c ^= chunk[i];
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  c ^= 0xFFFFFFFFu;
  for (int shift : {24, 16, 8, 0}) chunk.push_back(static_cast<std::uint8_t>(c >> shift));
  return chunk;
}

Bytes Png(std::uint32_t width, std::uint32_t height, std::uint8_t depth = 8,
          std::uint8_t colour = 2) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr;
  for (std::uint32_t v : {width, height}) {
    for (int shift : {24, 16, 8, 0}) ihdr.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  ihdr.insert(ihdr.end(), {depth, colour, 0, 0, 0});
  const Bytes chunk = Chunk("IHDR", ihdr);
  png.insert(png.end(), chunk.begin(), chunk.end());
  return png;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes Cut(Bytes bytes, std::size_t count) {
  bytes.erase(bytes.end() - static_cast<std::ptrdiff_t>(count), bytes.end());
  return bytes;
}
Bytes Le16(int v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

const std::string kOutOfMemory = SystemError(ENOMEM).what();

struct HeaderCase {
  const char* name;
  HeaderType type;
  Bytes bytes;
  std::int64_t width = 0;  // the size read, when `message` is empty
  std::int64_t height = 0;
  std::string message;
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
  *out << c.name;
}

class HeaderCases : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderCases, ReadsOrRefuses) {
  const HeaderCase& c = GetParam();
  const Outcome got = OutcomeOf([&] { return ReadHeaderSize(c.type, c.bytes); });
  if (c.message.empty()) {
    ASSERT_TRUE(got.size) << got.message;
    EXPECT_EQ(got.size->width, c.width);
    EXPECT_EQ(got.size->height, c.height);
  } else {
    EXPECT_EQ(got.message, c.message);
  }
}

const Bytes kGifHead = Text("GIF89a") + Le16(300) + Le16(200) + Bytes{0, 0, 0};
const Bytes kGifFrameHead = Bytes{0x2C} + Le16(0) + Le16(0);

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderCases,
    ::testing::Values(
        HeaderCase{"png", HeaderType::kPng, Png(640, 480), 640, 480, ""},
        HeaderCase{"png_too_large", HeaderType::kPng, Png(100000, 100000), 0, 0, kOutOfMemory},
        // Sides whose product does not fit in 64 bits.
        HeaderCase{"png_sides_past_31_bits", HeaderType::kPng, Png(0xFFFFFFFF, 0xFFFFFFFF), 0, 0,
                   kOutOfMemory},
        // Too large is refused before the header's other faults, as the PNG reader does.
        HeaderCase{"png_too_large_bad_depth", HeaderType::kPng, Png(100000, 100000, 3), 0, 0,
                   kOutOfMemory},
        HeaderCase{"png_bad_depth", HeaderType::kPng, Png(64, 64, 3), 0, 0,
                   "PNG image is not valid: Invalid IHDR data"},
        HeaderCase{"png_cut", HeaderType::kPng, Cut(Png(64, 64), 6), 0, 0, "Stream read error"},
        HeaderCase{"png_not", HeaderType::kPng, Text("GIF89a") + Png(1, 1), 0, 0,
                   "PNG image is not valid: Not a PNG file"},
        HeaderCase{"jpeg_not", HeaderType::kJpeg, Bytes{'B', 'M', 0, 0}, 0, 0,
                   "JPEG image is not valid: Not a JPEG file: starts with 0x42 0x4d"},
        HeaderCase{"jpeg_too_large", HeaderType::kJpeg,
                   Bytes{0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0},
                   0, 0, kOutOfMemory},
        HeaderCase{"jpeg_lossless", HeaderType::kJpeg,
                   Bytes{0xFF, 0xD8, 0xFF, 0xC3, 0, 11, 8, 0, 16, 0, 16, 1, 1, 0x11, 0}, 0, 0,
                   "JPEG image is not supported: lossless JPEG"},
        HeaderCase{"jpeg_cut", HeaderType::kJpeg, Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 16}, 0, 0,
                   "Stream read error"},
        // A segment shorter than its own length field, in libjpeg's words.
        HeaderCase{"jpeg_short_segment", HeaderType::kJpeg, Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 1, 0},
                   0, 0, "JPEG image is not valid: Bogus marker length"},
        HeaderCase{"gif", HeaderType::kGif, kGifHead + Bytes{0x3B}, 300, 200, ""},
        // A frame reaching past the logical screen grows the picture.
        HeaderCase{"gif_frame_outside", HeaderType::kGif,
                   kGifHead + kGifFrameHead + Le16(9000) + Le16(9000) + Bytes{0, 2, 0, 0x3B}, 0, 0,
                   kOutOfMemory},
        HeaderCase{"gif_cut", HeaderType::kGif, kGifHead + kGifFrameHead, 0, 0,
                   "Stream read error"},
        HeaderCase{"webp_lossless", HeaderType::kWebp,
                   Text("RIFF") + Bytes(4, 0) + Text("WEBPVP8L") + Bytes(4, 0) +
                       Bytes{0x2F, 0x3F, 0x80, 0x0F, 0, 0, 0, 0, 0, 0},
                   64, 63, ""},
        HeaderCase{"webp_extended_too_large", HeaderType::kWebp,
                   Text("RIFF") + Bytes(4, 0) + Text("WEBPVP8X") + Bytes(4, 0) +
                       Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0},
                   0, 0, kOutOfMemory}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PictureHeader, TypeFromNameThenSignature) {
  const Bytes png = Png(1, 1);
  EXPECT_EQ(PictureType("a.PNG", Text("BM")), HeaderType::kPng);  // the name decides
  EXPECT_EQ(PictureType("photo.jfif", {}), HeaderType::kJpeg);
  EXPECT_EQ(PictureType("picture", png), HeaderType::kPng);  // no extension: the signature
  EXPECT_EQ(PictureType("a.dat", Text("GIF87a")), HeaderType::kGif);
  try {
    PictureType("notes.txt", Text("hello"));
    FAIL() << "accepted";
  } catch (const ZonalError& error) {
    EXPECT_STREQ(error.what(),
                 "Unsupported picture type \".txt\": use .bmp, .png, .jpg, .gif or .webp");
  }
}

// Transparency composited over white as the PNG reader does it, rounded to nearest.
TEST(PictureFromRgba, CompositesOverWhite) {
  const Bytes rgba = {10, 20, 30, 255, 10, 20, 30, 0, 0, 0, 0, 128, 200, 100, 0, 1};
  const Picture p = PictureFromRgba(rgba, 2, 2);
  EXPECT_EQ(p.pixel(0, 0), MakeColor(10, 20, 30));
  EXPECT_EQ(p.pixel(1, 0), kWhite);
  EXPECT_EQ(p.pixel(0, 1), Grey(127));  // 255 · 127 / 255 = 127
  EXPECT_EQ(p.pixel(1, 1), MakeColor(255, 254, 254));
  EXPECT_THROW(PictureFromRgba(rgba, 3, 2), std::invalid_argument);
}

// Only the top-left corner is kept, whether the picture is larger or smaller than the side.
TEST(CornerLuma, KeepsTheCornerInGrey) {
  Picture p(3, 2, kWhite);
  p.row(0)[0] = MakeColor(255, 0, 0);
  p.row(1)[1] = MakeColor(0, 0, 255);
  const Picture corner = CornerLuma(p, 2);
  ASSERT_EQ(corner.width(), 2);
  ASSERT_EQ(corner.height(), 2);
  EXPECT_EQ(corner.pixel(0, 0), Grey(LumaOf(MakeColor(255, 0, 0))));
  EXPECT_EQ(corner.pixel(1, 1), Grey(LumaOf(MakeColor(0, 0, 255))));
  EXPECT_EQ(corner.pixel(1, 0), kWhite);
  const Picture whole = CornerLuma(p, 400);
  EXPECT_EQ(whole.width(), 3);
  EXPECT_EQ(whole.height(), 2);
}

}  // namespace
}  // namespace zonal
