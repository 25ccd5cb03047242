/*
 * Runs two pictures side by side, each showing a method, a coder or the learner's mask, with its
 * chooser, caption and figures. Row() makes the controls, and the setters and Update() need it to
 * have run first. A setter records the choice in coders_, showsMask_ and methods_, has ShowChoice
 * bring the widgets in line without signals, then calls UpdatePicture, which draws on the shared
 * Sweeps and finishes with UpdateRates. A coder takes precedence over the mask and the mask over
 * the method, so methods_ can keep the last method while something else is on show.
 */
#include "compare/picture_pair.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "coding/same_size.h"
#include "compare/sweeps.h"
#include "compare/zoomed_picture.h"

namespace compare {

namespace {

using zonal::MethodFigures;
using zonal::Rule;
using zonal::Transform;

// An infinite PSNR, the figure for a picture equal to its source (MSE 0), has no digits to print
// and gets the sign without a unit.
QString Psnr(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞") : QString::number(psnr, 'f', 2) + " dB";
}

// The coders, after the methods in the choosers.
constexpr std::array<zonal::Coder, 3> kCoders{zonal::Coder::kJpeg, zonal::Coder::kLibjpeg,
                                              zonal::Coder::kAllocation};

QString CoderLabel(zonal::Coder coder) {
  return QString::fromUtf8(zonal::CoderName(coder));
}

bool IsBudget(zonal::Coder coder) {
  return coder == zonal::Coder::kAllocation;
}

// Where a coder starts when chosen: the default quality, or a budget of one bit per pixel (n²
// bits a block of n × n).
int DefaultParameter(zonal::Coder coder, int n) {
  // At n = 8 a budget starts at 64 bits a block, at n = 16 at 256.
  return IsBudget(coder) ? n * n : zonal::kDefaultQuality;
}

QString Rate(double bitsPerPixel) {
  return QString::number(bitsPerPixel, 'f', 4) + " bits per pixel";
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
    // A reference to the pointer in the array, so the assignment below also fills boxes_;
    // parameter, caption and figures work the same way.
    auto*& box = boxes_[Side(side)];
    box = new QComboBox(&window_);
    // The order is methods, coders, then the mask's entry if there is one. The handler below,
    // ShowChoice and MaskChanged all compute indexes from it, so a new kind of entry means
    // changing all of them.
    for (const zonal::Method& m : methods) box->addItem(MethodName(m));
    for (zonal::Coder coder : kCoders) box->addItem(CoderLabel(coder));
    auto*& parameter = parameterBoxes_[Side(side)];
    parameter = new QSpinBox(&window_);
    parameter->setVisible(false);
    auto*& caption = captions_[Side(side)];
    caption = new QLabel(&window_);
    // However long its text, the caption takes the room left beside the chooser, no more.
    caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caption->setMinimumWidth(0);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addWidget(parameter);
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
  sameSize_ = new QPushButton(QStringLiteral("Sa&me size"), &window_);
  sameSize_->setToolTip(
      QStringLiteral("Sets the right coder's parameter to the one whose bits per pixel come "
                     "closest to the left coder's"));
  for (int side = 0; side < 2; ++side) {
    ShowChoice(side);
    // The list of methods is captured by value because the handler outlives Row(). With M methods,
    // index M is the first coder, M + 2 the third and M + 3 the mask. Choosing a coder here starts
    // it at its default parameter, unlike SetCoder called with a value.
    connect(boxes_[Side(side)], &QComboBox::currentIndexChanged, this,
            [this, side, methods](int index) {
              // The index is −1 when the chooser has no current entry.
              if (index < 0) return;
              const auto i = static_cast<std::size_t>(index);
              if (i < methods.size()) {
                SetMethod(side, methods[i]);
              } else if (i < methods.size() + kCoders.size()) {
                const zonal::Coder coder = kCoders[i - methods.size()];
                SetCoder(side, coder, DefaultParameter(coder, sweeps_.BlockSize()));
              } else {
                ShowMask(side);  // the learner's own mask, last
              }
            });
    // The parameter isn't passed on: UpdateCoded reads it from the box. For a side without a coder
    // the box has no meaning, so a change there makes no picture.
    connect(parameterBoxes_[Side(side)], &QSpinBox::valueChanged, this, [this, side] {
      if (coders_[Side(side)]) UpdatePicture(side);
    });
  }
  connect(sameSize_, &QPushButton::clicked, this, [this] { SameSize(); });
  UpdateRates();
  // Adds the mask's entry if a mask was set before the choosers existed.
  MaskChanged();
  return sides;
}

void PicturePair::ShowChoice(int side) {
  // The chooser's entry and the parameter's box for what the side shows, quietly.
  const std::vector<zonal::Method> methods = AllMethods();
  QComboBox* box = boxes_[Side(side)];
  QSpinBox* parameter = parameterBoxes_[Side(side)];
  // Without the blockers, setting the entry would run the chooser's handler, which calls SetCoder
  // with the default parameter and would lose the value in the box.
  const QSignalBlocker quiet(box);
  const QSignalBlocker quietParameter(parameter);
  if (const std::optional<zonal::Coder> coder = coders_[Side(side)]) {
    // The coder's enum value serves as its place among the coders, so kCoders must list them in
    // the order of their values, from 0.
    box->setCurrentIndex(static_cast<int>(methods.size()) + static_cast<int>(*coder));
    if (IsBudget(*coder)) {
      // 0 … 16 bits a coefficient.
      const int n = sweeps_.BlockSize();
      // QSpinBox clamps its value to a new range, here without a signal. At n = 8 the top is 1024
      // and at n = 16 it is 4096, so a budget of 2000 becomes 1024 on going from 16 to 8.
      parameter->setRange(zonal::kMinBudget, 16 * n * n);
      parameter->setPrefix(QStringLiteral("B = "));
    } else {
      parameter->setRange(zonal::kMinQuality, zonal::kMaxQuality);
      parameter->setPrefix(QStringLiteral("Q = "));
    }
    parameter->setAccessibleName(IsBudget(*coder) ? QStringLiteral("Budget B")
                                                  : QStringLiteral("Quality Q"));
    parameter->setVisible(true);
  } else if (showsMask_[Side(side)]) {
    box->setCurrentIndex(static_cast<int>(methods.size() + kCoders.size()));
    parameter->setVisible(false);
  } else {
    // The method must be one of AllMethods(): for any other, the search ends at the list's end,
    // which is the first coder's index.
    const auto at = std::find(methods.begin(), methods.end(), methods_[Side(side)]);
    box->setCurrentIndex(static_cast<int>(at - methods.begin()));
    parameter->setVisible(false);
  }
}

int PicturePair::CoderParameter(int side) const {
  return parameterBoxes_[Side(side)]->value();
}

// ShowChoice has to come before setValue, because it sets the coder's range and a value outside
// the old range would be clamped. The value is set quietly so that the picture is made once, by
// the call at the end.
void PicturePair::SetCoder(int side, zonal::Coder coder, int parameter) {
  coders_[Side(side)] = coder;
  showsMask_[Side(side)] = false;
  ShowChoice(side);
  {
    const QSignalBlocker quiet(parameterBoxes_[Side(side)]);
    parameterBoxes_[Side(side)]->setValue(parameter);
  }
  UpdatePicture(side);
}

bool PicturePair::SameSize() {
  const std::optional<zonal::Coder> right = coders_[1];
  // The left side needs a coder too, as rows_[0] holds a current rate only then.
  if (!coders_[0] || !right) return false;
  const BusyCursor busy;
  const zonal::CodingAnalysis& coding =
      IsBudget(*right) ? sweeps_.AllocationCoding() : sweeps_.Coding();
  // Every budget at the block size, its rate from its bits alone; or every quality, from the
  // rate curve's rows (Q = 1 … 100, whose rates need neither SSIM nor, for jpeg, the rows
  // rebuilt: any rows made for the chart will do).
  const RateCurve curve = *right == zonal::Coder::kJpeg ? RateCurve::kJpeg : RateCurve::kLibjpeg;
  const std::vector<zonal::RatePoint> rates =
      IsBudget(*right) ? zonal::AllocationRates(coding)
                       : zonal::RowRates(sweeps_.RateRows(curve, zonal::kDefaultQuality, false, 0));
  // The left rate comes from the row that UpdateCoded last measured. SetCoder then makes the right
  // picture at the parameter found, and both rates in the caption follow.
  SetCoder(1, *right, zonal::NearestRateParameter(rates, rows_[0].bitsPerPixel));
  return true;
}

QString PicturePair::RatesText() const {
  if (!coders_[0] || !coders_[1]) return QString();
  return QStringLiteral("%1 bpp, left %2 bpp")
      .arg(QString::number(rows_[1].bitsPerPixel, 'f', 4),
           QString::number(rows_[0].bitsPerPixel, 'f', 4));
}

// Called after either side changes, since the right caption also depends on the left side: when
// the left one stops showing a coder, the right caption goes back to its own rate alone. Before
// Row() has made the button there is nothing to update.
void PicturePair::UpdateRates() {
  // The right caption gives both rates while both sides show a coder.
  if (sameSize_ == nullptr) return;
  const bool both = coders_[0] && coders_[1];
  sameSize_->setEnabled(both);
  if (both) {
    captions_[1]->setText(RatesText());
    captions_[1]->setToolTip(QStringLiteral("Bits per pixel of the right picture and the left"));
  } else if (coders_[1]) {
    captions_[1]->setText(Rate(rows_[1].bitsPerPixel));
  }
}

// While a coder is shown this still gives the method kept underneath, so callers ask Coder()
// first.
zonal::Method PicturePair::Method(int side) const {
  if (showsMask_[Side(side)] && sweeps_.Mask()) return {sweeps_.Mask()->transform, Rule::kMask};
  return methods_[Side(side)];
}

void PicturePair::SetMethod(int side, zonal::Method method) {
  methods_[Side(side)] = method;
  coders_[Side(side)].reset();
  showsMask_[Side(side)] = false;
  ShowChoice(side);
  UpdatePicture(side);
}

// methods_ is left as it was, which lets MaskChanged return to that method when the mask goes. A
// coder shown before is forgotten.
bool PicturePair::ShowMask(int side) {
  if (!sweeps_.Mask()) return false;
  coders_[Side(side)].reset();
  showsMask_[Side(side)] = true;
  ShowChoice(side);
  UpdatePicture(side);
  return true;
}

void PicturePair::MaskChanged() {
  const std::optional<CustomMask>& mask = sweeps_.Mask();
  // The mask's entry, when present, is the last one, so a count equal to this index means that it
  // is absent.
  const int entry = static_cast<int>(AllMethods().size() + kCoders.size());
  for (int side = 0; side < 2; ++side) {
    QComboBox* box = boxes_[Side(side)];
    if (box == nullptr) return;  // before Row()
    {
      const QSignalBlocker quiet(box);
      if (!mask) {
        // Removing the current entry makes the chooser pick another and signal it; the blocker
        // keeps that from being taken for the learner's choice.
        if (box->count() > entry) box->removeItem(entry);
      } else {
        const QString name = MethodName({mask->transform, Rule::kMask});
        if (box->count() == entry) box->addItem(name);
        // Set even when the entry was already there, as the new mask may be on another transform.
        box->setItemText(entry, name);
        box->setItemData(entry, QStringLiteral("--mask %1").arg(MaskHex(mask->bits)),
                         Qt::ToolTipRole);
      }
    }
    if (showsMask_[Side(side)]) {
      showsMask_[Side(side)] = mask.has_value();  // without a mask, the method shown before
      ShowChoice(side);
      UpdatePicture(side);
    }
  }
}

const QImage& PicturePair::Picture(int side) const {
  return pictures_[Side(side)]->Picture();
}

void PicturePair::BlockSizeChanged() {
  // An allocation's budget runs to 16 n²; the pictures are made again by Update.
  for (int side = 0; side < 2; ++side) {
    // Only sides with a coder need this; ShowChoice renews the range and clamps the budget, and
    // the null test allows a call before Row().
    if (boxes_[Side(side)] != nullptr && coders_[Side(side)]) ShowChoice(side);
  }
}

void PicturePair::Update(int k) {
  // Kept so that a later change to one side alone uses the same K.
  k_ = k;
  UpdatePicture(0);
  UpdatePicture(1);
}

void PicturePair::UpdatePicture(int side) {
  // Cleared first, because FiguresText returns a refusal in place of any figures, and an old one
  // would hide those of the new picture.
  refusals_[Side(side)].clear();
  if (coders_[Side(side)]) {
    UpdateCoded(side);
  } else if (showsMask_[Side(side)] && sweeps_.Mask()) {
    // The learner's own mask, whatever K: zonal-cli --select mask --mask HEX.
    // A mask is of 8 × 8 blocks, whatever the block size.
    const CustomMask mask = *sweeps_.Mask();
    const zonal::AreaAnalysis& analysis = sweeps_.MaskAnalysis();
    SetLevels(side, analysis, analysis.MaskResult(mask.bits));
    const MethodFigures& f = figures_[Side(side)] = *sweeps_.MaskFigures();
    parameters_[Side(side)] = f.kept;
    captions_[Side(side)]->setText(sweeps_.BlockSize() == 8
                                       ? QStringLiteral("K = %1, your mask").arg(f.kept)
                                       : QStringLiteral("K = %1, your mask (8 × 8)").arg(f.kept));
    figureLabels_[Side(side)]->setText(FiguresText(side));
  } else {
    const zonal::Method method = methods_[Side(side)];
    // Despite the pointer's name, it holds the analysis; null is what means that the transform was
    // refused.
    const zonal::AreaAnalysis* refused = sweeps_.Analysis(method.transform);
    if (refused == nullptr) {
      // The KLT short of blocks at this size: no picture, and the core's reason.
      ShowRefusal(side, sweeps_.Refusal(method.transform));
      UpdateRates();
      return;
    }
    const zonal::AreaAnalysis& analysis = *refused;
    // Removes the reason that ShowRefusal may have left as the caption's tooltip.
    captions_[Side(side)]->setToolTip(QString());
    int parameter = k_;
    if (method.rule == Rule::kZone) {
      // The largest zone that keeps no more than K; none of them (N = −1) keeps nothing.
      parameter = -1;
      const bool eight = analysis.blockSize() == 8;
      const int largest =
          eight ? analysis.basis().maxFrequency() : analysis.sizedBasis().maxFrequency();
      // The last N that fits wins, which is the largest. If zones kept 1, 3 and 6 coefficients for
      // N = 0, 1 and 2, K = 5 would give N = 1 and K = 0 would leave N at −1.
      for (int n = 0; n <= largest; ++n) {
        const int kept = eight ? analysis.basis().ZoneKept(n) : analysis.sizedBasis().ZoneKept(n);
        if (kept <= k_) parameter = n;
      }
    }
    parameters_[Side(side)] = parameter;
    SetLevels(side, analysis, analysis.Result(method.rule, parameter));
    const MethodFigures& f = figures_[Side(side)] = analysis.Figures(method.rule, parameter);
    captions_[Side(side)]->setText(
        method.rule == Rule::kZone ? QStringLiteral("N = %1 keeps %2").arg(parameter).arg(f.kept)
                                   : QStringLiteral("K = %1").arg(f.kept));
    figureLabels_[Side(side)]->setText(FiguresText(side));
  }
  UpdateRates();
}

// Replaces everything the side showed, so that no figures of an earlier method stay beside the
// blank picture. Storing the reason in refusals_ makes FiguresText return it until the next
// UpdatePicture.
void PicturePair::ShowRefusal(int side, const QString& reason) {
  QImage blank(zonal::kPassArea, zonal::kPassArea, QImage::Format_Grayscale8);
  blank.fill(Qt::white);
  pictures_[Side(side)]->SetPicture(blank);
  figures_[Side(side)] = MethodFigures{};
  figures_[Side(side)].method = methods_[Side(side)];
  parameters_[Side(side)] = k_;
  captions_[Side(side)]->setText(QStringLiteral("no picture at %1 × %1").arg(sweeps_.BlockSize()));
  captions_[Side(side)]->setToolTip(reason);
  refusals_[Side(side)] = reason;
  figureLabels_[Side(side)]->setText(reason);
}

void PicturePair::SetLevels(int side, const zonal::AreaAnalysis& analysis,
                            const std::vector<std::uint8_t>& levels) {
  QImage image(analysis.width(), analysis.height(), QImage::Format_Grayscale8);
  // Copied row by row because QImage pads each scan line to a multiple of four bytes, while the
  // levels are packed: a row 399 wide takes 400 bytes in the image.
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(levels.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                image.scanLine(y));
  }
  pictures_[Side(side)]->SetPicture(image);
}

void PicturePair::UpdateCoded(int side) {
  // The coder's picture and its row of the rate table, as zonal-cli --coder makes them.
  const zonal::Coder coder = *coders_[Side(side)];
  // Read from the spin box, the only place it is stored, so the box must have its range and value
  // before this runs.
  const int parameter = CoderParameter(side);
  const BusyCursor busy;
  const zonal::CodingAnalysis& coding =
      IsBudget(coder) ? sweeps_.AllocationCoding() : sweeps_.Coding();
  const zonal::CodedArea coded = coding.Code({coder, parameter, zonal::kAllCoefficients, false});
  // Kept for FiguresText, which derives a size from the bits when the row has no byte count.
  bits_[Side(side)] = coded.bits;
  const zonal::RdRow& row = rows_[Side(side)] =
      coding.Measure(std::string(zonal::CoderName(coder)), parameter, coded);
  const zonal::GreyArea& area = coding.area();
  QImage image(area.width, area.height, QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(coded.levels.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                image.scanLine(y));
  }
  pictures_[Side(side)]->SetPicture(image);
  captions_[Side(side)]->setText(Rate(row.bitsPerPixel));
  figureLabels_[Side(side)]->setText(FiguresText(side));
}

// Tests in the order refusal, coder, then method or mask, whose figures share figures_. Bits are
// rounded up to whole bytes: 17 bits give (17 + 7) / 8 = 3. A missing SSIM shows as a dash.
QString PicturePair::FiguresText(int side) const {
  if (!refusals_[Side(side)].isEmpty()) return refusals_[Side(side)];
  if (coders_[Side(side)]) {
    const zonal::RdRow& row = rows_[Side(side)];
    // Allocation writes no file: its size is its bits, whole bytes.
    const QString bytes = row.bytes ? QStringLiteral("%1 bytes").arg(*row.bytes)
                                    : QStringLiteral("%1 bytes").arg((bits_[Side(side)] + 7) / 8);
    return QStringLiteral("MSE %1, PSNR %2\nSSIM %3\n%4, %5")
        .arg(QString::number(row.mse, 'f', 2), Psnr(row.psnr),
             row.ssim ? QString::number(*row.ssim, 'f', 4) : QStringLiteral("-"), bytes,
             Rate(row.bitsPerPixel));
  }
  const MethodFigures& f = figures_[Side(side)];
  // The lone % before the line break is no place marker, so arg() leaves it as the percent sign.
  // The energy is a fraction: 0.98765 prints as 98.765.
  return QStringLiteral("MSE %1, PSNR %2\nSSIM %3, energy kept %4 %\nposition bits %5 per block")
      .arg(QString::number(f.mse, 'f', 2), Psnr(f.psnr),
           f.ssim ? QString::number(*f.ssim, 'f', 4) : QStringLiteral("-"),
           QString::number(100.0 * f.energy, 'f', 3), QString::number(f.positionBits, 'f', 2));
}

}  // namespace compare
