#include "inspector/choosers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>

namespace inspector {

Choosers::Choosers(QWidget* parent)
    : QWidget(parent),
      transformBox_(new QComboBox(this)),
      ruleBox_(new QComboBox(this)),
      kBox_(new QSpinBox(this)),
      followBox_(new QCheckBox(tr("Follow the slider"), this)) {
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
  for (const zonal::Rule r : zonal::kRules) {
    ruleBox_->addItem(QString::fromUtf8(zonal::RuleName(r)));
  }
  kBox_->setRange(0, zonal::kCoefficientCount);
  row->addWidget(label(tr("&Transform:"), transformBox_));
  row->addWidget(transformBox_);
  row->addWidget(label(tr("&Rule:"), ruleBox_));
  row->addWidget(ruleBox_);
  row->addWidget(label(tr("&K:"), kBox_));
  row->addWidget(kBox_);
  row->addWidget(followBox_);
  row->addStretch();
  connect(transformBox_, &QComboBox::activated, this, [this](int index) {
    method_.transform = zonal::kTransforms[static_cast<std::size_t>(index)];
    ShowChoice();
    emit Chosen();
  });
  connect(ruleBox_, &QComboBox::activated, this, [this](int index) {
    method_.rule = zonal::kRules[static_cast<std::size_t>(index)];
    ShowChoice();
    emit Chosen();
  });
  connect(kBox_, &QSpinBox::valueChanged, this, [this](int k) {
    if (kBox_->signalsBlocked()) return;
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
  transformBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kTransforms.begin(), zonal::kTransforms.end(), method_.transform) -
      zonal::kTransforms.begin()));
  ruleBox_->setCurrentIndex(static_cast<int>(
      std::find(zonal::kRules.begin(), zonal::kRules.end(), method_.rule) - zonal::kRules.begin()));
  // The zone rule takes the slider's N; K is then what it keeps.
  const bool zone = method_.rule == zonal::Rule::kZone;
  kBox_->setEnabled(!zone);
  followBox_->setEnabled(!zone);
  followBox_->setChecked(followK_ || zone);
}

void Choosers::SetMethod(zonal::Method method) {
  method_ = method;
  ShowChoice();
}

std::optional<int> Choosers::ChosenK() const {
  if (followK_) return std::nullopt;
  return kBox_->value();
}

void Choosers::SetK(int k) {
  followK_ = false;
  {
    const QSignalBlocker quiet(kBox_);
    kBox_->setValue(k);
  }
  ShowChoice();
}

void Choosers::SetFollowSlider(bool follow) {
  followK_ = follow;
  ShowChoice();
}

void Choosers::ShowKept(int kept) {
  if (!followK_) return;
  const QSignalBlocker quiet(kBox_);
  kBox_->setValue(kept);
}

}  // namespace inspector
