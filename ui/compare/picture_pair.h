// The Compare window's two pictures side by side: each a method's rebuilt picture at the window's
// K, under a chooser of its method and a caption of the N or K it was made with, over its figures
// (MSE, PSNR, SSIM, energy kept, position bits).
#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <cstddef>

#include "methods/methods.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QWidget;
class ZoomedPicture;

namespace compare {

class Sweeps;

class PicturePair : public QObject {
 public:
  // The pictures of the DCT and the WHT, both by the zigzag rule. Their controls come with Row().
  PicturePair(QWidget& window, Sweeps& sweeps);

  // Makes both pictures' controls as children of the window and lays them out side by side, for
  // the window to place.
  QHBoxLayout* Row();

  // The methods of the left (0) and right (1) pictures and what they show.
  zonal::Method Method(int side) const { return methods_[Side(side)]; }
  void SetMethod(int side, zonal::Method method);
  const QImage& Picture(int side) const;
  // The zone N or the K the side's picture was made with (a zone keeps the largest N whose
  // count is at most K).
  int Parameter(int side) const { return parameters_[Side(side)]; }
  const zonal::MethodFigures& Figures(int side) const { return figures_[Side(side)]; }
  QString FiguresText(int side) const;

  // Makes both pictures again for `k` coefficients kept per block.
  void Update(int k);

 private:
  static std::size_t Side(int side) { return side == 0 ? 0 : 1; }
  void UpdatePicture(int side);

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
};

}  // namespace compare
