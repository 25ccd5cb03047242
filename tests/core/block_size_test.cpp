// Block sizes other than 8: the bases against the numpy model's (tests/tools/block_size_oracle.py),
// the zig-zag and the counts worked by hand, what must hold between the analysis's results, its
// sweeps and the inspector at every size, the allocation coder at n, and the refusals. The
// pictures and figures themselves are held against the model through zonal-cli
// (tests/cli/block_size_test.py).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/coders.h"
#include "filter/pass.h"
#include "io/load.h"
#include "methods/methods.h"
#include "methods_oracle.h"
#include "temp_folder.h"
#include "test_support.h"

namespace zonal {
namespace {

constexpr const char* kBlockOracle = ZONAL_BLOCK_SIZE_ORACLE;

Picture Demo() {
  return LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
}

class BlockBasisTest : public test::TempFolderTest {};

// Every fixed basis at every size equals the model's images (the textbook formulas) to 1e-12, and
// its frequencies run as the transform's definition says.
TEST_F(BlockBasisTest, EqualsTheModelAtEverySize) {
  for (Transform t : {Transform::kDct, Transform::kDft, Transform::kWht, Transform::kHaar}) {
    for (int n : kBlockSizes) {
      const std::string name(TransformName(t));
      const std::filesystem::path file = dir_ / (name + std::to_string(n) + ".f64");
      const std::string command = std::string("/usr/bin/python3 '") + kBlockOracle + "' basis " +
                                  name + " " + std::to_string(n) + " '" + file.string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::vector<double> model = test::ReadDoubles(file);
      const SizedBasis& basis = SizedBasis::Fixed(t, n);
      const int count = n * n;
      ASSERT_EQ(model.size(), static_cast<std::size_t>(count) * count);
      double worst = 0;
      for (int u = 0; u < n; ++u) {
        for (int v = 0; v < n; ++v) {
          for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
              worst = std::max(
                  worst, std::abs(basis.at(u, v, x, y) - model[(u * n + v) * count + y * n + x]));
            }
          }
        }
      }
      EXPECT_LT(worst, 1e-12) << name << " at " << n;
      const int top = t == Transform::kDft ? (n == 2 ? 2 : n) : 2 * n - 2;
      EXPECT_EQ(basis.maxFrequency(), top) << name << " at " << n;
      EXPECT_EQ(basis.ZoneKept(top), count);
      EXPECT_EQ(basis.ZoneKept(0), t == Transform::kDft ? 1 : 1);
    }
  }
}

// The zig-zag at 4, worked by hand from the anti-diagonals (odd ones with v rising), and JPEG's
// at 8.
TEST(BlockSizes, ZigzagRunsTheAntiDiagonalsAsJpegs) {
  const int at4[4][4] = {{0, 2, 3, 9}, {1, 4, 8, 10}, {5, 7, 11, 14}, {6, 12, 13, 15}};  // [u][v]
  for (int u = 0; u < 4; ++u) {
    for (int v = 0; v < 4; ++v) EXPECT_EQ(ZigzagPosition(u, v, 4), at4[u][v]) << u << "," << v;
  }
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) EXPECT_EQ(ZigzagPosition(u, v, 8), ZigzagPosition(u, v));
  }
  EXPECT_EQ(ZigzagPosition(31, 31, 32), 1023);
  EXPECT_EQ(ZigzagPosition(1, 0, 2), 1);
  EXPECT_THROW(ZigzagPosition(4, 0, 4), std::out_of_range);
}

TEST(BlockSizes, KeptCountsAndPositionBits) {
  EXPECT_EQ(BlockSweepKept(0.25, 2), 1);
  EXPECT_EQ(BlockSweepKept(0.25, 32), 256);
  EXPECT_EQ(BlockSweepKept(0.125, 2), 1);   // 0.5, half up
  EXPECT_EQ(BlockSweepKept(0.0625, 2), 1);  // 0.25, at least 1
  EXPECT_EQ(BlockSweepKept(0.3, 4), 5);     // 4.8
  EXPECT_EQ(BlockSweepKept(1.0, 16), 256);
  // log2 C(16, 2) = log2 120; C(4, 1) = 4.
  EXPECT_DOUBLE_EQ(PositionBits(Rule::kLargest, 2, 4), std::log2(120.0));
  EXPECT_DOUBLE_EQ(PositionBits(Rule::kLargest, 1, 2), 2.0);
  EXPECT_EQ(PositionBits(Rule::kVariance, 2, 4), 0.0);
  EXPECT_EQ(PositionBits(Rule::kLargest, 10, 8), PositionBits(Rule::kLargest, 10));
}

TEST(BlockSizes, RefusalsSayWhy) {
  const Picture demo = Demo();
  try {
    CheckBlockSize(12);
    ADD_FAILURE() << "12 accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "block size 12 is not one of 2, 4, 8, 16 or 32");
  }
  EXPECT_THROW(AreaAnalysis(demo, Transform::kDct, false, 3), std::invalid_argument);
  try {
    AreaAnalysis analysis(demo, Transform::kKlt, false, 32);
    ADD_FAILURE() << "the klt at 32 learned from 169 blocks";
  } catch (const TooFewBlocks& e) {
    EXPECT_EQ(e.needed(), 1024u);
    EXPECT_EQ(e.had(), 169u);
    EXPECT_STREQ(e.what(),
                 "the klt at 32 × 32 needs at least 1024 blocks to learn its basis from; the area "
                 "has 169");
  }
  const AreaAnalysis four(demo, Transform::kDct, false, 4);
  EXPECT_THROW(four.MaskResult(0x303), std::invalid_argument);
  EXPECT_THROW(four.Result(Rule::kZigzag, 17), std::invalid_argument);
  EXPECT_NO_THROW(four.Result(Rule::kZigzag, 16));
  EXPECT_THROW(four.basis(), std::logic_error);
  EXPECT_THROW(InspectBlock(four, 0, 0, Rule::kZigzag, 3), std::invalid_argument);
  EXPECT_THROW(InspectSizedBlock(four, 2, 0, Rule::kZigzag, 3), std::invalid_argument);
  EXPECT_THROW(BlockSweep(demo, Rule::kZone, 0.25), std::invalid_argument);
  EXPECT_THROW(BlockSweep(demo, Rule::kVariance, 0.0), std::invalid_argument);
  EXPECT_FALSE(CompareLeavesOutKlt(demo, false, 16));
  EXPECT_TRUE(CompareLeavesOutKlt(demo, false, 32));
}

// At every size, for every transform and rule: a sweep's figures are, bit for bit, the figures
// at each of its parameters (on a small whole picture, no multiple of 32), and the inspector's
// block is the area's result there (the last blocks at 32 reach into the padding: their padded
// pixels are not compared).
TEST(BlockSizes, ResultsSweepsAndInspectionAgree) {
  const Picture small = test::MadeUpPhoto(72, 56, 3);
  const Picture photo = test::MadeUpPhoto(400, 400, 5);
  for (int n : {2, 4, 16, 32}) {
    for (Transform t : kTransforms) {
      const bool learns = t != Transform::kKlt || n <= 4;  // the small picture's 63 blocks at 4
      for (Rule rule : {Rule::kZone, Rule::kZigzag, Rule::kVariance, Rule::kLargest}) {
        if (learns) {
          const AreaAnalysis whole(small, t, true, n);
          const std::vector<MethodFigures> sweep = whole.Sweep(rule, nullptr, false);
          ASSERT_EQ(sweep.size(), SweepParameters(whole.sizedBasis(), rule).size());
          for (std::size_t i = 0; i < sweep.size(); i += 1 + sweep.size() / 7) {
            const MethodFigures one = whole.Figures(rule, static_cast<int>(i));
            EXPECT_EQ(sweep[i].mse, one.mse)
                << TransformName(t) << " " << RuleName(rule) << " " << i << " at " << n;
            EXPECT_EQ(sweep[i].energy, one.energy);
            EXPECT_EQ(sweep[i].kept, one.kept);
          }
        }
        if (t == Transform::kKlt && n == 32) continue;
        const AreaAnalysis analysis(photo, t, false, n);
        for (int p : {1, n * n / 3}) {
          const std::vector<std::uint8_t> result = analysis.Result(rule, p);
          for (const auto& [x0, y0] : {std::pair{0, 0}, std::pair{400 / n / 2 * n, 400 / n * n - n},
                                       std::pair{(400 - 1) / n * n, (400 - 1) / n * n}}) {
            const SizedBlockInspection b = InspectSizedBlock(analysis, x0, y0, rule, p);
            ASSERT_EQ(b.result.size(), static_cast<std::size_t>(n * n));
            for (int y = 0; y < n && y0 + y < 400; ++y) {
              for (int x = 0; x < n && x0 + x < 400; ++x) {
                ASSERT_EQ(b.result[y * n + x], result[(y0 + y) * 400 + x0 + x])
                    << TransformName(t) << " " << RuleName(rule) << " " << p << " at " << n;
              }
            }
          }
        }
      }
    }
  }
}

// The inspector's text at 8 is the 8 × 8 inspector's; at another size its grids are n × n.
// A curve's points: 65 values of K at 16 and 32 (0, n²/64 … n²), every K up to 8 × 8, every N
// for the zone; and a sweep at chosen parameters gives, bit for bit, the full sweep's rows there
// (SSIM too), at 8 as at the other sizes. Parameters keeping fewer than the one before are refused.
TEST(BlockSizes, SweepAtChosenParametersIsTheFullSweepsRows) {
  const SizedBasis& dct16 = SizedBasis::Fixed(Transform::kDct, 16);
  const std::vector<int> k16 = CurveParameters(dct16, Rule::kZigzag);
  ASSERT_EQ(k16.size(), 65u);
  EXPECT_EQ(k16[1], 4);
  EXPECT_EQ(k16.back(), 256);
  const std::vector<int> k32 =
      CurveParameters(SizedBasis::Fixed(Transform::kWht, 32), Rule::kLargest);
  ASSERT_EQ(k32.size(), 65u);
  EXPECT_EQ(k32[1], 16);
  EXPECT_EQ(k32.back(), 1024);
  EXPECT_EQ(CurveParameters(dct16, Rule::kZone), SweepParameters(dct16, Rule::kZone));
  for (int n : {2, 4, 8}) {
    const SizedBasis& basis = SizedBasis::Fixed(Transform::kHaar, n);
    EXPECT_EQ(CurveParameters(basis, Rule::kVariance), SweepParameters(basis, Rule::kVariance));
  }
  EXPECT_EQ(CurveParameters(dct16, Rule::kZigzag, 3), (std::vector<int>{0, 85, 170, 255, 256}));

  // Every transform at 16, the exact and the dense 8 × 8 paths, two transforms at 32 (where the
  // klt has too few blocks); SSIM on one transform at 8 and 16, as it costs most.
  const Picture photo = test::MadeUpPhoto(256, 256, 7);  // whole: 256 blocks of 16 × 16
  struct Case {
    int n;
    std::vector<Transform> transforms;
  };
  const Case cases[] = {{8, {Transform::kDct, Transform::kKlt}},
                        {16, {kTransforms.begin(), kTransforms.end()}},
                        {32, {Transform::kDft, Transform::kHaar}}};
  for (const auto& [n, transforms] : cases) {
    for (Transform t : transforms) {
      const AreaAnalysis analysis(photo, t, true, n);
      const bool ssim = t == transforms.back() && n < 32;
      for (Rule rule : kRules) {
        const std::vector<MethodFigures> full = analysis.Sweep(rule, nullptr, ssim);
        const std::vector<int> chosen = CurveParameters(analysis.sizedBasis(), rule, 5);
        const std::vector<MethodFigures> some = analysis.SweepAt(rule, chosen, nullptr, ssim);
        ASSERT_EQ(some.size(), chosen.size());
        for (std::size_t i = 0; i < chosen.size(); ++i) {
          const MethodFigures& want = full[static_cast<std::size_t>(chosen[i])];
          SCOPED_TRACE(std::string(TransformName(t)) + " " + std::string(RuleName(rule)) + " " +
                       std::to_string(chosen[i]) + " at " + std::to_string(n));
          EXPECT_EQ(some[i].kept, want.kept);
          EXPECT_EQ(some[i].zone, want.zone);
          EXPECT_EQ(some[i].mse, want.mse);
          EXPECT_EQ(some[i].energy, want.energy);
          EXPECT_EQ(some[i].ssim, want.ssim);
          EXPECT_EQ(some[i].positionBits, want.positionBits);
        }
      }
      const std::vector<int> falling = {0, 9, 3};
      EXPECT_THROW(analysis.SweepAt(Rule::kZigzag, falling), std::invalid_argument);
      const std::vector<int> past = {0, n * n + 1};
      EXPECT_THROW(analysis.SweepAt(Rule::kLargest, past), std::invalid_argument);
    }
  }
}

TEST(BlockSizes, InspectionText) {
  const Picture demo = Demo();
  const AreaAnalysis eight(demo, Transform::kHaar, false, 8);
  EXPECT_EQ(SizedBlockInspectionText(InspectSizedBlock(eight, 16, 24, Rule::kVariance, 9)),
            MethodBlockInspectionText(InspectBlock(eight, 16, 24, Rule::kVariance, 9)));
  const AreaAnalysis two(demo, Transform::kDct, false, 2);
  const std::string text = SizedBlockInspectionText(InspectSizedBlock(two, 2, 4, Rule::kZone, 1));
  EXPECT_EQ(text.substr(0, text.find("source")),
            "block\tx0\ty0\tzone\tkept\nblock\t2\t4\t1\t3\nmethod\tdct\tzone\nsize\t2\n");
  // source, 2 rows; coefficients, 2; kept, 2; result, 2.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 4 * 3);
}

// A flat picture: every coefficient but the mean is 0 in every block, so every variance 0 and the
// gain infinite; the photograph's gain grows from 2 × 2 to 16 × 16.
TEST(BlockSizes, CodingGain) {
  const Picture flat(64, 48, MakeColor(77, 77, 77));
  EXPECT_TRUE(std::isinf(AreaAnalysis(flat, Transform::kDct, true, 4).CodingGain()));
  const Picture demo = Demo();
  double last = 0;
  for (int n : {2, 4, 8, 16}) {
    const double gain = AreaAnalysis(demo, Transform::kDct, false, n).CodingGain();
    EXPECT_GT(gain, last) << n;
    last = gain;
  }
}

// Allocation at n: with no bits every block is rebuilt from the coefficients' means, which by
// linearity is the mean block of the level-shifted blocks, worked out here sample by sample; side
// bits are 4·n² and 64 per position given bits; at 8 the allocation is the 8 × 8 one's.
TEST(BlockSizes, AllocationAtOtherSizes) {
  const Picture photo = test::MadeUpPhoto(400, 400, 9);
  const GreyArea area = ReadArea(photo, false);
  for (int n : {4, 16}) {
    const CodingAnalysis analysis(area, n);
    CoderSettings settings;
    settings.coder = Coder::kAllocation;
    settings.parameter = 0;
    const CodedArea coded = analysis.Code(settings);
    const int blocks = (400 / n) * (400 / n);
    std::vector<double> mean(static_cast<std::size_t>(n * n), 0.0);
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 400; ++x) mean[(y % n) * n + x % n] += area.levels[y * 400 + x];
    }
    for (int y = 0; y < 400; y += 37) {
      for (int x = 0; x < 400; x += 29) {
        EXPECT_NEAR(coded.levels[y * 400 + x], mean[(y % n) * n + x % n] / blocks, 0.5 + 1e-9);
      }
    }
    EXPECT_EQ(coded.bits, static_cast<std::uint64_t>(4 * n * n));
    settings.parameter = 3 * n * n;
    const CodedArea more = analysis.Code(settings);
    int given = 0;
    int total = 0;
    for (int b : more.allocationBits) {
      given += b > 0;
      total += b;
    }
    EXPECT_EQ(total, 3 * n * n);
    EXPECT_EQ(more.bits, static_cast<std::uint64_t>(3 * n * n) * blocks + 4 * n * n + 64 * given);
    settings.parameter = MaxBudget(n) + 1;
    EXPECT_THROW(analysis.Code(settings), std::invalid_argument);
  }
  const CodingAnalysis eight(area, 8);
  const BitAllocation bits = AllocateBits(eight.statistics(), 300);
  EXPECT_EQ(AllocateSizedBits(eight.sizedStatistics(), 300),
            std::vector<int>(bits.begin(), bits.end()));
  EXPECT_EQ(RdBudgetStep(2), 1);
  EXPECT_EQ(RdBudgetStep(32), 128);
  EXPECT_EQ(RdBudgetLast(8), 512);
  EXPECT_EQ(RdRows(8), RdRows());
}

}  // namespace
}  // namespace zonal
