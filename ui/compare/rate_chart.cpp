// The Compare window chart's rate figures: PSNR or SSIM against bits per pixel, a curve per coder
// ticked, with the jpeg curves' points at the chosen quality and the zone's at the slider's N
// marked (CurveChart's drawing of them).
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "chart_support.h"
#include "compare/chart_parts.h"
#include "compare/compare_chart.h"

namespace compare {

QPen RatePen(RateCurve curve) {
  switch (curve) {
    case RateCurve::kJpeg:
      return QPen(QColor(0x1f, 0x5f, 0xbf), 2);
    case RateCurve::kLibjpeg:
      return QPen(QColor(0x20, 0xa0, 0xc0), 2, Qt::DashLine);
    case RateCurve::kAllocation:
      return QPen(QColor(0xd0, 0x60, 0x10), 2);
    case RateCurve::kZone:
      break;
  }
  return QPen(QColor(0x2a, 0x8f, 0x3a), 2);
}

QValueAxis* MeasureAxis(bool ssim, double lowestSsim, double top) {
  auto* axis = new QValueAxis;
  if (ssim) {
    const double low = std::min(0.9, std::floor(lowestSsim * 10) / 10);
    axis->setRange(low, 1.0);
    axis->setTickCount(static_cast<int>(std::lround((1.0 - low) * 10)) + 1);
    axis->setLabelFormat(QStringLiteral("%.2f"));
    axis->setTitleText(QStringLiteral("SSIM"));
  } else {
    axis->setRange(0, top);
    axis->setTickCount(static_cast<int>(top / 10) + 1);
    axis->setLabelFormat(QStringLiteral("%.0f"));
    axis->setTitleText(QStringLiteral("PSNR (dB)"));
  }
  return axis;
}

void CurveChart::UpdateRate() {
  const std::vector<RateCurve> shown = RateCurves();
  const int quality = ZoneQuality();
  const bool ssim = figure_ == Figure::SsimRate;
  double highest = -1;
  double lowestSsim = 1;
  // Only the rows the axis shows (and the line on to the next) are worked out; a wider end asks
  // for more.
  const double end = RateEnd();
  for (RateCurve curve : shown) {
    for (const zonal::RdRow& row : sweeps_.RateRows(curve, quality, ssim, end)) {
      if (!row.measured) continue;
      if (std::isfinite(row.psnr)) highest = std::max(highest, row.psnr);
      if (row.ssim) lowestSsim = std::min(lowestSsim, *row.ssim);
    }
  }
  top_ = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);

  ClearChart();
  auto* rateAxis = new QValueAxis;
  rateAxis->setRange(0, RateEnd());
  rateAxis->setTickCount(9);
  rateAxis->setLabelFormat(QStringLiteral("%.2f"));
  rateAxis->setTitleText(QStringLiteral("Bits per pixel"));
  chart_->addAxis(rateAxis, Qt::AlignBottom);
  kAxis_ = rateAxis;
  valueAxis_ = MeasureAxis(ssim, lowestSsim, top_);
  chart_->addAxis(valueAxis_, Qt::AlignLeft);
  const auto add = [this](QAbstractSeries* series) {
    chart_->addSeries(series);
    series->attachAxis(kAxis_);
    series->attachAxis(valueAxis_);
  };
  for (RateCurve curve : shown) {
    auto* series = new QLineSeries;
    series->setName(RateCurveName(curve, quality));
    series->setPen(RatePen(curve));
    // The zone's fifteen points are far apart: show each.
    series->setPointsVisible(curve == RateCurve::kZone);
    QList<QPointF> points;
    for (const zonal::RdRow& row : sweeps_.RateRows(curve, quality, ssim, end)) {
      if (!row.measured || (ssim && !row.ssim)) continue;
      points.append(
          QPointF(row.bitsPerPixel, ssim ? *row.ssim : (std::isinf(row.psnr) ? top_ : row.psnr)));
    }
    series->replace(points);
    add(series);
    rateSeries_[static_cast<int>(curve)] = series;
  }
  rateMarks_ = new QScatterSeries;
  rateMarks_->setColor(QColor(0x30, 0x30, 0x30));
  rateMarks_->setMarkerSize(9);
  add(rateMarks_);
  KeepOutOfLegend(*chart_, rateMarks_);
  UpdateRateMarks();
  PlaceLegend();
  view_->viewport()->update();
}

void CurveChart::UpdateRateMarks() {
  if (rateMarks_ == nullptr || !IsRate(figure_)) return;
  // The jpeg curves' points at Q and the zone curve's at N, where the chart shows them.
  QList<QPointF> marks;
  const bool ssim = figure_ == Figure::SsimRate;
  for (const auto& [curve, series] : rateSeries_) {
    const bool zone = curve == static_cast<int>(RateCurve::kZone);
    if (curve == static_cast<int>(RateCurve::kAllocation)) continue;
    const int parameter = zone ? zone_ : ZoneQuality();
    const RateCurve which = static_cast<RateCurve>(curve);
    for (const zonal::RdRow& row : sweeps_.RateRows(which, ZoneQuality(), ssim, RateEnd())) {
      if (row.parameter != parameter || !row.measured || (ssim && !row.ssim)) continue;
      marks.append(
          QPointF(row.bitsPerPixel, ssim ? *row.ssim : (std::isinf(row.psnr) ? top_ : row.psnr)));
    }
  }
  rateMarks_->replace(marks);
  chart_->setTitle(
      QStringLiteral("Marked: jpeg at Q = %1, zone N = %2").arg(ZoneQuality()).arg(zone_));
}

}  // namespace compare
