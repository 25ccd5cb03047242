// The Colour window's chart: PSNR (over the three RGB channels) against bits per pixel for one
// coder at Q = 1 … 100, a curve for each chroma sampling (4:4:4, 4:2:2, 4:2:0), with the chosen
// quality and sampling marked. The rate axis ends just past the three curves' rates at Q = 95,
// or past the marked point when that lies further; an infinite PSNR (nothing lost) is drawn at
// the top of its axis and labelled "∞".
#pragma once

#include <QList>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

#include "colour/colour_coders.h"

class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QWidget;

namespace colour {

// "4:4:4", "4:2:2", "4:2:0": how the window names a sampling.
QString SamplingLabel(zonal::Subsampling subsampling);

class ColourChart {
 public:
  explicit ColourChart(QWidget& parent);

  QChartView& View() const { return *view_; }
  QChart& Chart() const { return *chart_; }

  // The curves of one coder: its rows at Q = 1 … 100 for each sampling, in kSubsamplings' order.
  void SetCurves(const std::array<std::vector<zonal::ColourRow>, 3>& curves);
  // Marks `row` (the window's coder, quality and sampling) and names it in the title.
  void Mark(const zonal::ColourRow& row);

  // A sampling's curve as drawn (an infinite PSNR at the top of the axis), and the marked point.
  QList<QPointF> Points(zonal::Subsampling subsampling) const;
  QPointF Marked() const { return marked_; }
  double RateEnd() const;

 private:
  QPointF At(const zonal::ColourRow& row) const;
  void Lay();

  QChart* chart_;
  QChartView* view_;
  std::array<QLineSeries*, 3> curves_{};
  QScatterSeries* infinite_;
  QScatterSeries* mark_;
  QValueAxis* rateAxis_;
  QValueAxis* psnrAxis_;
  std::array<std::vector<zonal::ColourRow>, 3> rows_;
  zonal::ColourRow markedRow_;
  QPointF marked_;
  double psnrTop_ = 60;
};

}  // namespace colour
