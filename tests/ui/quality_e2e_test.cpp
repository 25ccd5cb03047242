// The real program on a virtual X server: with the slider at 5, Ctrl+R in the main window opens a
// window titled "Quality" (ui/tools/drive_quality.sh presses the keys and waits for it). Its
// screenshot must show the two curves of zonal-cli --sweep's figures for the same picture: a point
// for each N, evenly spaced along the chart, each at the height its PSNR (blue) and SSIM (orange)
// give on a straight scale, and the large black-ringed marker at N = 5 only. Fails where xvfb-run,
// xdotool or ImageMagick's import is missing (scripts/deps installs them).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "io/byte_source.h"
#include "io/png_read.h"
#include "picture/color.h"
#include "picture/picture.h"

namespace {

namespace fs = std::filesystem;
using zonal::test::DriverRun;
using zonal::test::MissingTool;
using zonal::test::Quoted;
using zonal::test::ReadText;

constexpr int kMarkedZone = 5;
constexpr int kPoints = 14;  // N = 0 … 13; at 14 the PSNR is infinite, drawn at the top
// The curves' colours (ui/quality_window.cpp).
constexpr zonal::TColor kPsnrColour = zonal::MakeColor(0x1f, 0x5f, 0xbf);
constexpr zonal::TColor kSsimColour = zonal::MakeColor(0xd0, 0x60, 0x10);

// Within `room` of `want`, summed over the three channels (antialiased edges blend with white).
bool Near(zonal::TColor c, zonal::TColor want, int room = 60) {
  return std::abs(zonal::RedOf(c) - zonal::RedOf(want)) +
             std::abs(zonal::GreenOf(c) - zonal::GreenOf(want)) +
             std::abs(zonal::BlueOf(c) - zonal::BlueOf(want)) <
         room;
}

// The part of the screenshot above the legend (the bottom fifth), where the curves are.
bool InChart(const zonal::Picture& shot, int y) {
  return y < shot.height() * 4 / 5;
}

struct Point {
  double x = 0;
  double y = 0;
};

// The centres of the filled discs of `colour` (every pixel within 2 of the centre of that colour;
// a 2-pixel line holds none) in the chart, left to right: the curve's points and marker.
std::vector<Point> Discs(const zonal::Picture& shot, zonal::TColor colour) {
  std::vector<std::vector<Point>> clusters;
  for (int x = 2; x + 2 < shot.width(); ++x) {
    for (int y = 2; InChart(shot, y + 2); ++y) {
      bool filled = true;
      for (int dy = -2; dy <= 2 && filled; ++dy) {
        for (int dx = -2; dx <= 2 && filled; ++dx) {
          filled = dx * dx + dy * dy > 4 || Near(shot.pixel(x + dx, y + dy), colour);
        }
      }
      if (!filled) continue;
      bool joined = false;
      for (std::vector<Point>& cluster : clusters) {
        if (std::abs(cluster[0].x - x) <= 14 && std::abs(cluster[0].y - y) <= 14) {
          cluster.push_back({double(x), double(y)});
          joined = true;
          break;
        }
      }
      if (!joined) clusters.push_back({{double(x), double(y)}});
    }
  }
  std::vector<Point> centres;
  for (const std::vector<Point>& cluster : clusters) {
    Point sum;
    for (const Point& p : cluster) sum = {sum.x + p.x, sum.y + p.y};
    centres.push_back({sum.x / cluster.size(), sum.y / cluster.size()});
  }
  return centres;
}

// The largest distance of v[i] from the least-squares line a + b·u[i]; b in *slope.
double LineMisfit(const std::vector<double>& u, const std::vector<double>& v, double* slope) {
  const double n = static_cast<double>(u.size());
  double su = 0, sv = 0, suu = 0, suv = 0;
  for (std::size_t i = 0; i < u.size(); ++i) {
    su += u[i];
    sv += v[i];
    suu += u[i] * u[i];
    suv += u[i] * v[i];
  }
  const double b = (n * suv - su * sv) / (n * suu - su * su);
  const double a = (sv - b * su) / n;
  double worst = 0;
  for (std::size_t i = 0; i < u.size(); ++i) worst = std::max(worst, std::abs(v[i] - a - b * u[i]));
  *slope = b;
  return worst;
}

TEST(QualityEndToEnd, CtrlROpensTheQualityWindowWithTheSweepsCurves) {
  ASSERT_EQ(MissingTool({"xvfb-run", "xdotool", "import", "timeout"}), "")
      << "is not installed (scripts/deps installs it)";
  const DriverRun run("quality-e2e", fs::path(ZONAL_SAMPLES_DIR) / "demo.bmp");
  ASSERT_TRUE(run.ready());
  ASSERT_EQ(run.Run(ZONAL_QUALITY_DRIVER, ZONAL_PROGRAM, "1280x1024", std::to_string(kMarkedZone)),
            0)
      << run.Log();

  // The figures the curves must show: zonal-cli --sweep's PSNR and SSIM for N = 0 … 13.
  const std::string sweep = Quoted(ZONAL_CLI_PATH) + " --sweep " +
                            Quoted((run.work() / "demo.bmp").string()) + " >" +
                            Quoted((run.out() / "sweep.txt").string());
  ASSERT_EQ(std::system(sweep.c_str()), 0);
  std::istringstream lines(ReadText(run.out() / "sweep.txt"));
  std::string line;
  std::getline(lines, line);
  std::vector<double> psnr, ssim;
  while (std::getline(lines, line) && psnr.size() < kPoints) {
    int zone = 0, kept = 0;
    double mse = 0, p = 0, s = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d\t%d\t%lf\t%lf\t%lf", &zone, &kept, &mse, &p, &s), 5)
        << line;
    psnr.push_back(p);
    ssim.push_back(s);
  }
  ASSERT_EQ(psnr.size(), std::size_t{kPoints});

  // A PNG of the whole Quality window, the size the window is made.
  const std::string png = ReadText(run.out() / "quality.png");
  const std::vector<std::uint8_t> bytes(png.begin(), png.end());
  const zonal::Picture shot = zonal::DecodePng(zonal::MemorySource(bytes));
  ASSERT_EQ(shot.width(), 760);
  ASSERT_EQ(shot.height(), 500);

  // The PSNR curve's points, N = 0 … 13 from the left: evenly spaced, each at the height of its
  // figure on one straight scale that grows upwards.
  const std::vector<Point> points = Discs(shot, kPsnrColour);
  ASSERT_GE(points.size(), std::size_t{kPoints});
  std::vector<double> zones, xs, ys;
  for (int n = 0; n < kPoints; ++n) {
    zones.push_back(n);
    xs.push_back(points[n].x);
    ys.push_back(points[n].y);
  }
  double spacing = 0, perDb = 0;
  EXPECT_LE(LineMisfit(zones, xs, &spacing), 1.5) << "the points are not evenly spaced";
  EXPECT_GT(spacing, 20);
  EXPECT_LE(LineMisfit(psnr, ys, &perDb), 2.0) << "the PSNR points are not where their figures are";
  EXPECT_LT(perDb, -2);

  // The SSIM curve at the same N: where it crosses each point's column, at the height of its
  // figure on a straight scale of its own.
  std::vector<double> ssimYs;
  for (int n = 0; n < kPoints; ++n) {
    const int x = static_cast<int>(std::lround(points[n].x));
    double sum = 0;
    int count = 0;
    for (int y = 0; InChart(shot, y); ++y) {
      if (Near(shot.pixel(x, y), kSsimColour)) {
        sum += y;
        ++count;
      }
    }
    ASSERT_GT(count, 0) << "no SSIM curve at N = " << n;
    ssimYs.push_back(sum / count);
  }
  double perUnit = 0;
  EXPECT_LE(LineMisfit(ssim, ssimYs, &perUnit), 2.0)
      << "the SSIM curve is not where its figures are";
  EXPECT_LT(perUnit, -100);

  // The black ring of the large marker around the point at the slider's N, and no other.
  for (int n = 0; n < kPoints; ++n) {
    int dark = 0;
    for (int dy = -10; dy <= 10; ++dy) {
      for (int dx = -10; dx <= 10; ++dx) {
        const zonal::TColor c =
            shot.pixel(static_cast<int>(points[n].x) + dx, static_cast<int>(points[n].y) + dy);
        dark += zonal::RedOf(c) < 64 && zonal::GreenOf(c) < 64 && zonal::BlueOf(c) < 64;
      }
    }
    if (n == kMarkedZone) {
      EXPECT_GT(dark, 10) << "no marker at N = " << n;
    } else {
      EXPECT_EQ(dark, 0) << "a marker at N = " << n;
    }
  }
}

}  // namespace
