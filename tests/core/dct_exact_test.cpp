// The fast filter against the literal one (every cosine evaluated afresh, every term summed, in
// the order the formulas give): the same bits for every output, at every zone limit, with the code
// for every instruction set this processor runs.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "filter/dct.h"
#include "filter/pass.h"
#include "literal_dct.h"
#include "picture/picture.h"
#include "test_support.h"

namespace zonal {
namespace {

struct NamedIsa {
  Isa isa;
  const char* name;
};
constexpr NamedIsa kIsas[] = {
    {Isa::kBaseline, "baseline"}, {Isa::kAvx2, "AVX2"}, {Isa::kAvx512, "AVX-512"}};

// Grey levels, as the pass feeds the filter.
TDctBlock LevelBlock(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> level(0, 255);
  TDctBlock block;
  for (auto& column : block) {
    for (double& sample : column) sample = level(rng);
  }
  return block;
}

// Any finite doubles: both signs, magnitudes from 2^-1074 (subnormal) to 2^1000, exact zeros of
// both signs. Sums of large values overflow to infinity and then to NaN.
TDctBlock ArbitraryBlock(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> exponent(-1074, 1000);
  std::uniform_real_distribution<double> mantissa(-2.0, 2.0);
  TDctBlock block;
  for (auto& column : block) {
    for (double& sample : column) {
      switch (kind(rng)) {
        case 0:
          sample = 0.0;
          break;
        case 1:
          sample = -0.0;
          break;
        case 2:
          sample = std::ldexp(mantissa(rng), exponent(rng));
          break;
        default:
          sample = mantissa(rng) * 1000.0;
          break;
      }
    }
  }
  return block;
}

// Equal bits, which also tells +0 from −0; NaN only has to meet NaN, since which NaN comes out of
// an operation on two of them depends on the order the compiler puts the operands in.
bool Same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Filters `inputs` with the literal filter, and with the fast one: DctFilterBlock block by block,
// and DctFilterRows on the whole batch held by rows (it filters two blocks side by side where the
// registers allow), each also with the code of every instruction set. Every output must have the
// literal filter's bits.
void ExpectSameAsLiteral(const std::vector<TDctBlock>& inputs, std::int32_t n,
                         const std::string& what) {
  std::vector<TDctBlock> want = inputs;
  for (TDctBlock& block : want) reference::LiteralDctFilterBlock(block, n);

  std::vector<std::pair<std::string, std::vector<TDctBlock>>> got;
  auto byBlock = [&](const std::string& name, auto filter) {
    got.emplace_back(name, inputs);
    for (TDctBlock& block : got.back().second) filter(block);
  };
  auto byRows = [&](const std::string& name, auto filter) {
    std::vector<DctRowBlock> rows;
    for (const TDctBlock& block : inputs) rows.push_back(ToRows(block));
    filter(std::span<DctRowBlock>(rows));
    got.emplace_back(name, std::vector<TDctBlock>());
    for (const DctRowBlock& block : rows) got.back().second.push_back(ToColumns(block));
  };
  byBlock("DctFilterBlock", [n](TDctBlock& block) { DctFilterBlock(block, n); });
  byRows("DctFilterRows", [n](std::span<DctRowBlock> rows) { DctFilterRows(rows, n); });
  for (const NamedIsa& isa : kIsas) {
    if (!IsaSupported(isa.isa)) continue;
    byBlock(std::string("DctFilterBlock, ") + isa.name,
            [&](TDctBlock& block) { DctFilterBlockOn(isa.isa, block, n); });
    byRows(std::string("DctFilterRows, ") + isa.name,
           [&](std::span<DctRowBlock> rows) { DctFilterRowsOn(isa.isa, rows, n); });
  }
  for (const auto& [name, blocks] : got) {
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
          ASSERT_TRUE(Same(blocks[b][x][y], want[b][x][y]))
              << name << ", " << what << " " << b << ", N = " << n << ", [" << x << "][" << y
              << "]: " << blocks[b][x][y] << " (fast) vs " << want[b][x][y] << " (literal)";
        }
      }
    }
  }
}

// An odd count, so that batches end with a single block.
constexpr int kBlocks = 41;

class DctExactAtN : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(DctExactAtN, GreyLevelsGiveTheLiteralFiltersBits) {
  std::mt19937_64 rng(1000 + GetParam());
  std::vector<TDctBlock> blocks;
  for (int b = 0; b < kBlocks; ++b) blocks.push_back(LevelBlock(rng));
  ExpectSameAsLiteral(blocks, GetParam(), "grey levels, block");
}

TEST_P(DctExactAtN, ArbitraryDoublesGiveTheLiteralFiltersBits) {
  std::mt19937_64 rng(2000 + GetParam());
  std::vector<TDctBlock> blocks;
  for (int b = 0; b < kBlocks; ++b) blocks.push_back(ArbitraryBlock(rng));
  ExpectSameAsLiteral(blocks, GetParam(), "arbitrary doubles, block");
}

TEST_P(DctExactAtN, FlatAndExtremeBlocksGiveTheLiteralFiltersBits) {
  // Flat blocks make long runs of cancelling terms; 0 and 255 alternating is the largest swing a
  // picture can give.
  TDctBlock flat0{}, flat255, checker;
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      flat255[x][y] = 255.0;
      checker[x][y] = (x + y) % 2 == 0 ? 255.0 : 0.0;
    }
  }
  ExpectSameAsLiteral({flat0, flat255, checker}, GetParam(), "all 0, all 255, checkerboard:");
}

INSTANTIATE_TEST_SUITE_P(EveryZoneLimit, DctExactAtN, ::testing::Range(-1, 16),
                         [](const auto& info) {
                           return info.param < 0 ? "minus" + std::to_string(-info.param)
                                                 : std::to_string(info.param);
                         });

// The limits the window never passes still behave: far below nothing is kept, far above all 64.
TEST(DctExact, ExtremeZoneLimitsGiveTheLiteralFiltersBits) {
  std::mt19937_64 rng(3000);
  for (std::int32_t n : {INT32_MIN, -1000, 1000, INT32_MAX}) {
    ExpectSameAsLiteral({LevelBlock(rng), LevelBlock(rng), LevelBlock(rng)}, n, "grey levels");
  }
}

// The inspector's coefficients are the filter's: the literal forward transform's bits for every
// kept coefficient at every N, and the literal inverse of them, masked, is what the filter gives.
TEST(DctExact, CoefficientsAreTheLiteralOnesAndRebuildTheFiltersBlock) {
  std::mt19937_64 rng(6000);
  std::vector<TDctBlock> blocks;
  for (int b = 0; b < 8; ++b) blocks.push_back(LevelBlock(rng));
  for (int b = 0; b < 8; ++b) blocks.push_back(ArbitraryBlock(rng));
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const TDctCoefficients all = DctCoefficients(blocks[b]);
    for (std::int32_t n = -1; n <= 15; ++n) {
      TDctCoefficients kept = all;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          if (u + v > n) kept[u][v] = 0.0;
        }
      }
      const TDctCoefficients literal = reference::LiteralDctForward(blocks[b], n);
      TDctBlock filtered = blocks[b];
      DctFilterBlock(filtered, n);
      const TDctBlock rebuilt = reference::LiteralDctInverse(kept);
      for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
          ASSERT_TRUE(Same(kept[i][j], literal[i][j]))
              << "block " << b << ", N = " << n << ", coefficient [" << i << "][" << j
              << "]: " << kept[i][j] << " vs " << literal[i][j] << " (literal)";
          ASSERT_TRUE(Same(filtered[i][j], rebuilt[i][j]))
              << "block " << b << ", N = " << n << ", sample [" << i << "][" << j
              << "]: " << filtered[i][j] << " (filter) vs " << rebuilt[i][j] << " (rebuilt)";
        }
      }
    }
  }
}

// Asking for code the processor cannot run, or for an instruction set that does not exist, is
// refused before any block is touched.
TEST(DctExact, UnsupportedInstructionSetsAreRefused) {
  std::vector<Isa> refused = {static_cast<Isa>(-1), static_cast<Isa>(3)};
  for (const NamedIsa& isa : kIsas) {
    if (!IsaSupported(isa.isa)) refused.push_back(isa.isa);
  }
  std::mt19937_64 rng(7000);
  const TDctBlock input = LevelBlock(rng);
  for (Isa isa : refused) {
    EXPECT_FALSE(IsaSupported(isa));
    TDctBlock block = input;
    EXPECT_THROW(DctFilterBlockOn(isa, block, 3), std::invalid_argument);
    EXPECT_EQ(block, input);
    DctRowBlock rows[2] = {ToRows(input), ToRows(input)};
    EXPECT_THROW(DctFilterRowsOn(isa, rows, 3), std::invalid_argument);
    for (const DctRowBlock& held : rows) EXPECT_EQ(ToColumns(held), input);
  }
}

// The pass converts with arithmetic instead of std::round; it must give what rounding halves away
// from zero and clamping to 0 … 255 gives, for every double.
TEST(FastPathsExact, GreyLevelIsRoundingThenClamping) {
  auto reference = [](double sample) -> int {
    const double level = std::round(sample);
    if (!(level > 0.0)) return 0;
    if (level >= 255.0) return 255;
    return static_cast<int>(level);
  };
  std::vector<double> samples = {0.0,
                                 -0.0,
                                 std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::max(),
                                 std::numeric_limits<double>::denorm_min(),
                                 0.49999999999999994,  // the classic trap for floor(x + 0.5)
                                 1e300,
                                 -1e300};
  // Every half step from −2 to 258 and its two neighbouring doubles.
  for (int halves = -4; halves <= 516; ++halves) {
    const double at = halves / 2.0;
    samples.push_back(at);
    samples.push_back(std::nextafter(at, -1e9));
    samples.push_back(std::nextafter(at, 1e9));
  }
  std::mt19937_64 rng(4000);
  std::uniform_real_distribution<double> anywhere(-300.0, 600.0);
  for (int k = 0; k < 100000; ++k) samples.push_back(anywhere(rng));
  for (double sample : samples) {
    ASSERT_EQ(GreyLevel(sample), reference(sample)) << sample;
  }
}

// RunPass reads and writes whole blocks row by row where they lie inside the pictures and pixel
// by pixel elsewhere; both must give what the plain per-pixel pass gives.
TEST(FastPathsExact, PassMatchesThePixelByPixelPass) {
  struct Case {
    int sourceWidth, sourceHeight, resultWidth, resultHeight;
  };
  const Case cases[] = {
      {400, 400, 400, 400},  // the window's case
      {397, 403, 400, 400},  // the last column of blocks straddles the source's edge
      {640, 480, 400, 400},  // larger: cropped
      {100, 60, 400, 400},   // smaller: white around it
      {400, 400, 203, 397},  // a result smaller than the area drops what falls outside
  };
  std::mt19937 rng(5000);
  for (const Case& c : cases) {
    Picture source(c.sourceWidth, c.sourceHeight);
    for (int y = 0; y < source.height(); ++y) {
      for (int x = 0; x < source.width(); ++x) source.setPixel(x, y, rng() & 0xFFFFFFu);
    }
    for (std::int32_t n : {1, 3, 14}) {
      Picture fast(c.resultWidth, c.resultHeight, kBlack);
      Picture plain = fast;
      test::NoProgress progress;
      RunPass(source, fast, n, progress);
      reference::RunPassWith(DctFilterBlock, source, plain, n, progress);
      EXPECT_TRUE(fast == plain) << c.sourceWidth << "x" << c.sourceHeight << " into "
                                 << c.resultWidth << "x" << c.resultHeight << ", N = " << n;
    }
  }
}

}  // namespace
}  // namespace zonal
