// The JPEG reader: the IJG test pictures and our own fixtures (orientations, progressive, grey,
// CMYK, 4:2:2) against what libjpeg decodes by way of Pillow, kinds of JPEG refused, damaged,
// cut-short and oversized files, hostile EXIF blocks, and reading from a pipe.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "format_files.h"
#include "io/jpeg_read.h"
#include "io/load.h"
#include "picture/error.h"

namespace zonal {
namespace {

using testing::Bytes;
using testing::ExpectRefused;
using testing::kTestData;
using testing::ReadBytes;
using testing::ReadPpm;
using testing::RefusedFile;
using testing::SamePicture;

Picture Decode(const Bytes& bytes) {
  return DecodeJpeg(MemorySource(bytes));
}

// Where the first marker `code` (0xFF, code) starts, searching the headers only.
std::size_t FindMarker(const Bytes& jpeg, std::uint8_t code) {
  std::size_t pos = 2;
  while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
    if (jpeg[pos + 1] == code) return pos;
    if (jpeg[pos + 1] == 0xDA) break;
    pos += 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
  }
  ADD_FAILURE() << "no marker " << int{code};
  return 0;
}

// The entropy-coded data of the scan whose header starts at `sos`, header included.
Bytes Scan(const Bytes& jpeg, std::size_t sos) {
  std::size_t end = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 &&
                                    (jpeg[end + 1] < 0xD0 || jpeg[end + 1] > 0xD7)))
    ++end;
  return Bytes(jpeg.begin() + static_cast<std::ptrdiff_t>(sos),
               jpeg.begin() + static_cast<std::ptrdiff_t>(end));
}

// A marker segment of a JPEG file: its code (0xDA for a scan header) and where it starts and ends.
struct MarkerSegment {
  std::uint8_t code;
  std::size_t start;
  std::size_t end;
};

// The marker segments after the first scan's header: each later scan's Huffman tables and header,
// and the end-of-image marker. Found by walking the entropy-coded data, where a 0xFF is followed
// by 0 (a stuffed byte) or a restart code.
std::vector<MarkerSegment> MarkerSegments(const Bytes& jpeg) {
  std::vector<MarkerSegment> segments;
  const std::size_t sos = FindMarker(jpeg, 0xDA);
  std::size_t pos = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  while (pos + 1 < jpeg.size()) {
    const std::uint8_t code = jpeg[pos + 1];
    if (jpeg[pos] != 0xFF || code == 0 || code == 0xFF || (code >= 0xD0 && code <= 0xD7)) {
      ++pos;
      continue;
    }
    const std::size_t end = code == 0xD9 ? pos + 2 : pos + 2 + (jpeg[pos + 2] << 8 | jpeg[pos + 3]);
    segments.push_back({code, pos, end});
    pos = end;
  }
  return segments;
}

TEST(JpegRead, PicturesReadAsLibjpegDecodesThem) {
  const char* const files[] = {
      "jpeg/testorig",       "jpeg/testimgint",  "jpeg/testimgari",  // baseline, arithmetic
      "formats/progressive", "formats/grey",     "formats/ycc422",   "formats/cmyk-adobe",
      "formats/cmyk-plain",  // Adobe's inverted CMYK, and plain CMYK
      "formats/orient-1",    "formats/orient-2", "formats/orient-3", "formats/orient-4",
      "formats/orient-5",    "formats/orient-6", "formats/orient-7", "formats/orient-8",
  };
  for (const char* name : files) {
    SCOPED_TRACE(name);
    const Picture want = ReadPpm(kTestData / (std::string(name) + ".ppm"));
    ASSERT_FALSE(want.empty());
    EXPECT_TRUE(
        SamePicture(LoadPicture((kTestData / (std::string(name) + ".jpg")).string()), want));
  }
  // CMYK is taken as Adobe's inverted kind, marker or not, as the common decoders take it.
  EXPECT_EQ(LoadPicture((kTestData / "formats/cmyk-adobe.jpg").string()),
            LoadPicture((kTestData / "formats/cmyk-plain.jpg").string()));
}

TEST(JpegRead, DamagedAndUnsupportedFilesAreRefused) {
  const Bytes good = ReadBytes(kTestData / "jpeg" / "testorig.jpg");
  const std::size_t sof = FindMarker(good, 0xC0);
  const std::size_t sos = FindMarker(good, 0xDA);
  auto patched = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  Bytes large = good;  // 65500 × 600: within what libjpeg reads, above kMaxPixels
  large[sof + 5] = 0x02;
  large[sof + 6] = 0x58;
  large[sof + 7] = 0xFF;
  large[sof + 8] = 0xDC;
  Bytes huge = good;
  huge[sof + 5] = huge[sof + 6] = huge[sof + 7] = huge[sof + 8] = 0xFF;  // 65535 × 65535

  const Bytes progressive = ReadBytes(kTestData / "formats" / "progressive.jpg");
  const std::size_t firstScan = FindMarker(progressive, 0xDA);
  const Bytes scan = Scan(progressive, firstScan);
  Bytes manyScans(progressive.begin(),
                  progressive.begin() + static_cast<std::ptrdiff_t>(firstScan));
  for (int i = 0; i <= kMaxJpegScans; ++i)
    manyScans.insert(manyScans.end(), scan.begin(), scan.end());
  manyScans.insert(manyScans.end(), {0xFF, 0xD9});

  using Case = RefusedFile;
  const Case cases[] = {
      // 12-bit samples.
      {"12-bit", patched(sof + 4, 12), ErrorKind::kUnsupported,
       "JPEG image is not supported: 12-bit samples (only 8-bit JPEG is read)"},
      // 16-bit samples.
      {"16-bit", patched(sof + 4, 16), ErrorKind::kUnsupported,
       "JPEG image is not supported: 16-bit samples (only 8-bit JPEG is read)"},
      // A lossless frame.
      {"lossless", patched(sof + 1, 0xC3), ErrorKind::kUnsupported,
       "JPEG image is not supported: lossless JPEG"},
      // A hierarchical frame.
      {"hierarchical", patched(sof + 1, 0xC5), ErrorKind::kUnsupported,
       "JPEG image is not supported: "},
      // A progressive stream that never ends its scans.
      {"too many scans", manyScans, ErrorKind::kUnsupported,
       "JPEG image is not supported: more than 100 scans"},
      // A frame header whose length is shorter than its fields.
      {"bad SOF length", patched(sof + 3, 4), ErrorKind::kMalformed, "JPEG image is not valid: "},
      // A marker that is not one: the headers make no sense.
      {"no start of image", patched(1, 0x00), ErrorKind::kMalformed, "JPEG image is not valid: "},
      // The claim of 65535 × 65535 pixels is refused before anything is allocated.
      {"huge claim", huge, ErrorKind::kSystem, "System Error.  Code: 12."},
      // Above the pixel limit, though each side is one libjpeg reads.
      {"large claim", large, ErrorKind::kSystem, "System Error.  Code: 12."},
      // The file ends inside its frame header.
      {"cut in SOF", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sof + 6)),
       ErrorKind::kStreamRead, "Stream read error"},
      // The file ends inside the scan header.
      {"cut in SOS", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sos + 5)),
       ErrorKind::kStreamRead, "Stream read error"},
      // Just the start-of-image marker.
      {"only SOI", Bytes{0xFF, 0xD8}, ErrorKind::kStreamRead, "Stream read error"},
  };
  ExpectRefused(cases, Decode);
}

// Scan data that ends early keeps the rows decoded before; the rest are black. A progressive file
// cut short shows what its scans so far hold, at full size.
TEST(JpegRead, ScanDataCutShortKeepsTheRowsBefore) {
  const Bytes whole = ReadBytes(kTestData / "formats" / "cut-source.jpg");
  const Picture want = ReadPpm(kTestData / "formats" / "cut-source.ppm");
  const Picture cut = Decode(Bytes(whole.begin(), whole.end() - 200));
  ASSERT_EQ(cut.width(), want.width());
  ASSERT_EQ(cut.height(), want.height());
  EXPECT_TRUE(testing::SameRow(cut, want, 0));
  EXPECT_TRUE(testing::BlackRow(cut, cut.height() - 1));

  // Cut inside a later scan's entropy-coded data, a progressive file reads at full size; cut
  // inside a later scan's header, it is refused as ending inside the headers. Cut inside a Huffman
  // table either may happen (past the table's counts the made-up end fills its values). Cut only
  // before its end-of-image marker, it is the whole picture.
  const Bytes progressive = ReadBytes(kTestData / "formats" / "progressive.jpg");
  const std::vector<MarkerSegment> segments = MarkerSegments(progressive);
  int read = 0, refused = 0;
  for (std::size_t length = FindMarker(progressive, 0xDA) + 16; length < progressive.size();
       ++length) {
    SCOPED_TRACE(length);
    // Where the cut falls: inside a segment (past its marker's two bytes), or in scan data.
    const MarkerSegment* in = nullptr;
    for (const MarkerSegment& segment : segments) {
      if (length >= segment.start + 2 && length < segment.end) in = &segment;
    }
    const Bytes cut(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(length));
    try {
      const Picture part = Decode(cut);
      EXPECT_EQ(part.width(), 23);
      EXPECT_EQ(part.height(), 17);
      EXPECT_FALSE(in != nullptr && in->code == 0xDA) << "read, though cut inside a scan header";
      ++read;
    } catch (const ZonalError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::kStreamRead) << e.what();
      EXPECT_TRUE(in != nullptr) << "refused, though cut inside scan data";
      ++refused;
    }
  }
  EXPECT_GT(read, 300);
  EXPECT_GT(refused, 50);
  EXPECT_TRUE(SamePicture(Decode(Bytes(progressive.begin(), progressive.end() - 2)),
                          ReadPpm(kTestData / "formats" / "progressive.ppm")));
}

// Read a band of rows at a time, a JPEG gives DecodeJpeg's picture whatever the bands, cut short
// or whole, and its data's errors come from the band that reaches them. A turned picture is
// decoded whole on take().
TEST(JpegRead, BandsOfRowsGiveTheWholePicture) {
  const Bytes cutSource = ReadBytes(kTestData / "formats" / "cut-source.jpg");
  const Bytes progressive = ReadBytes(kTestData / "formats" / "progressive.jpg");
  // A progressive file cut inside a later scan's data (the first such cut before its last 300
  // bytes), which reads at full size.
  Bytes progressiveCut;
  for (std::size_t length = progressive.size() - 300; progressiveCut.empty(); --length) {
    const Bytes cut(progressive.begin(), progressive.begin() + static_cast<std::ptrdiff_t>(length));
    try {
      Decode(cut);
      progressiveCut = cut;
    } catch (const ZonalError&) {
    }
  }
  const struct {
    const char* name;
    Bytes bytes;
  } files[] = {
      {"baseline", ReadBytes(kTestData / "jpeg" / "testorig.jpg")},
      {"arithmetic", ReadBytes(kTestData / "jpeg" / "testimgari.jpg")},
      {"cmyk", ReadBytes(kTestData / "formats" / "cmyk-adobe.jpg")},
      {"4:2:2", ReadBytes(kTestData / "formats" / "ycc422.jpg")},
      {"cut in its data", Bytes(cutSource.begin(), cutSource.end() - 200)},
      {"progressive, cut", progressiveCut},
  };
  for (const auto& file : files) {
    const Picture whole = Decode(file.bytes);
    for (const int band : {1, 7, 8, 16, 33}) {
      SCOPED_TRACE(std::string(file.name) + ", bands of " + std::to_string(band));
      const MemorySource source(file.bytes);
      JpegRowReader reader(source);
      ASSERT_TRUE(reader.upright());
      ASSERT_EQ(reader.picture().width(), whole.width());
      ASSERT_EQ(reader.picture().height(), whole.height());
      for (int rows = band; rows < whole.height() + band; rows += band) {
        reader.readRows(rows);
        const int done = std::min(rows, whole.height());
        for (int y = std::max(0, done - band); y < done; ++y) {
          ASSERT_TRUE(testing::SameRow(reader.picture(), whole, y)) << "row " << y;
        }
      }
      EXPECT_EQ(reader.take(), whole);
    }
  }

  const Bytes turned = ReadBytes(kTestData / "formats" / "orient-6.jpg");
  const MemorySource source(turned);
  JpegRowReader reader(source);
  EXPECT_FALSE(reader.upright());
  EXPECT_EQ(reader.take(), Decode(turned));
  EXPECT_TRUE(reader.picture().empty());
}

// EXIF blocks are checked field by field: a damaged or unusual one leaves the picture as stored.
TEST(JpegRead, ExifOrientationOnlyFromAWellFormedBlock) {
  const Bytes plain = ReadBytes(kTestData / "formats" / "cut-source.jpg");  // 64 × 48, no EXIF
  struct Case {
    const char* why;
    Bytes tiff;  // the block after "Exif\0\0"
    bool turned;
  };
  // Little- and big-endian headers, each with one entry: tag, type, count, value.
  const Bytes intel = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 1, 3,
                       0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0, 0};
  const Bytes motorola = {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0,
                          3,   0,   0, 0,  1, 0, 6, 0, 0, 0, 0, 0,    0};
  auto with = [](Bytes b, std::size_t at, std::uint8_t v) {
    b[at] = v;
    return b;
  };
  const Case cases[] = {
      {"little-endian, to be turned", intel, true},
      {"big-endian, to be turned", motorola, true},
      // The directory offset points past the block.
      {"directory past the end", with(intel, 4, 200), false},
      // The entry count runs past the block before the tag is reached.
      {"entries past the end", with(with(intel, 10, 0), 8, 50), false},
      // The orientation stored as a LONG, not a SHORT.
      {"wrong type", with(intel, 12, 4), false},
      // Orientation 9 does not exist.
      {"value out of range", with(intel, 18, 9), false},
      // Not a TIFF header.
      {"bad magic", with(intel, 2, 43), false},
      // Shorter than a TIFF header.
      {"truncated header", Bytes(intel.begin(), intel.begin() + 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), c.tiff.begin(), c.tiff.end());
    app1[2] = static_cast<std::uint8_t>((app1.size() - 2) >> 8);
    app1[3] = static_cast<std::uint8_t>(app1.size() - 2);
    Bytes jpeg;
    jpeg.reserve(app1.size() + plain.size());
    jpeg.insert(jpeg.end(), plain.begin(), plain.begin() + 2);  // its start-of-image marker
    jpeg.insert(jpeg.end(), app1.begin(), app1.end());
    jpeg.insert(jpeg.end(), plain.begin() + 2, plain.end());
    const Picture p = Decode(jpeg);
    EXPECT_EQ(p.width(), c.turned ? 48 : 64);
    EXPECT_EQ(p.height(), c.turned ? 64 : 48);
  }
}

// Standard input: the format is recognised by its first bytes.
TEST(JpegRead, PicturesReadFromAPipe) {
  for (const char* name : {"formats/grey.jpg", "pngsuite/basn6a08.png"}) {
    SCOPED_TRACE(name);
    const Bytes bytes = ReadBytes(kTestData / name);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fds[1]);
    const Picture p = ReadPictureStream(fds[0], "standard input");
    ::close(fds[0]);
    EXPECT_TRUE(SamePicture(p, LoadPicture((kTestData / name).string())));
  }
}

// A picture read as its rows are wanted, from a file or a pipe: a JPEG by bands, a turned JPEG,
// a PNG and a BMP whole; every one LoadPicture's picture, row by row and whole. Errors are
// LoadPicture's and ReadPictureStream's.
TEST(JpegRead, PictureRowsAreLoadPicturesRows) {
  for (const char* name : {"jpeg/testorig.jpg", "formats/orient-3.jpg", "formats/grey.jpg",
                           "pngsuite/basn6a08.png", "bmpsuite/g/rgb24.bmp"}) {
    const std::string path = (kTestData / name).string();
    const Picture want = LoadPicture(path);
    for (const bool pipe : {false, true}) {
      SCOPED_TRACE(std::string(name) + (pipe ? " from a pipe" : " from its file"));
      std::optional<PictureRows> rows;
      if (pipe) {
        const Bytes bytes = ReadBytes(kTestData / name);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fds[1]);
        rows.emplace(fds[0], "standard input");
        ::close(fds[0]);
      } else {
        rows.emplace(path);
      }
      ASSERT_EQ(rows->width(), want.width());
      ASSERT_EQ(rows->height(), want.height());
      for (int y = 0; y < want.height(); ++y) {
        if (y % 8 == 0) rows->read(y + 8);
        ASSERT_TRUE(testing::SameRow(rows->picture(), want, y)) << "row " << y;
      }
      EXPECT_EQ(rows->take(), want);
    }
  }
  EXPECT_THROW(PictureRows((kTestData / "formats" / "grey.gif").string()), ZonalError);
  EXPECT_THROW(PictureRows((kTestData / "formats" / "missing.jpg").string()), ZonalError);
}

}  // namespace
}  // namespace zonal
