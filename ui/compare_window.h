// The "Compare" window: a figure (PSNR, SSIM or the share of energy lost) against K = 0 … 64
// coefficients kept per block for any of the methods (transform × rule) over the source picture's
// 400 × 400 area, and two methods' pictures side by side at one K with their figures. K follows
// the main window's slider (K = kept(N)) until it is set here. Opened from the main window's
// context menu ("Compare Methods…", Ctrl+T); modeless, one per main window.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "methods/methods.h"

class QAbstractAxis;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QSlider;
class QSpinBox;
class TForm1;
class WindowExtras;

// A grey picture drawn at the largest whole zoom (1, 2, …) that its room allows, never smoothed.
class ZoomedPicture : public QWidget {
  Q_OBJECT

 public:
  explicit ZoomedPicture(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // How many screen pixels (logical) a picture pixel takes across.
  int Zoom() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class CompareWindow : public QWidget {
  Q_OBJECT

 public:
  // What the chart shows against K.
  enum class Figure { Psnr, Ssim, EnergyLost };

  // A top-level window owned by `form`, showing the figures of its source view's picture.
  explicit CompareWindow(TForm1& form);
  ~CompareWindow() override;

  // Works everything out again from the source view's picture: the shown curves and pictures.
  void Recompute();

  // The methods drawn on the chart, in the order of the method table.
  std::vector<zonal::Method> Curves() const;
  void SetCurveShown(zonal::Method method, bool shown);
  // A method's figures at every parameter, as the method table lists them (computed when first
  // asked for, kept until a new picture). Without `ssim` they may lack their SSIM, which costs as
  // much as the rest: it is worked out only when the chart or the table needs it.
  const std::vector<zonal::MethodFigures>& Sweep(zonal::Method method, bool ssim = true);
  // The points of a method's curve as the chart holds them (an infinite PSNR or a loss of zero at
  // the edge of the axis); empty when the method isn't drawn.
  QList<QPointF> CurvePoints(zonal::Method method) const;
  Figure ShownFigure() const { return figure_; }
  void SetFigure(Figure figure);
  QChart& Chart() const { return *chart_; }

  // K: the coefficients kept per block by both pictures, marked on the chart.
  int K() const { return k_; }
  // Sets K as the learner does in this window; it stops following the slider.
  void SetK(int k);
  bool FollowsSlider() const { return following_; }
  // Follows the slider again (K = kept(N) at once), or stops.
  void SetFollowSlider(bool follow);

  // The methods of the left (0) and right (1) pictures and what they show.
  zonal::Method PictureMethod(int side) const { return pictureMethods_[Side(side)]; }
  void SetPictureMethod(int side, zonal::Method method);
  const QImage& Picture(int side) const { return pictures_[Side(side)]->Picture(); }
  // The zone N or the K the side's picture was made with (a zone keeps the largest N whose
  // count is at most K).
  int PictureParameter(int side) const;
  const zonal::MethodFigures& PictureFigures(int side) const { return pictureFigures_[Side(side)]; }
  QString PictureFiguresText(int side) const;

  // What zonal-cli --compare prints for the same picture: what Ctrl+C copies.
  QString CompareText();

  // Writes the chart to `path`: PNG or SVG by the name's extension, complete or not at all.
  bool SaveChart(const QString& path, QString* error = nullptr);

 private:
  static std::size_t Side(int side) { return side == 0 ? 0 : 1; }
  const zonal::AreaAnalysis& Analysis(zonal::Transform transform);
  void FollowSliderNow();
  void ShowK(int k);
  void UpdateChart();
  void UpdateMarker();
  void PlaceLegend();
  void UpdatePicture(int side);
  double PlottedValue(const zonal::MethodFigures& figures) const;
  void CopyText();

  TForm1& form_;
  zonal::Picture source_;  // a copy of the picture's part in the 400 × 400 area
  std::array<std::unique_ptr<zonal::AreaAnalysis>, zonal::kTransforms.size()> analyses_;
  struct SweepFigures {
    std::vector<zonal::MethodFigures> figures;
    bool ssim = false;  // whether they hold their SSIM
  };
  std::map<std::pair<int, int>, SweepFigures> sweeps_;
  std::map<std::pair<int, int>, QCheckBox*> curveBoxes_;
  std::map<std::pair<int, int>, QLineSeries*> curveSeries_;
  Figure figure_ = Figure::Psnr;
  int k_ = 0;
  bool following_ = true;
  double top_ = 60;    // where infinite PSNRs are drawn
  double bottom_ = 0;  // where losses of zero are drawn (energy)
  std::array<zonal::Method, 2> pictureMethods_{};
  std::array<zonal::MethodFigures, 2> pictureFigures_{};
  std::array<int, 2> pictureParameters_{};

  QChart* chart_;
  QChartView* view_;
  QComboBox* figureBox_;
  QSpinBox* kBox_;
  QSlider* kSlider_;
  QCheckBox* followBox_;
  std::array<QComboBox*, 2> pictureBoxes_{};
  std::array<ZoomedPicture*, 2> pictures_{};
  std::array<QLabel*, 2> pictureCaptions_{};
  std::array<QLabel*, 2> pictureFigureLabels_{};
  QAbstractAxis* kAxis_ = nullptr;
  QAbstractAxis* valueAxis_ = nullptr;
  QLineSeries* markerLine_ = nullptr;
  QScatterSeries* edgePoints_ = nullptr;
};

// Adds "Compare Methods…" (Ctrl+T) to the main window's context menu. The window is made when first
// asked for, follows the slider as it moves, and works its figures out again when a new picture
// is loaded.
void InstallCompareWindow(WindowExtras& extras);
