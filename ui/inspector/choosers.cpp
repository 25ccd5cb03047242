/*
 * Holds the choice of transform or coder, rule, block size and K, and keeps a row of boxes in line
 * with it. What the learner does in a box changes the stored fields, ShowChoice brings the boxes
 * up to date, and a signal then announces the change; the setters called from code store and show
 * but emit neither Chosen nor KChosen. One spin box serves K, Q and B, each stored in a field of
 * its own, so switching between a transform and a coder loses none of them.
 */
#include "inspector/choosers.h"

#include "coding/allocation.h"
#include "coding/quantization.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace inspector {

namespace {

// The coders the inspector takes a block apart by (libjpeg's own DCT has no exact block to show).
constexpr zonal::Coder kCoders[] = {zonal::Coder::kJpeg, zonal::Coder::kAllocation};

}  // namespace

Choosers::Choosers(QWidget* parent)
    : QWidget(parent),
      transformBox_(new QComboBox(this)),
      ruleBox_(new QComboBox(this)),
      blockBox_(new QComboBox(this)),
      kBox_(new QSpinBox(this)),
      followBox_(new QCheckBox(tr("Follow the slider"), this)),
      resetBox_(new QPushButton(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  const auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  for (const zonal::Transform t : zonal::kTransforms) {
    transformBox_->addItem(QString::fromUtf8(zonal::TransformName(t)));
  }
  // The coders follow the transforms: they quantize the DCT's coefficients.
  for (const zonal::Coder c : kCoders)
    transformBox_->addItem(QString::fromUtf8(zonal::CoderName(c)));
  for (const zonal::Rule r : zonal::kRules) {
    ruleBox_->addItem(QString::fromUtf8(zonal::RuleName(r)));
  }
  // The size travels as the item's data, so the handler and ShowChoice go by n and not by the
  // position in the list.
  for (const int n : zonal::kBlockSizes) blockBox_->addItem(tr("%1 × %1").arg(n), n);
  kBox_->setRange(0, zonal::kCoefficientCount);
  row->addWidget(label(tr("&Transform:"), transformBox_));
  row->addWidget(transformBox_);
  row->addWidget(label(tr("Block si&ze:"), blockBox_));
  row->addWidget(blockBox_);
  row->addWidget(label(tr("&Rule:"), ruleBox_));
  row->addWidget(ruleBox_);
  kLabel_ = label(tr("&K:"), kBox_);
  row->addWidget(kLabel_);
  row->addWidget(kBox_);
  row->addWidget(followBox_);
  row->addWidget(resetBox_);
  row->addStretch();
  resetBox_->setFocusPolicy(Qt::NoFocus);  // the arrow keys stay the window's
  ShowZone(14);
  connect(resetBox_, &QPushButton::clicked, this, &Choosers::ResetMask);
  // QComboBox emits activated for the user's choices only, so the index ShowChoice sets does not
  // come back here as a new choice.
  connect(transformBox_, &QComboBox::activated, this, [this](int index) {
    const auto transforms = static_cast<int>(zonal::kTransforms.size());
    // The entries past the transforms are kCoders in order; ShowChoice counts on jpeg being the
    // first of them and allocation the second.
    if (index >= transforms) {
      coder_ = kCoders[static_cast<std::size_t>(index - transforms)];
      ShowChoice();
      emit Chosen();
      return;
    }
    // Only the transform changes: the rule, K and block size held before the coder apply again.
    coder_.reset();
    method_.transform = zonal::kTransforms[static_cast<std::size_t>(index)];
    ShowChoice();
    emit Chosen();
  });
  connect(ruleBox_, &QComboBox::activated, this, [this](int index) {
    // The last entry, "mask", is there only while the custom mask is in use.
    method_.rule = index < static_cast<int>(zonal::kRules.size())
                       ? zonal::kRules[static_cast<std::size_t>(index)]
                       : zonal::Rule::kMask;
    ShowChoice();
    emit Chosen();
  });
  connect(blockBox_, &QComboBox::activated, this, [this](int index) {
    SetBlockSize(blockBox_->itemData(index).toInt());
    emit Chosen();
  });
  connect(kBox_, &QSpinBox::valueChanged, this, [this](int k) {
    if (kBox_->signalsBlocked()) return;
    // Under a coder the number is Q or B: it goes to its own field, and neither k_ nor the
    // following of the slider is touched.
    if (coder_) {
      (*coder_ == zonal::Coder::kJpeg ? quality_ : budget_) = k;
      emit KChosen();
      return;
    }
    SetK(k);
    emit KChosen();
  });
  connect(kBox_, &QSpinBox::editingFinished, this, &Choosers::KEditingFinished);
  connect(followBox_, &QCheckBox::clicked, this, [this](bool follow) {
    SetFollowSlider(follow);
    emit Chosen();
  });
  ShowChoice();
}

void Choosers::ShowChoice() {
  const QSignalBlocker quietTransform(transformBox_);
  const QSignalBlocker quietRule(ruleBox_);
  const QSignalBlocker quietFollow(followBox_);
  // setRange may clamp the number and setValue changes it; unblocked, either would run the
  // valueChanged handler, which would store a number meant for display and emit KChosen.
  const QSignalBlocker quietK(kBox_);
  const QSignalBlocker quietBlock(blockBox_);
  // "mask" is a rule of the chooser only while the custom mask is in use.
  const bool mask = method_.rule == zonal::Rule::kMask && !coder_;
  blockBox_->setCurrentIndex(blockBox_->findData(ChosenBlockSize()));
  blockBox_->setEnabled(!coder_ && !mask);
  const int rules = static_cast<int>(zonal::kRules.size());
  // Comparing the count with the plain rules keeps repeated calls from adding "mask" twice or
  // removing a real rule.
  if (mask && ruleBox_->count() == rules) {
    ruleBox_->addItem(QString::fromUtf8(zonal::RuleName(zonal::Rule::kMask)));
  } else if (!mask && ruleBox_->count() > rules) {
    ruleBox_->removeItem(rules);
  }
  resetBox_->setVisible(mask);
  if (coder_) {
    // A coder: its parameter in K's box, and no rule (it sends what its quantizer leaves).
    const bool jpeg = *coder_ == zonal::Coder::kJpeg;
    transformBox_->setCurrentIndex(static_cast<int>(zonal::kTransforms.size()) + (jpeg ? 0 : 1));
    kLabel_->setText(jpeg ? tr("&Q:") : tr("&B:"));
    // The range comes before the value: with K's range of 0 … 64 still in place, Q = 75 would be
    // cut to 64.
    if (jpeg) {
      kBox_->setRange(zonal::kMinQuality, zonal::kMaxQuality);
    } else {
      kBox_->setRange(zonal::kMinBudget, zonal::kMaxBudget);
    }
    kBox_->setValue(jpeg ? quality_ : budget_);
    kBox_->setEnabled(true);
    ruleBox_->setEnabled(false);
    followBox_->setEnabled(false);
    return;
  }
  kLabel_->setText(tr("&K:"));
  ruleBox_->setEnabled(true);
  const int n = ChosenBlockSize();
  kBox_->setRange(0, n * n);
  // While K follows the slider, k_ is not what applies; ShowKept supplies the number.
  if (!followK_) kBox_->setValue(k_);
  transformBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kTransforms.begin(), zonal::kTransforms.end(), method_.transform) -
      zonal::kTransforms.begin()));
  // A rule not found in kRules, as the mask, gives the index kRules.size(), which is the entry
  // appended above.
  ruleBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kRules.begin(), zonal::kRules.end(), method_.rule) - zonal::kRules.begin()));
  // The zone rule takes the slider's N, and the mask its own cells; K is then what they keep.
  const bool zone = method_.rule == zonal::Rule::kZone || mask;
  kBox_->setEnabled(!zone);
  followBox_->setEnabled(!zone);
  // Under the zone rule or the mask the tick is display only: followK_ keeps its value, so another
  // rule finds K as it was left.
  followBox_->setChecked(followK_ || zone);
}

void Choosers::ShowZone(int n) {
  resetBox_->setText(tr("Reset to zone %1").arg(n));
}

// blockSize_ itself stays as chosen and applies again once the coder or the mask is left.
int Choosers::ChosenBlockSize() const {
  return coder_ || method_.rule == zonal::Rule::kMask ? 8 : blockSize_;
}

// Ignores a size that is not a block size. Otherwise K = 200 becomes 64 when n becomes 8, and a
// larger n later does not bring the 200 back.
void Choosers::SetBlockSize(int n) {
  if (!zonal::IsBlockSize(n)) return;
  // A K set here keeps within the block: 0 … n².
  if (!followK_) k_ = std::min(k_, n * n);
  blockSize_ = n;
  ShowChoice();
}

// Without a coder this gives the quality, as an empty optional equals no coder.
int Choosers::CoderParameter() const {
  return coder_ == zonal::Coder::kAllocation ? budget_ : quality_;
}

// An empty `coder` returns to the stored method and ignores `parameter`. The parameter is stored
// unchecked, so the caller keeps it within the coder's range.
void Choosers::SetCoder(std::optional<zonal::Coder> coder, int parameter) {
  coder_ = coder;
  if (coder) (*coder == zonal::Coder::kJpeg ? quality_ : budget_) = parameter;
  ShowChoice();
}

void Choosers::SetMethod(zonal::Method method) {
  coder_.reset();
  method_ = method;
  ShowChoice();
}

// Looks at neither the rule nor the coder: a K set earlier is returned under those too.
std::optional<int> Choosers::ChosenK() const {
  if (followK_) return std::nullopt;
  return k_;
}

void Choosers::SetK(int k) {
  followK_ = false;
  k_ = k;
  ShowChoice();
}

// Stopping falls back to the K last set, 0 if there was none, since ShowKept leaves k_ alone.
void Choosers::SetFollowSlider(bool follow) {
  followK_ = follow;
  ShowChoice();
}

// Does nothing under a coder, whose Q or B fills the box. The signal is blocked because the
// handler would take `kept` for the learner's K, and SetK would end the following.
void Choosers::ShowKept(int kept) {
  if ((!followK_ && method_.rule != zonal::Rule::kMask) || coder_) return;
  const QSignalBlocker quiet(kBox_);
  kBox_->setValue(kept);
}

}  // namespace inspector
