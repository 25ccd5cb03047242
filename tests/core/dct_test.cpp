// The zonal filter against a slow reference written straight from the transform's formulas.
#include "filter/dct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>

#include "test_support.h"

namespace zonal {
namespace {

// F(u,v) = ¼ C(u) C(v) Σx Σy f(x,y) cos((2x+1)uπ/16) cos((2y+1)vπ/16), kept when u + v ≤ n;
// f'(x,y) = ¼ Σu Σv C(u) C(v) F(u,v) cos((2x+1)uπ/16) cos((2y+1)vπ/16). In long double, with no
// tables and no shortcuts.
TDctBlock ReferenceFilter(const TDctBlock& in, std::int32_t n) {
  const long double pi = std::numbers::pi_v<long double>;
  auto c = [](int k) { return k == 0 ? 1.0L / std::sqrt(2.0L) : 1.0L; };
  auto basis = [&](int i, int k) { return std::cos((2 * i + 1) * k * pi / 16.0L); };
  long double coef[8][8] = {};
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (static_cast<std::int64_t>(u) + v > n) continue;
      long double sum = 0;
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) sum += in[x][y] * basis(x, u) * basis(y, v);
      }
      coef[u][v] = 0.25L * c(u) * c(v) * sum;
    }
  }
  TDctBlock out{};
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      long double sum = 0;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) sum += c(u) * c(v) * coef[u][v] * basis(x, u) * basis(y, v);
      }
      out[x][y] = static_cast<double>(0.25L * sum);
    }
  }
  return out;
}

TDctBlock RandomBlock(std::mt19937& rng) {
  std::uniform_int_distribution<int> level(0, 255);
  TDctBlock block;
  for (auto& column : block) {
    for (double& v : column) v = level(rng);
  }
  return block;
}

class DctFilterAtN : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(DctFilterAtN, AgreesWithTheFormulas) {
  const std::int32_t n = GetParam();
  std::mt19937 rng(1234 + n);
  for (int trial = 0; trial < 20; ++trial) {
    const TDctBlock in = RandomBlock(rng);
    TDctBlock out = in;
    DctFilterBlock(out, n);
    const TDctBlock want = ReferenceFilter(in, n);
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) ASSERT_NEAR(out[x][y], want[x][y], 1e-9) << x << "," << y;
    }
  }
}

TEST_P(DctFilterAtN, TransposingTheInputTransposesTheOutput) {
  const std::int32_t n = GetParam();
  std::mt19937 rng(99 + n);
  const TDctBlock in = RandomBlock(rng);
  TDctBlock out = in;
  DctFilterBlock(out, n);
  TDctBlock outOfTransposed = test::Transposed(in);
  DctFilterBlock(outOfTransposed, n);
  const TDctBlock back = test::Transposed(outOfTransposed);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) EXPECT_NEAR(back[x][y], out[x][y], 1e-9);
  }
}

TEST_P(DctFilterAtN, UniformBlockComesBackUniform) {
  const std::int32_t n = GetParam();
  for (double c : {0.0, 1.0, 128.0, 255.0}) {
    TDctBlock block;
    for (auto& column : block) column.fill(c);
    DctFilterBlock(block, n);
    const double want = n >= 0 ? c : 0.0;  // a negative limit keeps nothing, not even the mean
    for (const auto& column : block) {
      for (double v : column) ASSERT_NEAR(v, want, 1e-9);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryZone, DctFilterAtN, ::testing::Range(-1, 16));

TEST(DctFilter, KeepsEverythingAtFourteenAndAbove) {
  std::mt19937 rng(7);
  for (std::int32_t n : {14, 15, 1000, std::numeric_limits<std::int32_t>::max()}) {
    const TDctBlock in = RandomBlock(rng);
    TDctBlock out = in;
    DctFilterBlock(out, n);
    for (int x = 0; x < 8; ++x) {
      for (int y = 0; y < 8; ++y) ASSERT_NEAR(out[x][y], in[x][y], 1e-9);
    }
  }
}

TEST(DctFilter, NegativeLimitsClearTheBlock) {
  for (std::int32_t n : {-1, -2, std::numeric_limits<std::int32_t>::min()}) {
    TDctBlock block;
    for (auto& column : block) column.fill(200.0);
    DctFilterBlock(block, n);
    for (const auto& column : block) {
      for (double v : column) ASSERT_EQ(v, 0.0);
    }
  }
}

// Black left half, white right half, at N = 1: only the mean and the first horizontal cosine
// survive, so every row is 127.5 + ¼·(1/√2)·F[1][0]·cos((2x+1)π/16)·… with ringing past 0 and 255.
TEST(DctFilter, HalfBlackHalfWhiteRingsPastTheRange) {
  TDctBlock block;
  for (int x = 0; x < 8; ++x) block[x].fill(x < 4 ? 0.0 : 255.0);
  DctFilterBlock(block, 1);
  for (int x = 0; x < 8; ++x) {
    const double want = 127.5 - 163.4 * std::cos((2 * x + 1) * std::numbers::pi / 16);
    for (int y = 0; y < 8; ++y) EXPECT_NEAR(block[x][y], want, 0.05) << x;
  }
  EXPECT_NEAR(block[0][0], -32.75, 0.05);
  EXPECT_NEAR(block[7][0], 287.75, 0.05);
}

TEST(DctFilter, NormAndKeptCounts) {
  EXPECT_EQ(DctNorm(0), 1.0 / std::sqrt(2.0));
  for (std::int32_t k : {1, 7, -1, 100}) EXPECT_EQ(DctNorm(k), 1.0);

  // How many coefficients each slider value keeps.
  const int kept[] = {3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63, 64};
  for (int n = 1; n <= 14; ++n) EXPECT_EQ(KeptCoefficients(n), kept[n - 1]) << n;
  EXPECT_EQ(KeptCoefficients(0), 1);
  EXPECT_EQ(KeptCoefficients(-1), 0);
  EXPECT_EQ(KeptCoefficients(std::numeric_limits<std::int32_t>::min()), 0);
  EXPECT_EQ(KeptCoefficients(std::numeric_limits<std::int32_t>::max()), 64);
}

TEST(DctFilter, CosineConstantsEqualTheCLibrarysCos) {
  for (int m = 0; m <= 105; ++m) {
    EXPECT_EQ(DctCos(m), std::cos(static_cast<double>(m) * std::numbers::pi / 16.0)) << m;
  }
  // Only the table's angles are answered; just past either end is refused, not read.
  for (int m : {-1, 106, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
    EXPECT_THROW(DctCos(m), std::out_of_range) << m;
  }
}

}  // namespace
}  // namespace zonal
