/*
 * Works out the comparison's figures on demand and keeps them until the picture changes. SetSource
 * copies the picture and empties every cache; the mask itself stays. After that there are two
 * paths from the copy: Analysis feeds Sweep and MaskFigures, while Coding feeds RateRows, whose
 * rows RdText joins into one table. References and pointers handed out earlier must not be used
 * after SetSource.
 */
#include "compare/sweeps.h"

#include <QApplication>

#include <algorithm>

#include "filter/pass.h"

namespace compare {

// Two plain integers give std::map the ordering it needs for its keys.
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
      // The zone curve leaves the switch because its name needs the quality.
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

void Sweeps::SetSource(const zonal::Picture* picture) {
  // Only the picture's part in the 400 × 400 area counts, and only that is kept, however large
  // the picture.
  source_ = zonal::Picture();
  // A null or empty picture leaves the copy empty.
  if (picture != nullptr && !picture->empty()) {
    const int width = std::min(picture->width(), zonal::kPassArea);
    const int height = std::min(picture->height(), zonal::kPassArea);
    source_ = zonal::Picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) source_.setPixel(x, y, picture->pixel(x, y));
    }
  }
  for (auto& analysis : analyses_) analysis.reset();
  sweeps_.clear();
  maskFigures_.reset();
  coding_.reset();
  rates_.clear();
}

const zonal::AreaAnalysis& Sweeps::Analysis(zonal::Transform transform) {
  // The transform's value is the index, so the values must run from 0 without gaps.
  auto& analysis = analyses_[static_cast<std::size_t>(transform)];
  if (!analysis) analysis = std::make_unique<zonal::AreaAnalysis>(source_, transform);
  return *analysis;
}

const std::vector<zonal::MethodFigures>& Sweeps::Sweep(zonal::Method method, bool ssim) {
  SweepFigures& sweep = sweeps_[Key(method)];
  // Figures without SSIM are replaced when SSIM is asked for, while figures that have it also
  // serve calls that don't need it.
  if (sweep.figures.empty() || (ssim && !sweep.ssim)) {
    // A curve with its SSIMs takes a tenth of a second or so: long enough to show that the window
    // is busy, not stuck.
    const BusyCursor busy;
    sweep.figures = Analysis(method.transform).Sweep(method.rule, nullptr, ssim);
    sweep.ssim = ssim;
  }
  return sweep.figures;
}

void Sweeps::SetMask(std::optional<CustomMask> mask) {
  // Setting the same mask again keeps its figures.
  if (mask == mask_) return;
  mask_ = mask;
  maskFigures_.reset();
}

const zonal::MethodFigures* Sweeps::MaskFigures() {
  if (!mask_) return nullptr;
  if (!maskFigures_) maskFigures_ = Analysis(mask_->transform).MaskFigures(mask_->bits);
  return &*maskFigures_;
}

}  // namespace compare

namespace compare {

const zonal::CodingAnalysis& Sweeps::Coding() {
  if (!coding_) {
    coding_ = std::make_unique<zonal::CodingAnalysis>(zonal::ReadArea(source_, false));
  }
  return *coding_;
}

const std::vector<zonal::RdRow>& Sweeps::RateRows(RateCurve curve, int zoneQuality, bool ssim,
                                                  double measuredUpTo) {
  // Other curves share one entry whatever the quality: jpeg at 75 and at 90 both use {0, 0}, but
  // the zone curve uses {3, 75} and {3, 90}.
  const int quality = curve == RateCurve::kZone ? zoneQuality : 0;
  RateFigures& figures = rates_[{static_cast<int>(curve), quality}];
  std::vector<zonal::RdRow>& rows = figures.rows;
  if (!rows.empty() && (figures.ssim || !ssim) && figures.measuredUpTo >= measuredUpTo) {
    return rows;
  }
  // Cleared before the new limits are noted: if the computation throws, the empty rows make the
  // next call start again.
  rows.clear();
  figures.ssim = ssim;
  figures.measuredUpTo = measuredUpTo;
  // Qt stacks override cursors, so this may nest in a caller's BusyCursor.
  const BusyCursor busy;
  // The curves are the table's, in the same order.
  static constexpr zonal::RdCurve kCurves[] = {zonal::RdCurve::kJpeg, zonal::RdCurve::kLibjpeg,
                                               zonal::RdCurve::kAllocation, zonal::RdCurve::kZone};
  rows = Coding().CurveRows(kCurves[static_cast<int>(curve)], zoneQuality, false, ssim, nullptr,
                            measuredUpTo);
  return rows;
}

std::string Sweeps::RdText(int zoneQuality) {
  std::vector<zonal::RdRow> table;
  for (RateCurve curve : kRateCurves) {
    // The defaults ask for SSIM and no upper rate, so rows measured for a shorter axis are rebuilt
    // here.
    const std::vector<zonal::RdRow>& rows = RateRows(curve, zoneQuality);
    table.insert(table.end(), rows.begin(), rows.end());
  }
  return zonal::RdTableText(table);
}

}  // namespace compare
