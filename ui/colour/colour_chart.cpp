/*
 * Plots PSNR against bits per pixel as three curves, one for each chroma sampling, with a mark on
 * one chosen row. SetCurves and Mark store what they are given and then call Lay, which works out
 * both axes, the series and the title again from the stored rows, so either call redraws the whole
 * chart. Curves, colours and rows are matched by index in the order of kSubsamplings, so a change
 * to that order must reach all of them.
 */
#include "colour/colour_chart.h"

#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "chart_support.h"
#include "colour/colour_chart_scale.h"

namespace colour {

namespace {

const std::array<QColor, 3> kColours{QColor(0x1f, 0x5f, 0xbf), QColor(0x2a, 0x9d, 0x3c),
                                     QColor(0xd0, 0x60, 0x10)};

// A sampling that isn't in the list gives the list's length, one past the last index, so callers
// take the result modulo their array's size: 3 % 3 = 0.
std::size_t SamplingIndex(zonal::Subsampling s) {
  return static_cast<std::size_t>(
      std::find(zonal::kSubsamplings.begin(), zonal::kSubsamplings.end(), s) -
      zonal::kSubsamplings.begin());
}

QString Psnr(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞") : QString::number(psnr, 'f', 2) + " dB";
}

}  // namespace

QString SamplingLabel(zonal::Subsampling subsampling) {
  const std::string_view name = zonal::SubsamplingName(subsampling);
  // Reads the first three characters of the name, which must be at least that long: "420" becomes
  // "4:2:0".
  return QStringLiteral("%1:%2:%3").arg(name[0]).arg(name[1]).arg(name[2]);
}

ColourChart::ColourChart(QWidget& parent)
    : chart_(new QChart),
      view_(new QChartView(chart_, &parent)),
      infinite_(new QScatterSeries(&parent)),
      mark_(new QScatterSeries(&parent)),
      rateAxis_(new QValueAxis(&parent)),
      psnrAxis_(new QValueAxis(&parent)) {
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(360, 300);
  chart_->setMargins(QMargins(4, 4, 4, 4));
  rateAxis_->setTitleText(QStringLiteral("bits per pixel"));
  rateAxis_->setLabelFormat(QStringLiteral("%.1f"));
  rateAxis_->setTickType(QValueAxis::TicksDynamic);
  rateAxis_->setTickAnchor(0);
  psnrAxis_->setTitleText(QStringLiteral("PSNR (dB, RGB)"));
  psnrAxis_->setLabelFormat(QStringLiteral("%.0f"));
  // Dynamic ticks are counted from the anchor, not from the ends of the range: with the interval
  // 5, an axis starting at 28 is labelled at 30, 35, 40.
  psnrAxis_->setTickType(QValueAxis::TicksDynamic);
  psnrAxis_->setTickAnchor(0);
  psnrAxis_->setTickInterval(5);
  chart_->addAxis(rateAxis_, Qt::AlignBottom);
  chart_->addAxis(psnrAxis_, Qt::AlignLeft);

  for (std::size_t i = 0; i < curves_.size(); ++i) {
    curves_[i] = new QLineSeries(&parent);
    curves_[i]->setName(SamplingLabel(zonal::kSubsamplings[i]));
    curves_[i]->setPen(QPen(kColours[i], 2));
  }
  LabelEdgePoints(*infinite_, QStringLiteral("∞"), QColor(0x40, 0x40, 0x40));
  mark_->setMarkerSize(13);
  mark_->setBorderColor(Qt::black);
  for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{
           curves_[0], curves_[1], curves_[2], infinite_, mark_}) {
    chart_->addSeries(series);
    // A series can be attached only to an axis of its own chart, so the axes are added first and
    // each series just before this.
    series->attachAxis(rateAxis_);
    series->attachAxis(psnrAxis_);
  }
  KeepOutOfLegend(*chart_, infinite_);
  KeepOutOfLegend(*chart_, mark_);
  chart_->legend()->setAlignment(Qt::AlignBottom);
}

QPointF ColourChart::At(const zonal::ColourRow& row) const {
  return {row.bitsPerPixel, std::isinf(row.psnr) ? psnrTop_ : row.psnr};
}

void ColourChart::SetCurves(const std::array<std::vector<zonal::ColourRow>, 3>& curves) {
  rows_ = curves;
  Lay();
}

void ColourChart::Mark(const zonal::ColourRow& row) {
  markedRow_ = row;
  Lay();
}

double ColourChart::RateEnd() const {
  return rateAxis_->max();
}

void ColourChart::Lay() {
  const zonal::ColourChartScale scale = zonal::ScaleColourChart(rows_, markedRow_);
  const double end = scale.rateEnd;
  rateAxis_->setRange(0, end);
  rateAxis_->setTickInterval(scale.rateStep);
  // Set before the loop below, since At places infinite values at this height.
  psnrTop_ = scale.psnrTop;
  psnrAxis_->setRange(scale.psnrBottom, psnrTop_);

  QList<QPointF> infinite;
  for (std::size_t i = 0; i < curves_.size(); ++i) {
    QList<QPointF> points;
    for (const zonal::ColourRow& row : rows_[i]) {
      points.append(At(row));
      // Such a point stays on its curve and also joins the one labelled series that all three
      // curves share.
      if (std::isinf(row.psnr)) infinite.append(At(row));
    }
    curves_[i]->replace(points);
    // The chosen sampling's curve stands out.
    QPen pen = curves_[i]->pen();
    pen.setWidthF(zonal::kSubsamplings[i] == markedRow_.subsampling ? 3 : 1.5);
    curves_[i]->setPen(pen);
  }
  infinite_->replace(infinite);
  marked_ = At(markedRow_);
  mark_->replace(QList<QPointF>{marked_});
  mark_->setColor(kColours[SamplingIndex(markedRow_.subsampling) % kColours.size()]);
  chart_->setTitle(QStringLiteral("Q = %1, %2: %3 bits per pixel, PSNR %4")
                       .arg(markedRow_.quality)
                       .arg(SamplingLabel(markedRow_.subsampling))
                       .arg(markedRow_.bitsPerPixel, 0, 'f', 3)
                       .arg(Psnr(markedRow_.psnr)));
}

QList<QPointF> ColourChart::Points(zonal::Subsampling subsampling) const {
  return curves_[SamplingIndex(subsampling) % curves_.size()]->points();
}

}  // namespace colour
