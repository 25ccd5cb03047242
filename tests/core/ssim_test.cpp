// The structural similarity index against scikit-image's (tests/tools/ssim_oracle.py) on a real
// photograph and its zonal results, on made-up pictures of the shapes that stress the window's
// edges, and on the pictures whose statistics are degenerate; then the sizes that have no index.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "io/bmp.h"
#include "quality/ssim.h"
#include "ssim_oracle.h"
#include "temp_folder.h"

namespace zonal {
namespace {

using test::GreyPicture;

GreyPicture Make(int width, int height, auto level) {
  GreyPicture p{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) p.levels.push_back(static_cast<std::uint8_t>(level(x, y)));
  }
  return p;
}

GreyPicture Noise(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  return Make(width, height, [&](int, int) { return rng() & 0xFF; });
}

// Our index, the rows handed over bottom-up as a pass does, or top-down.
StructuralSimilarity Ours(const GreyPicture& a, const GreyPicture& b, bool bottomUp = true) {
  StructuralSimilarity ssim;
  for (int i = 0; i < a.height; ++i) {
    const int y = bottomUp ? a.height - 1 - i : i;
    const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
    ssim.row(y, {b.levels.data() + at, static_cast<std::size_t>(a.width)},
             {a.levels.data() + at, static_cast<std::size_t>(a.width)});
  }
  return ssim;
}

// The window's pass over `source`'s area at zone n: the source and result grey levels it gives.
std::pair<GreyPicture, GreyPicture> AreaPair(const Picture& source, int n) {
  struct Rows : PassRowSink {
    GreyPicture source{kPassArea, kPassArea, std::vector<std::uint8_t>(kPassArea* kPassArea)};
    GreyPicture result = source;
    void row(int y, std::span<const std::uint8_t> r, std::span<const std::uint8_t> s) override {
      std::copy(r.begin(), r.end(), result.levels.begin() + y * kPassArea);
      std::copy(s.begin(), s.end(), source.levels.begin() + y * kPassArea);
    }
  } rows;
  struct : ProgressIndicator {
    void Step() override {}
  } quiet;
  RunAreaPass(source, n, rows, quiet);
  return {rows.source, rows.result};
}

class SsimTest : public test::TempFolderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::OracleAvailable())
        << "python3-skimage is not installed (scripts/deps installs it)";
    TempFolderTest::SetUp();
  }
};

TEST_F(SsimTest, AgreesWithScikitImage) {
  const Picture demo = LoadBmpFile(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
  // Smooth shapes with noise over them, as a photograph has.
  std::mt19937 rng(11);
  std::normal_distribution<double> grain(0.0, 6.0);
  const GreyPicture natural = Make(400, 400, [&](int x, int y) {
    const double v = 128 + 60 * std::sin(x / 23.0) * std::cos(y / 31.0) + 0.2 * (x - y) +
                     ((x / 50 + y / 70) % 2) * 25 + grain(rng);
    return std::clamp(static_cast<int>(std::lround(v)), 0, 255);
  });
  Picture naturalColours(400, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 400; ++x)
      naturalColours.setPixel(x, y, MakeColor(natural.at(x, y), 9, 250));
  }
  const GreyPicture noise = Noise(37, 23, 3);
  const GreyPicture noisier = Make(37, 23, [&](int x, int y) {
    return std::clamp(noise.at(x, y) + static_cast<int>(rng() % 61) - 30, 0, 255);
  });
  const GreyPicture checks = Make(40, 40, [](int x, int y) { return (x + y) % 2 * 255; });
  const GreyPicture inverse = Make(40, 40, [](int x, int y) { return (x + y + 1) % 2 * 255; });
  const GreyPicture ramp = Make(13, 300, [](int x, int y) { return (x * 19 + y) % 256; });
  const GreyPicture shifted = Make(13, 300, [](int x, int y) { return (x * 19 + y + 3) % 256; });

  const struct {
    const char* what;
    std::pair<GreyPicture, GreyPicture> pair;
  } cases[] = {
      {"photograph, N = 1", AreaPair(demo, 1)},
      {"photograph, N = 3", AreaPair(demo, 3)},
      {"photograph, N = 8", AreaPair(demo, 8)},
      {"made-up photograph, N = 2", AreaPair(naturalColours, 2)},
      // The smallest pictures with an index: one window, one pixel of the map.
      {"11 x 11 noise against other noise", {Noise(11, 11, 1), Noise(11, 11, 2)}},
      {"37 x 23 noise against a noisier copy", {noise, noisier}},
      // Each pixel the opposite of the other's: a negative index.
      {"checkerboard against its inverse", {checks, inverse}},
      {"13 x 300 ramp against a shifted one", {ramp, shifted}},
      // No variance anywhere: only the constants keep the quotient finite.
      {"black against white",
       {Make(16, 12, [](int, int) { return 0; }), Make(16, 12, [](int, int) { return 255; })}},
      {"noise against itself", {Noise(64, 50, 4), Noise(64, 50, 4)}},
  };
  std::vector<std::pair<GreyPicture, GreyPicture>> pairs;
  for (const auto& c : cases) pairs.push_back(c.pair);
  const std::vector<double> expected = test::OracleSsim(dir_, pairs);
  ASSERT_EQ(expected.size(), pairs.size()) << "the oracle failed";

  double worst = 0;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    const StructuralSimilarity ours = Ours(pairs[i].first, pairs[i].second);
    ASSERT_TRUE(ours.defined());
    EXPECT_NEAR(ours.value(), expected[i], 1e-6);
    worst = std::max(worst, std::abs(ours.value() - expected[i]));
    // The window is symmetric: rows from the top give the same map.
    EXPECT_NEAR(Ours(pairs[i].first, pairs[i].second, false).value(), ours.value(), 1e-12);
  }
  EXPECT_LT(expected[6], -0.5);  // the inverse checkerboard really is dissimilar
  RecordProperty("largest difference from scikit-image", std::to_string(worst));
  std::printf("largest |ours - scikit-image|: %.3g\n", worst);
}

TEST(Ssim, SmallerThanTheWindowHasNoIndex) {
  const struct { int width, height; } sizes[] = {{10, 400}, {400, 10}, {10, 10}, {400, 0}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    const GreyPicture a = Noise(s.width, s.height, 5);
    const StructuralSimilarity ssim = Ours(a, a);
    EXPECT_FALSE(ssim.defined());
    EXPECT_TRUE(std::isnan(ssim.value()));
  }
  // Rows of another length than the first are a caller's fault, not a picture.
  StructuralSimilarity ssim;
  const std::vector<std::uint8_t> row(20), shorter(19);
  ssim.row(1, row, row);
  EXPECT_THROW(ssim.row(0, shorter, shorter), std::invalid_argument);
  EXPECT_THROW(ssim.row(0, row, shorter), std::invalid_argument);
}

// The whole-picture SSIM against one source gives the row-by-row index's bits, defined or not,
// on noise, on a smooth picture and its noisy copy, on the sizes at the window's edges, and on a
// tall one whose rows are worked out in many strips on the core's threads.
TEST(Ssim, AgainstOneSourceIsTheRowByRowIndex) {
  const struct {
    int width, height;
  } sizes[] = {{11, 11}, {37, 23}, {400, 400}, {11, 200}, {10, 30}, {30, 10}, {61, 997}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    const GreyPicture source =
        Make(s.width, s.height, [](int x, int y) { return (x * 3 + y * 5) % 256; });
    SourceSimilarity similarity(source.levels, s.width, s.height);
    for (unsigned seed : {1u, 2u}) {
      const GreyPicture result = Noise(s.width, s.height, seed);
      const StructuralSimilarity rows = Ours(source, result);
      const double whole = similarity.value(result.levels);
      EXPECT_EQ(similarity.defined(), rows.defined());
      if (rows.defined()) {
        EXPECT_EQ(whole, rows.value());
      } else {
        EXPECT_TRUE(std::isnan(whole));
      }
    }
  }
}

}  // namespace
}  // namespace zonal
