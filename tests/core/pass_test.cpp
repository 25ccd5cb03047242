// The processing pass over whole pictures: what it reads, what it paints, how it converts, and how
// it reports progress.
#include "filter/pass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "filter/dct.h"
#include "test_support.h"

namespace zonal {
namespace {

using test::CountingProgress;
using test::RandomColours;

Picture Uniform(int width, int height, TColor colour) {
  return Picture(width, height, colour);
}

// The result is the full square whatever the source's size, and the step count is dropped.
Picture PassOf(const Picture& source, std::int32_t n) {
  Picture result(kPassArea, kPassArea, kWhite);
  CountingProgress progress;
  RunPass(source, result, n, progress);
  return result;
}

// The expected result of the block at (x0, y0), filtered on its own.
void ExpectBlockMatchesFilter(const Picture& source, const Picture& result, int x0, int y0,
                              std::int32_t n) {
  TDctBlock block;
  for (int i = 0; i < 8; ++i) {
    // The first index is the column and the second the row, here and in the comparison below. For
    // block (96, 96) of a 100 × 100 picture this reads up to coordinate 103, so the expected block
    // relies on pixel() giving white there.
    for (int j = 0; j < 8; ++j) block[i][j] = RedOf(source.pixel(x0 + i, y0 + j));
  }
  DctFilterBlock(block, n);
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      ASSERT_EQ(result.pixel(x0 + i, y0 + j), Grey(GreyLevel(block[i][j])))
          << "block " << x0 << "," << y0 << " pixel " << i << "," << j;
    }
  }
}

// 1e300 and NaN have no int value, and converting them would be undefined, so the limits must be
// applied while the sample is still a double. −0.5 rounds to −1 and is clamped to 0; 287.75 rounds
// to 288 and becomes 255.
TEST(GreyLevel, RoundsHalvesAwayFromZeroThenClamps) {
  const struct {
    double sample;
    int level;
  } cases[] = {
      {0.0, 0},
      {127.4999, 127},
      {127.5, 128},
      {127.9999, 128},
      {254.5, 255},
      {255.0, 255},
      {255.49, 255},
      {287.75, 255},
      {1e300, 255},
      {-0.4, 0},
      {-0.5, 0},
      {-32.75, 0},
      {-1e300, 0},
      {0.5, 1},
      {1.4999999, 1},
      // A tiny undershoot of a whole level must land on that level, not one below.
      {254.99999999, 255},
      {99.9999999, 100},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 255},
  };
  for (const auto& c : cases) EXPECT_EQ(GreyLevel(c.sample), c.level) << c.sample;
}

// A uniform block has only its mean in the DCT, so dropping higher terms can't change it. Exact
// equality also demands that transform errors vanish in rounding.
TEST(Pass, UniformPictureStaysExactlyUniformAtEveryZone) {
  for (std::uint8_t level : {0, 1, 77, 128, 254, 255}) {
    const Picture source = Uniform(kPassArea, kPassArea, Grey(level));
    for (std::int32_t n = 1; n <= 14; ++n) {
      const Picture result = PassOf(source, n);
      ASSERT_EQ(result, Uniform(kPassArea, kPassArea, Grey(level)))
          << "level " << int{level} << " N " << n;
    }
  }
}

// At N = 14 the filter must leave each block as it was. A grey source wouldn't show whether green
// or blue had been read instead of red.
TEST(Pass, FourteenReproducesTheRedChannelOfAColourPicture) {
  const Picture source = RandomColours(kPassArea, kPassArea, 5);
  const Picture result = PassOf(source, 14);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) {
      ASSERT_EQ(result.pixel(x, y), Grey(RedOf(source.pixel(x, y)))) << x << "," << y;
    }
  }
}

TEST(Pass, EachBlockIsTheFilterOfItsRedLevels) {
  const Picture source = RandomColours(kPassArea, kPassArea, 11);
  for (std::int32_t n : {0, 1, 3, 9}) {
    const Picture result = PassOf(source, n);
    // Corners must be multiples of 8 to match the pass's blocks. The expected values come from
    // DctFilterBlock itself, so this checks which pixels are read and painted, not the filter's
    // arithmetic.
    for (int x0 : {0, 8, 200, 392}) {
      for (int y0 : {0, 120, 392}) ExpectBlockMatchesFilter(source, result, x0, y0, n);
    }
  }
}

// The ringing of a hard edge is clamped, not wrapped: black stays black, white stays white.
TEST(Pass, HardEdgeRingingIsClampedAtBothEnds) {
  Picture source(kPassArea, kPassArea, kWhite);
  for (int y = 0; y < kPassArea; ++y) {
    // The edge falls in the middle of each block. With just the mean and the first cosine kept,
    // the outer columns come to about −32.75 and 287.75; cut to a byte, −33 would wrap to 223 and
    // 288 to 32.
    for (int x = 0; x < kPassArea; ++x) source.setPixel(x, y, (x % 8) < 4 ? kBlack : kWhite);
  }
  const Picture result = PassOf(source, 1);
  for (int y : {0, 7, 399}) {
    EXPECT_EQ(result.pixel(0, y), Grey(0));
    EXPECT_EQ(result.pixel(7, y), Grey(255));
    EXPECT_EQ(result.pixel(392, y), Grey(0));
    EXPECT_EQ(result.pixel(399, y), Grey(255));
  }
}

TEST(Pass, SmallPictureIsPaddedWithWhite) {
  const Picture source = RandomColours(100, 100, 3);
  const Picture result = PassOf(source, 5);
  // Pixels the picture's blocks don't reach are white.
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) {
      // 100 rounded up to whole blocks is 13 × 8 = 104.
      if (x >= 104 || y >= 104) {
        ASSERT_EQ(result.pixel(x, y), kWhite) << x << "," << y;
      }
    }
  }
  // The blocks straddling the border mix picture pixels with white before filtering.
  ExpectBlockMatchesFilter(source, result, 96, 96, 5);
  // This block is padded on the right only; the one at (0, 0) lies wholly inside the picture.
  ExpectBlockMatchesFilter(source, result, 96, 0, 5);
  ExpectBlockMatchesFilter(source, result, 0, 0, 5);
}

TEST(Pass, LargePictureIsCroppedToTheTopLeftSquare) {
  const Picture large = RandomColours(640, 480, 8);
  Picture cropped(kPassArea, kPassArea);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) cropped.setPixel(x, y, large.pixel(x, y));
  }
  EXPECT_EQ(PassOf(large, 4), PassOf(cropped, 4));
}

TEST(Pass, EmptyPictureGivesWhite) {
  EXPECT_EQ(PassOf(Picture(), 3), Uniform(kPassArea, kPassArea, kWhite));
}

TEST(Pass, StepsFiftyTimesAndRepeatsExactly) {
  const Picture source = RandomColours(kPassArea, kPassArea, 21);
  Picture result(kPassArea, kPassArea, kWhite);
  CountingProgress progress;
  RunPass(source, result, 6, progress);
  // 50 is 400 / 8, the number of blocks along one side.
  EXPECT_EQ(progress.steps, 50);
  const Picture first = result;
  // Painting over the first result shows that the old contents of `result` don't affect the new
  // ones.
  RunPass(source, result, 6, progress);
  EXPECT_EQ(progress.steps, 100);  // carries on from where it stood
  EXPECT_EQ(result, first);
}

// RunPassOnLevels on the red components of a picture, read through `colStride` (1, or −1 from the
// right-hand end of each row, mirrored back so that the same levels are read).
std::vector<std::uint8_t> PassOnLevels(const Picture& source, std::int32_t n, bool mirrored) {
  std::vector<std::uint8_t> reds(static_cast<std::size_t>(source.width()) * source.height());
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      const int at = mirrored ? source.width() - 1 - x : x;
      reds[static_cast<std::size_t>(y) * source.width() + at] = RedOf(source.pixel(x, y));
    }
  }
  GreyLevelView view;
  view.width = source.width();
  view.height = source.height();
  view.rowStride = source.width();
  view.colStride = mirrored ? -1 : 1;
  // Mirrored, data points at the last level of the first row. With width 100, pixel (0, 1) is
  // stored at 100 + 99 = 199 and read at 99 + 1 · rowStride = 199. An empty picture gets no
  // offset, as width − 1 would point before the buffer.
  view.data = reds.data() + (mirrored && source.width() > 0 ? source.width() - 1 : 0);
  std::vector<std::uint8_t> result(kPassArea * kPassArea);
  RunPassOnLevels(view, n, result);
  return result;
}

TEST(PassOnLevels, PaintsTheLevelsRunPassPaints) {
  struct Case {
    int width, height;
    std::int32_t n;
  };
  // 100 × 60 ends inside a block both ways; 401 × 7 is one column too wide and lower than one
  // block.
  for (const Case c : {Case{400, 400, 3}, Case{400, 400, 14}, Case{100, 60, 1}, Case{640, 480, 6},
                       Case{401, 7, 0}, Case{0, 0, 3}, Case{400, 400, -1}}) {
    const Picture source = c.width > 0 ? RandomColours(c.width, c.height, 40 + c.n) : Picture();
    const Picture expected = PassOf(source, c.n);
    for (bool mirrored : {false, true}) {
      const std::vector<std::uint8_t> levels = PassOnLevels(source, c.n, mirrored);
      for (int y = 0; y < kPassArea; ++y) {
        for (int x = 0; x < kPassArea; ++x) {
          ASSERT_EQ(Grey(levels[static_cast<std::size_t>(y) * kPassArea + x]), expected.pixel(x, y))
              << c.width << "x" << c.height << " N " << c.n << " at " << x << "," << y
              << (mirrored ? " mirrored" : "");
        }
      }
    }
  }
  std::vector<std::uint8_t> small(10);
  // An empty picture with N 3 is accepted above, so what is refused here is the buffer: 10 levels
  // instead of 400 × 400 = 160000.
  EXPECT_THROW(RunPassOnLevels({}, 3, small), std::invalid_argument);
}

}  // namespace
}  // namespace zonal
