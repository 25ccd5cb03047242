/*
 * Picks the chart's axes in steps that depend on each other: the rate axis's end, then its label
 * step, then the PSNR range of the points within that end. The marked row counts even above the
 * quality limit that holds for the curves.
 */
#include "colour/colour_chart_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zonal {

namespace {

constexpr int kLastRateQuality = 95;

}  // namespace

ColourChartScale ScaleColourChart(std::span<const std::vector<ColourRow>> curves,
                                  const ColourRow& marked) {
  ColourChartScale scale;
  double fastest = marked.bitsPerPixel;
  for (const std::vector<ColourRow>& curve : curves) {
    for (const ColourRow& row : curve) {
      if (row.quality <= kLastRateQuality) fastest = std::max(fastest, row.bitsPerPixel);
    }
  }
  scale.rateEnd = 32;
  for (const double e : {0.5, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 16.0, 24.0}) {
    if (fastest <= e) {
      scale.rateEnd = e;
      break;
    }
  }
  scale.rateStep = 4;
  // A fastest rate of 2.3 ends the axis at 3; 3 / 0.25 = 12 labels are too many, so the step is
  // 0.5.
  for (const double s : {0.25, 0.5, 1.0, 2.0}) {
    if (scale.rateEnd / s <= 8) {
      scale.rateStep = s;
      break;
    }
  }

  double lowest = std::numeric_limits<double>::infinity();
  double highest = -1;
  const auto take = [&](const ColourRow& row) {
    if (!std::isfinite(row.psnr) || row.bitsPerPixel > scale.rateEnd) return;
    lowest = std::min(lowest, row.psnr);
    highest = std::max(highest, row.psnr);
  };
  for (const std::vector<ColourRow>& curve : curves) {
    for (const ColourRow& row : curve) take(row);
  }
  take(marked);
  // A highest of 41.2 gives 5 · ⌈8.84⌉ = 45.
  scale.psnrTop = highest < 0 ? 60 : 5 * std::ceil((highest + 3) / 5);
  scale.psnrBottom =
      std::min(std::isfinite(lowest) ? 5 * std::floor(lowest / 5) : 0.0, scale.psnrTop - 10);
  return scale;
}

}  // namespace zonal
