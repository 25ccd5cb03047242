// The Compare window's chart: a figure (PSNR, SSIM or the share of energy lost) against K = 0 … 64
// coefficients kept per block, a curve for each method checked in the grid of transforms × rules
// below it, a dashed line at the window's K, and a legend placed in the corner the curves leave
// empty. It owns its controls (the view, the figure's chooser and the curves' check boxes) and
// draws from the window's sweeps.
#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>

#include <map>
#include <utility>
#include <vector>

#include "methods/methods.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLineSeries;
class QScatterSeries;
class QVBoxLayout;
class QWidget;

namespace compare {

class Sweeps;

// What the chart shows against K.
enum class Figure { Psnr, Ssim, EnergyLost };

class CurveChart : public QObject {
 public:
  // Makes the chart's view and the figure's chooser as children of `window`. The rest of its
  // controls come with Column(), so that the window can make its own in between: the focus moves
  // from the chart to the figure, then to K, then to the curves.
  CurveChart(QWidget& window, Sweeps& sweeps);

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
  QChartView& View() const { return *view_; }

  // Draws the checked curves again from the sweeps (after a new picture, say).
  void Update();
  // Marks `k` on the chart and names it in the title.
  void MarkK(int k);

 private:
  void UpdateMarker();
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

  QChart* chart_;
  QChartView* view_;
  QComboBox* figureBox_;
  QAbstractAxis* kAxis_ = nullptr;
  QAbstractAxis* valueAxis_ = nullptr;
  QLineSeries* markerLine_ = nullptr;
  QScatterSeries* edgePoints_ = nullptr;
};

}  // namespace compare
