// The rate–distortion curves as the table and the Compare window work them out, point after point,
// against their definition: each row of the jpeg, allocation and zone curves what Measure gives
// for what Code makes at that parameter, the libjpeg curve's what Pillow's encoder gives, measured
// by numpy and scikit-image; and the scan's byte count they take instead of a file against
// libjpeg-turbo's files.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/coders.h"
#include "coding/entropy_bits.h"
#include "coding/jpeg_file.h"
#include "coding/quantization.h"
#include "coding_oracle.h"
#include "io/load.h"
#include "test_support.h"

namespace zonal {
namespace {

using test::MadeUpPhoto;

Picture Noise(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  Picture picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture.setPixel(x, y, Grey(rng() & 0xFF));
  }
  return picture;
}

// A curve's rows from their definition: Code at each parameter, then Measure.
std::vector<RdRow> Defined(const CodingAnalysis& analysis, RdCurve curve, int zoneQuality,
                           bool optimize, bool ssim) {
  std::vector<RdRow> rows;
  switch (curve) {
    case RdCurve::kJpeg:
      for (int q = kMinQuality; q <= kMaxQuality; ++q) {
        rows.push_back(analysis.Measure(
            "jpeg", q, analysis.Code({Coder::kJpeg, q, kAllCoefficients, optimize}), ssim));
      }
      break;
    case RdCurve::kLibjpeg:
      ADD_FAILURE() << "the libjpeg curve is held against Pillow (PillowCurve)";
      break;
    case RdCurve::kAllocation:
      for (int b = 0; b <= kRdBudgetLast; b += kRdBudgetStep) {
        rows.push_back(
            analysis.Measure("allocation", b, analysis.Code({Coder::kAllocation, b}), ssim));
      }
      break;
    case RdCurve::kZone:
      for (int n = 0; n <= kRdZoneLast; ++n) {
        rows.push_back(analysis.Measure(
            "zone", n, analysis.Code({Coder::kJpeg, zoneQuality, ZoneMask(n), optimize}), ssim));
      }
      break;
  }
  return rows;
}

struct PillowRow {
  int quality = 0;
  std::uint64_t bytes = 0;
  double mse = 0;
  std::optional<double> ssim;
};

// The libjpeg curve as Pillow's save(quality=Q) makes it from the area's levels, measured by
// numpy and scikit-image (tests/tools/coding_oracle.py pillow-curve); empty if the oracle failed.
std::vector<PillowRow> PillowCurve(const GreyArea& area, bool optimize) {
  std::string folder = (std::filesystem::temp_directory_path() / "zonal-test.XXXXXX");
  if (::mkdtemp(folder.data()) == nullptr) return {};
  const std::filesystem::path pgm = std::filesystem::path(folder) / "area.pgm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P5\n" << area.width << ' ' << area.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(area.levels.data()),
              static_cast<std::streamsize>(area.levels.size()));
  }
  const test::CodingOracleRun run =
      test::RunCodingOracle({"pillow-curve", pgm.string(), optimize ? "1" : "0"});
  std::filesystem::remove_all(folder);
  if (!run.ok) return {};
  std::vector<PillowRow> rows;
  for (const std::string& line : run.lines) {
    PillowRow row;
    char ssim[64] = {};
    if (std::sscanf(line.c_str(), "%d %" SCNu64 " %lf %63s", &row.quality, &row.bytes, &row.mse,
                    ssim) != 4) {
      return {};
    }
    if (std::string(ssim) != "-") row.ssim = std::strtod(ssim, nullptr);
    rows.push_back(row);
  }
  return rows;
}

// The libjpeg curve's rows against Pillow's: the same pixels (so the same MSE, to the last bit,
// and PSNR from it), SSIM as scikit-image has it, and files of the same size but for a header
// that may differ by a fixed number of bytes between Pillow's versions.
void ExpectPillowRows(const std::vector<RdRow>& ours, const std::vector<PillowRow>& pillow,
                      const GreyArea& area, bool ssim) {
  ASSERT_EQ(pillow.size(), 100u) << "the oracle failed";
  ASSERT_EQ(ours.size(), pillow.size());
  const double header = double(*ours[0].bytes) - double(pillow[0].bytes);
  EXPECT_LE(std::abs(header), 24);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const PillowRow& p = pillow[i];
    SCOPED_TRACE("libjpeg " + std::to_string(p.quality));
    EXPECT_EQ(ours[i].coder, "libjpeg");
    EXPECT_EQ(ours[i].parameter, p.quality);
    ASSERT_TRUE(ours[i].bytes.has_value());
    EXPECT_EQ(double(*ours[i].bytes) - double(p.bytes), header);
    EXPECT_EQ(ours[i].bitsPerPixel, double(8 * *ours[i].bytes) / double(area.pixels()));
    EXPECT_EQ(ours[i].mse, p.mse);
    if (p.mse == 0) {
      EXPECT_TRUE(std::isinf(ours[i].psnr));
    } else {
      EXPECT_NEAR(ours[i].psnr, 10 * std::log10(255.0 * 255.0 / p.mse), 1e-9);
    }
    if (ssim && p.ssim) {
      ASSERT_TRUE(ours[i].ssim.has_value());
      EXPECT_NEAR(*ours[i].ssim, *p.ssim, 1e-6);
    } else {
      EXPECT_FALSE(ours[i].ssim.has_value());
    }
  }
}

void ExpectSameRows(const std::vector<RdRow>& ours, const std::vector<RdRow>& defined) {
  ASSERT_EQ(ours.size(), defined.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE(defined[i].coder + " " + std::to_string(defined[i].parameter));
    EXPECT_EQ(ours[i].coder, defined[i].coder);
    EXPECT_EQ(ours[i].parameter, defined[i].parameter);
    EXPECT_EQ(ours[i].bytes, defined[i].bytes);
    EXPECT_EQ(ours[i].bitsPerPixel, defined[i].bitsPerPixel);
    EXPECT_EQ(ours[i].mse, defined[i].mse);
    EXPECT_EQ(ours[i].psnr, defined[i].psnr);
    EXPECT_EQ(ours[i].ssim, defined[i].ssim);
  }
}

// Every curve on a real picture, a made-up photograph that is no multiple of 8 (whole, with
// libjpeg-turbo's optimized tables), a flat picture (blocks with the DC alone, zones that change
// nothing), noise (blocks with every coefficient) and one smaller than SSIM's window; with and
// without SSIM, and the zone at a low and a high quality.
TEST(RdCurves, EqualTheCodersPointByPoint) {
  const struct {
    const char* name;
    Picture picture;
    bool whole;
    int zoneQuality;
    bool optimize;
    bool ssim;
  } cases[] = {
      {"demo", LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp"), false, 75, false, true},
      {"photo", MadeUpPhoto(203, 157, 3), true, 20, true, true},
      {"flat", Picture(64, 40, Grey(77)), true, 90, false, true},
      {"noise", Noise(45, 37, 5), true, 100, false, false},
      {"tiny", MadeUpPhoto(10, 9, 6), true, 75, false, true},
  };
  for (const auto& c : cases) {
    const CodingAnalysis analysis(ReadArea(c.picture, c.whole));
    for (const RdCurve curve : kRdCurves) {
      SCOPED_TRACE(std::string(c.name) + ", curve " + std::to_string(static_cast<int>(curve)));
      test::CountingProgress progress;
      const std::vector<RdRow> ours =
          analysis.CurveRows(curve, c.zoneQuality, c.optimize, c.ssim, &progress);
      if (curve == RdCurve::kLibjpeg) {
        ExpectPillowRows(ours, PillowCurve(analysis.area(), c.optimize), analysis.area(), c.ssim);
      } else {
        ExpectSameRows(ours, Defined(analysis, curve, c.zoneQuality, c.optimize, c.ssim));
      }
      EXPECT_EQ(progress.steps, static_cast<int>(ours.size()));
    }
  }
}

// A chart's end: jpeg's and allocation's rows far past it keep their rates but are not rebuilt;
// the first row, every row within it and the first past it are the full rows. Ends at 0 (only
// the first row), within the curves and past them all.
TEST(RdCurves, RowsPastAChartsEndKeepTheirRates) {
  const CodingAnalysis analysis(
      ReadArea(LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp"), false));
  for (const RdCurve curve : {RdCurve::kJpeg, RdCurve::kAllocation}) {
    const std::vector<RdRow> full = analysis.CurveRows(curve, 75, false, true);
    for (const double end : {0.0, 0.5, 2.0, 100.0}) {
      SCOPED_TRACE("curve " + std::to_string(static_cast<int>(curve)) + ", end " +
                   std::to_string(end));
      const std::vector<RdRow> rows = analysis.CurveRows(curve, 75, false, true, nullptr, end);
      ASSERT_EQ(rows.size(), full.size());
      int unmeasured = 0;
      for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].parameter, full[i].parameter);
        EXPECT_EQ(rows[i].bitsPerPixel, full[i].bitsPerPixel);
        EXPECT_EQ(rows[i].bytes, full[i].bytes);
        const bool near =
            full[i].bitsPerPixel <= end || (i > 0 && full[i - 1].bitsPerPixel <= end) || i == 0;
        if (near) {
          ASSERT_TRUE(rows[i].measured) << "row " << i;
        }
        if (rows[i].measured) {
          EXPECT_EQ(rows[i].mse, full[i].mse) << "row " << i;
          EXPECT_EQ(rows[i].psnr, full[i].psnr) << "row " << i;
          EXPECT_EQ(rows[i].ssim, full[i].ssim) << "row " << i;
        } else {
          ++unmeasured;
          EXPECT_TRUE(std::isnan(rows[i].mse));
          EXPECT_TRUE(std::isnan(rows[i].psnr));
          EXPECT_FALSE(rows[i].ssim.has_value());
        }
      }
      // The table leaves unmeasured rows out; with every row measured it is the full one.
      if (end == 100.0) {
        EXPECT_EQ(unmeasured, 0);
        EXPECT_EQ(RdTableText(rows), RdTableText(full));
      } else {
        EXPECT_GT(unmeasured, 0);
      }
    }
  }
}

// The table is the four curves one after the other, each row with its SSIM.
TEST(RdCurves, TableIsTheCurves) {
  const CodingAnalysis analysis(ReadArea(MadeUpPhoto(90, 70, 7), true));
  const std::vector<RdRow> table = analysis.RdTable(40, false);
  std::vector<RdRow> curves;
  for (const RdCurve curve : kRdCurves) {
    const std::vector<RdRow> rows = analysis.CurveRows(curve, 40, false, true);
    curves.insert(curves.end(), rows.begin(), rows.end());
  }
  ExpectSameRows(table, curves);
}

// Random blocks of every kind (none, the DC alone, sparse with long runs of zeros, a value at the
// last position, dense, the largest values baseline JPEG takes) counted as a scan give the size of
// the file libjpeg-turbo writes for them, for pictures of many sizes; among them scans with bytes
// 0xFF stuffed with a zero, and scans whose filled last byte is 0xFF.
TEST(RdCurves, ScanBytesAreLibjpegsFileSize) {
  std::mt19937 rng(12);
  int stuffed = 0;
  int lastFull = 0;
  for (int trial = 0; trial < 3000 && (trial < 400 || lastFull < 3); ++trial) {
    const int width = 1 + static_cast<int>(rng() % 40);
    const int height = 1 + static_cast<int>(rng() % 24);
    const std::size_t count =
        static_cast<std::size_t>((width + 7) / 8) * static_cast<std::size_t>((height + 7) / 8);
    std::vector<QuantizedBlock> blocks(count);
    for (QuantizedBlock& block : blocks) {
      const unsigned kind = rng() % 6;
      const int large = kind == 5 ? 1023 : 40;
      if (kind >= 1) block[0] = static_cast<std::int16_t>(static_cast<int>(rng() % 2047) - 1023);
      for (int k = 1; k < 64; ++k) {
        const bool kept = kind == 2 ? rng() % 9 == 0 : kind >= 4 ? rng() % 4 != 0 : false;
        if (kept) {
          block[kZigzagNatural[k]] =
              static_cast<std::int16_t>(static_cast<int>(rng() % (2 * large + 1)) - large);
        }
      }
      if (kind == 3) block[kZigzagNatural[63]] = static_cast<std::int16_t>(rng() % 2 ? 1 : -1);
    }
    ScanByteCounter scan;
    for (const QuantizedBlock& block : blocks) {
      std::int16_t values[64];
      std::uint64_t zigzag = 0;
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) values[u * 8 + v] = block[NaturalIndex(u, v)];
      }
      for (int k = 1; k < 64; ++k) {
        if (block[kZigzagNatural[k]] != 0) zigzag |= std::uint64_t{1} << k;
      }
      scan.add(values, block[0], zigzag);
    }
    const std::vector<std::uint8_t> file = WriteJpegCoefficients(
        width, height, blocks, NormalizationArray(1 + static_cast<int>(rng() % 100)), false);
    ASSERT_EQ(StandardJpegFileBytes(width, height, scan.finish()), file.size())
        << "trial " << trial << ", " << width << " x " << height;
    for (std::size_t i = 0; i + 3 < file.size(); ++i) {
      stuffed += file[i] == 0xFF && file[i + 1] == 0x00;
    }
    lastFull += file.size() >= 4 && file[file.size() - 4] == 0xFF && file[file.size() - 3] == 0;
  }
  EXPECT_GT(stuffed, 0);
  EXPECT_GT(lastFull, 0);
  // JPEG's limits on the picture's size, as the file writer has them.
  EXPECT_THROW(StandardJpegFileBytes(0, 8, 10), JpegCodingError);
  EXPECT_THROW(StandardJpegFileBytes(8, kMaxJpegSide + 1, 10), JpegCodingError);
}

// A value beyond what baseline JPEG codes is refused as BlockBits refuses it.
TEST(RdCurves, ScanRefusesWhatBaselineCannotCode) {
  std::int16_t values[64] = {};
  values[1] = 1024;  // u = 0, v = 1: zig-zag position 2
  ScanByteCounter scan;
  EXPECT_THROW(scan.add(values, 0, std::uint64_t{1} << 2), std::invalid_argument);
  QuantizedBlock block{};
  block[NaturalIndex(0, 1)] = 1024;
  EXPECT_THROW(BlockBits(std::vector<QuantizedBlock>{block}), std::invalid_argument);
}

// Quantizing is rounding the quotient c / Z half away from zero (std::round), also for values at
// a tie, a step either side of one, and large ones; for every table entry of many qualities.
TEST(RdCurves, QuantizingRoundsTheQuotient) {
  std::mt19937 rng(13);
  for (const int quality : {1, 7, 25, 50, 63, 90, 99, 100}) {
    const QuantTable table = NormalizationArray(quality);
    std::vector<TDctCoefficients> blocks(40);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          const double z = table[static_cast<std::size_t>(NaturalIndex(u, v))];
          const double tie = (double(static_cast<int>(rng() % 41)) - 20.5) * z;
          double& c = blocks[b][u][v];
          switch ((b + static_cast<std::size_t>(u * 8 + v)) % 5) {
            case 0:
              c = tie;
              break;
            case 1:
              c = std::nextafter(tie, 1e9);
              break;
            case 2:
              c = std::nextafter(tie, -1e9);
              break;
            case 3:
              c = std::ldexp(double(static_cast<int>(rng() % 4001) - 2000), -1);
              break;
            default:
              c = (double(rng() % 200001) - 100000.0) / 97.0;
              break;
          }
        }
      }
    }
    const std::vector<QuantizedBlock> q = Quantize(blocks, table, kAllCoefficients);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v) {
          const int i = NaturalIndex(u, v);
          ASSERT_EQ(q[b][static_cast<std::size_t>(i)],
                    std::round(blocks[b][u][v] / double(table[static_cast<std::size_t>(i)])))
              << "quality " << quality << ", c = " << blocks[b][u][v];
        }
      }
    }
  }
}

// Going on from one budget's allocation gives the larger budget's, up to every position full.
TEST(RdCurves, AllocationGoesOnFromTheLastBudget) {
  const CodingAnalysis analysis(ReadArea(MadeUpPhoto(120, 96, 9), true));
  BitAllocation bits{};
  for (int budget = 0; budget <= kMaxBudget; budget += 37) {
    EXPECT_EQ(bits, AllocateBits(analysis.statistics(), budget)) << "budget " << budget;
    AllocateMoreBits(analysis.statistics(), bits, std::min(37, kMaxBudget - budget));
  }
  EXPECT_EQ(bits, AllocateBits(analysis.statistics(), kMaxBudget));
  EXPECT_THROW(AllocateMoreBits(analysis.statistics(), bits, 1), std::invalid_argument);
}

}  // namespace
}  // namespace zonal
