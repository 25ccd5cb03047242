// The page's Compare view, as the desktop's Compare window shows it, all but its chart
// (compare_chart.cpp): two pictures side by side, each a method's at K or a coder's at Q or B (or
// your own mask's), with their figures; "Same size"; and the texts zonal-cli --compare and --rd
// print. The figures come from compare_figures.h, worked out from the same 400 × 400 area the
// passes read and kept until the source changes.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "coding/area.h"
#include "coding/coders.h"
#include "coding/rd_table.h"
#include "coding/same_size.h"
#include "compare_figures.h"
#include "filter/dct.h"
#include "methods/methods.h"
#include "page_state.h"

namespace zonal::page::compare {
namespace {

using emscripten::val;
using zonal::MethodFigures;
using zonal::RdRow;
using zonal::Rule;
using zonal::Transform;

std::string Psnr(double psnr) {
  return std::isinf(psnr) ? std::string("∞") : Format("%.2f", psnr) + " dB";
}

std::string Rate(double bitsPerPixel) {
  return Format("%.4f", bitsPerPixel) + " bits per pixel";
}

// A picture's grey levels as RGBA in the page's view buffer; returns its address.
std::uintptr_t GreyPixels(const std::vector<std::uint8_t>& levels, int width, int height) {
  std::vector<std::uint8_t>& view = ThePage().view;
  view.assign(std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
              255);
  for (std::size_t p = 0; p < levels.size() && 4 * p + 3 < view.size(); ++p) {
    view[4 * p] = view[4 * p + 1] = view[4 * p + 2] = levels[p];
  }
  return reinterpret_cast<std::uintptr_t>(view.data());
}

// A method's figures under its picture: MSE and PSNR, SSIM and the energy kept, position bits.
val MethodFiguresLines(const MethodFigures& f) {
  val figures = val::array();
  figures.call<void>("push", "MSE " + Format("%.2f", f.mse) + ", PSNR " + Psnr(f.psnr));
  figures.call<void>("push", "SSIM " + (f.ssim ? Format("%.4f", *f.ssim) : "-") + ", energy kept " +
                                 Format("%.3f", 100.0 * f.energy) + " %");
  figures.call<void>("push", "position bits " + Format("%.2f", f.positionBits) + " per block");
  return figures;
}

// Where a coder starts when chosen: the default quality, or a budget of one bit per pixel (n²
// bits a block of n × n).
int DefaultParameter(zonal::Coder coder) {
  const int n = ThePage().blockSize;
  return coder == zonal::Coder::kAllocation ? n * n : zonal::kDefaultQuality;
}

// The rates of both pictures while both show a coder: "… bpp, left … bpp" (the right caption).
std::string RatesText() {
  const std::optional<RdRow>& left = SideRow(0);
  const std::optional<RdRow>& right = SideRow(1);
  if (!left || !right) return "";
  return Format("%.4f", right->bitsPerPixel) + " bpp, left " + Format("%.4f", left->bitsPerPixel) +
         " bpp";
}

// One of the two pictures (`side` 0 left, 1 right) for `choice`: {method: "dct zigzag"} at K = k
// (a zone rule keeps the largest zone whose count is at most K), {coder: "jpeg", parameter: Q}
// (or "libjpeg", or "allocation" with B), or {mask: true} (your own mask, while it is in use), as
// zonal-cli makes it. Returns {error, pixels, width,
// height, parameter (N, K, Q or B), caption, figures (lines), rates (the right caption when both
// show a coder, else "")}; the pixels are RGBA at that address until the next call.
val ComparePicture(int side, const val& choice, int k) {
  val out = val::object();
  std::vector<std::uint8_t> levels;
  int width = 0;
  int height = 0;
  const std::string error = Reported([&] {
    if (choice["coder"].isString()) {
      const auto coder = zonal::ParseCoder(choice["coder"].as<std::string>());
      if (!coder) throw std::invalid_argument("unknown coder");
      const int parameter =
          choice["parameter"].isNumber() ? choice["parameter"].as<int>() : DefaultParameter(*coder);
      // The coder's picture and its row of the rate table, as zonal-cli --coder makes them
      // (allocation at the page's block size, jpeg and libjpeg at 8 × 8).
      const zonal::CodingAnalysis& coding =
          *coder == zonal::Coder::kAllocation ? AllocationCoding() : Coding();
      const zonal::CodedArea coded =
          coding.Code({*coder, parameter, zonal::kAllCoefficients, false});
      const RdRow row = coding.Measure(std::string(zonal::CoderName(*coder)), parameter, coded);
      SideRow(side) = row;
      levels = coded.levels;
      width = coding.area().width;
      height = coding.area().height;
      // Allocation writes no file: its size is its bits, whole bytes.
      const std::uint64_t bytes = row.bytes ? *row.bytes : (coded.bits + 7) / 8;
      out.set("parameter", parameter);
      out.set("caption", Rate(row.bitsPerPixel));
      val figures = val::array();
      figures.call<void>("push", "MSE " + Format("%.2f", row.mse) + ", PSNR " + Psnr(row.psnr));
      figures.call<void>("push", "SSIM " + (row.ssim ? Format("%.4f", *row.ssim) : "-"));
      figures.call<void>("push", std::to_string(bytes) + " bytes, " + Rate(row.bitsPerPixel));
      out.set("figures", figures);
      return;
    }
    SideRow(side).reset();
    if (choice["mask"].isTrue()) {
      // Your own mask, whatever K: zonal-cli --transform T --select mask --mask HEX.
      const auto mask = ShownMask();
      if (!mask) throw std::invalid_argument("no mask of your own is in use");
      const zonal::AreaAnalysis& analysis = EightAnalysis(mask->first);
      levels = analysis.MaskResult(mask->second);
      width = analysis.width();
      height = analysis.height();
      const MethodFigures& f = MaskFigures(mask->first, mask->second);
      out.set("parameter", f.kept);
      out.set("caption", "K = " + std::to_string(f.kept) + ", your mask");
      out.set("figures", MethodFiguresLines(f));
      return;
    }
    const auto method = ParseMethod(choice["method"].as<std::string>());
    if (!method) throw std::invalid_argument("unknown method");
    std::string refusal;
    const zonal::AreaAnalysis* refused = Analysis(method->transform, &refusal);
    if (refused == nullptr) {
      // The KLT short of blocks at this size: a white picture and the core's reason.
      levels.assign(std::size_t{zonal::kPassArea} * zonal::kPassArea, 255);
      width = height = zonal::kPassArea;
      out.set("parameter", k);
      out.set("caption", "no picture at " + std::to_string(ThePage().blockSize) + " × " +
                             std::to_string(ThePage().blockSize));
      val figures = val::array();
      figures.call<void>("push", refusal);
      out.set("figures", figures);
      return;
    }
    const zonal::AreaAnalysis& analysis = *refused;
    const int n = analysis.blockSize();
    int parameter = std::clamp(k, 0, n * n);
    if (method->rule == Rule::kZone) {
      // The largest zone that keeps no more than K; none of them (N = −1) keeps nothing.
      const int kept = parameter;
      parameter = -1;
      const int largest =
          n == 8 ? analysis.basis().maxFrequency() : analysis.sizedBasis().maxFrequency();
      for (int zone = 0; zone <= largest; ++zone) {
        const int count =
            n == 8 ? analysis.basis().ZoneKept(zone) : analysis.sizedBasis().ZoneKept(zone);
        if (count <= kept) parameter = zone;
      }
    }
    levels = analysis.Result(method->rule, parameter);
    width = analysis.width();
    height = analysis.height();
    const MethodFigures f = analysis.Figures(method->rule, parameter);
    out.set("parameter", parameter);
    out.set("caption", method->rule == Rule::kZone
                           ? "N = " + std::to_string(parameter) + " keeps " + std::to_string(f.kept)
                           : "K = " + std::to_string(f.kept));
    out.set("figures", MethodFiguresLines(f));
  });
  out.set("error", error);
  out.set("width", width);
  out.set("height", height);
  out.set("pixels", GreyPixels(levels, width, height));
  out.set("rates", RatesText());
  return out;
}

// "Same size": the parameter of `coder` (the right picture's) whose bits per pixel come closest
// to the left picture's, the lower on a tie, as the desktop chooses it; -1 unless the left
// picture shows a coder.
int CompareSameSize(const std::string& coderName) {
  const std::optional<RdRow>& left = SideRow(0);
  const auto coder = zonal::ParseCoder(coderName);
  if (!left || !coder) return -1;
  const zonal::CodingAnalysis& coding =
      *coder == zonal::Coder::kAllocation ? AllocationCoding() : Coding();
  // Every budget at the page's block size, or every quality from the rate curve's rows.
  const bool allocation = *coder == zonal::Coder::kAllocation;
  const RateCurve curve = *coder == zonal::Coder::kJpeg ? RateCurve::kJpeg : RateCurve::kLibjpeg;
  const std::vector<zonal::RatePoint> rates =
      allocation ? zonal::AllocationRates(coding)
                 : zonal::RowRates(RateRows(curve, zonal::kDefaultQuality, false));
  return zonal::NearestRateParameter(rates, left->bitsPerPixel);
}

// What zonal-cli --compare --block n prints for the area: every method's sweep, in the table's
// order (a KLT refused at the size has no rows). Up to 8 × 8 the curves hold every parameter;
// past it the table's rows are made afresh.
std::string CompareText() {
  std::vector<MethodFigures> rows;
  const bool curvesAreFull = ThePage().blockSize <= 8;
  for (Transform t : zonal::kTransforms) {
    for (Rule r : zonal::kRules) {
      if (curvesAreFull) {
        const std::vector<MethodFigures>& sweep = Sweep({t, r}, true);
        rows.insert(rows.end(), sweep.begin(), sweep.end());
      } else if (const zonal::AreaAnalysis* analysis = Analysis(t)) {
        const std::vector<MethodFigures> sweep = analysis->Sweep(r);
        rows.insert(rows.end(), sweep.begin(), sweep.end());
      }
    }
  }
  return zonal::MethodTable(rows);
}

// What zonal-cli --rd --block n --quality Q prints for the area, from the curves' rows.
std::string CompareRdText(int quality) {
  quality = std::clamp(quality, zonal::kMinQuality, zonal::kMaxQuality);
  std::vector<RdRow> table;
  for (RateCurve curve : kRateCurves) {
    const std::vector<RdRow>& rows = RateRows(curve, quality, true);
    table.insert(table.end(), rows.begin(), rows.end());
  }
  return zonal::RdTableText(table);
}

// What zonal-cli --block-sweep --select `rule` --fraction 1/`d` prints for the area.
std::string CompareBlockSweepText(const std::string& rule, int d) {
  const auto r = zonal::ParseRule(rule);
  if (!r || (d != 2 && d != 4 && d != 8 && d != 16)) return "";
  return zonal::BlockSweepTable(BlockRows(*r, d));
}

// K that follows the slider: the count of coefficients its zone N keeps at the page's block size.
int KeptCount(int n) {
  const int size = ThePage().blockSize;
  if (size == 8) return zonal::KeptCoefficients(n);
  return zonal::SizedBasis::Fixed(zonal::Transform::kDct, size).ZoneKept(n);
}

}  // namespace
}  // namespace zonal::page::compare

EMSCRIPTEN_BINDINGS(zonal_compare) {
  emscripten::function("comparePicture", &zonal::page::compare::ComparePicture);
  emscripten::function("compareSameSize", &zonal::page::compare::CompareSameSize);
  emscripten::function("compareText", &zonal::page::compare::CompareText);
  emscripten::function("compareRdText", &zonal::page::compare::CompareRdText);
  emscripten::function("keptCount", &zonal::page::compare::KeptCount);
  emscripten::function("compareBlockSweepText", &zonal::page::compare::CompareBlockSweepText);
}
