#include "compare_window.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "Unit1.h"
#include "chart_support.h"
#include "tool_window.h"

CompareWindow::CompareWindow(TForm1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      chart_(*this, sweeps_),
      kBox_(new QSpinBox(this)),
      kSlider_(new QSlider(Qt::Horizontal, this)),
      followBox_(new QCheckBox(QStringLiteral("Follow the slider"), this)),
      pictures_(*this, sweeps_) {
  // Left: the figure, the chart, and the methods to draw, a check box per transform and rule.
  QVBoxLayout* left = chart_.Column();

  // Right: K, then the two pictures, each under its chooser and over its figures.
  auto* right = new QVBoxLayout;
  auto* kRow = new QHBoxLayout;
  auto* kLabel = new QLabel(QStringLiteral("&K:"), this);
  kLabel->setBuddy(kBox_);
  kBox_->setRange(0, zonal::kCoefficientCount);
  kSlider_->setRange(0, zonal::kCoefficientCount);
  kSlider_->setPageStep(8);
  chart_.OnBlockSizeChosen([this](int n) { SetBlockSize(n); });
  kRow->addWidget(kLabel);
  kRow->addWidget(kBox_);
  kRow->addWidget(kSlider_, 1);
  kRow->addWidget(followBox_);
  right->addLayout(kRow);
  right->addLayout(pictures_.Row(), 1);
  kRow->addWidget(pictures_.SameSizeButton());

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);

  // Ctrl+C and Ctrl+S work anywhere in this window; both are in the chart's context menu too.
  QChartView& view = chart_.View();
  auto* copy = new QAction(QStringLiteral("Copy Figures"), this);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, &CompareWindow::CopyText);
  auto* save = new QAction(QStringLiteral("Save Chart As…"), this);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save->setShortcutContext(Qt::WindowShortcut);
  connect(save, &QAction::triggered, this, [this] {
    SaveChartViewAs(this, chart_.View(), QStringLiteral("Compare"), QStringLiteral("compare.png"));
  });
  addAction(copy);
  addAction(save);
  view.addAction(copy);
  view.addAction(save);
  view.setContextMenuPolicy(Qt::ActionsContextMenu);

  followBox_->setChecked(true);
  k_ = SliderK();
  kBox_->setValue(k_);
  kSlider_->setValue(k_);
  chart_.MarkK(k_);
  chart_.MarkZone(form_.TrackBar1->Position());

  connect(kBox_, &QSpinBox::valueChanged, this, &CompareWindow::SetK);
  connect(kSlider_, &QSlider::valueChanged, this, &CompareWindow::SetK);
  connect(followBox_, &QCheckBox::toggled, this, &CompareWindow::SetFollowSlider);
  connect(form_.TrackBar1, &QSlider::valueChanged, this, [this] {
    chart_.MarkZone(form_.TrackBar1->Position());
    if (following_) FollowSliderNow();
  });
  // The learner's own mask, made in the block inspector: a point on the chart, an entry in the
  // pictures' choosers.
  if (WindowExtras* extras = WindowExtras::Of(form_)) {
    connect(extras, &WindowExtras::MaskChanged, this, &CompareWindow::FollowMask);
    sweeps_.SetMask(extras->Mask());
    pictures_.MaskChanged();
  }

  Recompute();
  view.setFocus();
  resize(sizeHint());  // what its layout asks for; the menu entry bounds it by the screen
}

CompareWindow::~CompareWindow() = default;

void CompareWindow::Recompute() {
  // What "Process" works on: the source view's picture (or its luma), or white when it holds none.
  setWindowTitle(ToolCaption(form_, QStringLiteral("Compare")));
  sweeps_.SetSource(PassSource(form_));
  chart_.Update();
  pictures_.Update(k_);
}

void CompareWindow::SetK(int k) {
  following_ = false;
  {
    const QSignalBlocker quiet(followBox_);
    followBox_->setChecked(false);
  }
  ShowK(k);
}

void CompareWindow::SetFollowSlider(bool follow) {
  following_ = follow;
  {
    const QSignalBlocker quiet(followBox_);
    followBox_->setChecked(follow);
  }
  if (follow) FollowSliderNow();
}

int CompareWindow::SliderK() const {
  const int n = form_.TrackBar1->Position();
  if (BlockSize() == 8) return zonal::KeptCoefficients(n);
  return zonal::SizedBasis::Fixed(zonal::Transform::kDct, BlockSize()).ZoneKept(n);
}

void CompareWindow::FollowSliderNow() {
  ShowK(SliderK());
}

void CompareWindow::SetBlockSize(int n) {
  if (n == BlockSize()) return;
  sweeps_.SetBlockSize(n);
  // K runs to n²: a K set here keeps its share of the block, as near as whole counts allow.
  const int count = n * n;
  if (!following_)
    k_ = std::clamp(static_cast<int>(std::lround(double(k_) * count / kCount_)), 0, count);
  kCount_ = count;
  {
    const QSignalBlocker quietBox(kBox_);
    const QSignalBlocker quietSlider(kSlider_);
    kBox_->setRange(0, count);
    kSlider_->setRange(0, count);
    kSlider_->setPageStep(std::max(1, count / 8));
  }
  chart_.SetBlockSize(n);
  pictures_.BlockSizeChanged();
  if (following_) {
    FollowSliderNow();
  } else {
    ShowK(k_);
  }
}

void CompareWindow::ShowK(int k) {
  k_ = std::clamp(k, 0, kCount_);
  {
    const QSignalBlocker quietBox(kBox_);
    const QSignalBlocker quietSlider(kSlider_);
    kBox_->setValue(k_);
    kSlider_->setValue(k_);
  }
  chart_.MarkK(k_);
  pictures_.Update(k_);
}

void CompareWindow::FollowMask() {
  const WindowExtras* extras = WindowExtras::Of(form_);
  sweeps_.SetMask(extras != nullptr ? extras->Mask() : std::nullopt);
  if (!compare::IsRate(ShownFigure()) && !compare::IsBlock(ShownFigure())) chart_.Update();
  pictures_.MaskChanged();
}

QString CompareWindow::CompareText() {
  // Every method's sweep, in the table's order; those not drawn yet are worked out now.
  const compare::BusyCursor busy;
  return QString::fromStdString(sweeps_.CompareText());
}

QString CompareWindow::BlockSweepText() {
  const compare::BusyCursor busy;
  return QString::fromStdString(sweeps_.BlockSweepText(BlockRule(), ShareDenominator()));
}

QString CompareWindow::RdText() {
  const compare::BusyCursor busy;
  return QString::fromStdString(sweeps_.RdText(chart_.ZoneQuality()));
}

void CompareWindow::CopyText() {
  const Figure figure = ShownFigure();
  QGuiApplication::clipboard()->setText(compare::IsRate(figure)    ? RdText()
                                        : compare::IsBlock(figure) ? BlockSweepText()
                                                                   : CompareText());
}

bool CompareWindow::SaveChart(const QString& path, QString* error) {
  return SaveChartView(chart_.View(), path, QStringLiteral("Compare"), error);
}

void InstallCompareWindow(WindowExtras& extras) {
  InstallToolWindow<CompareWindow>(extras, QStringLiteral("Compare Methods…"),
                                   QKeySequence(Qt::CTRL | Qt::Key_T));
}
