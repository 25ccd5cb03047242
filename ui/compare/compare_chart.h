// The Compare window's chart: a figure (PSNR, SSIM or the share of energy lost) against K = 0 … 64
// coefficients kept per block, a curve for each method checked in the grid of transforms × rules
// below it, a dashed line at the window's K, and a legend placed in the corner the curves leave
// empty. Or a rate figure (PSNR or SSIM against bits per pixel): a curve for each coder checked
// in its place (the rows of zonal-cli --rd), the zone's point at the slider's N and the jpeg
// points at the chosen quality marked. It owns its controls (the view, the figure's chooser and the
// curves' check boxes) and draws from the window's sweeps.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "compare/sweeps.h"
#include "methods/methods.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QStackedWidget;
class QLineSeries;
class QScatterSeries;
class QVBoxLayout;
class QWidget;

namespace compare {

// What the chart shows: against K, against bits per pixel (the rate figures), or against the
// block size (the RMS error and the coding gain, a curve per transform, at a share kept).
enum class Figure { Psnr, Ssim, EnergyLost, PsnrRate, SsimRate, ErrorBlock, GainBlock };
inline bool IsRate(Figure figure) {
  return figure == Figure::PsnrRate || figure == Figure::SsimRate;
}
inline bool IsBlock(Figure figure) {
  return figure == Figure::ErrorBlock || figure == Figure::GainBlock;
}

// The shares of a block's coefficients the figures against block size offer, as 1/d.
inline constexpr std::array<int, 4> kShareDenominators{16, 8, 4, 2};
// The rules they offer (--block-sweep's --select), variance first: zonal coding proper.
inline constexpr std::array<zonal::Rule, 3> kBlockRules{
    zonal::Rule::kVariance, zonal::Rule::kZigzag, zonal::Rule::kLargest};

// Where the bits-per-pixel axis ends unless widened.
inline constexpr double kDefaultRateEnd = 2.0;

class CurveChart : public QObject {
 public:
  // Makes the chart's view and the figure's chooser as children of `window`. The rest of its
  // controls come with Column(), so that the window can make its own in between: the focus moves
  // from the chart to the figure, then to K, then to the curves.
  CurveChart(QWidget& window, Sweeps& sweeps);

  // The block size chosen (2 … 32, 8 at first): the sweeps' size for the figures against K and
  // for the allocation curve; the learner's choice reaches `chosen` (the window's), which sets it
  // everywhere, this chart included, through SetBlockSize.
  void OnBlockSizeChosen(std::function<void(int)> chosen) { blockSizeChosen_ = std::move(chosen); }
  void SetBlockSize(int n);

  // Makes the curves' check boxes, with the default curves checked, and lays the figure's row, the
  // chart and the check boxes out in a column, for the window to place.
  QVBoxLayout* Column();

  // The methods drawn, in the order of the method table.
  std::vector<zonal::Method> Curves() const;
  void SetCurveShown(zonal::Method method, bool shown);
  // The points of a method's curve as the chart holds them (an infinite PSNR or a loss of zero at
  // the edge of the axis); empty when the method isn't drawn.
  QList<QPointF> CurvePoints(zonal::Method method) const;
  Figure ShownFigure() const { return figure_; }
  void SetFigure(Figure figure);
  QChart& Chart() const { return *chart_; }
  // Where the learner's own mask is drawn on a figure against K, at its K: one point, while the
  // sweeps hold a mask.
  std::optional<QPointF> MaskPoint() const;

  // The rate curves drawn on the rate figures, in the table's order.
  std::vector<RateCurve> RateCurves() const;
  void SetRateCurveShown(RateCurve curve, bool shown);
  // A rate curve's points (bits per pixel, figure) as the chart holds them; empty unless drawn.
  QList<QPointF> RatePoints(RateCurve curve) const;
  // The quality of the zone curve's jpeg, marked on the jpeg curves too (default 75).
  int ZoneQuality() const;
  void SetZoneQuality(int quality);
  // Where the bits-per-pixel axis ends (2 unless widened).
  double RateEnd() const;
  void SetRateEnd(double end);
  // The points marked on a rate figure: jpeg and libjpeg at the chosen quality, the zone at N.
  QList<QPointF> MarkedPoints() const;
  // Marks the zone curve's point at `n` (the main window's slider).
  void MarkZone(int n);
  QChartView& View() const { return *view_; }

  // The figures against block size: the rule and the share kept (as 1/d, d of
  // kShareDenominators; 1/4 at first), and a transform's points (n, figure); empty unless drawn.
  zonal::Rule BlockRule() const;
  void SetBlockRule(zonal::Rule rule);
  int ShareDenominator() const;
  void SetShareDenominator(int d);
  QList<QPointF> BlockPoints(zonal::Transform transform) const;

  // Draws the checked curves again from the sweeps (after a new picture, say).
  void Update();
  // Marks `k` on the chart and names it in the title.
  void MarkK(int k);

 private:
  void UpdateMarker();
  void UpdateRate();
  void UpdateRateMarks();
  void UpdateBlock();
  // The axes gone with every series, before a figure is drawn anew.
  void ClearChart();
  void PlaceLegend();
  double PlottedValue(const zonal::MethodFigures& figures) const;

  QWidget& window_;
  Sweeps& sweeps_;
  Figure figure_ = Figure::Psnr;
  int k_ = 0;          // the K marked
  double top_ = 60;    // where infinite PSNRs are drawn
  double bottom_ = 0;  // where losses of zero are drawn (energy)
  std::map<std::pair<int, int>, QCheckBox*> curveBoxes_;
  std::map<std::pair<int, int>, QLineSeries*> curveSeries_;

  int zone_ = 0;  // the N marked on the zone curve
  std::map<int, QLineSeries*> rateSeries_;
  std::array<QCheckBox*, kRateCurves.size()> rateBoxes_{};
  QSpinBox* qualityBox_ = nullptr;
  QDoubleSpinBox* rateEndBox_ = nullptr;
  QStackedWidget* curveChoice_ = nullptr;  // the methods' grid, the rate curves' or the sizes'
  std::function<void(int)> blockSizeChosen_;
  QComboBox* blockRuleBox_ = nullptr;
  QComboBox* shareBox_ = nullptr;
  std::map<int, QLineSeries*> blockSeries_;  // by transform
  QScatterSeries* rateMarks_ = nullptr;

  QChart* chart_;
  QChartView* view_;
  QComboBox* figureBox_;
  QComboBox* blockSizeBox_;
  QAbstractAxis* kAxis_ = nullptr;
  QAbstractAxis* valueAxis_ = nullptr;
  QLineSeries* markerLine_ = nullptr;
  QScatterSeries* edgePoints_ = nullptr;
  QScatterSeries* maskPoint_ = nullptr;
};

}  // namespace compare
