// The block methods against an independent numpy/scipy model (tests/tools/methods_oracle.py): the
// bases against their textbook matrices, every method's pictures and energies on a real picture,
// a made-up photograph, a picture smaller than the area, a flat one and a whole picture that is no
// multiple of 8; then what must hold without an oracle: the zonal DCT reached by the general path,
// ties, the inspector and the table's text.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "filter/block_inspection.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "io/load.h"
#include "methods/methods.h"
#include "methods_oracle.h"
#include "quality/figures.h"
#include "ssim_oracle.h"
#include "temp_folder.h"
#include "test_support.h"

namespace zonal {
namespace {

namespace fs = std::filesystem;
using test::MadeUpPhoto;

Picture Demo() {
  return LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
}

// The grey levels a processed area reads: the 400 × 400 area (white outside the picture), or the
// whole picture.
test::GreyPicture AreaLevels(const Picture& picture, bool whole) {
  const int width = whole ? picture.width() : kPassArea;
  const int height = whole ? picture.height() : kPassArea;
  test::GreyPicture grey{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) grey.levels.push_back(RedOf(picture.pixel(x, y)));
  }
  return grey;
}

class MethodsOracleTest : public test::TempFolderTest {};

// Orthonormal to 1e-12, and equal to the model's images, built from the textbook matrices
// (scipy.linalg.hadamard by sign changes, the Haar rows, the DFT's cosines and sines).
TEST_F(MethodsOracleTest, FixedBasesAreOrthonormalAndTheTextbooks) {
  for (Transform t : {Transform::kDct, Transform::kDft, Transform::kWht, Transform::kHaar}) {
    const std::string name(TransformName(t));
    SCOPED_TRACE(name);
    const Basis& basis = Basis::Fixed(t);
    for (int i = 0; i < 64; ++i) {
      for (int j = 0; j < 64; ++j) {
        double dot = 0;
        for (int p = 0; p < 64; ++p) dot += basis.rows()[i][p] * basis.rows()[j][p];
        ASSERT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << i << " " << j;
      }
    }
    ASSERT_TRUE(test::RunMethodsOracle({"basis", name, (dir_ / "basis.f64").string()}).ok);
    const std::vector<double> model = test::ReadDoubles(dir_ / "basis.f64");
    ASSERT_EQ(model.size(), 64u * 64u);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        for (int x = 0; x < 8; ++x) {
          for (int y = 0; y < 8; ++y) {
            ASSERT_NEAR(basis.at(u, v, x, y), model[(u * 8 + v) * 64 + y * 8 + x], 1e-12)
                << u << " " << v << " " << x << " " << y;
          }
        }
      }
    }
  }
}

// The real-form DFT keeping a conjugate-symmetric set rebuilds what numpy.fft.fft2 (ortho) does
// with the same set: the DFT zones g(u) + g(v) ≤ N.
TEST_F(MethodsOracleTest, DftRebuildsAsTheComplexFft) {
  std::mt19937 rng(5);
  TDctBlock block;
  std::vector<double> rows(64);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) rows[y * 8 + x] = block[x][y] = rng() % 256;
  }
  test::WriteDoubles(dir_ / "block.f64", rows);
  ASSERT_TRUE(
      test::RunMethodsOracle({"fft", (dir_ / "block.f64").string(), (dir_ / "fft.f64").string()})
          .ok);
  const std::vector<double> model = test::ReadDoubles(dir_ / "fft.f64");
  ASSERT_EQ(model.size(), 9u * 64u);
  const Basis& dft = Basis::Fixed(Transform::kDft);
  const TDctCoefficients c = dft.Coefficients(block);
  for (int n = 0; n <= 8; ++n) {
    KeptMask kept{};
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) kept[u][v] = dft.frequency(u, v) <= n;
    }
    const TDctBlock rebuilt = dft.Rebuild(c, kept);
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) {
        ASSERT_NEAR(rebuilt[x][y], model[n * 64 + y * 8 + x], 1e-9) << n << " " << x << " " << y;
      }
    }
  }
}

struct OracleCase {
  const char* name;
  Picture (*picture)();
  bool whole;
};

// Named in test listings by its picture, not by its bytes.
void PrintTo(const OracleCase& c, std::ostream* out) {
  *out << c.name;
}

class MethodsPictureTest : public MethodsOracleTest,
                           public ::testing::WithParamInterface<OracleCase> {};

// Every method at a few N and K: our grey levels equal the model's, but for a pixel that differs
// by 1 where the model's value lies within 1e-9 of a .5 tie; the energy to 1e-9; the KLT's vectors
// equal numpy.linalg.eigh's where their eigenvalues stand apart.
TEST_P(MethodsPictureTest, EqualTheModel) {
  const Picture picture = GetParam().picture();
  const bool whole = GetParam().whole;
  test::WritePgm(dir_ / "area.pgm", AreaLevels(picture, whole));

  struct MethodCase {
    Transform transform;
    Rule rule;
    int parameter;
  };
  std::vector<MethodCase> cases;
  std::vector<std::string> arguments = {"area", (dir_ / "area.pgm").string(), dir_.string()};
  for (Transform t : kTransforms) {
    const int top = t == Transform::kKlt ? 63 : Basis::Fixed(t).maxFrequency();
    for (int n : {1, top / 2}) cases.push_back({t, Rule::kZone, n});
    for (Rule rule : {Rule::kZigzag, Rule::kVariance, Rule::kLargest}) {
      for (int k : {1, 10, 37}) cases.push_back({t, rule, k});
    }
  }
  for (const MethodCase& s : cases) {
    arguments.push_back(std::string(TransformName(s.transform)) + ":" +
                        std::string(RuleName(s.rule)) + ":" + std::to_string(s.parameter));
  }
  const test::OracleRun oracle = test::RunMethodsOracle(arguments);
  ASSERT_TRUE(oracle.ok) << "the oracle failed";
  ASSERT_EQ(oracle.lines.size(), cases.size());

  std::optional<AreaAnalysis> analysis;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const MethodCase& s = cases[i];
    SCOPED_TRACE(arguments[3 + i]);
    if (!analysis || analysis->transform() != s.transform) {
      analysis.emplace(picture, s.transform, whole);
    }
    const std::vector<std::uint8_t> ours = analysis->Result(s.rule, s.parameter);
    const std::vector<std::uint8_t> model =
        test::ReadFileBytes(dir_ / (std::to_string(i) + ".levels"));
    ASSERT_EQ(model.size(), 2 * ours.size());
    int ties = 0;
    for (std::size_t p = 0; p < ours.size(); ++p) {
      if (ours[p] == model[p]) continue;
      ASSERT_TRUE(model[ours.size() + p] == 1 && std::abs(ours[p] - model[p]) == 1)
          << "pixel " << p % analysis->width() << ", " << p / analysis->width() << ": ours "
          << int{ours[p]} << ", the model's " << int{model[p]};
      ++ties;
    }
    EXPECT_NEAR(analysis->Figures(s.rule, s.parameter).energy, std::stod(oracle.lines[i]), 1e-9);
  }

  // The KLT's basis: orthonormal, and numpy's vectors where the eigenvalues are well apart.
  ASSERT_EQ(analysis->transform(), Transform::kKlt);
  const std::vector<double> klt = test::ReadDoubles(dir_ / "klt.f64");
  ASSERT_EQ(klt.size(), 64u + 64u * 64u);
  const auto& rows = analysis->basis().rows();
  for (int i = 0; i < 64; ++i) {
    for (int j = 0; j < 64; ++j) {
      double dot = 0;
      for (int p = 0; p < 64; ++p) dot += rows[i][p] * rows[j][p];
      ASSERT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12);
    }
    double gap = HUGE_VAL;
    if (i > 0) gap = std::min(gap, klt[i - 1] - klt[i]);
    if (i < 63) gap = std::min(gap, klt[i] - klt[i + 1]);
    if (gap < 1e-6 * klt[0]) continue;
    for (int p = 0; p < 64; ++p) {
      ASSERT_NEAR(rows[i][p], klt[64 + i * 64 + p], 1e-8) << "vector " << i;
    }
  }
}

// The mask rule with every transform: the model's pictures and energies, the count of set bits as
// K, and no zone or position bits.
TEST_P(MethodsPictureTest, MaskRuleEqualsTheModel) {
  const Picture picture = GetParam().picture();
  const bool whole = GetParam().whole;
  test::WritePgm(dir_ / "area.pgm", AreaLevels(picture, whole));
  const std::uint64_t masks[] = {0x0000000000010307u, 0x8000000000F00F01u};
  std::vector<std::string> arguments = {"area", (dir_ / "area.pgm").string(), dir_.string()};
  for (const Transform t : kTransforms) {
    for (const std::uint64_t mask : masks) {
      char hex[17];
      std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(mask));
      arguments.push_back(std::string(TransformName(t)) + ":mask:" + hex);
    }
  }
  const test::OracleRun oracle = test::RunMethodsOracle(arguments);
  ASSERT_TRUE(oracle.ok) << "the oracle failed";
  ASSERT_EQ(oracle.lines.size(), kTransforms.size() * 2);
  std::size_t i = 0;
  for (const Transform t : kTransforms) {
    const AreaAnalysis analysis(picture, t, whole);
    for (const std::uint64_t mask : masks) {
      SCOPED_TRACE(arguments[3 + i]);
      const std::vector<std::uint8_t> ours = analysis.MaskResult(mask);
      const std::vector<std::uint8_t> model =
          test::ReadFileBytes(dir_ / (std::to_string(i) + ".levels"));
      ASSERT_EQ(model.size(), 2 * ours.size());
      for (std::size_t p = 0; p < ours.size(); ++p) {
        if (ours[p] == model[p]) continue;
        ASSERT_TRUE(model[ours.size() + p] == 1 && std::abs(ours[p] - model[p]) == 1)
            << "pixel " << p % analysis.width() << ", " << p / analysis.width();
      }
      const MethodFigures figures = analysis.MaskFigures(mask);
      EXPECT_EQ(figures.method.rule, Rule::kMask);
      EXPECT_EQ(figures.kept, std::popcount(mask));
      EXPECT_FALSE(figures.zone.has_value());
      EXPECT_EQ(figures.positionBits, 0.0);
      EXPECT_NEAR(figures.energy, std::stod(oracle.lines[i]), 1e-9);
      ++i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MethodsPictureTest,
    ::testing::Values(OracleCase{"demo", Demo, false},
                      OracleCase{"photo", [] { return MadeUpPhoto(400, 400, 1); }, false},
                      OracleCase{"smaller", [] { return MadeUpPhoto(123, 77, 2); }, false},
                      OracleCase{"flat", [] { return Picture(400, 400, Grey(97)); }, false},
                      OracleCase{"whole", [] { return MadeUpPhoto(203, 157, 3); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The general path keeps the zonal DCT's pictures: dct with zigzag at K = kept(N) paints what the
// exact filter paints at N, but for a rebuilt value within 1e-9 of a .5 tie.
TEST(MethodsTest, DctZigzagIsTheZonalFilter) {
  for (const Picture& picture : {Demo(), MadeUpPhoto(400, 400, 4)}) {
    const AreaAnalysis analysis(picture, Transform::kDct);
    const Basis& dct = analysis.basis();
    for (int n = 0; n <= 14; ++n) {
      SCOPED_TRACE(n);
      ASSERT_EQ(dct.ZoneKept(n), KeptCoefficients(n));
      const std::vector<std::uint8_t> exact = analysis.Result(Rule::kZone, n);
      const std::vector<std::uint8_t> general = analysis.Result(Rule::kZigzag, dct.ZoneKept(n));
      for (std::size_t p = 0; p < exact.size(); ++p) {
        if (exact[p] == general[p]) continue;
        // Only a tie may round either way: the exact filter's own value sits on it.
        const int px = static_cast<int>(p % kPassArea);
        const int py = static_cast<int>(p / kPassArea);
        const int x0 = px / 8 * 8;
        const int y0 = py / 8 * 8;
        TDctBlock block;
        for (int x = 0; x < 8; ++x) {
          for (int y = 0; y < 8; ++y) block[x][y] = RedOf(picture.pixel(x0 + x, y0 + y));
        }
        DctFilterBlock(block, n);
        const double value = block[px - x0][py - y0];
        EXPECT_NEAR(std::abs(value - std::floor(value) - 0.5), 0.0, 1e-9) << p;
      }
    }
  }
}

// The area's dct zone pictures are the passes' own, bit for bit, over the area and the whole
// picture.
TEST(MethodsTest, DctZoneIsThePasses) {
  const Picture picture = MadeUpPhoto(203, 157, 5);
  const AreaAnalysis area(picture, Transform::kDct);
  const AreaAnalysis whole(picture, Transform::kDct, true);
  for (int n : {-1, 0, 3, 14}) {
    test::NoProgress quiet;
    struct Rows : PassRowSink {
      std::vector<std::uint8_t> levels;
      int width;
      explicit Rows(int w, int h) : levels(static_cast<std::size_t>(w) * h), width(w) {}
      void row(int y, std::span<const std::uint8_t> r, std::span<const std::uint8_t>) override {
        std::copy(r.begin(), r.end(), levels.begin() + static_cast<std::ptrdiff_t>(y) * width);
      }
    } areaRows(kPassArea, kPassArea), wholeRows(203, 157);
    RunAreaPass(picture, n, areaRows, quiet);
    RunWholePass(picture, n, wholeRows, quiet);
    EXPECT_EQ(area.Result(Rule::kZone, n), areaRows.levels) << n;
    EXPECT_EQ(whole.Result(Rule::kZone, n), wholeRows.levels) << n;
  }
}

// A sweep gives, row for row, the figures of each K on its own, to the last bit; the zone rows of
// dct are today's. The whole 720 × 560 picture is too large for one sweep to hold all its
// pictures at once, so its sweeps go in groups of K.
TEST(MethodsTest, SweepEqualsSingleFigures) {
  const Picture picture = MadeUpPhoto(150, 420, 6);
  const Picture large = MadeUpPhoto(720, 560, 8);
  std::vector<AreaAnalysis> analyses;
  for (Transform t : {Transform::kDct, Transform::kHaar, Transform::kKlt}) {
    analyses.emplace_back(picture, t);
  }
  analyses.emplace_back(large, Transform::kWht, true);
  for (const AreaAnalysis& analysis : analyses) {
    for (Rule rule : kRules) {
      const std::vector<MethodFigures> sweep = analysis.Sweep(rule);
      const std::vector<int> parameters = SweepParameters(analysis.basis(), rule);
      ASSERT_EQ(sweep.size(), parameters.size());
      for (std::size_t i = 0; i < sweep.size(); i += 7) {
        SCOPED_TRACE(std::string(TransformName(analysis.transform())) + " " +
                     std::string(RuleName(rule)) + " " + std::to_string(parameters[i]) +
                     (analysis.whole() ? " whole" : ""));
        const MethodFigures single = analysis.Figures(rule, parameters[i]);
        EXPECT_EQ(sweep[i].kept, single.kept);
        EXPECT_EQ(sweep[i].mse, single.mse);
        EXPECT_EQ(sweep[i].ssim, single.ssim);
        EXPECT_EQ(sweep[i].energy, single.energy);
      }
    }
  }
  const std::vector<ZoneFigures> today = AreaSweep(picture);
  const std::vector<MethodFigures> zone = AreaAnalysis(picture, Transform::kDct).Sweep(Rule::kZone);
  for (std::size_t n = 0; n < today.size(); ++n) {
    EXPECT_EQ(zone[n].mse, today[n].mse);
    EXPECT_EQ(zone[n].ssim, today[n].ssim);
    EXPECT_EQ(zone[n].kept, today[n].kept);
  }
}

// Ties go to the lower frequency, then the lower zig-zag position: in a block symmetric in x and
// y, F[1][0] and F[0][1] are equal and (1, 0) comes first in the zig-zag.
TEST(MethodsTest, TiesGoToTheEarlierCoefficient) {
  Picture picture(kPassArea, kPassArea);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) {
      picture.setPixel(x, y, Grey(static_cast<std::uint8_t>(9 * (x % 8) + 9 * (y % 8))));
    }
  }
  for (Transform t : {Transform::kDct, Transform::kWht, Transform::kHaar}) {
    SCOPED_TRACE(TransformName(t));
    const AreaAnalysis analysis(picture, t);
    const MethodBlockInspection largest = InspectBlock(analysis, 8, 16, Rule::kLargest, 2);
    EXPECT_TRUE(largest.block.kept[0][0]);
    EXPECT_TRUE(largest.block.kept[1][0]);
    EXPECT_FALSE(largest.block.kept[0][1]);
    // Every block alike: no coefficient varies, so variance keeps the first in coefficient order.
    const KeptMask variance = analysis.VarianceMask(3);
    EXPECT_TRUE(variance[0][0] && variance[1][0] && variance[0][1]);
  }
}

// The largest rule picks, in every block, the K coefficients a plain sort puts first (magnitude
// to a millionth, decreasing, then coefficient order), whether the block's large coefficients
// are its coarse ones (a photo) or anywhere (noise), at small and large K. A single result finds
// each block's first K on its own, the inspector takes them from the whole order: their pixels
// agree.
TEST(MethodsTest, LargestKeepsWhatASortKeeps) {
  Picture noise(kPassArea, kPassArea);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> level(0, 255);
  for (int y = 0; y < kPassArea; ++y) {
    for (int x = 0; x < kPassArea; ++x) noise.setPixel(x, y, Grey(level(rng)));
  }
  const Picture photo = MadeUpPhoto(kPassArea, kPassArea, 3);
  for (const Picture* picture : {&std::as_const(noise), &photo}) {
    for (Transform t : {Transform::kDct, Transform::kDft, Transform::kHaar}) {
      for (int k : {1, 4, 10, 17, 33, 63}) {
        const AreaAnalysis analysis(*picture, t);
        const auto& order = analysis.basis().order();
        const std::vector<std::uint8_t> result = analysis.Result(Rule::kLargest, k);
        for (int b = 0; b < 2500; b += 97) {
          const int x0 = b % 50 * 8;
          const int y0 = b / 50 * 8;
          SCOPED_TRACE(std::string(TransformName(t)) + " K " + std::to_string(k) + " block " +
                       std::to_string(x0) + "," + std::to_string(y0));
          const BlockInspection block = InspectBlock(analysis, x0, y0, Rule::kLargest, k).block;
          std::vector<int> sorted(64);
          for (int r = 0; r < 64; ++r) sorted[r] = r;
          const auto rounded = [&](int r) {
            return std::nearbyint(std::abs(block.coefficients[order[r].u][order[r].v]) * 1e6);
          };
          std::stable_sort(sorted.begin(), sorted.end(),
                           [&](int a, int c) { return rounded(a) > rounded(c); });
          KeptMask expected{};
          for (int i = 0; i < k; ++i) expected[order[sorted[i]].u][order[sorted[i]].v] = true;
          ASSERT_EQ(block.kept, expected);
          for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 8; ++y) {
              ASSERT_EQ(block.result[x][y], result[(y0 + y) * kPassArea + x0 + x]);
            }
          }
        }
      }
    }
  }
}

// The inspector: today's text for dct zone; for any other method the method's line after the
// first two, and a result equal to that method's picture.
TEST(MethodsTest, InspectorForEveryMethod) {
  const Picture picture = MadeUpPhoto(400, 400, 7);
  EXPECT_EQ(MethodBlockInspectionText(InspectBlock(picture, 24, 40, Method{}, 3)),
            BlockInspectionText(InspectBlock(picture, 24, 40, 3)));
  for (Transform t : kTransforms) {
    const AreaAnalysis analysis(picture, t);
    for (Rule rule : kRules) {
      const int parameter = rule == Rule::kZone ? 2 : 9;
      SCOPED_TRACE(std::string(TransformName(t)) + " " + std::string(RuleName(rule)));
      const MethodBlockInspection b = InspectBlock(analysis, 152, 200, rule, parameter);
      const std::vector<std::uint8_t> result = analysis.Result(rule, parameter);
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
          ASSERT_EQ(b.block.result[x][y], result[(200 + y) * kPassArea + 152 + x]);
        }
      }
      int kept = 0;
      for (const auto& column : b.block.kept)
        kept += static_cast<int>(std::ranges::count(column, true));
      EXPECT_EQ(kept, b.block.keptCount);
      EXPECT_EQ(b.positionBits, PositionBits(rule, b.block.keptCount));
      const std::string text = MethodBlockInspectionText(b);
      if (IsExactMethod(b.method)) continue;
      const std::string zone = rule == Rule::kZone ? "2" : "-";
      EXPECT_TRUE(text.starts_with("block\tx0\ty0\tzone\tkept\nblock\t152\t200\t" + zone + "\t" +
                                   std::to_string(b.block.keptCount) + "\nmethod\t" +
                                   std::string(TransformName(t)) + "\t" +
                                   std::string(RuleName(rule)) + "\nsource\n"))
          << text;
    }
  }
  EXPECT_THROW(InspectBlock(picture, 4, 0, Method{Transform::kWht, Rule::kZigzag}, 3),
               std::invalid_argument);
  EXPECT_THROW(InspectBlock(picture, 0, 0, Method{Transform::kWht, Rule::kZigzag}, 65),
               std::invalid_argument);
}

// A block under the mask rule: what the mask keeps, the area's MaskResult there, and its text
// naming the mask as --mask takes it.
TEST(MethodsTest, MaskBlockIsTheMaskResult) {
  const Picture picture = MadeUpPhoto(400, 400, 4);
  const std::uint64_t mask = 0x8000000000F00F01u;
  for (const Transform t : kTransforms) {
    SCOPED_TRACE(std::string(TransformName(t)));
    const AreaAnalysis analysis(picture, t);
    const std::vector<std::uint8_t> result = analysis.MaskResult(mask);
    for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{152, 200}, std::pair{392, 392}}) {
      const MethodBlockInspection b = InspectMaskBlock(analysis, x0, y0, mask);
      EXPECT_EQ(b.method, (Method{t, Rule::kMask}));
      EXPECT_EQ(b.block.keptCount, std::popcount(mask));
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) EXPECT_EQ(b.block.kept[u][v], (mask >> (v * 8 + u) & 1) != 0);
      }
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
          ASSERT_EQ(b.block.result[x][y], result[static_cast<std::size_t>(y0 + y) * 400 + x0 + x]);
        }
      }
    }
  }
  const std::string text = MethodBlockInspectionText(
      InspectMaskBlock(AreaAnalysis(picture, Transform::kDct), 8, 16, mask));
  const std::string head =
      "block\tx0\ty0\tzone\tkept\nblock\t8\t16\t-\t10\nmethod\tdct\tmask\n"
      "mask\t8000000000f00f01\nsource\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_THROW(InspectMaskBlock(AreaAnalysis(picture, Transform::kDct), 4, 0, mask),
               std::invalid_argument);
}

TEST(MethodsTest, NamesAndTableText) {
  for (Transform t : kTransforms) EXPECT_EQ(ParseTransform(TransformName(t)), t);
  for (Rule r : kRules) EXPECT_EQ(ParseRule(RuleName(r)), r);
  EXPECT_EQ(ParseTransform("DCT"), std::nullopt);
  EXPECT_EQ(ParseRule(""), std::nullopt);

  const struct {
    Rule rule;
    int k;
    const char* bits;
  } bits[] = {{Rule::kLargest, 0, "0.00"},  {Rule::kLargest, 1, "6.00"},
              {Rule::kLargest, 2, "10.98"}, {Rule::kLargest, 32, "60.67"},
              {Rule::kLargest, 63, "6.00"}, {Rule::kLargest, 64, "0.00"},
              {Rule::kZigzag, 10, "0.00"},  {Rule::kVariance, 10, "0.00"}};
  for (const auto& b : bits) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", PositionBits(b.rule, b.k));
    EXPECT_STREQ(text, b.bits) << b.k;
  }

  MethodFigures f;
  f.method = {Transform::kHaar, Rule::kLargest};
  f.kept = 10;
  f.mse = 0;
  f.psnr = HUGE_VAL;
  f.energy = 0.25;
  f.positionBits = PositionBits(Rule::kLargest, 10);
  EXPECT_EQ(MethodFiguresLine(f), "haar\tlargest\t-\t10\t0.000000\tinf\t-\t0.250000\t37.14\n");
  f.method.rule = Rule::kZone;
  f.zone = 3;
  f.ssim = 0.5;
  f.psnr = 30;
  f.positionBits = 0;
  EXPECT_EQ(MethodFiguresLine(f),
            "haar\tzone\t3\t10\t0.000000\t30.0000\t0.500000\t0.250000\t0.00\n");
}

}  // namespace
}  // namespace zonal
