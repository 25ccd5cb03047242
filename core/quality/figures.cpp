/*
 * Collects error and similarity totals while a pass hands over its rows, then turns them into one
 * record per zone and prints records as tab-separated text. The sweep repeats this for each zone,
 * reading the figures only after the pass has run.
 */
#include "quality/figures.h"

#include <cmath>
#include <cstdio>

#include "filter/dct.h"
#include "filter/pass.h"

namespace zonal {

ZoneFigures QualityFigures::figures(std::int32_t zone) const {
  ZoneFigures f;
  f.zone = zone;
  f.kept = KeptCoefficients(zone);
  f.mse = errors_.meanSquaredError();
  f.psnr = PeakSignalToNoise(f.mse);
  // Otherwise value() would be NaN; left empty, the field prints as "-".
  if (similarity_.defined()) f.ssim = similarity_.value();
  return f;
}

std::string FiguresHeader() {
  return "zone\tkept\tmse\tpsnr_db\tssim\n";
}

std::string FiguresLine(const ZoneFigures& figures) {
  char psnr[32] = "inf";
  // The C library may print infinity as "inf" or "infinity", so the text is fixed beforehand.
  if (!std::isinf(figures.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", figures.psnr);
  char ssim[32] = "-";
  if (figures.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *figures.ssim);
  char line[160];
  std::snprintf(line, sizeof line, "%d\t%d\t%.6f\t%s\t%s\n", static_cast<int>(figures.zone),
                figures.kept, figures.mse, psnr, ssim);
  return line;
}

std::string FiguresTable(std::span<const ZoneFigures> figures) {
  std::string table = FiguresHeader();
  for (const ZoneFigures& f : figures) table += FiguresLine(f);
  return table;
}

namespace {
struct NoProgress : ProgressIndicator {
  void Step() override {}
};
}  // namespace

std::vector<ZoneFigures> AreaSweep(const Picture& source) {
  std::vector<ZoneFigures> all;
  NoProgress progress;
  for (std::int32_t zone = kSweepFirst; zone <= kSweepLast; ++zone) {
    // Fresh for each zone: the similarity totals only grow, so reuse would blend zones.
    QualityFigures figures;
    RunAreaPass(source, zone, figures, progress);
    all.push_back(figures.figures(zone));
  }
  return all;
}

}  // namespace zonal
