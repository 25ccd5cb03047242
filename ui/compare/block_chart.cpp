// The Compare window chart's figures against block size: the RMS error in grey levels, or the
// coding gain in dB, against n = 2 … 32 on a log₂ axis, a curve per transform, each point a row of
// zonal-cli --block-sweep at the rule and share chosen (CurveChart's drawing of them). A KLT short
// of blocks at a size has no point there; a dashed line marks the window's block size.
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "chart_support.h"
#include "compare/chart_parts.h"
#include "compare/compare_chart.h"

namespace compare {

void CurveChart::UpdateBlock() {
  const bool gain = figure_ == Figure::GainBlock;
  const zonal::Rule rule = BlockRule();
  const int d = ShareDenominator();
  const std::vector<zonal::BlockSweepRow>& rows = sweeps_.BlockRows(rule, d, false);
  // The value axis from 0 to a round number above the highest finite value; an infinite gain
  // (a coefficient that never varies) drawn at the top, labelled ∞.
  double highest = 0;
  for (const zonal::BlockSweepRow& row : rows) {
    if (!row.measured) continue;
    const double value = gain ? row.codingGain : std::sqrt(row.mse);
    if (std::isfinite(value)) highest = std::max(highest, value);
  }
  const double step = gain ? 2.0 : highest > 20 ? 5.0 : highest > 8 ? 2.0 : 1.0;
  const double top = std::max(step, step * std::ceil((highest + step / 2) / step));

  ClearChart();
  auto* sizeAxis = new QLogValueAxis;
  sizeAxis->setBase(2);
  // A little room either side of 2 and 32, whose ticks stay the powers of two between.
  sizeAxis->setRange(1.7, 38);
  sizeAxis->setLabelFormat(QStringLiteral("%g"));
  sizeAxis->setMinorTickCount(0);
  sizeAxis->setTitleText(QStringLiteral("Block size n, n × n pixels (log scale)"));
  chart_->addAxis(sizeAxis, Qt::AlignBottom);
  kAxis_ = sizeAxis;
  auto* valueAxis = new QValueAxis;
  valueAxis->setRange(0, top);
  valueAxis->setTickCount(static_cast<int>(std::lround(top / step)) + 1);
  valueAxis->setLabelFormat(step < 1 ? QStringLiteral("%.1f") : QStringLiteral("%.0f"));
  valueAxis->setTitleText(gain ? QStringLiteral("Coding gain (dB)")
                               : QStringLiteral("RMS error (grey levels)"));
  chart_->addAxis(valueAxis, Qt::AlignLeft);
  valueAxis_ = valueAxis;
  const auto add = [this](QAbstractSeries* series) {
    chart_->addSeries(series);
    series->attachAxis(kAxis_);
    series->attachAxis(valueAxis_);
  };

  markerLine_ = new QLineSeries;
  markerLine_->setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DashLine));
  const double n = sweeps_.BlockSize();
  markerLine_->append({{n, 0}, {n, top}});
  add(markerLine_);
  KeepOutOfLegend(*chart_, markerLine_);

  QList<QPointF> edge;
  for (zonal::Transform transform : zonal::kTransforms) {
    auto* series = new QLineSeries;
    series->setName(QString::fromUtf8(zonal::TransformName(transform)));
    series->setPen(QPen(TransformColour(transform), 2));
    series->setPointsVisible(true);
    QList<QPointF> points;
    for (const zonal::BlockSweepRow& row : rows) {
      if (row.transform != transform || !row.measured) continue;
      const double value = gain ? row.codingGain : std::sqrt(row.mse);
      const QPointF point(row.block, std::isinf(value) ? top : value);
      if (std::isinf(value) && !edge.contains(point)) edge.append(point);
      points.append(point);
    }
    series->replace(points);
    add(series);
    blockSeries_[static_cast<int>(transform)] = series;
  }
  edgePoints_ = new QScatterSeries;
  LabelEdgePoints(*edgePoints_, QStringLiteral("∞"), QColor(0x30, 0x30, 0x30));
  if (!edge.isEmpty()) edgePoints_->append(edge.front());
  add(edgePoints_);
  KeepOutOfLegend(*chart_, edgePoints_);
  chart_->setTitle(QStringLiteral("K = %1 of each block's n² coefficients, by %2")
                       .arg(d == 1 ? QStringLiteral("all") : QStringLiteral("1/%1").arg(d),
                            QString::fromUtf8(zonal::RuleName(rule))));
  PlaceLegend();
  view_->viewport()->update();
}

}  // namespace compare
