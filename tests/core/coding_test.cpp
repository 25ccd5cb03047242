// The coding engine against an independent numpy/scipy/Pillow model (tests/tools/coding_oracle.py)
// on a real picture, a made-up photograph, a picture smaller than the area, a flat one and a whole
// picture that is no multiple of 8; then the real JPEG files against libjpeg-turbo and Pillow, the
// per-block bits against the files' scans, and the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/coders.h"
#include "coding/entropy_bits.h"
#include "coding/jpeg_file.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "coding/same_size.h"
#include "coding_oracle.h"
#include "filter/pass.h"
#include "io/load.h"
#include "methods_oracle.h"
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

std::string Hex(CoefficientMask mask) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(mask));
  return text;
}

void WriteArea(const fs::path& path, const GreyArea& area) {
  test::WritePgm(path, {area.width, area.height, area.levels});
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<int> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<int> numbers;
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

// Our levels equal the model's but where the model's unrounded value is within 1e-9 of a .5 tie,
// where they may differ by 1.
void ExpectLevelsEqualTheModel(const std::vector<std::uint8_t>& ours,
                               const std::vector<std::uint8_t>& model, int width) {
  ASSERT_EQ(model.size(), 2 * ours.size());
  for (std::size_t p = 0; p < ours.size(); ++p) {
    if (ours[p] == model[p]) continue;
    ASSERT_TRUE(model[ours.size() + p] == 1 && std::abs(ours[p] - model[p]) == 1)
        << "pixel " << p % width << ", " << p / width << ": ours " << int{ours[p]}
        << ", the model's " << int{model[p]};
  }
}

class CodingTest : public test::TempFolderTest {};

struct PictureCase {
  const char* name;
  Picture (*picture)();
  bool whole;
};

// Named in test listings by its picture, not by its bytes.
void PrintTo(const PictureCase& c, std::ostream* out) {
  *out << c.name;
}

class CodingPictureTest : public CodingTest, public ::testing::WithParamInterface<PictureCase> {};

// jpeg: the normalization array, every quantized value (a value may differ by 1 where c / Z is a
// .5 tie), and the area rebuilt from our values; with every coefficient and with a zone.
TEST_P(CodingPictureTest, JpegEqualsTheModel) {
  const CodingAnalysis analysis(ReadArea(GetParam().picture(), GetParam().whole));
  const GreyArea& area = analysis.area();
  WriteArea(dir_ / "area.pgm", area);
  const struct {
    int quality;
    CoefficientMask keep;
  } cases[] = {{10, kAllCoefficients}, {50, kAllCoefficients}, {90, kAllCoefficients},
               {75, ZoneMask(3)},      {100, ZoneMask(6)},     {1, 0x8000000000000301u}};
  for (const auto& c : cases) {
    SCOPED_TRACE("quality " + std::to_string(c.quality) + ", mask " + Hex(c.keep));
    const CodedArea ours = analysis.JpegRebuild(c.quality, c.keep);
    const test::CodingOracleRun model =
        test::RunCodingOracle({"jpeg", (dir_ / "area.pgm").string(), std::to_string(c.quality),
                               Hex(c.keep), dir_.string()});
    ASSERT_TRUE(model.ok && model.lines.size() == 1) << "the oracle failed";
    const std::vector<int> z = Numbers(model.lines[0]);
    EXPECT_EQ(std::vector<int>(ours.table.begin(), ours.table.end()), z);

    const std::vector<std::uint8_t> q = test::ReadFileBytes(dir_ / "q.i16");
    const std::vector<std::uint8_t> ties = test::ReadFileBytes(dir_ / "q.ties");
    ASSERT_EQ(q.size(), ours.quantized.size() * 128);
    ASSERT_EQ(ties.size(), ours.quantized.size() * 64);
    for (std::size_t b = 0; b < ours.quantized.size(); ++b) {
      for (int i = 0; i < 64; ++i) {
        const std::size_t at = b * 64 + static_cast<std::size_t>(i);
        const auto theirs = static_cast<std::int16_t>(q[2 * at] | q[2 * at + 1] << 8);
        const int mine = ours.quantized[b][static_cast<std::size_t>(i)];
        if (mine == theirs) continue;
        ASSERT_TRUE(ties[at] == 1 && std::abs(mine - theirs) == 1)
            << "block " << b << ", coefficient " << i << ": ours " << mine << ", the model's "
            << theirs;
      }
    }
    std::vector<std::uint8_t> ourQ(ours.quantized.size() * 128);
    for (std::size_t b = 0; b < ours.quantized.size(); ++b) {
      for (int i = 0; i < 64; ++i) {
        const auto value =
            static_cast<std::uint16_t>(ours.quantized[b][static_cast<std::size_t>(i)]);
        ourQ[2 * (b * 64 + i)] = static_cast<std::uint8_t>(value & 0xFF);
        ourQ[2 * (b * 64 + i) + 1] = static_cast<std::uint8_t>(value >> 8);
      }
    }
    WriteFile(dir_ / "ours.i16", ourQ);
    ASSERT_TRUE(
        test::RunCodingOracle({"rebuild", (dir_ / "area.pgm").string(), std::to_string(c.quality),
                               (dir_ / "ours.i16").string(), (dir_ / "rebuilt.levels").string()})
            .ok);
    ExpectLevelsEqualTheModel(ours.levels, test::ReadFileBytes(dir_ / "rebuilt.levels"),
                              area.width);
  }
}

// allocation: the bits of every coefficient exactly, and the rebuilt area.
TEST_P(CodingPictureTest, AllocationEqualsTheModel) {
  const CodingAnalysis analysis(ReadArea(GetParam().picture(), GetParam().whole));
  const GreyArea& area = analysis.area();
  WriteArea(dir_ / "area.pgm", area);
  for (const int budget : {0, 1, 37, 200, 1024}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    const CodedArea ours = analysis.Code({Coder::kAllocation, budget});
    const test::CodingOracleRun model =
        test::RunCodingOracle({"allocation", (dir_ / "area.pgm").string(), std::to_string(budget),
                               (dir_ / "rebuilt.levels").string()});
    ASSERT_TRUE(model.ok && model.lines.size() == 1) << "the oracle failed";
    EXPECT_EQ(std::vector<int>(ours.allocation.begin(), ours.allocation.end()),
              Numbers(model.lines[0]));
    ExpectLevelsEqualTheModel(ours.levels, test::ReadFileBytes(dir_ / "rebuilt.levels"),
                              area.width);
    int given = 0;
    for (const int b : ours.allocation) given += b > 0;
    EXPECT_EQ(ours.bits, std::uint64_t(budget) * area.blocks() + 256 + 64 * given);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CodingPictureTest,
    ::testing::Values(PictureCase{"demo", Demo, false},
                      PictureCase{"photo", [] { return MadeUpPhoto(400, 400, 1); }, false},
                      PictureCase{"smaller", [] { return MadeUpPhoto(123, 77, 2); }, false},
                      PictureCase{"flat", [] { return Picture(400, 400, Grey(97)); }, false},
                      PictureCase{"whole", [] { return MadeUpPhoto(203, 157, 3); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The scan's bits: the entropy-coded segment after the SOS header up to the EOI marker, with each
// stuffed zero after 0xFF taken out, in bits. `paddingAllOnes` tells whether the bits past the
// `expected` ones are fewer than 8 and all 1s, as the final padding is.
std::uint64_t ScanBits(const std::vector<std::uint8_t>& file, std::uint64_t expected,
                       bool* paddingAllOnes) {
  std::size_t at = 2;  // past SOI
  while (at + 4 <= file.size() && !(file[at] == 0xFF && file[at + 1] == 0xDA)) {
    at += 2 + (std::size_t{file[at + 2]} << 8 | file[at + 3]);
  }
  if (at + 4 > file.size()) return 0;
  at += 2 + (std::size_t{file[at + 2]} << 8 | file[at + 3]);
  std::vector<std::uint8_t> scan;
  for (; at + 1 < file.size(); ++at) {
    if (file[at] == 0xFF) {
      if (file[at + 1] != 0x00) break;  // a marker: the end of the scan
      ++at;
      scan.push_back(0xFF);
      continue;
    }
    scan.push_back(file[at]);
  }
  const std::uint64_t total = 8 * std::uint64_t(scan.size());
  const std::uint64_t padding = total - std::min(total, expected);
  const unsigned ones = (1u << std::min<std::uint64_t>(padding, 8)) - 1;
  *paddingAllOnes =
      total >= expected && padding < 8 && !scan.empty() && (scan.back() & ones) == ones;
  return total;
}

// The bits each block costs under the standard tables add up to the scan libjpeg-turbo wrote, to
// the bit: the file's segment is their sum rounded up to a whole byte with 1s.
TEST(CodingBits, BlockBitsAddUpToTheScan) {
  const struct {
    const char* name;
    Picture picture;
    bool whole;
  } pictures[] = {{"demo", Demo(), false},
                  {"photo", MadeUpPhoto(400, 400, 4), false},
                  {"noise",
                   [] {
                     std::mt19937 rng(9);
                     Picture p(64, 48);
                     for (int y = 0; y < 48; ++y)
                       for (int x = 0; x < 64; ++x) p.setPixel(x, y, Grey(rng() & 0xFF));
                     return p;
                   }(),
                   true},
                  {"whole", MadeUpPhoto(203, 157, 5), true},
                  {"flat", Picture(40, 40, Grey(3)), true}};
  for (const auto& p : pictures) {
    const CodingAnalysis analysis(ReadArea(p.picture, p.whole));
    for (const int quality : {1, 10, 50, 75, 90, 100}) {
      for (const CoefficientMask keep : {kAllCoefficients, ZoneMask(2)}) {
        SCOPED_TRACE(std::string(p.name) + " at quality " + std::to_string(quality) + ", mask " +
                     Hex(keep));
        const CodedArea coded = analysis.Code({Coder::kJpeg, quality, keep});
        std::uint64_t sum = 0;
        for (const std::uint32_t bits : coded.blockBits) sum += bits;
        bool ones = false;
        const std::uint64_t scan = ScanBits(coded.file, sum, &ones);
        EXPECT_EQ(scan, (sum + 7) / 8 * 8);
        EXPECT_TRUE(ones) << "the scan holds " << scan << " bits for " << sum;
      }
    }
  }
}

TEST(CodingBits, CategoriesAndCodes) {
  EXPECT_EQ(MagnitudeCategory(0), 0);
  EXPECT_EQ(MagnitudeCategory(-1), 1);
  EXPECT_EQ(MagnitudeCategory(255), 8);
  EXPECT_EQ(MagnitudeCategory(-1024), 11);
  // One block: DC 5 (category 3: code 3 bits + 3), AC 1 at zig-zag position 1 (0/1: 2 + 1),
  // then -3 after 20 zeros (ZRL 11 bits, then 4/2: 10 + 2), then EOB (4 bits).
  QuantizedBlock block{};
  block[0] = 5;
  block[kZigzagNatural[1]] = 1;
  block[kZigzagNatural[22]] = -3;
  const QuantizedBlock same = block;
  const std::vector<std::uint32_t> bits = BlockBits(std::vector<QuantizedBlock>{block, same});
  EXPECT_EQ(bits[0], 6u + 3u + 11u + 12u + 4u);
  // The second block's DC difference is 0: category 0, a 2-bit code.
  EXPECT_EQ(bits[1], 2u + 3u + 11u + 12u + 4u);
  // A value at position 63 needs no EOB: DC 0 (2 bits), 62 zeros as three ZRLs and 14/1 (a 16-bit
  // code) with its magnitude bit.
  QuantizedBlock last{};
  last[63] = 1;
  EXPECT_EQ(BlockBits(std::vector<QuantizedBlock>{last})[0], 2u + 3u * 11u + 16u + 1u);
}

// The engine's vector kernels give the bits of the plain formulas: every block's coefficients are
// DctCoefficients' of its level-shifted samples (padded past the edges), and the rebuild is the
// filter's inverse term by term, u outer and v inner, then 0.25 · f + 128 through GreyLevel.
TEST(CodingKernels, EqualThePlainFormulas) {
  const GreyArea area = ReadArea(MadeUpPhoto(203, 157, 10), true);
  const std::vector<TDctCoefficients> all = LevelShiftedCoefficients(area);
  ASSERT_EQ(all.size(), area.blocks());
  for (std::size_t b = 0; b < all.size(); ++b) {
    const TDctCoefficients expected =
        DctCoefficients(LevelShiftedBlock(area, static_cast<int>(b % area.blocksAcross()),
                                          static_cast<int>(b / area.blocksAcross())));
    ASSERT_EQ(std::memcmp(&all[b], &expected, sizeof expected), 0) << "block " << b;
  }

  // Blocks with no coefficient, the DC alone, many zeros (as quantized ones are) or none (as the
  // allocation's are), with some large ones.
  std::mt19937 rng(11);
  std::vector<TDctCoefficients> coefficients(area.blocks());
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const bool kept =
            b % 4 == 3 || (b % 4 == 2 && rng() % 3 == 0) || (b % 4 == 1 && u + v == 0);
        coefficients[b][u][v] = kept ? std::ldexp(double(rng() % 4001) - 2000.0, -1) : 0.0;
      }
    }
  }
  std::vector<std::uint8_t> ours;
  RebuildArea(area, coefficients, ours);
  for (std::size_t b = 0; b < coefficients.size(); ++b) {
    const int x0 = static_cast<int>(b % area.blocksAcross()) * 8;
    const int y0 = static_cast<int>(b / area.blocksAcross()) * 8;
    for (int x = 0; x < 8 && x0 + x < area.width; ++x) {
      for (int y = 0; y < 8 && y0 + y < area.height; ++y) {
        double f = 0;
        for (int u = 0; u < 8; ++u) {
          for (int v = 0; v < 8; ++v) {
            f = (((DctNorm(v) * DctNorm(u)) * coefficients[b][u][v]) * DctCos((2 * x + 1) * u)) *
                    DctCos((2 * y + 1) * v) +
                f;
          }
        }
        ASSERT_EQ(ours[static_cast<std::size_t>(y0 + y) * area.width + x0 + x],
                  GreyLevel(0.25 * f + 128.0))
            << "pixel " << x0 + x << ", " << y0 + y;
      }
    }
  }
}

class JpegFileTest : public CodingTest {};

// Our files open in Pillow and libjpeg-turbo; decoded, they are our rebuilt picture but for the
// decoder's integer inverse DCT (every pixel within 2, 99 % within 1); the quantized values and
// the table read back are ours exactly; the header has the picture's own size.
TEST_F(JpegFileTest, FilesHoldExactlyOurValues) {
  const struct {
    const char* name;
    Picture picture;
    bool whole;
  } pictures[] = {{"demo", Demo(), false},
                  {"photo", MadeUpPhoto(400, 400, 6), false},
                  {"whole", MadeUpPhoto(203, 157, 7), true}};
  for (const auto& p : pictures) {
    const CodingAnalysis analysis(ReadArea(p.picture, p.whole));
    const GreyArea& area = analysis.area();
    for (const int quality : {10, 50, 90}) {
      for (const bool optimize : {false, true}) {
        SCOPED_TRACE(std::string(p.name) + " at quality " + std::to_string(quality) +
                     (optimize ? ", optimized" : ""));
        const CodedArea coded =
            analysis.Code({Coder::kJpeg, quality, ZoneMask(quality / 7), optimize});
        EXPECT_EQ(coded.bits, 8 * coded.file.size());

        const JpegCoefficients read = ReadJpegCoefficients(coded.file);
        EXPECT_EQ(read.width, area.width);
        EXPECT_EQ(read.height, area.height);
        EXPECT_EQ(read.components, 1);
        EXPECT_EQ(read.table, coded.table);
        EXPECT_TRUE(read.blocks == coded.quantized);

        const GreyImage decoded = DecompressGreyJpeg(coded.file);
        if (!optimize) {  // the Huffman tables change nothing Pillow could see differently
          WriteFile(dir_ / "ours.jpg", coded.file);
          const test::CodingOracleRun pillow = test::RunCodingOracle(
              {"decode", (dir_ / "ours.jpg").string(), (dir_ / "pillow.levels").string()});
          ASSERT_TRUE(pillow.ok);
          EXPECT_EQ(pillow.lines, std::vector<std::string>{std::to_string(area.width) + " " +
                                                           std::to_string(area.height)});
          EXPECT_EQ(test::ReadFileBytes(dir_ / "pillow.levels"), decoded.levels);
        }
        ASSERT_EQ(decoded.levels.size(), coded.levels.size());
        std::size_t withinOne = 0;
        for (std::size_t i = 0; i < decoded.levels.size(); ++i) {
          const int d = std::abs(decoded.levels[i] - coded.levels[i]);
          ASSERT_LE(d, 2) << "pixel " << i;
          withinOne += d <= 1;
        }
        EXPECT_GE(double(withinOne), 0.99 * double(decoded.levels.size()));
      }
    }
  }
}

// The peer is what Pillow's save(quality=Q) gives for the same grey levels: the same pixels, and
// the same size but for the header.
TEST_F(JpegFileTest, LibjpegIsWhatPillowSaves) {
  const CodingAnalysis analysis(ReadArea(Demo(), false));
  WriteArea(dir_ / "area.pgm", analysis.area());
  for (const int quality : {1, 10, 50, 75, 90, 100}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const CodedArea ours = analysis.Code({Coder::kLibjpeg, quality});
    ASSERT_TRUE(test::RunCodingOracle({"pillow", (dir_ / "area.pgm").string(),
                                       std::to_string(quality), (dir_ / "pillow.jpg").string()})
                    .ok);
    const std::vector<std::uint8_t> pillow = test::ReadFileBytes(dir_ / "pillow.jpg");
    EXPECT_NEAR(double(pillow.size()), double(ours.file.size()), 24);
    EXPECT_EQ(DecompressGreyJpeg(pillow).levels, ours.levels);
  }
}

// jpeg and libjpeg are one coder with two DCTs: on the bundled picture their sizes agree within
// 1 % and their PSNR within 0.1 dB.
TEST(CodingTable, JpegAgreesWithLibjpeg) {
  const CodingAnalysis analysis(ReadArea(Demo(), false));
  for (const int quality : {10, 50, 90}) {
    SCOPED_TRACE("quality " + std::to_string(quality));
    const RdRow ours = analysis.Measure("jpeg", quality, analysis.Code({Coder::kJpeg, quality}));
    const RdRow peer =
        analysis.Measure("libjpeg", quality, analysis.Code({Coder::kLibjpeg, quality}));
    EXPECT_NEAR(double(*ours.bytes), double(*peer.bytes), 0.01 * double(*peer.bytes));
    EXPECT_NEAR(ours.psnr, peer.psnr, 0.1);
  }
}

TEST(CodingTable, NormalizationArray) {
  EXPECT_EQ(NormalizationArray(50), kLuminanceTable);
  const QuantTable ones = NormalizationArray(100);
  EXPECT_TRUE(std::all_of(ones.begin(), ones.end(), [](int z) { return z == 1; }));
  // Q = 1 scales by 5000: every entry clamps to 255.
  const QuantTable coarse = NormalizationArray(1);
  EXPECT_TRUE(std::all_of(coarse.begin(), coarse.end(), [](int z) { return z == 255; }));
  EXPECT_EQ(NormalizationArray(10)[0], 80);  // (16 · 500 + 50) / 100
  EXPECT_EQ(NormalizationArray(90)[1], 2);   // (11 · 20 + 50) / 100
  EXPECT_THROW(NormalizationArray(0), std::invalid_argument);
  EXPECT_THROW(NormalizationArray(101), std::invalid_argument);
  EXPECT_EQ(ZoneMask(0), 1u);
  EXPECT_EQ(ZoneMask(1), 0x103u);
  EXPECT_EQ(ZoneMask(14), kAllCoefficients);
  EXPECT_EQ(ZoneMask(-1), 0u);
  EXPECT_EQ(std::popcount(ZoneMask(3)), 10);
}

TEST(CodingTable, AllocationLimits) {
  CoefficientStatistics flat;  // every variance 0: the bits go in coefficient order, 16 each
  const BitAllocation all = AllocateBits(flat, kMaxBudget);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](int b) { return b == 16; }));
  const BitAllocation some = AllocateBits(flat, 40);
  EXPECT_EQ(some[kZigzagNatural[0]], 16);
  EXPECT_EQ(some[kZigzagNatural[1]], 16);
  EXPECT_EQ(some[kZigzagNatural[2]], 8);
  EXPECT_EQ(some[kZigzagNatural[3]], 0);
  EXPECT_THROW(AllocateBits(flat, -1), std::invalid_argument);
  EXPECT_THROW(AllocateBits(flat, 1025), std::invalid_argument);
  EXPECT_EQ(QuantizerStep(9), 0.0549 / 2);
  EXPECT_EQ(AllocationSideBits(some), 256u + 3 * 64u);
}

TEST(CodingTable, RowsAndText) {
  EXPECT_EQ(RdRows(), 280);
  EXPECT_EQ(RdHeader(), "coder\tparameter\tbytes\tbits_per_pixel\tmse\tpsnr_db\tssim\n");
  RdRow row{"allocation", 8, std::nullopt, 0.128175, 635.3327194, 20.10084, std::nullopt};
  EXPECT_EQ(RdLine(row), "allocation\t8\t-\t0.1282\t635.332719\t20.1008\t-\n");
  row = {"jpeg", 100, 123456, 6.17, 0.0, std::numeric_limits<double>::infinity(), 1.0};
  EXPECT_EQ(RdLine(row), "jpeg\t100\t123456\t6.1700\t0.000000\tinf\t1.000000\n");

  const CodingAnalysis analysis(ReadArea(MadeUpPhoto(60, 50, 8), true));
  const std::vector<RdRow> rows = analysis.RdTable(30, false);
  ASSERT_EQ(rows.size(), 280u);
  EXPECT_EQ(rows[0].coder, "jpeg");
  EXPECT_EQ(rows[100].coder, "libjpeg");
  EXPECT_EQ(rows[200].coder, "allocation");
  EXPECT_EQ(rows[264].parameter, 512);
  EXPECT_EQ(rows[265].coder, "zone");
  // The last zone row keeps every coefficient: jpeg at the zone rows' quality.
  const RdRow q30 = rows[29];
  EXPECT_EQ(rows[279].bytes, q30.bytes);
  EXPECT_EQ(rows[279].mse, q30.mse);
  // Bits per pixel over the picture's own pixels, with headers.
  EXPECT_EQ(q30.bitsPerPixel, 8.0 * double(*q30.bytes) / 3000.0);
  EXPECT_EQ(rows[200].bitsPerPixel, 256.0 / 3000.0);
}

// "Same size": allocation's rates are Code's without coding, and the nearest rate wins, the first
// (the lower parameter) of two equally near.
TEST(CodingSameSize, AllocationRatesAndTheNearest) {
  const CodingAnalysis analysis(ReadArea(MadeUpPhoto(60, 50, 8), true));
  const std::vector<RatePoint> rates = AllocationRates(analysis.area(), analysis.statistics());
  ASSERT_EQ(rates.size(), 1025u);
  for (int b : {0, 1, 52, 640, 1024}) {
    const RdRow row =
        analysis.Measure("allocation", b, analysis.Code({Coder::kAllocation, b}), false);
    EXPECT_EQ(rates[static_cast<std::size_t>(b)].parameter, b);
    EXPECT_EQ(rates[static_cast<std::size_t>(b)].bitsPerPixel, row.bitsPerPixel) << "B = " << b;
  }
  EXPECT_EQ(AllocationRates(GreyArea{}, analysis.statistics())[9].bitsPerPixel, 0.0);
  // At every block size the rates run over every budget 0 … 16 n², each Code's own count; at 8
  // they are the 8 × 8 ones.
  EXPECT_EQ(AllocationRates(analysis).size(), rates.size());
  EXPECT_EQ(AllocationRates(analysis)[52].bitsPerPixel, rates[52].bitsPerPixel);
  for (int n : {2, 4, 16, 32}) {
    const CodingAnalysis sized(ReadArea(MadeUpPhoto(60, 50, 8), true), n);
    const std::vector<RatePoint> at = AllocationRates(sized);
    ASSERT_EQ(at.size(), static_cast<std::size_t>(16 * n * n + 1)) << n;
    for (int b : {0, 1, 3, 8 * n * n - 1, 16 * n * n}) {
      const RdRow row = sized.Measure("allocation", b, sized.Code({Coder::kAllocation, b}), false);
      EXPECT_EQ(at[static_cast<std::size_t>(b)].parameter, b);
      EXPECT_EQ(at[static_cast<std::size_t>(b)].bitsPerPixel, row.bitsPerPixel)
          << "B = " << b << " at " << n;
    }
  }

  const std::vector<RatePoint> some{{10, 0.5}, {20, 1.0}, {30, 1.5}, {40, 1.5}};
  struct Case {
    double target;
    int want;
  };
  for (const Case& c : {Case{0.0, 10}, Case{0.74, 10}, Case{0.75, 10}, Case{0.76, 20},
                        Case{1.5, 30}, Case{9.0, 30}}) {
    EXPECT_EQ(NearestRateParameter(some, c.target), c.want) << "target " << c.target;
  }
  std::vector<RdRow> rows(2);
  rows[0] = {"jpeg", 1, 300, 0.2, 0, 0, std::nullopt};
  rows[1] = {"jpeg", 2, 400, 0.3, 0, 0, std::nullopt};
  EXPECT_EQ(NearestRateParameter(RowRates(rows), 0.26), 2);
  EXPECT_THROW(NearestRateParameter({}, 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace zonal
