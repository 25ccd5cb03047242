// The "Compare" window: a figure (PSNR, SSIM or the share of energy lost) against K = 0 … n²
// coefficients kept per n × n block for any of the methods (transform × rule) over the source
// picture's 400 × 400 area, and two methods' pictures side by side at one K with their figures.
// K follows the main window's slider (K = the count of the zone N at n) until it is set here.
// The block size n (2 … 32, 8 at first) is chosen above the chart; the figures against block
// size draw every size at once. Opened from the main window's context menu ("Compare
// Methods…", Ctrl+T); modeless, one per main window.
//
// The window holds K and the figures worked out from the picture (compare/sweeps.h); the chart
// (compare/compare_chart.h) and the two pictures (compare/picture_pair.h) are parts of their own.
#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "compare/compare_chart.h"
#include "compare/picture_pair.h"
#include "compare/sweeps.h"
#include "compare/zoomed_picture.h"
#include "methods/methods.h"

class QChart;
class QCheckBox;
class QSlider;
class QSpinBox;
class TForm1;
class WindowExtras;

class CompareWindow : public QWidget {
  Q_OBJECT

 public:
  // What the chart shows against K.
  using Figure = compare::Figure;

  // A top-level window owned by `form`, showing the figures of its source view's picture.
  explicit CompareWindow(TForm1& form);
  ~CompareWindow() override;

  // Works everything out again from the source view's picture: the shown curves and pictures.
  void Recompute();

  // The methods drawn on the chart, in the order of the method table.
  std::vector<zonal::Method> Curves() const { return chart_.Curves(); }
  void SetCurveShown(zonal::Method method, bool shown) { chart_.SetCurveShown(method, shown); }
  // A method's figures at every parameter, as the method table lists them (computed when first
  // asked for, kept until a new picture). Without `ssim` they may lack their SSIM, which costs as
  // much as the rest: it is worked out only when the chart or the table needs it.
  const std::vector<zonal::MethodFigures>& Sweep(zonal::Method method, bool ssim = true) {
    return sweeps_.Sweep(method, ssim);
  }
  // The points of a method's curve as the chart holds them (an infinite PSNR or a loss of zero at
  // the edge of the axis); empty when the method isn't drawn.
  QList<QPointF> CurvePoints(zonal::Method method) const { return chart_.CurvePoints(method); }
  Figure ShownFigure() const { return chart_.ShownFigure(); }
  void SetFigure(Figure figure) { chart_.SetFigure(figure); }
  QChart& Chart() const { return chart_.Chart(); }

  // The rate figures' curves (compare/compare_chart.h).
  std::vector<compare::RateCurve> RateCurves() const { return chart_.RateCurves(); }
  void SetRateCurveShown(compare::RateCurve curve, bool shown) {
    chart_.SetRateCurveShown(curve, shown);
  }
  QList<QPointF> RatePoints(compare::RateCurve curve) const { return chart_.RatePoints(curve); }
  int ZoneQuality() const { return chart_.ZoneQuality(); }
  void SetZoneQuality(int quality) { chart_.SetZoneQuality(quality); }
  double RateEnd() const { return chart_.RateEnd(); }
  void SetRateEnd(double end) { chart_.SetRateEnd(end); }
  QList<QPointF> MarkedPoints() const { return chart_.MarkedPoints(); }

  // The block size n of both pictures, of the curves against K and of the allocation curve.
  int BlockSize() const { return sweeps_.BlockSize(); }
  void SetBlockSize(int n);
  // The figures against block size: their rule, share kept (1/d) and a transform's points.
  zonal::Rule BlockRule() const { return chart_.BlockRule(); }
  void SetBlockRule(zonal::Rule rule) { chart_.SetBlockRule(rule); }
  int ShareDenominator() const { return chart_.ShareDenominator(); }
  void SetShareDenominator(int d) { chart_.SetShareDenominator(d); }
  QList<QPointF> BlockPoints(zonal::Transform transform) const {
    return chart_.BlockPoints(transform);
  }

  // K: the coefficients kept per block by both pictures, marked on the chart (0 … n²).
  int K() const { return k_; }
  // Sets K as the learner does in this window; it stops following the slider.
  void SetK(int k);
  bool FollowsSlider() const { return following_; }
  // Follows the slider again (K = kept(N) at once), or stops.
  void SetFollowSlider(bool follow);

  // The methods of the left (0) and right (1) pictures and what they show.
  zonal::Method PictureMethod(int side) const { return pictures_.Method(side); }
  void SetPictureMethod(int side, zonal::Method method) { pictures_.SetMethod(side, method); }
  const QImage& Picture(int side) const { return pictures_.Picture(side); }
  // The zone N or the K the side's picture was made with (a zone keeps the largest N whose
  // count is at most K).
  int PictureParameter(int side) const { return pictures_.Parameter(side); }
  const zonal::MethodFigures& PictureFigures(int side) const { return pictures_.Figures(side); }
  QString PictureFiguresText(int side) const { return pictures_.FiguresText(side); }

  // The learner's own mask from the block inspector (WindowExtras::Mask): its point on the
  // figures against K, and either picture showing it (false when there is no mask).
  std::optional<QPointF> MaskPoint() const { return chart_.MaskPoint(); }
  bool SetPictureMask(int side) { return pictures_.ShowMask(side); }

  // The pictures' coders (compare/picture_pair.h): a side shows a coder instead of a method.
  std::optional<zonal::Coder> PictureCoder(int side) const { return pictures_.Coder(side); }
  int PictureCoderParameter(int side) const { return pictures_.CoderParameter(side); }
  void SetPictureCoder(int side, zonal::Coder coder, int parameter) {
    pictures_.SetCoder(side, coder, parameter);
  }
  const zonal::RdRow& PictureRates(int side) const { return pictures_.CodedFigures(side); }
  // "Same size": the right coder at the rate nearest the left one's.
  bool SameSize() { return pictures_.SameSize(); }
  QString RatesText() const { return pictures_.RatesText(); }

  // What zonal-cli --compare --block n prints for the same picture: what Ctrl+C copies.
  QString CompareText();
  // What zonal-cli --rd --block n --quality Q prints for it, Q the zone curve's quality: what
  // Ctrl+C copies while the chart shows a rate figure.
  QString RdText();
  // What zonal-cli --block-sweep --select R --fraction F prints for it, R and F those chosen:
  // what Ctrl+C copies while the chart shows a figure against block size.
  QString BlockSweepText();

  // Writes the chart to `path`: PNG or SVG by the name's extension, complete or not at all.
  bool SaveChart(const QString& path, QString* error = nullptr);

 private:
  // The count of the slider's zone N at the block size.
  int SliderK() const;
  void FollowSliderNow();
  void FollowMask();
  void ShowK(int k);
  void CopyText();

  TForm1& form_;
  compare::Sweeps sweeps_;
  // Made in this order, which is the focus chain's: the chart and its figure, K, the curves' check
  // boxes (chart_.Column()), then the pictures' controls (pictures_.Row()).
  compare::CurveChart chart_;
  QSpinBox* kBox_;
  QSlider* kSlider_;
  QCheckBox* followBox_;
  compare::PicturePair pictures_;
  int k_ = 0;
  int kCount_ = zonal::kCoefficientCount;  // n², the largest K
  bool following_ = true;
};

// Adds "Compare Methods…" (Ctrl+T) to the main window's context menu. The window is made when first
// asked for, follows the slider as it moves, and works its figures out again when a new picture
// is loaded.
void InstallCompareWindow(WindowExtras& extras);
