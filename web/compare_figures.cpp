// What the page's Compare view works out from the source, kept until the source changes, and the
// names the script gives methods and curves (compare_figures.h).
#include "compare_figures.h"

#include <array>
#include <cstdio>
#include <map>
#include <memory>

#include "page_state.h"

namespace zonal::page::compare {

using zonal::Method;
using zonal::MethodFigures;
using zonal::RdRow;
using zonal::Rule;
using zonal::Transform;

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

std::string RateCurveId(RateCurve curve) {
  return curve == RateCurve::kZone ? "zone" : RateCurveName(curve, 0);
}

std::optional<RateCurve> ParseRateCurve(const std::string& name) {
  for (RateCurve curve : kRateCurves) {
    if (name == RateCurveId(curve)) return curve;
  }
  return std::nullopt;
}

namespace {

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

}  // namespace

const zonal::AreaAnalysis& Analysis(Transform transform) {
  auto& analysis = Data().analyses[static_cast<std::size_t>(transform)];
  if (!analysis) analysis = std::make_unique<zonal::AreaAnalysis>(ThePage().source, transform);
  return *analysis;
}

std::optional<std::pair<Transform, std::uint64_t>> ShownMask() {
  const Page& page = ThePage();
  if (page.method.rule != Rule::kMask || page.coder) return std::nullopt;
  return std::pair{page.method.transform, page.mask};
}

const MethodFigures& MaskFigures(Transform transform, std::uint64_t mask) {
  CompareData& data = Data();
  const std::pair<Transform, std::uint64_t> key{transform, mask};
  if (data.maskOf != key) {
    data.maskFigures = Analysis(transform).MaskFigures(mask);
    data.maskOf = key;
  }
  return data.maskFigures;
}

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
  if (!page.coding) page.coding.emplace(zonal::ReadArea(page.source, false));
  return *page.coding;
}

const std::vector<RdRow>& RateRows(RateCurve curve, int zoneQuality, bool ssim) {
  const int quality = curve == RateCurve::kZone ? zoneQuality : 0;
  RateFigures& figures = Data().rates[{static_cast<int>(curve), quality}];
  if (figures.rows.empty() || (ssim && !figures.ssim)) {
    figures.rows = Coding().CurveRows(curve, zoneQuality, false, ssim);
    figures.ssim = ssim;
  }
  return figures.rows;
}

std::optional<RdRow>& SideRow(int side) {
  return Data().sides[side == 0 ? 0 : 1];
}

}  // namespace zonal::page::compare
