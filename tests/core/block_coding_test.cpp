// One block through a coder, taken apart: the same values, levels and bits the whole area's
// coding gives for that block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "coding/block_coding.h"
#include "coding/coders.h"
#include "io/load.h"

namespace zonal {
namespace {

// Compares InspectCodedBlock, which codes a single 8 by 8 block, with CodingAnalysis::Code, which
// codes the whole area. One analysis of the sample picture is built before the first test and
// shared by all of them, since they only read from it. Inspect passes that analysis's area,
// coefficients and statistics on, so both sides of a comparison start from the same data. The
// remaining tests check the text form of a block and the arguments that are refused.
class BlockCodingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    analysis_ = new CodingAnalysis(
        ReadArea(LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp"), false));
  }
  static void TearDownTestSuite() {
    delete analysis_;
    analysis_ = nullptr;
  }
  static CodedBlock Inspect(int x0, int y0, Coder coder, int parameter,
                            CoefficientMask keep = kAllCoefficients) {
    return InspectCodedBlock(analysis_->area(), analysis_->coefficients(), analysis_->statistics(),
                             x0, y0, coder, parameter, keep);
  }
  static CodingAnalysis* analysis_;
};
CodingAnalysis* BlockCodingTest::analysis_ = nullptr;

// Blocks at the scan's start (DC against 0), inside, and at the end, for several codings: every
// quantized value, table entry, bit count and rebuilt level equals Code's for that block.
TEST_F(BlockCodingTest, EqualsTheAreasCoding) {
  const GreyArea& area = analysis_->area();
  const struct {
    Coder coder;
    int parameter;
    CoefficientMask keep;
  } codings[] = {{Coder::kJpeg, 75, kAllCoefficients},
                 {Coder::kJpeg, 10, kAllCoefficients},
                 {Coder::kJpeg, 90, ZoneMask(3)},
                 {Coder::kAllocation, 64, kAllCoefficients},
                 {Coder::kAllocation, 200, kAllCoefficients}};
  // Pixel origins as x, y. The last, 392, is the final multiple of 8 that leaves room for a block
  // in an area 400 wide.
  const int origins[][2] = {{0, 0}, {8, 0}, {200, 136}, {392, 392}};
  for (const auto& c : codings) {
    const CodedArea coded = analysis_->Code({c.coder, c.parameter, c.keep, false});
    for (const auto& o : origins) {
      SCOPED_TRACE(std::string(CoderName(c.coder)) + " " + std::to_string(c.parameter) + " at " +
                   std::to_string(o[0]) + ", " + std::to_string(o[1]));
      const CodedBlock block = Inspect(o[0], o[1], c.coder, c.parameter, c.keep);
      // Blocks are numbered row by row: with 50 blocks across, origin 200, 136 is block 17 * 50 +
      // 25 = 875.
      const std::size_t index = static_cast<std::size_t>(o[1] / 8 * area.blocksAcross() + o[0] / 8);
      if (c.coder == Coder::kJpeg) {
        EXPECT_EQ(block.table, coded.table);
        EXPECT_EQ(block.quantized, coded.quantized[index]);
        EXPECT_EQ(block.dcBits + block.acBits, coded.blockBits[index]);
        // Even a DC difference of 0 costs bits, because its size category has a Huffman code of
        // its own.
        EXPECT_GT(block.dcBits, 0u);
      } else {
        EXPECT_EQ(block.allocation, coded.allocation);
      }
      for (int x = 0; x < 8; ++x) {
        for (int y = 0; y < 8; ++y) {
          // The area stores its levels row by row, while the block's grids are indexed column
          // first, hence y in the row term here and [x][y] below.
          const std::size_t p = static_cast<std::size_t>(o[1] + y) * area.width + o[0] + x;
          ASSERT_EQ(block.block.result[x][y], coded.levels[p]) << x << ", " << y;
          ASSERT_EQ(block.block.source[x][y], area.levels[p]);
        }
      }
    }
  }
}

// The DC / AC split on two blocks whose codes are worked out by hand, jpeg at Q = 50 (the standard
// luminance table, Z = 16 for DC and 11 for (u, v) = (1, 0)) with the standard Huffman tables.
// Block 0: columns 0-3 at 163, 4-7 at 157. DC = 8·(160 − 128) = 256, q = 16; across x, the step
// gives F(u, 0) = √2·6·Σ_{x<4} cos((2x+1)uπ/16) for odd u: 21.75 at u = 1 (q = 2), −7.64 at u = 3
// (−0.48 of its Z = 16: q = 0), and less beyond; all else is 0. Its DC difference 16 − 0 is of
// size 5: code 110 and 5 bits, 8 in all; its AC, run 0 size 2 (code 01, 2 bits) then EOB (1010):
// 8. Block 1: all 200, DC = 576, q = 36; difference 20 (against 0 it would be 36, of size 6),
// size 5: 8 again; its AC only the EOB, 4.
TEST(BlockCodingBits, DcAndAcApartOnBlocksWorkedOutByHand) {
  GreyArea area;
  area.width = 16;
  area.height = 8;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) area.levels.push_back(x < 4 ? 163 : x < 8 ? 157 : 200);
  }
  const std::vector<TDctCoefficients> coefficients = LevelShiftedCoefficients(area);
  const CoefficientStatistics statistics = MeasureCoefficients(coefficients);
  const struct {
    int x0;
    int dc;
    int firstAc;  // q at (u, v) = (1, 0), the first in the zig-zag scan
    std::uint32_t dcBits;
    std::uint32_t acBits;
  } blocks[] = {{0, 16, 2, 8, 8}, {8, 36, 0, 8, 4}};
  for (const auto& b : blocks) {
    SCOPED_TRACE("block at x0 = " + std::to_string(b.x0));
    const CodedBlock coded =
        InspectCodedBlock(area, coefficients, statistics, b.x0, 0, Coder::kJpeg, 50);
    EXPECT_EQ(coded.quantized[0], b.dc);
    EXPECT_EQ(std::abs(coded.quantized[NaturalIndex(1, 0)]), b.firstAc);
    for (int i = 1; i < 64; ++i) {
      if (i != NaturalIndex(1, 0)) {
        EXPECT_EQ(coded.quantized[i], 0) << i;
      }
    }
    EXPECT_EQ(coded.dcBits, b.dcBits);
    EXPECT_EQ(coded.acBits, b.acBits);
  }
}

// The text: the block's lines with a coder line, then the coder's grids.
TEST_F(BlockCodingTest, Text) {
  const CodedBlock jpeg = Inspect(8, 16, Coder::kJpeg, 50);
  const std::string text = CodedBlockText(jpeg);
  // The zone column holds a dash, as a coded block is described by its coder line instead of a
  // zone number.
  const std::string head = "block\tx0\ty0\tzone\tkept\nblock\t8\t16\t-\t" +
                           std::to_string(jpeg.block.keptCount) + "\ncoder\tjpeg\t50\nsource\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  // At quality 50 the standard JPEG luminance table is used unscaled, so its first row appears as
  // published.
  EXPECT_NE(text.find("\ntable\n16\t11\t10\t16\t24\t40\t51\t61\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nquantized\n"), std::string::npos);
  EXPECT_NE(text.find("\ndequantized\n"), std::string::npos);
  const std::string bits = "bits\tdc\tac\ttotal\nbits\t" + std::to_string(jpeg.dcBits) + "\t" +
                           std::to_string(jpeg.acBits) + "\t" +
                           std::to_string(jpeg.dcBits + jpeg.acBits) + "\n";
  // Comparing the tail of the text also proves that nothing follows the bits line.
  EXPECT_EQ(text.substr(text.size() - bits.size()), bits);

  const std::string allocation = CodedBlockText(Inspect(8, 16, Coder::kAllocation, 64));
  EXPECT_NE(allocation.find("\ncoder\tallocation\t64\n"), std::string::npos);
  EXPECT_NE(allocation.find("\nallocation\n"), std::string::npos);
}

TEST_F(BlockCodingTest, Refuses) {
  // In order: an origin between two blocks, one just right of the area, a quality below 1, a coder
  // that cannot be inspected by block, and an allocation parameter just past what is accepted.
  EXPECT_THROW(Inspect(4, 0, Coder::kJpeg, 75), std::invalid_argument);
  EXPECT_THROW(Inspect(400, 0, Coder::kJpeg, 75), std::invalid_argument);
  EXPECT_THROW(Inspect(0, 0, Coder::kJpeg, 0), std::invalid_argument);
  EXPECT_THROW(Inspect(0, 0, Coder::kLibjpeg, 75), std::invalid_argument);
  EXPECT_THROW(Inspect(0, 0, Coder::kAllocation, 1025), std::invalid_argument);
}

}  // namespace
}  // namespace zonal
