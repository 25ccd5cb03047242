// The colour coders: JFIF's YCbCr worked by hand, the planes' sizes and padding, the files read
// back through libjpeg-turbo, and the curves' counted bytes against the files written.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "colour/colour_coders.h"
#include "colour/colour_jpeg.h"
#include "colour/ycbcr.h"
#include "io/load.h"
#include "test_support.h"

namespace zonal {
namespace {

TEST(ColourConversion, HandWorkedPixels) {
  // Y = 76.245, Cb = 84.97232, Cr = 255.5 → 256, clamped.
  const YCbCr red = ToYCbCr(255, 0, 0);
  EXPECT_EQ(red.y, 76);
  EXPECT_EQ(red.cb, 85);
  EXPECT_EQ(red.cr, 255);
  // R = 76 + 1.402 · 127 = 254.054, G = 76 + 0.344136 · 43 − 0.714136 · 127 = −14.4...,
  // B = 76 − 1.772 · 43 = −0.196.
  EXPECT_EQ(ToRgb(76, 85, 255), (std::array<std::uint8_t, 3>{254, 0, 0}));
  const YCbCr grey = ToYCbCr(77, 77, 77);
  EXPECT_EQ(grey.y, 77);
  EXPECT_EQ(grey.cb, 128);
  EXPECT_EQ(grey.cr, 128);
}

// The row conversions SplitYCbCr and JoinYCbCr use give ToYCbCr's and ToRgb's values for every one
// of the 2²⁴ colours and the 2²⁴ triples (Y, Cb, Cr): 4096 × 4096 pictures of all of them, 4:4:4.
TEST(ColourConversion, RowsAgreeWithThePixelFormulasEverywhere) {
  RgbArea all;
  all.width = 4096;
  all.height = 4096;
  for (auto& channel : all.channels) channel.resize(all.pixels());
  for (std::size_t i = 0; i < all.pixels(); ++i) {
    all.channels[0][i] = static_cast<std::uint8_t>(i);
    all.channels[1][i] = static_cast<std::uint8_t>(i >> 8);
    all.channels[2][i] = static_cast<std::uint8_t>(i >> 16);
  }
  const YCbCrPlanes planes = SplitYCbCr(all, Subsampling::k444);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < all.pixels(); ++i) {
    const YCbCr c = ToYCbCr(all.channels[0][i], all.channels[1][i], all.channels[2][i]);
    wrong +=
        c.y != planes.y.levels[i] || c.cb != planes.cb.levels[i] || c.cr != planes.cr.levels[i];
  }
  EXPECT_EQ(wrong, 0u);
  YCbCrPlanes triples = planes;
  triples.y.levels = all.channels[0];
  triples.cb.levels = all.channels[1];
  triples.cr.levels = all.channels[2];
  const RgbArea back = JoinYCbCr(triples);
  wrong = 0;
  for (std::size_t i = 0; i < all.pixels(); ++i) {
    const auto rgb = ToRgb(all.channels[0][i], all.channels[1][i], all.channels[2][i]);
    wrong += rgb[0] != back.channels[0][i] || rgb[1] != back.channels[1][i] ||
             rgb[2] != back.channels[2][i];
  }
  EXPECT_EQ(wrong, 0u);
}

// Padding to whole MCUs repeats the last column and row before chroma is averaged: a 3 × 3
// picture at 4:2:0 has 16 × 16 luma and 8 × 8 chroma, its second chroma sample the average of
// columns 2 and 3 (the repeated 2), and its rebuilt picture only its own 3 × 3.
TEST(ColourConversion, PaddingRepeatsTheLastColumnAndRow) {
  RgbArea area;
  area.width = 3;
  area.height = 3;
  for (auto& channel : area.channels) channel.assign(9, 0);
  for (std::size_t i = 0; i < 9; ++i)
    area.channels[2][i] = static_cast<std::uint8_t>(i % 3 == 2 ? 200 : 0);
  const YCbCrPlanes planes = SplitYCbCr(area, Subsampling::k420);
  EXPECT_EQ(planes.y.width, 16);
  EXPECT_EQ(planes.y.height, 16);
  EXPECT_EQ(planes.cb.width, 8);
  EXPECT_EQ(planes.cb.height, 8);
  const std::uint8_t blue = ToYCbCr(0, 0, 200).cb;
  EXPECT_EQ(planes.cb.levels[0], 128);
  EXPECT_EQ(planes.cb.levels[1], blue);  // columns 2 and 3, both the picture's last
  EXPECT_EQ(planes.cb.levels[7], blue);
  EXPECT_EQ(planes.cb.levels[8 * 7 + 1], blue);
  EXPECT_EQ(planes.y.levels[16 * 15 + 15], ToYCbCr(0, 0, 200).y);
  const RgbArea back = JoinYCbCr(planes);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.channels[0].size(), 9u);
  const auto& [subsampling, name] =
      std::pair{ParseSubsampling("422"), SubsamplingName(Subsampling::k420)};
  EXPECT_EQ(subsampling, Subsampling::k422);
  EXPECT_EQ(name, "420");
  EXPECT_FALSE(ParseSubsampling("4:2:0"));
}

// A picture of four rows at 4:2:0: the rows past it (4 … 15) repeat its last, row 3, in luma and
// chroma alike, whichever piece of the rows they fall in.
TEST(ColourConversion, PaddingRowsRepeatTheLastRowOfAnEvenHeight) {
  RgbArea area;
  area.width = 2;
  area.height = 4;
  for (auto& channel : area.channels) channel.assign(8, 0);
  for (std::size_t x = 0; x < 2; ++x) {
    area.channels[2][2 * 2 + x] = 40;   // row 2: a little blue
    area.channels[0][3 * 2 + x] = 220;  // row 3: red
  }
  const YCbCrPlanes planes = SplitYCbCr(area, Subsampling::k420);
  const YCbCr last = ToYCbCr(220, 0, 0);
  for (int y = 4; y < 16; ++y) EXPECT_EQ(planes.y.levels[static_cast<std::size_t>(y) * 16], last.y);
  // Chroma row 1 averages rows 2 and 3; rows 2 … 7 are row 3's twice.
  EXPECT_EQ(planes.cr.levels[8], (ToYCbCr(0, 0, 40).cr + last.cr + 1) / 2);
  for (int y = 2; y < 8; ++y) {
    EXPECT_EQ(planes.cr.levels[static_cast<std::size_t>(y) * 8], last.cr) << y;
    EXPECT_EQ(planes.cb.levels[static_cast<std::size_t>(y) * 8 + 7], last.cb) << y;
  }
}

TEST(ColourCoders, GreyPicturesAreFound) {
  EXPECT_TRUE(ColourAnalysis(FromPicture(Picture(5, 4, Grey(30)))).grey());
  Picture almost(5, 4, Grey(30));
  almost.setPixel(4, 3, MakeColor(30, 30, 31));
  EXPECT_FALSE(ColourAnalysis(FromPicture(almost)).grey());
  // A grey picture's chroma is 128 throughout: the coder codes grey planes.
  const ColourAnalysis grey(FromPicture(Picture(20, 20, Grey(77))));
  const YCbCrPlanes& planes = grey.planes(Subsampling::k420);
  for (const std::uint8_t c : planes.cb.levels) EXPECT_EQ(c, 128);
}

// A curve keeps the coefficients for later calls; what Code makes is the same before and after.
TEST(ColourCoders, CodeIsTheSameBeforeAndAfterACurve) {
  const ColourAnalysis analysis(FromPicture(test::MadeUpPhoto(61, 45, 9)));
  const ColourSettings settings{Coder::kJpeg, 42, Subsampling::k422, ZoneMask(5), false};
  const ColourCoded before = analysis.Code(settings);
  const std::vector<ColourRow> curve = analysis.Curve(Coder::kJpeg, Subsampling::k422, false, true);
  ASSERT_EQ(curve.size(), 100u);
  const ColourCoded after = analysis.Code(settings);
  EXPECT_EQ(after.file, before.file);
  EXPECT_EQ(after.rebuilt.channels, before.rebuilt.channels);
  EXPECT_EQ(ColourLine(analysis.Measure(after)), ColourLine(analysis.Measure(before)));
  const ColourCoded at42 = analysis.Code({Coder::kJpeg, 42, Subsampling::k422});
  EXPECT_EQ(ColourLine(curve[41]), ColourLine(analysis.Measure(at42)));
}

// A curve counts jpeg's bytes instead of writing each file: at every quality and subsampling the
// count is the written file's size, on a 400 × 400 photograph and on a 227 × 149 one whose
// sides are no whole number of MCUs (so its last MCUs hold padding blocks). With optimize the
// curve writes the files itself. The rows are worked out on the core's threads; their figures are
// Measure's of Code's result.
TEST(ColourCoders, CurvesCountTheWrittenFilesBytes) {
  for (const char* name : {"/colour/astronaut-400.bmp", "/jpeg/testorig.jpg"}) {
    const ColourAnalysis analysis(
        ReadColourArea(LoadPicture(std::string(ZONAL_TEST_DATA) + name), true));
    for (const Subsampling s : kSubsamplings) {
      const std::vector<ColourRow> curve = analysis.Curve(Coder::kJpeg, s, false, false);
      ASSERT_EQ(curve.size(), 100u);
      for (int q = 1; q <= 100; ++q) {
        const ColourCoded coded = analysis.Code({Coder::kJpeg, q, s});
        const ColourRow& row = curve[static_cast<std::size_t>(q - 1)];
        ASSERT_EQ(row.bytes, coded.file.size()) << name << " Q " << q << " " << SubsamplingName(s);
        if (q % 33 == 1) {
          EXPECT_EQ(ColourLine(row), ColourLine(analysis.Measure(coded, false))) << q;
        }
      }
    }
    const std::vector<ColourRow> optimized =
        analysis.Curve(Coder::kJpeg, Subsampling::k420, true, false);
    for (const int q : {5, 60, 100}) {
      EXPECT_EQ(
          optimized[static_cast<std::size_t>(q - 1)].bytes,
          analysis.Code({Coder::kJpeg, q, Subsampling::k420, kAllCoefficients, true}).file.size());
    }
  }
}

// A block the picture doesn't reach at its right and bottom edges, on the smallest pictures: one
// pixel, a column and a row past an MCU.
TEST(ColourCoders, CountedBytesOfPartialMcus) {
  for (const auto& [width, height] : {std::pair{1, 1}, {9, 17}, {17, 9}, {33, 31}}) {
    const ColourAnalysis analysis(FromPicture(test::RandomColours(width, height, 11)));
    for (const Subsampling s : kSubsamplings) {
      const std::vector<ColourRow> curve = analysis.Curve(Coder::kJpeg, s, false, false);
      for (const int q : {1, 50, 100}) {
        EXPECT_EQ(curve[static_cast<std::size_t>(q - 1)].bytes,
                  analysis.Code({Coder::kJpeg, q, s}).file.size())
            << width << " x " << height << " Q " << q << " " << SubsamplingName(s);
      }
    }
  }
}

TEST(ColourCoders, RowText) {
  ColourRow row;
  row.coder = Coder::kLibjpeg;
  row.quality = 7;
  row.subsampling = Subsampling::k422;
  row.bytes = 1234;
  row.bitsPerPixel = 0.123456;
  row.mse = 2.5;
  row.psnr = 44.15;
  row.psnrY = std::numeric_limits<double>::infinity();
  EXPECT_EQ(ColourLine(row), "libjpeg\t7\t422\t1234\t0.1235\t2.500000\t44.1500\t-\tinf\n");
  row.ssim = 0.5;
  EXPECT_EQ(ColourTableText({&row, 1}),
            "coder\tparameter\tsubsampling\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\tpsnr_y_db\n"
            "libjpeg\t7\t422\t1234\t0.1235\t2.500000\t44.1500\t0.500000\tinf\n");
  EXPECT_EQ(ColourRdRows(), 600);
}

// The Huffman tables a file defines, by class and id (DC 0, AC 1 in the high nibble): each
// table's 16 code counts, read from its DHT segments.
std::map<int, std::vector<int>> HuffmanCounts(const std::vector<std::uint8_t>& file) {
  std::map<int, std::vector<int>> tables;
  std::size_t at = 2;  // after SOI
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (file[at + 1] == 0xC4) {
      std::size_t p = at + 4;
      while (p < at + 2 + length) {
        const int key = file[p];
        std::vector<int> counts(file.begin() + static_cast<std::ptrdiff_t>(p + 1),
                                file.begin() + static_cast<std::ptrdiff_t>(p + 17));
        int symbols = 0;
        for (const int c : counts) symbols += c;
        tables[key] = counts;
        p += 17 + static_cast<std::size_t>(symbols);
      }
    }
    at += 2 + length;
  }
  return tables;
}

// The standard tables of T.81 Annex K.3 – K.6 (code counts by length), and with --optimize
// others.
TEST(ColourCoders, FileHasTheStandardHuffmanTables) {
  const ColourAnalysis analysis(FromPicture(test::RandomColours(40, 24, 8)));
  const std::map<int, std::vector<int>> standard = {
      {0x00, {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},     // K.3, luminance DC
      {0x10, {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}},  // K.5, luminance AC
      {0x01, {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}},     // K.4, chrominance DC
      {0x11, {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}},  // K.6, chrominance AC
  };
  for (const Subsampling s : kSubsamplings) {
    EXPECT_EQ(HuffmanCounts(analysis.Code({Coder::kJpeg, 50, s}).file), standard);
    const auto optimized =
        HuffmanCounts(analysis.Code({Coder::kJpeg, 50, s, kAllCoefficients, true}).file);
    EXPECT_EQ(optimized.size(), 4u);
    EXPECT_NE(optimized, standard);
  }
}

TEST(ColourCoders, FileHoldsTheQuantizedValues) {
  const RgbArea area = FromPicture(test::RandomColours(27, 13, 5));
  const ColourAnalysis analysis(area);
  for (const Subsampling s : kSubsamplings) {
    const ColourCoded coded = analysis.Code({Coder::kJpeg, 60, s, kAllCoefficients, false});
    EXPECT_EQ(coded.rebuilt.width, 27);
    const JpegComponents read = ReadJpegComponents(coded.file);
    ASSERT_EQ(read.components.size(), 3u);
    EXPECT_EQ(read.components[0].horizontalFactor, HorizontalFactor(s));
    EXPECT_EQ(read.components[0].verticalFactor, VerticalFactor(s));
    for (int c = 0; c < 3; ++c) {
      const JpegComponent& component = read.components[static_cast<std::size_t>(c)];
      const GreyArea& plane = coded.planes.plane(c);
      for (int by = 0; by < component.blocksDown; ++by) {
        for (int bx = 0; bx < component.blocksAcross; ++bx) {
          EXPECT_EQ(component.blocks[static_cast<std::size_t>(by * component.blocksAcross + bx)],
                    coded.quantized.blocks[static_cast<std::size_t>(c)][static_cast<std::size_t>(
                        by * plane.blocksAcross() + bx)]);
        }
      }
    }
    const ColourCoded peer = analysis.Code({Coder::kLibjpeg, 60, s, kAllCoefficients, false});
    EXPECT_EQ(peer.rebuilt.height, 13);
    EXPECT_EQ(peer.planes.y.width, coded.planes.y.width);
    const ColourRow row = analysis.Measure(peer);
    EXPECT_GT(row.psnr, 10);
  }
}

}  // namespace
}  // namespace zonal
