// The Compare window's two pictures side by side: each a method's rebuilt picture at the window's
// K, under a chooser of its method and a caption of the N or K it was made with, over its figures
// (MSE, PSNR, SSIM, energy kept, position bits); or a coder's (jpeg, libjpeg at a quality Q,
// allocation at a budget B) with its bytes and bits per pixel. "Same size" sets the right coder's
// parameter to the one whose rate comes closest to the left one's. While the learner has a mask of
// their own, either side can show it (the mask rule, its figures those of zonal-cli --select mask).
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "coding/coders.h"
#include "methods/methods.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class ZoomedPicture;

namespace compare {

class Sweeps;

class PicturePair : public QObject {
 public:
  // The pictures of the DCT and the WHT, both by the zigzag rule. Their controls come with Row().
  PicturePair(QWidget& window, Sweeps& sweeps);

  // Makes both pictures' controls as children of the window and lays them out side by side, for
  // the window to place; and the "Same size" button, which the window places.
  QHBoxLayout* Row();
  QPushButton* SameSizeButton() const { return sameSize_; }

  // The methods of the left (0) and right (1) pictures and what they show; the mask rule on its
  // transform while the side shows the learner's own mask.
  zonal::Method Method(int side) const;
  void SetMethod(int side, zonal::Method method);
  const QImage& Picture(int side) const;
  // The zone N or the K the side's picture was made with (a zone keeps the largest N whose
  // count is at most K; the learner's mask, its own count).
  int Parameter(int side) const { return parameters_[Side(side)]; }
  const zonal::MethodFigures& Figures(int side) const { return figures_[Side(side)]; }
  QString FiguresText(int side) const;

  // The coder a side shows, if any (else its method), and its Q or B.
  std::optional<zonal::Coder> Coder(int side) const { return coders_[Side(side)]; }
  int CoderParameter(int side) const;
  void SetCoder(int side, zonal::Coder coder, int parameter);
  // A coder side's row of zonal-cli --rd's table (bytes, bits per pixel, MSE, PSNR, SSIM).
  const zonal::RdRow& CodedFigures(int side) const { return rows_[Side(side)]; }
  // Sets the right coder's parameter to the one whose bits per pixel come closest to the left
  // coder's (the lower on a tie); false, changing nothing, unless both sides show a coder.
  bool SameSize();
  // "… bpp, left … bpp" (the right caption) when both sides show a coder; empty otherwise.
  QString RatesText() const;

  // Shows the learner's own mask (the sweeps' mask) on `side`; false, changing nothing, when
  // there is none.
  bool ShowMask(int side);
  // After the sweeps' mask has changed: the choosers offer it (or no longer), and a side showing
  // it shows the new mask (or the method it showed before).
  void MaskChanged();

  // After the sweeps' block size has changed: an allocation's budget box takes its new range
  // (Update then makes the pictures again).
  void BlockSizeChanged();
  // Makes both pictures again for `k` coefficients kept per block.
  void Update(int k);

 private:
  static std::size_t Side(int side) { return side == 0 ? 0 : 1; }
  void UpdatePicture(int side);
  void UpdateCoded(int side);
  // Shows a method's grey levels, the analysis' area in size, on `side`.
  void SetLevels(int side, const zonal::AreaAnalysis& analysis,
                 const std::vector<std::uint8_t>& levels);
  void UpdateRates();
  void ShowChoice(int side);
  // A method refused at the block size: a white picture and the core's reason under it.
  void ShowRefusal(int side, const QString& reason);

  QWidget& window_;
  Sweeps& sweeps_;
  int k_ = 0;  // the K both pictures keep
  std::array<zonal::Method, 2> methods_{};
  std::array<zonal::MethodFigures, 2> figures_{};
  std::array<int, 2> parameters_{};
  std::array<QComboBox*, 2> boxes_{};
  std::array<ZoomedPicture*, 2> pictures_{};
  std::array<QLabel*, 2> captions_{};
  std::array<QLabel*, 2> figureLabels_{};
  std::array<std::optional<zonal::Coder>, 2> coders_{};
  std::array<zonal::RdRow, 2> rows_{};
  std::array<std::uint64_t, 2> bits_{};  // a coder side's bits
  std::array<QSpinBox*, 2> parameterBoxes_{};
  std::array<bool, 2> showsMask_{};  // the side shows the learner's mask
  std::array<QString, 2> refusals_;  // why a side has no picture at the block size, if so
  QPushButton* sameSize_ = nullptr;
};

}  // namespace compare
