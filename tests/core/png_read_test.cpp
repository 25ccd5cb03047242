// The PNG reader and writer: the PngSuite corpus against references read by an independent
// decoder, crafted damaged, cut-short and oversized files, and writing then reading back.
#include <zlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "format_files.h"
#include "io/load.h"
#include "io/png_read.h"
#include "io/png_write.h"
#include "picture/error.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ExpectRefused;
using testing::kTestData;
using testing::ReadBytes;
using testing::ReadPpm;
using testing::RefusedFile;
using testing::SamePicture;

Picture Decode(const Bytes& bytes) {
  return DecodePng(MemorySource(bytes));
}

void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void AddChunk(Bytes& png, const char* kind, const Bytes& body) {
  Put32(png, static_cast<std::uint32_t>(body.size()));
  Bytes typed(kind, kind + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  png.insert(png.end(), typed.begin(), typed.end());
  Put32(png, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

Bytes Deflate(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  EXPECT_EQ(compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
  out.resize(size);
  return out;
}

Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t type) {
  Bytes body;
  Put32(body, width);
  Put32(body, height);
  body.insert(body.end(), {depth, type, 0, 0, 0});
  return body;
}

const Bytes kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// A whole PNG of 8-bit grey rows (filter byte 0 added), with `extra` chunks before the data.
Bytes GreyPng(int width, int height, const std::vector<std::pair<const char*, Bytes>>& extra = {}) {
  Bytes png = kSignature;
  AddChunk(png, "IHDR", Ihdr(width, height, 8, 0));
  for (const auto& [kind, body] : extra) AddChunk(png, kind, body);
  Bytes raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < width; ++x) raw.push_back(static_cast<std::uint8_t>(x * 7 + y * 13));
  }
  AddChunk(png, "IDAT", Deflate(raw));
  AddChunk(png, "IEND", {});
  return png;
}

TEST(PngSuite, EveryValidFileReadsAsTheReference) {
  int files = 0;
  for (const auto& entry : fs::directory_iterator(kTestData / "pngsuite")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png" || name[0] == 'x') continue;
    ++files;
    SCOPED_TRACE(name);
    const Picture want =
        ReadPpm(kTestData / "pngsuite-ref" / (entry.path().stem().string() + ".ppm"));
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(SamePicture(LoadPicture(entry.path().string()), want));
  }
  EXPECT_EQ(files, 160);  // the corpus is all there
}

TEST(PngSuite, EveryCorruptFileIsRefusedWithTheLibrarysReason) {
  for (const auto& entry : fs::directory_iterator(kTestData / "pngsuite")) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".png" || name[0] != 'x') continue;
    SCOPED_TRACE(name);
    try {
      LoadPicture(entry.path().string());
      ADD_FAILURE() << "read without complaint";
    } catch (const ZonalError& e) {
      const std::string prefix = "PNG image is not valid: ";
      EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
      EXPECT_GT(std::strlen(e.what()), prefix.size() + 3) << e.what();
      EXPECT_EQ(e.kind(), ErrorKind::kMalformed);
    }
  }
}

// 16-bit samples at the edges of rounding (128 → 0, 129 → 1, 32895 → 128, 32896 → 128 …) with
// alphas from clear to opaque, against values worked out independently.
TEST(PngRead, SixteenBitSamplesRoundAndAlphaCompositesOverWhite) {
  const fs::path dir = kTestData / "formats";
  EXPECT_TRUE(SamePicture(LoadPicture((dir / "rgba16.png").string()), ReadPpm(dir / "rgba16.ppm")));
}

TEST(PngRead, DamagedFilesAreRefused) {
  const Bytes good = GreyPng(4, 3);
  using Case = RefusedFile;
  Bytes badZlib = kSignature;
  AddChunk(badZlib, "IHDR", Ihdr(4, 3, 8, 0));
  AddChunk(badZlib, "IDAT", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  AddChunk(badZlib, "IEND", {});
  Bytes badIhdr = kSignature;
  AddChunk(badIhdr, "IHDR", Ihdr(0, 3, 8, 0));
  Bytes badCrc = good;
  badCrc[29] ^= 1;  // the IHDR's checksum
  const Case cases[] = {
      // The compressed image data is not a deflate stream.
      {"bad zlib", badZlib, ErrorKind::kMalformed, "PNG image is not valid: "},
      // A zero width is not allowed.
      {"zero width", badIhdr, ErrorKind::kMalformed, "PNG image is not valid: "},
      // The header's checksum does not match.
      {"bad crc", badCrc, ErrorKind::kMalformed, "PNG image is not valid: "},
      // Only the signature, then the file ends.
      {"signature only", kSignature, ErrorKind::kStreamRead, "Stream read error"},
      // An empty file ends before the signature.
      {"empty", {}, ErrorKind::kStreamRead, "Stream read error"},
      // The file ends inside the header chunk.
      {"cut in IHDR", Bytes(good.begin(), good.begin() + 20), ErrorKind::kStreamRead,
       "Stream read error"},
      // 100000 × 100000 claimed by a file of a few dozen bytes: refused before any allocation.
      {"huge claim",
       [] {
         Bytes b = kSignature;
         AddChunk(b, "IHDR", Ihdr(100000, 100000, 8, 2));
         AddChunk(b, "IEND", {});
         return b;
       }(),
       ErrorKind::kSystem, "System Error.  Code: 12."},
      // One pixel over the limit.
      {"just too many pixels",
       [] {
         Bytes b = kSignature;
         AddChunk(b, "IHDR", Ihdr((1u << 25) + 1, 1, 8, 0));
         return b;
       }(),
       ErrorKind::kSystem, "System Error.  Code: 12."},
  };
  ExpectRefused(cases, Decode);
}

// A file cut inside its image data keeps the rows decoded so far; the rest are black. That holds
// for an interlaced file too: its early passes' pixels stay, the others are black.
TEST(PngRead, ImageDataCutShortKeepsWhatWasDecoded) {
  // Noise, so that the compressed data is about as large as the pixels.
  Picture source(64, 64, kBlack);
  std::uint32_t seed = 12345;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      seed = seed * 1664525u + 1013904223u;
      source.setPixel(x, y, seed >> 8);
    }
  }
  const Bytes whole = EncodePng(source);
  const Picture cut = Decode(Bytes(whole.begin(), whole.begin() + whole.size() / 2));
  ASSERT_EQ(cut.width(), 64);
  ASSERT_EQ(cut.height(), 64);
  EXPECT_TRUE(testing::SameRow(cut, source, 0));
  EXPECT_TRUE(testing::BlackRow(cut, 63));

  // The same picture interlaced, cut halfway: the first six passes are there, the seventh
  // (every odd row) is not.
  constexpr int kAdam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  Bytes raw;
  for (const auto& [x0, y0, dx, dy] : kAdam7) {
    for (int y = y0; y < 64; y += dy) {
      raw.push_back(0);
      for (int x = x0; x < 64; x += dx) {
        const TColor c = source.pixel(x, y);
        raw.insert(raw.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
      }
    }
  }
  Bytes interlaced = kSignature;
  Bytes header = Ihdr(64, 64, 8, 2);
  header.back() = 1;  // Adam7
  AddChunk(interlaced, "IHDR", header);
  AddChunk(interlaced, "IDAT", Deflate(raw));
  const Picture part =
      Decode(Bytes(interlaced.begin(),
                   interlaced.begin() + static_cast<std::ptrdiff_t>(interlaced.size() * 6 / 10)));
  ASSERT_EQ(part.width(), 64);
  ASSERT_EQ(part.height(), 64);
  EXPECT_TRUE(testing::SameRow(part, source, 0));
  EXPECT_TRUE(testing::BlackRow(part, 63));
}

// Chunks the picture does not need are skipped unread: a zTXt that inflates to 16 MiB (twice the
// most one chunk may take) and an unknown chunk cost nothing, and the picture still reads.
TEST(PngRead, LargeAncillaryChunksAreSkipped) {
  Bytes text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  const Bytes bomb = Deflate(Bytes(16u << 20, 'a'));
  text.insert(text.end(), bomb.begin(), bomb.end());
  const Picture with = Decode(GreyPng(5, 4, {{"zTXt", text}, {"iCCP", text}, {"zzZz", bomb}}));
  EXPECT_TRUE(SamePicture(with, Decode(GreyPng(5, 4))));
}

// A source that fails part way: its error reaches the caller unchanged.
TEST(PngRead, ASourceErrorPassesThrough) {
  struct Failing final : ByteSource {
    Bytes bytes;
    std::uint64_t size() const override { return bytes.size(); }
    std::size_t readAt(std::uint64_t offset, std::byte* out, std::size_t count) const override {
      if (offset + count > 40) throw CannotOpenError("/x.png", EIO);
      std::memcpy(out, bytes.data() + offset, count);
      return count;
    }
  } failing;
  failing.bytes = GreyPng(8, 8);
  try {
    DecodePng(failing);
    ADD_FAILURE() << "read without complaint";
  } catch (const ZonalError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::kCannotOpen);
  }
}

// An all-grey picture is written as 8-bit grey, any other as 8-bit RGB; either reads back
// unchanged.
TEST(PngWrite, RoundTrips) {
  Picture grey(7, 5, kBlack);
  Picture colour(7, 5, kBlack);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      grey.setPixel(x, y, Grey(static_cast<std::uint8_t>(x * 40 + y)));
      colour.setPixel(
          x, y,
          MakeColor(static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 255));
    }
  }
  const Bytes greyFile = EncodePng(grey);
  const Bytes colourFile = EncodePng(colour);
  EXPECT_EQ(greyFile[25], 0);    // colour type: grey
  EXPECT_EQ(colourFile[25], 2);  // colour type: RGB
  EXPECT_TRUE(SamePicture(Decode(greyFile), grey));
  EXPECT_TRUE(SamePicture(Decode(colourFile), colour));

  struct Collect final : ByteSink {
    Bytes bytes;
    void write(std::span<const std::uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
  } sink;
  const std::vector<std::uint8_t> levels = {0, 50, 100, 150, 200, 255};
  WriteGreyPng(sink, 3, 2, levels);
  const Picture read = Decode(sink.bytes);
  ASSERT_EQ(read.width(), 3);
  ASSERT_EQ(read.height(), 2);
  EXPECT_EQ(read.pixel(2, 1), kWhite);
  EXPECT_EQ(read.pixel(1, 0), Grey(50));
}

// Written a row at a time, a PNG is byte for byte the one written whole; rows past the last, or an
// end before it, are refused, and so is every row after a failed write.
TEST(PngWrite, RowByRowGivesTheSameFile) {
  struct Collect final : ByteSink {
    Bytes bytes;
    void write(std::span<const std::uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
  };
  std::vector<std::uint8_t> levels(301 * 203);
  for (std::size_t i = 0; i < levels.size(); ++i)
    levels[i] = static_cast<std::uint8_t>(i * i % 251);
  Collect whole;
  WriteGreyPng(whole, 301, 203, levels);
  Collect rows;
  PngRowWriter writer(rows, 301, 203, true);
  for (int y = 0; y < 203; ++y) writer.writeRow(&levels[static_cast<std::size_t>(y) * 301]);
  writer.finish();
  EXPECT_EQ(rows.bytes, whole.bytes);

  Collect few;
  PngRowWriter early(few, 3, 2, true);
  early.writeRow(levels.data());
  EXPECT_THROW(early.finish(), std::logic_error);
  early.writeRow(levels.data());
  EXPECT_THROW(early.writeRow(levels.data()), std::logic_error);
  EXPECT_THROW(PngRowWriter(few, 0, 2, true), ZonalError);

  struct Full final : ByteSink {
    void write(std::span<const std::uint8_t>) override { throw std::runtime_error("disk full"); }
  } full;
  EXPECT_THROW(PngRowWriter(full, 3, 2, true), std::runtime_error);
  struct Later final : ByteSink {
    std::size_t room = 200;
    void write(std::span<const std::uint8_t> b) override {
      if (b.size() > room) throw std::runtime_error("disk full");
      room -= b.size();
    }
  } later;
  PngRowWriter failing(later, 301, 203, true);
  int written = 0;
  try {
    for (; written < 203; ++written) {
      failing.writeRow(&levels[static_cast<std::size_t>(written) * 301]);
    }
    failing.finish();
    ADD_FAILURE() << "the full sink went unnoticed";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "disk full");
  }
  EXPECT_THROW(failing.writeRow(levels.data()), std::logic_error);
}

TEST(PngWrite, RefusesWhatItCannotWrite) {
  EXPECT_THROW(EncodePng(Picture()), ZonalError);
  struct Collect final : ByteSink {
    void write(std::span<const std::uint8_t>) override {}
  } sink;
  const std::vector<std::uint8_t> few(5);
  EXPECT_THROW(WriteGreyPng(sink, 3, 2, few), ZonalError);
  // A sink that fails: its error reaches the caller, nothing leaks.
  struct Full final : ByteSink {
    std::size_t room = 100;
    void write(std::span<const std::uint8_t> b) override {
      if (b.size() > room) throw std::runtime_error("disk full");
      room -= b.size();
    }
  } full;
  EXPECT_THROW(WritePng(full, Picture(300, 300, kWhite)), std::runtime_error);
}

}  // namespace
}  // namespace zonal
