// The method table's text: a header and one tab-separated row per method and parameter, as
// zonal-cli --compare and --sweep print them.
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "methods/methods.h"

namespace zonal {

std::string MethodFiguresHeader() {
  return "transform\tselect\tzone\tkept\tmse\tpsnr_db\tssim\tenergy\tposition_bits\n";
}

std::string MethodFiguresLine(const MethodFigures& f) {
  char zone[16] = "-";
  if (f.zone) std::snprintf(zone, sizeof zone, "%d", static_cast<int>(*f.zone));
  char psnr[32] = "inf";
  if (!std::isinf(f.psnr)) std::snprintf(psnr, sizeof psnr, "%.4f", f.psnr);
  char ssim[32] = "-";
  if (f.ssim) std::snprintf(ssim, sizeof ssim, "%.6f", *f.ssim);
  char line[256];
  std::snprintf(line, sizeof line, "%s\t%s\t%s\t%d\t%.6f\t%s\t%s\t%.6f\t%.2f\n",
                std::string(TransformName(f.method.transform)).c_str(),
                std::string(RuleName(f.method.rule)).c_str(), zone, f.kept, f.mse, psnr, ssim,
                f.energy, f.positionBits);
  return line;
}

std::string MethodTable(std::span<const MethodFigures> figures) {
  std::string table = MethodFiguresHeader();
  for (const MethodFigures& f : figures) table += MethodFiguresLine(f);
  return table;
}

}  // namespace zonal
