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

// The format must take exactly one double. Text past 63 characters is cut off, since snprintf
// never writes beyond the buffer and always ends it with a null.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string MethodName(Method method) {
  return std::string(zonal::TransformName(method.transform)) + " " +
         std::string(zonal::RuleName(method.rule));
}

// Splits at the first space: what stands before it must parse as a transform and all the rest as a
// rule. A name with no space, or with either part unknown, gives nullopt.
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
      // Leaves the switch for the return below it, the one name that depends on the quality.
      break;
  }
  return "zone N at quality " + std::to_string(zoneQuality);
}

// The zone curve's name changes with its quality, so its id is a fixed word. The other names
// ignore the quality, so the 0 passed here never shows.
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

// Holds the analysis or the reason it was refused; with neither, it has not been worked out yet.
struct AnalysisAtSize {
  std::unique_ptr<zonal::AreaAnalysis> analysis;
  std::string refusal;
};

struct CompareData {
  std::uint64_t version = 0;                               // the page's source version these are of
  std::map<std::pair<int, int>, AnalysisAtSize> analyses;  // by block size and transform
  std::map<std::array<int, 3>, SweepFigures> sweeps;       // by size, transform and rule
  std::map<std::array<int, 3>, RateFigures> rates;         // by curve, zone quality and size
  std::map<int, std::unique_ptr<zonal::CodingAnalysis>> allocation;            // by block size
  std::map<std::pair<int, int>, std::vector<zonal::BlockSweepRow>> blockRows;  // by rule, share
  // Each picture's row of the rate table while it shows a coder (for the rates and Same size).
  std::array<std::optional<RdRow>, 2> sides;
  // Your own mask's figures, for the transform and mask they were worked out for.
  std::optional<std::pair<Transform, std::uint64_t>> maskOf;
  MethodFigures maskFigures;
};

// Everything is dropped together when the page's version moves on, so a reference or pointer into
// this data must not be kept across a change of source. Within one version, adding a map entry
// leaves references to the others valid.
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

// An n of 0 means the page's block size. Returns null when the transform was refused at that size.
const zonal::AreaAnalysis* Analysis(Transform transform, std::string* refusal, int n) {
  if (n == 0) n = ThePage().blockSize;
  AnalysisAtSize& at = Data().analyses[{n, static_cast<int>(transform)}];
  // A refusal is remembered as well as a success, so a basis that cannot be learnt is not tried
  // again on each call.
  if (!at.analysis && at.refusal.empty()) {
    try {
      at.analysis = std::make_unique<zonal::AreaAnalysis>(ThePage().source, transform, false, n);
    } catch (const zonal::TooFewBlocks& refused) {
      // The KLT learns its basis from the area's blocks: at a large size there are too few.
      at.refusal = refused.what();
    }
  }
  // Written on success too, which clears any text the caller's string held before.
  if (refusal != nullptr) *refusal = at.refusal;
  return at.analysis.get();
}

const zonal::AreaAnalysis& EightAnalysis(Transform transform) {
  return *Analysis(transform, nullptr, 8);
}

std::optional<std::pair<Transform, std::uint64_t>> ShownMask() {
  const Page& page = ThePage();
  if (page.method.rule != Rule::kMask || page.coder) return std::nullopt;
  return std::pair{page.method.transform, page.mask};
}

// Only the last mask is kept: a call with another transform or mask overwrites the figures that an
// earlier reference points to.
const MethodFigures& MaskFigures(Transform transform, std::uint64_t mask) {
  CompareData& data = Data();
  const std::pair<Transform, std::uint64_t> key{transform, mask};
  if (data.maskOf != key) {
    data.maskFigures = EightAnalysis(transform).MaskFigures(mask);
    // Set after the figures, so that if working them out throws, the new key is not left beside
    // the old mask's figures.
    data.maskOf = key;
  }
  return data.maskFigures;
}

// Empty when the transform is refused at the page's block size.
const std::vector<MethodFigures>& Sweep(Method method, bool ssim) {
  SweepFigures& sweep = Data().sweeps[{ThePage().blockSize, static_cast<int>(method.transform),
                                       static_cast<int>(method.rule)}];
  // Figures with SSIM also serve a request without it, but not the reverse: a PSNR chart followed
  // by an SSIM one works the sweep out twice, and going back to PSNR reuses the second.
  if (sweep.figures.empty() || (ssim && !sweep.ssim)) {
    const zonal::AreaAnalysis* analysis = Analysis(method.transform);
    if (analysis == nullptr) return sweep.figures;  // refused: no figures
    sweep.figures = analysis->SweepAt(
        method.rule, zonal::CurveParameters(analysis->sizedBasis(), method.rule), nullptr, ssim);
    sweep.ssim = ssim;
  }
  return sweep.figures;
}

// Built on first use and kept in the page itself, so the version check in Data() does not drop it.
const zonal::CodingAnalysis& Coding() {
  Page& page = ThePage();
  if (!page.coding) page.coding.emplace(zonal::ReadArea(page.source, false));
  return *page.coding;
}

const zonal::CodingAnalysis& AllocationCoding() {
  const int n = ThePage().blockSize;
  if (n == 8) return Coding();
  std::unique_ptr<zonal::CodingAnalysis>& coding = Data().allocation[n];
  if (!coding) {
    coding = std::make_unique<zonal::CodingAnalysis>(zonal::ReadArea(ThePage().source, false), n);
  }
  return *coding;
}

// Here d is the divisor of the share kept: 4 passes 0.25. The page's block size plays no part, so
// it is not in the key.
const std::vector<zonal::BlockSweepRow>& BlockRows(Rule rule, int d) {
  std::vector<zonal::BlockSweepRow>& rows = Data().blockRows[{static_cast<int>(rule), d}];
  if (rows.empty()) rows = zonal::BlockSweep(ThePage().source, rule, 1.0 / d);
  return rows;
}

const std::vector<RdRow>& RateRows(RateCurve curve, int zoneQuality, bool ssim) {
  // The key holds only what a curve varies with: the quality for the zone, the block size for the
  // allocation. Going from 8 to 16 pixel blocks thus adds a new allocation entry, while the jpeg
  // rows are reused.
  const int quality = curve == RateCurve::kZone ? zoneQuality : 0;
  const bool allocation = curve == RateCurve::kAllocation;
  RateFigures& figures =
      Data().rates[{static_cast<int>(curve), quality, allocation ? ThePage().blockSize : 8}];
  if (figures.rows.empty() || (ssim && !figures.ssim)) {
    figures.rows =
        (allocation ? AllocationCoding() : Coding()).CurveRows(curve, zoneQuality, false, ssim);
    figures.ssim = ssim;
  }
  return figures.rows;
}

// Gives the slot itself, for the caller to read or fill; it is empty again after a change of
// source. Any side but 0 means the second picture.
std::optional<RdRow>& SideRow(int side) {
  return Data().sides[side == 0 ? 0 : 1];
}

}  // namespace zonal::page::compare
