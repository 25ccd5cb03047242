// The colour coders: JFIF's YCbCr worked by hand, the planes' sizes and padding, and the files
// read back through libjpeg-turbo.
#include <gtest/gtest.h>

#include "colour/colour_coders.h"
#include "colour/colour_jpeg.h"
#include "colour/ycbcr.h"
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
