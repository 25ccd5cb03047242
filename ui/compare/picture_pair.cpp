#include "compare/picture_pair.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "compare/sweeps.h"
#include "compare/zoomed_picture.h"

namespace compare {

namespace {

using zonal::MethodFigures;
using zonal::Rule;
using zonal::Transform;

QString Psnr(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞") : QString::number(psnr, 'f', 2) + " dB";
}

}  // namespace

PicturePair::PicturePair(QWidget& window, Sweeps& sweeps)
    : window_(window),
      sweeps_(sweeps),
      methods_{zonal::Method{Transform::kDct, Rule::kZigzag},
               zonal::Method{Transform::kWht, Rule::kZigzag}} {}

QHBoxLayout* PicturePair::Row() {
  auto* sides = new QHBoxLayout;
  const std::vector<zonal::Method> methods = AllMethods();
  for (int side = 0; side < 2; ++side) {
    auto* column = new QVBoxLayout;
    auto*& box = boxes_[Side(side)];
    box = new QComboBox(&window_);
    for (const zonal::Method& m : methods) box->addItem(MethodName(m));
    auto*& caption = captions_[Side(side)];
    caption = new QLabel(&window_);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addWidget(caption, 1);
    column->addLayout(top);
    pictures_[Side(side)] = new ZoomedPicture(&window_);
    column->addWidget(pictures_[Side(side)], 1);
    auto*& figures = figureLabels_[Side(side)];
    figures = new QLabel(&window_);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(figures);
    sides->addLayout(column);
  }
  for (int side = 0; side < 2; ++side) {
    const auto at = std::find(methods.begin(), methods.end(), methods_[Side(side)]);
    boxes_[Side(side)]->setCurrentIndex(static_cast<int>(at - methods.begin()));
    connect(boxes_[Side(side)], &QComboBox::currentIndexChanged, this,
            [this, side, methods](int index) {
              if (index >= 0) SetMethod(side, methods[static_cast<std::size_t>(index)]);
            });
  }
  return sides;
}

void PicturePair::SetMethod(int side, zonal::Method method) {
  methods_[Side(side)] = method;
  const std::vector<zonal::Method> methods = AllMethods();
  {
    const QSignalBlocker quiet(boxes_[Side(side)]);
    boxes_[Side(side)]->setCurrentIndex(
        static_cast<int>(std::find(methods.begin(), methods.end(), method) - methods.begin()));
  }
  UpdatePicture(side);
}

const QImage& PicturePair::Picture(int side) const {
  return pictures_[Side(side)]->Picture();
}

void PicturePair::Update(int k) {
  k_ = k;
  UpdatePicture(0);
  UpdatePicture(1);
}

void PicturePair::UpdatePicture(int side) {
  const zonal::Method method = methods_[Side(side)];
  const zonal::AreaAnalysis& analysis = sweeps_.Analysis(method.transform);
  int parameter = k_;
  if (method.rule == Rule::kZone) {
    // The largest zone that keeps no more than K; none of them (N = −1) keeps nothing.
    parameter = -1;
    for (int n = 0; n <= analysis.basis().maxFrequency(); ++n) {
      if (analysis.basis().ZoneKept(n) <= k_) parameter = n;
    }
  }
  parameters_[Side(side)] = parameter;
  const std::vector<std::uint8_t> levels = analysis.Result(method.rule, parameter);
  QImage image(analysis.width(), analysis.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(levels.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                image.scanLine(y));
  }
  pictures_[Side(side)]->SetPicture(image);
  const MethodFigures& f = figures_[Side(side)] = analysis.Figures(method.rule, parameter);
  captions_[Side(side)]->setText(method.rule == Rule::kZone
                                     ? QStringLiteral("N = %1 keeps %2").arg(parameter).arg(f.kept)
                                     : QStringLiteral("K = %1").arg(f.kept));
  figureLabels_[Side(side)]->setText(FiguresText(side));
}

QString PicturePair::FiguresText(int side) const {
  const MethodFigures& f = figures_[Side(side)];
  return QStringLiteral("MSE %1, PSNR %2\nSSIM %3, energy kept %4 %\nposition bits %5 per block")
      .arg(QString::number(f.mse, 'f', 2), Psnr(f.psnr),
           f.ssim ? QString::number(*f.ssim, 'f', 4) : QStringLiteral("-"),
           QString::number(100.0 * f.energy, 'f', 3), QString::number(f.positionBits, 'f', 2));
}

}  // namespace compare
