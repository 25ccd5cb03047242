// The page's Compare chart, as the desktop's Compare window draws it: a figure against K (PSNR,
// SSIM, the share of energy lost on a logarithmic axis) for the methods ticked, with your own
// mask, while it is in use, as a star at its K; or against bits per pixel (PSNR, SSIM) for the
// coders' rate curves. The figures come from compare_figures.h; the script only lays out what it
// is given.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "coding/coders.h"
#include "compare_figures.h"
#include "filter/dct.h"
#include "page_state.h"

namespace zonal::page::compare {
namespace {

using emscripten::val;
using zonal::Method;
using zonal::MethodFigures;
using zonal::RdRow;
using zonal::Rule;
using zonal::Transform;

// What the chart shows: against K, against bits per pixel (the rate figures), or against the block
// size (the RMS error and the coding gain).
enum class Figure { kPsnr, kSsim, kEnergyLost, kPsnrRate, kSsimRate, kErrorBlock, kGainBlock };

// Losses of energy below this are what rounding leaves of nothing: drawn at the bottom, as 0.
constexpr double kNoLoss = 1e-10;

// A colour per transform and a line per rule, so that a curve reads as both (the desktop's).
const char* TransformColour(Transform transform) {
  switch (transform) {
    case Transform::kDct:
      return "#1f5fbf";
    case Transform::kDft:
      return "#d06010";
    case Transform::kWht:
      return "#2a8f3a";
    case Transform::kHaar:
      return "#a03cb4";
    case Transform::kKlt:
      break;
  }
  return "#404040";
}

// Qt's dash line (4 on, 2 off) and dot line (1 on, 2 off), in units of the line's width.
constexpr double kWidth = 2;
constexpr double kDottedWidth = 2.5;
const std::string kDash = Format("%g ", 4 * kWidth) + Format("%g", 2 * kWidth);
const std::string kDot = Format("%g ", kDottedWidth) + Format("%g", 2 * kDottedWidth);

val Series(const std::string& name, const char* colour, double width, const std::string& dash,
           bool pointsShown) {
  val series = val::object();
  series.set("name", name);
  series.set("colour", std::string(colour));
  series.set("width", width);
  series.set("dash", dash);
  series.set("pointsShown", pointsShown);
  return series;
}

// An axis from `low` to `high`, linear or logarithmic: where a value lies along it, 0 … 1.
struct Axis {
  double low = 0;
  double high = 1;
  bool logarithmic = false;
  double At(double value) const {
    if (logarithmic) {
      return (std::log10(value) - std::log10(low)) / (std::log10(high) - std::log10(low));
    }
    return (value - low) / (high - low);
  }
};

val Tick(const Axis& axis, double value, const std::string& label) {
  val tick = val::object();
  tick.set("at", axis.At(value));
  tick.set("label", label);
  return tick;
}

// The value axis of a PSNR or an SSIM figure: PSNR from 0 dB to `top` in steps of 10; SSIM from
// the tenth below the lowest value shown (0.9 at most) up to 1, in steps of 0.1.
Axis MeasureAxis(bool ssim, double lowestSsim, double top, val& ticks, std::string& title) {
  Axis axis;
  if (ssim) {
    axis.low = std::min(0.9, std::floor(lowestSsim * 10) / 10);
    axis.high = 1.0;
    const long count = std::lround((1.0 - axis.low) * 10) + 1;
    for (long i = 0; i < count; ++i) {
      const double value = axis.low + (axis.high - axis.low) * double(i) / double(count - 1);
      ticks.call<void>("push", Tick(axis, value, Format("%.2f", value)));
    }
    title = "SSIM";
  } else {
    axis.low = 0;
    axis.high = top;
    for (int i = 0; i <= static_cast<int>(top / 10); ++i) {
      ticks.call<void>("push", Tick(axis, 10.0 * i, Format("%.0f", 10.0 * i)));
    }
    title = "PSNR (dB)";
  }
  return axis;
}

val Point(const Axis& x, const Axis& y, double xValue, double value, double plotted) {
  val point = val::array();
  point.call<void>("push", xValue);
  point.call<void>("push", value);
  point.call<void>("push", x.At(xValue));
  point.call<void>("push", y.At(plotted));
  return point;
}

// What the page asks a chart for: the figure, the curves ticked, the zone curve's quality, the
// rate axis's end, K and the slider's N; for the figures against block size the rule and the
// share kept, 1/d.
struct ChartRequest {
  Figure figure = Figure::kPsnr;
  Rule blockRule = Rule::kVariance;
  int share = 4;
  std::vector<Method> methods;
  std::vector<RateCurve> rates;
  int quality = zonal::kDefaultQuality;
  double rateEnd = 2.0;
  int k = 0;
  int zone = 0;
};

ChartRequest ReadRequest(const val& request) {
  ChartRequest out;
  const std::string figure = request["figure"].as<std::string>();
  out.figure = figure == "ssim"          ? Figure::kSsim
               : figure == "energy"      ? Figure::kEnergyLost
               : figure == "psnr-rate"   ? Figure::kPsnrRate
               : figure == "ssim-rate"   ? Figure::kSsimRate
               : figure == "error-block" ? Figure::kErrorBlock
               : figure == "gain-block"  ? Figure::kGainBlock
                                         : Figure::kPsnr;
  if (request["blockRule"].isString()) {
    const auto rule = zonal::ParseRule(request["blockRule"].as<std::string>());
    if (rule == Rule::kZigzag || rule == Rule::kVariance || rule == Rule::kLargest) {
      out.blockRule = *rule;
    }
  }
  if (request["share"].isNumber()) {
    const int d = request["share"].as<int>();
    if (d == 2 || d == 4 || d == 8 || d == 16) out.share = d;
  }
  // Drawn in the method table's order and the rate table's, whatever order they come in.
  const std::vector<std::string> methods =
      emscripten::vecFromJSArray<std::string>(request["methods"]);
  for (Transform t : zonal::kTransforms) {
    for (Rule r : zonal::kRules) {
      if (std::find(methods.begin(), methods.end(), MethodName({t, r})) != methods.end()) {
        out.methods.push_back({t, r});
      }
    }
  }
  const std::vector<std::string> rates = emscripten::vecFromJSArray<std::string>(request["rates"]);
  for (RateCurve curve : kRateCurves) {
    for (const std::string& name : rates) {
      if (ParseRateCurve(name) == curve) {
        out.rates.push_back(curve);
        break;
      }
    }
  }
  out.quality = std::clamp(request["quality"].as<int>(), zonal::kMinQuality, zonal::kMaxQuality);
  const double end = request["rateEnd"].as<double>();
  out.rateEnd = std::isfinite(end) ? std::clamp(end, 0.25, 16.0) : 2.0;
  const int n = ThePage().blockSize;
  out.k = std::clamp(request["k"].as<int>(), 0, n * n);
  out.zone = request["zone"].as<int>();
  return out;
}

// Where the legend goes: each figure leaves a corner of the plot empty. PSNR climbs slowly until
// its jump to ∞ at 64, leaving the top left; SSIM rises to near 1 within a few coefficients,
// leaving the bottom right; the loss falls, leaving the bottom left; against bits per pixel both
// figures rise steeply, then level off, leaving the bottom right.
// Against block size both axes start at 0, far below the curves: the error falls from its highest
// at 2 × 2, leaving the bottom left empty; the gain rises, leaving the bottom right.
std::string LegendCorner(Figure figure) {
  const bool rate = figure == Figure::kPsnrRate || figure == Figure::kSsimRate;
  const bool left = figure != Figure::kSsim && !rate && figure != Figure::kGainBlock;
  const bool top = figure == Figure::kPsnr;
  return std::string(top ? "top" : "bottom") + (left ? "-left" : "-right");
}

val RateChart(const ChartRequest& request) {
  const bool ssim = request.figure == Figure::kSsimRate;
  double highest = -1;
  double lowestSsim = 1;
  for (RateCurve curve : request.rates) {
    for (const RdRow& row : RateRows(curve, request.quality, ssim)) {
      if (std::isfinite(row.psnr)) highest = std::max(highest, row.psnr);
      if (row.ssim) lowestSsim = std::min(lowestSsim, *row.ssim);
    }
  }
  const double top = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);

  val out = val::object();
  const Axis x{0, request.rateEnd, false};
  val xTicks = val::array();
  for (int i = 0; i <= 8; ++i) {
    const double value = request.rateEnd * i / 8;
    xTicks.call<void>("push", Tick(x, value, Format("%.2f", value)));
  }
  val yTicks = val::array();
  std::string yTitle;
  const Axis y = MeasureAxis(ssim, lowestSsim, top, yTicks, yTitle);

  val series = val::array();
  val marks = val::array();
  for (RateCurve curve : request.rates) {
    static constexpr const char* kColours[] = {"#1f5fbf", "#20a0c0", "#d06010", "#2a8f3a"};
    val s = Series(RateCurveName(curve, request.quality), kColours[static_cast<int>(curve)], kWidth,
                   curve == RateCurve::kLibjpeg ? kDash : "", curve == RateCurve::kZone);
    s.set("id", RateCurveId(curve));
    val points = val::array();
    const std::vector<RdRow>& rows = RateRows(curve, request.quality, ssim);
    for (const RdRow& row : rows) {
      if (ssim && !row.ssim) continue;
      const double value = ssim ? *row.ssim : row.psnr;
      const double plotted = ssim ? *row.ssim : (std::isinf(row.psnr) ? top : row.psnr);
      points.call<void>("push", Point(x, y, row.bitsPerPixel, value, plotted));
    }
    s.set("points", points);
    series.call<void>("push", s);
    // The jpeg curves' points at Q (the quality's row, Q − 1) and the zone curve's at N.
    if (curve != RateCurve::kAllocation) {
      const int at =
          curve == RateCurve::kZone ? request.zone : request.quality - zonal::kMinQuality;
      if (at >= 0 && at < static_cast<int>(points["length"].as<int>())) {
        marks.call<void>("push", points[at]);
      }
    }
  }
  out.set("title", "Marked: jpeg at Q = " + std::to_string(request.quality) +
                       ", zone N = " + std::to_string(request.zone));
  out.set("xTitle", std::string("Bits per pixel"));
  out.set("xTicks", xTicks);
  out.set("xMinor", val::array());
  out.set("yTitle", yTitle);
  out.set("yTicks", yTicks);
  out.set("series", series);
  out.set("edge", val::array());
  out.set("marks", marks);
  out.set("mask", val::null());
  out.set("marker", val::null());
  out.set("legend", LegendCorner(request.figure));
  return out;
}

// The chart for `request` ({figure, methods, rates, quality, rateEnd, k, zone}): its title, axes
// (titles, and ticks each at a place 0 … 1 along the axis with its label), and each curve's name,
// colour, line and points [x, value, place across, place up] (value the figure as the table has
// it: PSNR (∞ for none), SSIM or the energy lost; placed at the axis' edge when off it), the
// points off the scale with their labels (∞ at the top, 0 at the bottom), K's dashed line, the
// marked points of a rate figure, and the corner the legend goes in.
// The figures against block size: the RMS error in grey levels (√MSE) or the coding gain in dB,
// against n = 2 … 32 on a log₂ axis, a curve per transform, each point a row of zonal-cli
// --block-sweep; a KLT row short of blocks has no point; the page's block size marked.
val BlockChart(const ChartRequest& request) {
  const bool gain = request.figure == Figure::kGainBlock;
  const std::vector<zonal::BlockSweepRow>& rows = BlockRows(request.blockRule, request.share);
  const auto valueOf = [gain](const zonal::BlockSweepRow& row) {
    return gain ? row.codingGain : std::sqrt(row.mse);
  };
  double highest = 0;
  for (const zonal::BlockSweepRow& row : rows) {
    if (row.measured && std::isfinite(valueOf(row))) highest = std::max(highest, valueOf(row));
  }
  const double step = gain ? 2.0 : highest > 20 ? 5.0 : highest > 8 ? 2.0 : 1.0;
  const double top = std::max(step, step * std::ceil((highest + step / 2) / step));
  // log₂ n from a little below 2 to a little above 32.
  struct Log2Axis {
    double At(double n) const {
      return (std::log2(n) - std::log2(1.7)) / (std::log2(38.0) - std::log2(1.7));
    }
  } x;
  const Axis y{0, top, false};
  val xTicks = val::array();
  for (int n : zonal::kBlockSizes) {
    val tick = val::object();
    tick.set("at", x.At(n));
    tick.set("label", std::to_string(n));
    xTicks.call<void>("push", tick);
  }
  val yTicks = val::array();
  for (int i = 0; i <= static_cast<int>(std::lround(top / step)); ++i) {
    yTicks.call<void>("push", Tick(y, step * i, Format("%.0f", step * i)));
  }
  val series = val::array();
  std::vector<double> edge;
  for (Transform t : zonal::kTransforms) {
    val s = Series(std::string(zonal::TransformName(t)), TransformColour(t), kWidth, "", true);
    s.set("id", std::string(zonal::TransformName(t)));
    val points = val::array();
    for (const zonal::BlockSweepRow& row : rows) {
      if (row.transform != t || !row.measured) continue;
      const double value = valueOf(row);
      const double plotted = std::isinf(value) ? top : value;
      if (std::isinf(value) && std::find(edge.begin(), edge.end(), row.block) == edge.end()) {
        edge.push_back(row.block);
      }
      val point = val::array();
      point.call<void>("push", row.block);
      point.call<void>("push", value);
      point.call<void>("push", x.At(row.block));
      point.call<void>("push", y.At(plotted));
      points.call<void>("push", point);
    }
    s.set("points", points);
    series.call<void>("push", s);
  }
  val edgePoints = val::array();
  for (std::size_t i = 0; i < edge.size(); ++i) {
    val point = val::object();
    point.set("x", x.At(edge[i]));
    point.set("y", y.At(top));
    point.set("label", std::string(i == 0 ? "∞" : ""));
    edgePoints.call<void>("push", point);
  }
  val out = val::object();
  out.set("title", "K = 1/" + std::to_string(request.share) +
                       " of each block's n² coefficients, by " +
                       std::string(zonal::RuleName(request.blockRule)));
  out.set("xTitle", std::string("Block size n, n × n pixels (log scale)"));
  out.set("xTicks", xTicks);
  out.set("xMinor", val::array());
  out.set("yTitle", std::string(gain ? "Coding gain (dB)" : "RMS error (grey levels)"));
  out.set("yTicks", yTicks);
  out.set("series", series);
  out.set("edge", edgePoints);
  out.set("marks", val::array());
  out.set("mask", val::null());
  out.set("marker", x.At(ThePage().blockSize));
  out.set("legend", LegendCorner(request.figure));
  return out;
}

val CompareChart(const val& input) {
  const ChartRequest request = ReadRequest(input);
  if (request.figure == Figure::kPsnrRate || request.figure == Figure::kSsimRate)
    return RateChart(request);
  if (request.figure == Figure::kErrorBlock || request.figure == Figure::kGainBlock)
    return BlockChart(request);

  // The figures first: the axes' ranges depend on them.
  const bool ssim = request.figure == Figure::kSsim;
  double highest = -1;
  double lowestSsim = 1;
  double leastLoss = 1;
  // Your own mask is of 8 × 8 blocks: its point only on the 8 × 8 figures.
  const auto mask = ThePage().blockSize == 8 ? ShownMask() : std::nullopt;
  const MethodFigures* maskFigures = mask ? &MaskFigures(mask->first, mask->second) : nullptr;
  const auto include = [&](const MethodFigures& f) {
    if (std::isfinite(f.psnr)) highest = std::max(highest, f.psnr);
    if (f.ssim) lowestSsim = std::min(lowestSsim, *f.ssim);
    const double lost = 1.0 - f.energy;
    if (lost >= kNoLoss) leastLoss = std::min(leastLoss, lost);
  };
  for (const Method& m : request.methods) {
    for (const MethodFigures& f : Sweep(m, ssim)) include(f);
  }
  if (maskFigures != nullptr) include(*maskFigures);
  // Room above the highest finite PSNR for the infinite ones and their label, and a decade below
  // the least loss for the losses of zero.
  const double top = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);
  const double bottom = std::pow(10.0, std::floor(std::log10(leastLoss)) - 1);

  val out = val::object();
  // K runs to n²: a tick at each eighth of it (each count for the small blocks), a minor one
  // between from 8 × 8 up.
  const int n = ThePage().blockSize;
  const int count = n * n;
  const Axis x{0, double(count), false};
  val xTicks = val::array();
  val xMinor = val::array();
  const int tick = std::max(1, count / 8);
  for (int k = 0; k <= count; k += tick) xTicks.call<void>("push", Tick(x, k, std::to_string(k)));
  if (count >= 64) {
    for (int k = tick / 2; k < count; k += tick) xMinor.call<void>("push", x.At(k));
  }
  val yTicks = val::array();
  std::string yTitle;
  Axis y;
  if (request.figure == Figure::kEnergyLost) {
    y = {bottom, 1, true};
    for (double e = std::floor(std::log10(bottom)); e <= 0; ++e) {
      const double value = std::pow(10.0, e);
      yTicks.call<void>("push", Tick(y, value, Format("%g", value)));
    }
    yTitle = "Energy lost, 1 − kept share";
  } else {
    y = MeasureAxis(ssim, lowestSsim, top, yTicks, yTitle);
  }

  val series = val::array();
  // An infinite PSNR at the top, labelled "∞"; a loss of nothing at the bottom, labelled "0". The
  // curves meet there, often at several K in a row: the label goes on the first point only.
  std::vector<int> edge;
  // The figure's value of `f` and where it is drawn; true when that is off the scale.
  const auto place = [&](const MethodFigures& f, double& value, double& plotted) {
    const double lost = 1.0 - f.energy;
    value = f.psnr;
    plotted = std::isinf(f.psnr) ? top : f.psnr;
    if (request.figure == Figure::kSsim) {
      value = plotted = *f.ssim;
      return false;
    }
    if (request.figure == Figure::kEnergyLost) {
      value = lost;
      plotted = lost < kNoLoss ? bottom : lost;
      return lost < kNoLoss;
    }
    return std::isinf(f.psnr);
  };
  for (const Method& m : request.methods) {
    const double width = m.rule == Rule::kLargest ? kDottedWidth : kWidth;
    const std::string dash = m.rule == Rule::kVariance  ? kDash
                             : m.rule == Rule::kLargest ? kDot
                                                        : "";
    // The zone's points are few and uneven (K = 1, 3, 6, 10 …): each is shown.
    val s = Series(MethodName(m), TransformColour(m.transform), width, dash, m.rule == Rule::kZone);
    s.set("id", MethodName(m));
    val points = val::array();
    for (const MethodFigures& f : Sweep(m, ssim)) {
      if (ssim && !f.ssim) continue;
      double value = 0;
      double plotted = 0;
      const bool offScale = place(f, value, plotted);
      points.call<void>("push", Point(x, y, f.kept, value, plotted));
      if (offScale && std::find(edge.begin(), edge.end(), f.kept) == edge.end()) {
        edge.push_back(f.kept);
      }
    }
    s.set("points", points);
    series.call<void>("push", s);
  }
  // Your own mask: one point at its K, a star in its transform's colour.
  val maskPoint = val::null();
  if (maskFigures != nullptr && (!ssim || maskFigures->ssim)) {
    double value = 0;
    double plotted = 0;
    const bool offScale = place(*maskFigures, value, plotted);
    maskPoint = val::object();
    maskPoint.set("name", "your mask (" + std::string(zonal::TransformName(mask->first)) + ")");
    maskPoint.set("colour", std::string(TransformColour(mask->first)));
    maskPoint.set("point", Point(x, y, maskFigures->kept, value, plotted));
    if (offScale && std::find(edge.begin(), edge.end(), maskFigures->kept) == edge.end()) {
      edge.push_back(maskFigures->kept);
    }
  }
  std::sort(edge.begin(), edge.end());
  val edgePoints = val::array();
  const double edgeAt = request.figure == Figure::kEnergyLost ? y.At(bottom) : y.At(top);
  for (std::size_t i = 0; i < edge.size(); ++i) {
    val point = val::object();
    point.set("x", x.At(edge[i]));
    point.set("y", edgeAt);
    // As a std::string, which reaches the script as UTF-8 (a bare C string would not).
    point.set("label",
              std::string(i == 0 ? (request.figure == Figure::kEnergyLost ? "0" : "∞") : ""));
    edgePoints.call<void>("push", point);
  }
  out.set("title", "K = " + std::to_string(request.k) + " coefficients kept per block");
  out.set("xTitle",
          "K, coefficients kept per " + std::to_string(n) + " × " + std::to_string(n) + " block");
  out.set("xTicks", xTicks);
  out.set("xMinor", xMinor);
  out.set("yTitle", yTitle);
  out.set("yTicks", yTicks);
  out.set("series", series);
  out.set("edge", edgePoints);
  out.set("marks", val::array());
  out.set("mask", maskPoint);
  out.set("marker", x.At(request.k));
  out.set("legend", LegendCorner(request.figure));
  return out;
}

}  // namespace
}  // namespace zonal::page::compare

EMSCRIPTEN_BINDINGS(zonal_compare_chart) {
  emscripten::function("compareChart", &zonal::page::compare::CompareChart);
}
