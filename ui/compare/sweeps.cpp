/*
 * Works out the figures behind the window's pictures, curves and tables on demand and caches them,
 * all from one cropped copy of the source. Requests go through AnalysisAt for methods and masks,
 * or Coding and AllocationCoding for coders, and the results are stored under keys that include
 * the block size where it matters, so returning to an earlier size costs nothing. SetSource
 * empties every cache; a new mask drops only its own figures. References returned point into the
 * caches, so they must not be held across SetSource.
 */
#include "compare/sweeps.h"

#include <QApplication>

#include <algorithm>
#include <exception>
#include <optional>

#include "filter/pass.h"

namespace compare {

// The pair compares by transform first, then by rule, so it can serve as the key of an ordered
// map.
std::pair<int, int> Key(zonal::Method method) {
  return {static_cast<int>(method.transform), static_cast<int>(method.rule)};
}

QString MethodName(zonal::Method method) {
  return QStringLiteral("%1 %2").arg(QString::fromUtf8(zonal::TransformName(method.transform)),
                                     QString::fromUtf8(zonal::RuleName(method.rule)));
}

std::vector<zonal::Method> AllMethods() {
  std::vector<zonal::Method> all;
  for (zonal::Transform t : zonal::kTransforms) {
    for (zonal::Rule r : zonal::kRules) all.push_back({t, r});
  }
  return all;
}

QString RateCurveName(RateCurve curve, int zoneQuality) {
  switch (curve) {
    case RateCurve::kJpeg:
      return QStringLiteral("jpeg");
    case RateCurve::kLibjpeg:
      return QStringLiteral("libjpeg");
    case RateCurve::kAllocation:
      return QStringLiteral("allocation");
    case RateCurve::kZone:
      break;
  }
  return QStringLiteral("zone N at quality %1").arg(zoneQuality);
}

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
  QApplication::restoreOverrideCursor();
}

// A null or empty picture leaves an empty source. The mask and the block size survive the change,
// but the mask's figures go, since they were measured on the old pixels.
void Sweeps::SetSource(const zonal::Picture* picture) {
  // Only the picture's part in the 400 × 400 area counts, and only that is kept, however large
  // the picture.
  source_ = zonal::Picture();
  if (picture != nullptr && !picture->empty()) {
    const int width = std::min(picture->width(), zonal::kPassArea);
    const int height = std::min(picture->height(), zonal::kPassArea);
    source_ = zonal::Picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) source_.setPixel(x, y, picture->pixel(x, y));
    }
  }
  analyses_.clear();
  sweeps_.clear();
  tables_.clear();
  maskFigures_.reset();
  coding_.clear();
  rates_.clear();
  blockRows_.clear();
}

// Tries each transform and size once per source: a failure is stored as its message, and that text
// keeps later calls from trying again. Callers see a null analysis together with a reason.
Sweeps::AnalysisAtSize& Sweeps::AnalysisAt(zonal::Transform transform, int n) {
  AnalysisAtSize& at = analyses_[{n, static_cast<int>(transform)}];
  if (!at.analysis && at.refusal.isEmpty()) {
    try {
      at.analysis = std::make_unique<zonal::AreaAnalysis>(source_, transform, false, n);
    } catch (const std::exception& refused) {
      // The KLT learns its basis from the blocks: at a large size the area has too few.
      at.refusal = QString::fromStdString(refused.what());
    }
  }
  return at;
}

const zonal::AreaAnalysis* Sweeps::Analysis(zonal::Transform transform) {
  return AnalysisAt(transform, blockSize_).analysis.get();
}

QString Sweeps::Refusal(zonal::Transform transform) {
  return AnalysisAt(transform, blockSize_).refusal;
}

const std::vector<zonal::MethodFigures>& Sweeps::Sweep(zonal::Method method, bool ssim) {
  SweepFigures& sweep =
      sweeps_[{blockSize_, static_cast<int>(method.transform), static_cast<int>(method.rule)}];
  // Figures without SSIMs are made again when SSIMs are asked for, while figures that have them
  // serve both kinds of request.
  if (sweep.figures.empty() || (ssim && !sweep.ssim)) {
    const zonal::AreaAnalysis* analysis = Analysis(method.transform);
    if (analysis == nullptr) return sweep.figures;  // refused: no figures
    // A curve with its SSIMs takes a tenth of a second or so: long enough to show that the window
    // is busy, not stuck.
    const BusyCursor busy;
    sweep.figures = analysis->SweepAt(
        method.rule, zonal::CurveParameters(analysis->sizedBasis(), method.rule), nullptr, ssim);
    sweep.ssim = ssim;
  }
  return sweep.figures;
}

// A refused transform adds no rows on either path: Sweep returns an empty list for it, and
// Analysis returns null.
std::string Sweeps::CompareText() {
  std::vector<zonal::MethodFigures> rows;
  // Up to 8 × 8 a curve has every parameter; past it the table's rows are made afresh.
  const bool curvesAreFull = blockSize_ <= 8;
  std::optional<BusyCursor> busy;
  // One wait cursor covers the whole loop at large sizes; at 8 and below, Sweep shows its own
  // whenever it has work to do.
  if (!curvesAreFull) busy.emplace();
  for (const zonal::Method& m : AllMethods()) {
    if (curvesAreFull) {
      const std::vector<zonal::MethodFigures>& sweep = Sweep(m);
      rows.insert(rows.end(), sweep.begin(), sweep.end());
    } else if (const zonal::AreaAnalysis* analysis = Analysis(m.transform)) {
      std::vector<zonal::MethodFigures>& sweep =
          tables_[{blockSize_, static_cast<int>(m.transform), static_cast<int>(m.rule)}];
      // Kept apart from sweeps_, whose entries at these sizes hold only the parameters that
      // CurveParameters chose for the curve.
      if (sweep.empty()) sweep = analysis->Sweep(m.rule);
      rows.insert(rows.end(), sweep.begin(), sweep.end());
    }
  }
  return zonal::MethodTable(rows);
}

void Sweeps::SetMask(std::optional<CustomMask> mask) {
  // Setting an equal mask keeps the figures already measured.
  if (mask == mask_) return;
  mask_ = mask;
  maskFigures_.reset();
}

// Always at 8 × 8, whatever blockSize_ is, and on the DCT while there is no mask. The pointer is
// dereferenced directly, so the transform must have an analysis at that size.
const zonal::AreaAnalysis& Sweeps::MaskAnalysis() {
  return *AnalysisAt(mask_ ? mask_->transform : zonal::Transform::kDct, 8).analysis;
}

// Measured on first use after a change of mask or source. The pointer is to the cached value, so
// it holds only until the next such change.
const zonal::MethodFigures* Sweeps::MaskFigures() {
  if (!mask_) return nullptr;
  if (!maskFigures_) maskFigures_ = MaskAnalysis().MaskFigures(mask_->bits);
  return &*maskFigures_;
}

// The cached rows depend on the rule and on d, which stands for the fraction 1/d: d = 4 passes
// 0.25. The block size is no part of the key, so changing it keeps them.
const std::vector<zonal::BlockSweepRow>& Sweeps::BlockRows(zonal::Rule rule, int d, bool ssim) {
  BlockFigures& figures = blockRows_[{static_cast<int>(rule), d}];
  if (figures.rows.empty() || (ssim && !figures.ssim)) {
    const BusyCursor busy;
    figures.rows = zonal::BlockSweep(source_, rule, 1.0 / d, false);
    figures.ssim = true;
  }
  return figures.rows;
}

std::string Sweeps::BlockSweepText(zonal::Rule rule, int d) {
  return zonal::BlockSweepTable(BlockRows(rule, d, true));
}

}  // namespace compare

namespace compare {

const zonal::CodingAnalysis& Sweeps::Coding() {
  std::unique_ptr<zonal::CodingAnalysis>& coding = coding_[8];
  if (!coding) coding = std::make_unique<zonal::CodingAnalysis>(zonal::ReadArea(source_, false));
  return *coding;
}

const zonal::CodingAnalysis& Sweeps::AllocationCoding() {
  // Shares the analysis at 8 × 8 with the other coders, so the area isn't prepared twice.
  if (blockSize_ == 8) return Coding();
  std::unique_ptr<zonal::CodingAnalysis>& coding = coding_[blockSize_];
  if (!coding) {
    coding = std::make_unique<zonal::CodingAnalysis>(zonal::ReadArea(source_, false), blockSize_);
  }
  return *coding;
}

const std::vector<zonal::RdRow>& Sweeps::RateRows(RateCurve curve, int zoneQuality, bool ssim,
                                                  double measuredUpTo) {
  // Only the zone curve depends on this quality. The others are stored under 0, so that a new zone
  // quality doesn't make them again.
  const int quality = curve == RateCurve::kZone ? zoneQuality : 0;
  const bool allocation = curve == RateCurve::kAllocation;
  RateFigures& figures = rates_[{static_cast<int>(curve), quality, allocation ? blockSize_ : 8}];
  std::vector<zonal::RdRow>& rows = figures.rows;
  // Rows are reused if they have the SSIMs, when wanted, and were measured at least as far: rows
  // up to 2 bits per pixel serve a request for 1, but not one for 4.
  if (!rows.empty() && (figures.ssim || !ssim) && figures.measuredUpTo >= measuredUpTo) {
    return rows;
  }
  // Refills the same vector, so a reference from an earlier call for this curve sees its rows
  // replaced.
  rows.clear();
  figures.ssim = ssim;
  figures.measuredUpTo = measuredUpTo;
  const BusyCursor busy;
  // The curves are the table's, in the same order.
  static constexpr zonal::RdCurve kCurves[] = {zonal::RdCurve::kJpeg, zonal::RdCurve::kLibjpeg,
                                               zonal::RdCurve::kAllocation, zonal::RdCurve::kZone};
  const zonal::CodingAnalysis& coding = allocation ? AllocationCoding() : Coding();
  rows = coding.CurveRows(kCurves[static_cast<int>(curve)], zoneQuality, false, ssim, nullptr,
                          measuredUpTo);
  return rows;
}

// Joins the curves' rows in the order of kRateCurves, reusing those the chart has already had made
// where they suffice.
std::string Sweeps::RdText(int zoneQuality) {
  std::vector<zonal::RdRow> table;
  for (RateCurve curve : kRateCurves) {
    const std::vector<zonal::RdRow>& rows = RateRows(curve, zoneQuality);
    table.insert(table.end(), rows.begin(), rows.end());
  }
  return zonal::RdTableText(table);
}

}  // namespace compare
