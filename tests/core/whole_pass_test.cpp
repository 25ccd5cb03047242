// The passes that hand over rows: the window's 400 × 400 pass and the whole-picture pass with its
// edge padding; and the figures and error levels made from their rows.
#include "filter/whole_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../cli/test_pictures.h"
#include "filter/dct.h"
#include "picture/error.h"

namespace zonal {
namespace {

using test::CollectedRows;

std::vector<int> BottomUp(int height) {
  std::vector<int> order;
  for (int y = height - 1; y >= 0; --y) order.push_back(y);
  return order;
}

TEST(AreaPass, HandsOverTheWindowsResultAndWhatItRead) {
  // Smaller than the area on both sides: the rest reads as white.
  const Picture source = test::RandomColours(123, 77, 1);
  CollectedRows rows(kPassArea, kPassArea);
  test::CountingProgress progress;
  RunAreaPass(source, 5, rows, progress);

  EXPECT_EQ(rows.result, test::WindowResult(source, 5));
  EXPECT_EQ(rows.order, BottomUp(kPassArea));
  EXPECT_EQ(progress.steps, kPassSteps);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) {
      const TColor read = (x < 123 && y < 77) ? source.pixel(x, y) : kWhite;
      ASSERT_EQ(rows.source.pixel(x, y), Grey(RedOf(read))) << x << "," << y;
    }
  }
}

TEST(WholePass, AgreesWithTheWindowWhereEveryBlockIsInside) {
  const Picture source = test::RandomColours(416, 408, 2);
  CollectedRows rows(416, 408);
  test::CountingProgress progress;
  RunWholePass(source, 3, rows, progress);
  const Picture window = test::WindowResult(source, 3);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) {
      ASSERT_EQ(rows.result.pixel(x, y), window.pixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_EQ(progress.steps, 408 / 8);
}

// Edge blocks: the picture's last column and row repeat to fill the block, and only the pixels
// inside the picture come back.
TEST(WholePass, PartialBlocksArePaddedByRepetitionAndCropped) {
  const int width = 21, height = 13;  // 2 full blocks and 5 columns across, 1 and 5 rows down
  const Picture source = test::RandomColours(width, height, 3);
  for (std::int32_t n : {0, 1, 5, 13}) {
    CollectedRows rows(width, height);
    test::CountingProgress progress;
    RunWholePass(source, n, rows, progress);
    EXPECT_EQ(rows.order, BottomUp(height));
    EXPECT_EQ(progress.steps, 2);

    for (int x0 = 0; x0 < width; x0 += 8) {
      for (int y0 = 0; y0 < height; y0 += 8) {
        TDctBlock block;
        for (int i = 0; i < 8; ++i) {
          for (int j = 0; j < 8; ++j) {
            const int x = std::min(x0 + i, width - 1), y = std::min(y0 + j, height - 1);
            block[i][j] = RedOf(source.pixel(x, y));
          }
        }
        DctFilterBlock(block, n);
        for (int i = 0; i < 8 && x0 + i < width; ++i) {
          for (int j = 0; j < 8 && y0 + j < height; ++j) {
            ASSERT_EQ(rows.result.pixel(x0 + i, y0 + j), Grey(GreyLevel(block[i][j])))
                << "N " << n << " pixel " << x0 + i << "," << y0 + j;
            ASSERT_EQ(rows.source.pixel(x0 + i, y0 + j), Grey(RedOf(source.pixel(x0 + i, y0 + j))));
          }
        }
      }
    }
  }
}

// On a picture still being read, the pass asks for rows a row of blocks at a time, touches no
// row before it has asked for it (the rows not yet read hold other colours), and hands over
// RunWholePass's rows from the top down. A read that fails ends the pass with its error.
TEST(WholePass, AsReadGivesTheSameRowsTopDownReadingOnlyWhatItAskedFor) {
  for (const auto& [width, height] : {std::pair{21, 13}, std::pair{1, 1}, std::pair{8, 8},
                                      std::pair{203, 157}, std::pair{640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const Picture source = test::RandomColours(width, height, 4);
    CollectedRows want(width, height);
    test::CountingProgress wholeProgress;
    RunWholePass(source, 4, want, wholeProgress);

    Picture reading(width, height, MakeColor(1, 2, 3));
    std::vector<int> asked;
    CollectedRows rows(width, height);
    test::CountingProgress progress;
    RunWholePassAsRead(
        reading,
        [&](int upTo) {
          const int from = asked.empty() ? 0 : asked.back();
          for (int y = from; y < upTo; ++y) {
            std::copy_n(source.row(y), width, reading.row(y));
          }
          asked.push_back(upTo);
        },
        4, rows, progress);
    EXPECT_EQ(rows.result, want.result);
    EXPECT_EQ(rows.source, want.source);
    std::vector<int> topDown(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) topDown[static_cast<std::size_t>(y)] = y;
    EXPECT_EQ(rows.order, topDown);
    std::vector<int> bands;
    for (int s = 1; s <= WholePassSteps(height); ++s) bands.push_back(std::min(height, 8 * s));
    EXPECT_EQ(asked, bands);
    EXPECT_EQ(progress.steps, WholePassSteps(height));
  }

  const Picture source = test::RandomColours(64, 640, 5);
  CollectedRows rows(64, 640);
  test::CountingProgress progress;
  EXPECT_THROW(RunWholePassAsRead(
                   source,
                   [](int upTo) {
                     if (upTo > 320) throw ZonalError(ErrorKind::kMalformed, "cut");
                   },
                   4, rows, progress),
               ZonalError);
  EXPECT_LE(rows.order.size(), 320u);
}

TEST(WholePass, EmptyPictureGivesNothing) {
  CollectedRows rows(0, 0);
  test::CountingProgress progress;
  RunWholePass(Picture(), 14, rows, progress);
  EXPECT_TRUE(rows.order.empty());
  EXPECT_EQ(progress.steps, 0);
  EXPECT_EQ(WholePassSteps(0), 0);
  EXPECT_EQ(WholePassSteps(1), 1);
  EXPECT_EQ(WholePassSteps(8), 1);
  EXPECT_EQ(WholePassSteps(9), 2);
}

TEST(Figures, MeanSquaredErrorAndPeakSignalToNoise) {
  SquaredErrorSum errors;
  EXPECT_EQ(errors.meanSquaredError(), 0.0);
  const std::uint8_t result[] = {10, 20, 255, 0};
  const std::uint8_t source[] = {10, 23, 0, 0};
  errors.row(1, result, source);
  errors.row(0, result, source);
  EXPECT_EQ(errors.sum(), 2u * (9 + 255 * 255));
  EXPECT_EQ(errors.pixels(), 8u);
  EXPECT_DOUBLE_EQ(errors.meanSquaredError(), (9.0 + 65025.0) / 4.0);

  EXPECT_EQ(PeakSignalToNoise(0.0), std::numeric_limits<double>::infinity());
  EXPECT_DOUBLE_EQ(PeakSignalToNoise(65025.0), 0.0);
  EXPECT_NEAR(PeakSignalToNoise(1.0), 48.130803608679, 1e-9);
}

TEST(Figures, ErrorLevelIsMidGreyPlusFourTimesTheErrorClamped) {
  const struct {
    int result, source, level;
  } cases[] = {
      {77, 77, 128},  {78, 77, 132},
      {76, 77, 124},  {108, 77, 252},  // +31, the largest error still shown as it is
      {109, 77, 255},                  // +32 would be 256
      {45, 77, 0},                     // −32 is exactly 0
      {44, 77, 0},                     // −33 would be −4
      {255, 0, 255},  {0, 255, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorLevel(static_cast<std::uint8_t>(c.result), static_cast<std::uint8_t>(c.source)),
              c.level)
        << c.result << " vs " << c.source;
  }
}

}  // namespace
}  // namespace zonal
