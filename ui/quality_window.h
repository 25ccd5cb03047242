// The "Quality" window: PSNR and SSIM of the window's pass against N = 0 … 14 for the current
// source picture, with the slider's N marked. Opened from the main window's context menu
// ("Quality Curve…", Ctrl+R); modeless, one per main window.
#pragma once

#include <QString>
#include <QWidget>

#include <vector>

#include "quality/figures.h"

class QAction;
class QCategoryAxis;
class QChart;
class QChartView;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class TForm1;
class WindowExtras;

class QualityWindow : public QWidget {
  Q_OBJECT

 public:
  // A top-level window owned by `form`, showing the figures of its source view's picture.
  explicit QualityWindow(TForm1& form);

  // Works the figures out again from the source view (15 passes and their SSIMs).
  void Recompute();
  // Marks zone `n` on the curves (the slider's position).
  void SetMarkedZone(int n);
  int MarkedZone() const { return marked_; }

  const std::vector<zonal::ZoneFigures>& Figures() const { return figures_; }
  // The figures as zonal-cli --sweep prints them for the same picture: what Ctrl+C copies.
  QString FiguresText() const;
  // Where the marker stands on each curve, in the chart's values (an infinite PSNR stands at the
  // top of its axis).
  QPointF PsnrMarker() const;
  QPointF SsimMarker() const;
  QChart& Chart() const { return *chart_; }

  // Writes the chart to `path`: PNG or SVG by the name's extension, complete or not at all.
  // Returns false and says why in `error` when it can't.
  bool SaveChart(const QString& path, QString* error = nullptr);

 private:
  void CopyFigures();
  void SaveChartAs();
  // The value an infinite PSNR is drawn at: the top of the PSNR axis.
  double PsnrTop() const { return psnrTop_; }
  double PsnrAt(int zone) const;

  TForm1& form_;
  std::vector<zonal::ZoneFigures> figures_;
  int marked_ = 0;
  double psnrTop_ = 60;

  QChart* chart_;
  QChartView* view_;
  QLineSeries* psnr_;
  QLineSeries* ssim_;
  QScatterSeries* infinite_;  // the PSNR points that are infinite, labelled "∞"
  QLineSeries* markerLine_;   // a vertical line at the marked zone
  QScatterSeries* psnrMark_;
  QScatterSeries* ssimMark_;
  QCategoryAxis* zoneAxis_;
  QValueAxis* psnrAxis_;
  QValueAxis* ssimAxis_;
};

// Adds "Quality Curve…" (Ctrl+R) to the main window's context menu. The window is made when first
// asked for, follows the slider as it moves, and works its figures out again when a new picture
// is loaded.
void InstallQualityCurve(WindowExtras& extras);
