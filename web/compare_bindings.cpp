// The page's Compare view, as the desktop's Compare window shows it: a chart of a figure against
// K (PSNR, SSIM, the share of energy lost on a logarithmic axis) for the methods ticked, or
// against bits per pixel (PSNR, SSIM) for the coders' rate curves; two pictures side by side,
// each a method's at K or a coder's at Q or B (or your own mask's), with their figures; your own
// mask, while it is in use, as a star at its K on the figures against K; "Same size"; and the texts
// zonal-cli --compare and --rd print. Everything is worked out here from the core, from the same
// 400 × 400 area the passes read (luma when "Luma" is on), and kept until the source changes: the
// script only lays out what it is given.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coding/area.h"
#include "coding/coders.h"
#include "coding/rd_table.h"
#include "coding/same_size.h"
#include "filter/dct.h"
#include "methods/methods.h"
#include "page_state.h"

namespace zonal::page {
namespace {

using emscripten::val;
using zonal::Method;
using zonal::MethodFigures;
using zonal::RdRow;
using zonal::Rule;
using zonal::Transform;

// What the chart shows: against K, or against bits per pixel (the rate figures).
enum class Figure { kPsnr, kSsim, kEnergyLost, kPsnrRate, kSsimRate };

// The curves of the rate figures: the rows of zonal-cli --rd's table, coder by coder (kZone is
// jpeg at a chosen quality keeping the zone u + v ≤ N, N = 0 … 14).
using RateCurve = zonal::RdCurve;
constexpr auto kRateCurves = zonal::kRdCurves;

// Losses of energy below this are what rounding leaves of nothing: drawn at the bottom, as 0.
constexpr double kNoLoss = 1e-10;

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string MethodName(Method method) {
  return std::string(zonal::TransformName(method.transform)) + " " +
         std::string(zonal::RuleName(method.rule));
}

std::optional<Method> ParseMethod(const std::string& name) {
  const std::size_t space = name.find(' ');
  if (space == std::string::npos) return std::nullopt;
  const auto transform = zonal::ParseTransform(name.substr(0, space));
  const auto rule = zonal::ParseRule(name.substr(space + 1));
  if (!transform || !rule) return std::nullopt;
  return Method{*transform, *rule};
}

std::string RateCurveName(RateCurve curve, int zoneQuality) {
  switch (curve) {
    case RateCurve::kJpeg:
      return "jpeg";
    case RateCurve::kLibjpeg:
      return "libjpeg";
    case RateCurve::kAllocation:
      return "allocation";
    case RateCurve::kZone:
      break;
  }
  return "zone N at quality " + std::to_string(zoneQuality);
}

// "jpeg", "libjpeg", "allocation", "zone": how the script names a curve (the rows' coder).
std::string RateCurveId(RateCurve curve) {
  return curve == RateCurve::kZone ? "zone" : RateCurveName(curve, 0);
}

std::optional<RateCurve> ParseRateCurve(const std::string& name) {
  for (RateCurve curve : kRateCurves) {
    if (name == RateCurveId(curve)) return curve;
  }
  return std::nullopt;
}

// ----- What is worked out from the source, kept until it changes -----

struct SweepFigures {
  std::vector<MethodFigures> figures;
  bool ssim = false;  // whether they hold their SSIM
};

struct RateFigures {
  std::vector<RdRow> rows;
  bool ssim = false;
};

struct CompareData {
  std::uint64_t version = 0;  // the page's source version these are of
  std::array<std::unique_ptr<zonal::AreaAnalysis>, zonal::kTransforms.size()> analyses;
  std::map<std::pair<int, int>, SweepFigures> sweeps;  // by transform and rule
  std::map<std::pair<int, int>, RateFigures> rates;    // by curve and zone quality
  // Each picture's row of the rate table while it shows a coder (for the rates and Same size).
  std::array<std::optional<RdRow>, 2> sides;
  // Your own mask's figures, for the transform and mask they were worked out for.
  std::optional<std::pair<Transform, std::uint64_t>> maskOf;
  MethodFigures maskFigures;
};

CompareData& Data() {
  static CompareData data;
  const Page& page = ThePage();
  if (data.version != page.version) {
    data = CompareData();
    data.version = page.version;
  }
  return data;
}

const zonal::AreaAnalysis& Analysis(Transform transform) {
  auto& analysis = Data().analyses[static_cast<std::size_t>(transform)];
  if (!analysis) analysis = std::make_unique<zonal::AreaAnalysis>(ThePage().source, transform);
  return *analysis;
}

// Your own mask while it is in use (the page's rule is the mask, no coder chosen): its transform
// and bits.
std::optional<std::pair<Transform, std::uint64_t>> ShownMask() {
  const Page& page = ThePage();
  if (page.method.rule != Rule::kMask || page.coder) return std::nullopt;
  return std::pair{page.method.transform, page.mask};
}

// Its figures, as zonal-cli --transform T --select mask --mask HEX --report gives them.
const MethodFigures& MaskFigures(Transform transform, std::uint64_t mask) {
  CompareData& data = Data();
  const std::pair<Transform, std::uint64_t> key{transform, mask};
  if (data.maskOf != key) {
    data.maskFigures = Analysis(transform).MaskFigures(mask);
    data.maskOf = key;
  }
  return data.maskFigures;
}

// A method's figures at every parameter, as the method table lists them; without `ssim` they may
// lack their SSIM, which costs as much as the rest.
const std::vector<MethodFigures>& Sweep(Method method, bool ssim) {
  SweepFigures& sweep =
      Data().sweeps[{static_cast<int>(method.transform), static_cast<int>(method.rule)}];
  if (sweep.figures.empty() || (ssim && !sweep.ssim)) {
    sweep.figures = Analysis(method.transform).Sweep(method.rule, nullptr, ssim);
    sweep.ssim = ssim;
  }
  return sweep.figures;
}

const zonal::CodingAnalysis& Coding() {
  Page& page = ThePage();
  // The coders' view of the same area: what zonal-cli --coder and --rd read.
  if (!page.coding) page.coding.emplace(zonal::ReadArea(page.source, false));
  return *page.coding;
}

// A rate curve's rows, in the table's order, as zonal-cli --rd and the desktop's Compare window
// work them out (CodingAnalysis::CurveRows); `zoneQuality` counts for kZone only. Without `ssim`
// they may lack their SSIM, which is worked out only when asked for.
const std::vector<RdRow>& RateRows(RateCurve curve, int zoneQuality, bool ssim) {
  const int quality = curve == RateCurve::kZone ? zoneQuality : 0;
  RateFigures& figures = Data().rates[{static_cast<int>(curve), quality}];
  if (figures.rows.empty() || (ssim && !figures.ssim)) {
    figures.rows = Coding().CurveRows(curve, zoneQuality, false, ssim);
    figures.ssim = ssim;
  }
  return figures.rows;
}

// ----- The chart -----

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
// rate axis's end, K and the slider's N.
struct ChartRequest {
  Figure figure = Figure::kPsnr;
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
  out.figure = figure == "ssim"        ? Figure::kSsim
               : figure == "energy"    ? Figure::kEnergyLost
               : figure == "psnr-rate" ? Figure::kPsnrRate
               : figure == "ssim-rate" ? Figure::kSsimRate
                                       : Figure::kPsnr;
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
  out.k = std::clamp(request["k"].as<int>(), 0, zonal::kCoefficientCount);
  out.zone = request["zone"].as<int>();
  return out;
}

// Where the legend goes: each figure leaves a corner of the plot empty. PSNR climbs slowly until
// its jump to ∞ at 64, leaving the top left; SSIM rises to near 1 within a few coefficients,
// leaving the bottom right; the loss falls, leaving the bottom left; against bits per pixel both
// figures rise steeply, then level off, leaving the bottom right.
std::string LegendCorner(Figure figure) {
  const bool rate = figure == Figure::kPsnrRate || figure == Figure::kSsimRate;
  const bool left = figure != Figure::kSsim && !rate;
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
val CompareChart(const val& input) {
  const ChartRequest request = ReadRequest(input);
  if (request.figure == Figure::kPsnrRate || request.figure == Figure::kSsimRate)
    return RateChart(request);

  // The figures first: the axes' ranges depend on them.
  const bool ssim = request.figure == Figure::kSsim;
  double highest = -1;
  double lowestSsim = 1;
  double leastLoss = 1;
  const auto mask = ShownMask();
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
  const Axis x{0, double(zonal::kCoefficientCount), false};
  val xTicks = val::array();
  val xMinor = val::array();
  for (int k = 0; k <= zonal::kCoefficientCount; k += 4) {
    if (k % 8 == 0) {
      xTicks.call<void>("push", Tick(x, k, std::to_string(k)));
    } else {
      xMinor.call<void>("push", x.At(k));
    }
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
  out.set("xTitle", std::string("K, coefficients kept per 8 × 8 block"));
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

// ----- The pictures -----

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

// Where a coder starts when chosen: the default quality, or a budget of one bit per pixel.
int DefaultParameter(zonal::Coder coder) {
  return coder == zonal::Coder::kAllocation ? 64 : zonal::kDefaultQuality;
}

// The rates of both pictures while both show a coder: "… bpp, left … bpp" (the right caption).
std::string RatesText() {
  const auto& sides = Data().sides;
  if (!sides[0] || !sides[1]) return "";
  return Format("%.4f", sides[1]->bitsPerPixel) + " bpp, left " +
         Format("%.4f", sides[0]->bitsPerPixel) + " bpp";
}

// One of the two pictures (`side` 0 left, 1 right) for `choice`: {method: "dct zigzag"} at K = k
// (a zone rule keeps the largest zone whose count is at most K), {coder: "jpeg", parameter: Q}
// (or "libjpeg", or "allocation" with B), or {mask: true} (your own mask, while it is in use), as
// zonal-cli makes it. Returns {error, pixels, width,
// height, parameter (N, K, Q or B), caption, figures (lines), rates (the right caption when both
// show a coder, else "")}; the pixels are RGBA at that address until the next call.
val ComparePicture(int side, const val& choice, int k) {
  const std::size_t at = side == 0 ? 0 : 1;
  val out = val::object();
  std::vector<std::uint8_t> levels;
  int width = 0;
  int height = 0;
  const std::string error = Reported([&] {
    CompareData& data = Data();
    if (choice["coder"].isString()) {
      const auto coder = zonal::ParseCoder(choice["coder"].as<std::string>());
      if (!coder) throw std::invalid_argument("unknown coder");
      const int parameter =
          choice["parameter"].isNumber() ? choice["parameter"].as<int>() : DefaultParameter(*coder);
      // The coder's picture and its row of the rate table, as zonal-cli --coder makes them.
      const zonal::CodingAnalysis& coding = Coding();
      const zonal::CodedArea coded =
          coding.Code({*coder, parameter, zonal::kAllCoefficients, false});
      const RdRow row = coding.Measure(std::string(zonal::CoderName(*coder)), parameter, coded);
      data.sides[at] = row;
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
    data.sides[at].reset();
    if (choice["mask"].isTrue()) {
      // Your own mask, whatever K: zonal-cli --transform T --select mask --mask HEX.
      const auto mask = ShownMask();
      if (!mask) throw std::invalid_argument("no mask of your own is in use");
      const zonal::AreaAnalysis& analysis = Analysis(mask->first);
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
    const zonal::AreaAnalysis& analysis = Analysis(method->transform);
    int parameter = std::clamp(k, 0, zonal::kCoefficientCount);
    if (method->rule == Rule::kZone) {
      // The largest zone that keeps no more than K; none of them (N = −1) keeps nothing.
      const int kept = parameter;
      parameter = -1;
      for (int n = 0; n <= analysis.basis().maxFrequency(); ++n) {
        if (analysis.basis().ZoneKept(n) <= kept) parameter = n;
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
  const std::optional<RdRow>& left = Data().sides[0];
  const auto coder = zonal::ParseCoder(coderName);
  if (!left || !coder) return -1;
  const zonal::CodingAnalysis& coding = Coding();
  const std::vector<zonal::RatePoint> rates =
      *coder == zonal::Coder::kAllocation
          ? zonal::AllocationRates(coding.area(), coding.statistics())
          : zonal::RowRates(
                RateRows(*coder == zonal::Coder::kJpeg ? RateCurve::kJpeg : RateCurve::kLibjpeg,
                         zonal::kDefaultQuality, false));
  return zonal::NearestRateParameter(rates, left->bitsPerPixel);
}

// What zonal-cli --compare prints for the area: every method's sweep, in the table's order.
std::string CompareText() {
  std::vector<MethodFigures> rows;
  for (Transform t : zonal::kTransforms) {
    for (Rule r : zonal::kRules) {
      const std::vector<MethodFigures>& sweep = Sweep({t, r}, true);
      rows.insert(rows.end(), sweep.begin(), sweep.end());
    }
  }
  return zonal::MethodTable(rows);
}

// What zonal-cli --rd --quality Q prints for the area, from the curves' rows.
std::string CompareRdText(int quality) {
  quality = std::clamp(quality, zonal::kMinQuality, zonal::kMaxQuality);
  std::vector<RdRow> table;
  for (RateCurve curve : kRateCurves) {
    const std::vector<RdRow>& rows = RateRows(curve, quality, true);
    table.insert(table.end(), rows.begin(), rows.end());
  }
  return zonal::RdTableText(table);
}

// K that follows the slider: the count of coefficients its zone N keeps.
int KeptCount(int n) {
  return zonal::KeptCoefficients(n);
}

}  // namespace
}  // namespace zonal::page

EMSCRIPTEN_BINDINGS(zonal_compare) {
  emscripten::function("compareChart", &zonal::page::CompareChart);
  emscripten::function("comparePicture", &zonal::page::ComparePicture);
  emscripten::function("compareSameSize", &zonal::page::CompareSameSize);
  emscripten::function("compareText", &zonal::page::CompareText);
  emscripten::function("compareRdText", &zonal::page::CompareRdText);
  emscripten::function("keptCount", &zonal::page::KeptCount);
}
