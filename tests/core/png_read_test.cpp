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

// A large grey picture's file is made by our own encoder (its rows filtered on the core's
// threads beside zlib): the same bytes libpng writes, on noise, on flat and smooth pictures (long
// runs, the first row's and first column's edge cases), at sizes on both sides of where it takes
// over and with heights that split its batches unevenly; and it reads back.
TEST(PngWrite, LargeGreyPicturesAreLibpngsBytes) {
  struct Collect final : ByteSink {
    Bytes bytes;
    void write(std::span<const std::uint8_t> b) override {
      bytes.insert(bytes.end(), b.begin(), b.end());
    }
  };
  const struct {
    int width, height;
  } sizes[] = {{1023, 1024}, {1024, 1024}, {4000, 523}, {1, 999999}, {2, 524289}, {2999, 1001}};
  for (const auto& size : sizes) {
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    std::vector<std::uint8_t> noise(count);
    std::vector<std::uint8_t> smooth(count);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < count; ++i) {
      state = state * 1664525u + 1013904223u;
      noise[i] = static_cast<std::uint8_t>(state >> 24);
      const std::size_t x = i % size.width;
      const std::size_t y = i / size.width;
      smooth[i] = static_cast<std::uint8_t>((x / 3 + y / 5) % 256 < 128 ? 200 : (x + y) % 256);
    }
    std::vector<std::uint8_t> flat(count, 137);
    for (const auto* levels : {&noise, &smooth, &flat}) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      Collect ours;
      Collect libpng;
      WriteGreyPng(ours, size.width, size.height, *levels);
      WriteGreyPngWithLibpng(libpng, size.width, size.height, *levels);
      ASSERT_EQ(ours.bytes, libpng.bytes);
    }
    if (size.width == 2999) {
      // Past libpng's limit of a million rows both refuse the picture.
      const std::vector<std::uint8_t> tall(2 * 1000001, 7);
      Collect refused;
      EXPECT_THROW(WriteGreyPng(refused, 2, 1000001, tall), ZonalError);
      EXPECT_THROW(WriteGreyPngWithLibpng(refused, 2, 1000001, tall), ZonalError);
      Collect file;
      WriteGreyPng(file, size.width, size.height, noise);
      const Picture read = Decode(file.bytes);
      ASSERT_EQ(read.width(), size.width);
      ASSERT_EQ(read.height(), size.height);
      for (int y = 0; y < size.height; y += 97) {
        for (int x = 0; x < size.width; x += 89) {
          ASSERT_EQ(read.pixel(x, y), Grey(noise[static_cast<std::size_t>(y) * size.width + x]));
        }
      }
    }
  }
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
