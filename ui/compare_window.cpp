#include "compare_window.h"

#include <QAction>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <string>

#include "Unit1.h"
#include "chart_support.h"
#include "filter/dct.h"
#include "tool_window.h"

namespace {

using zonal::Method;
using zonal::MethodFigures;
using zonal::Rule;
using zonal::Transform;

// Losses of energy below this are what rounding leaves of nothing: drawn at the bottom, as 0.
constexpr double kNoLoss = 1e-10;

// The wait cursor while a computation runs on the UI thread, restored however it ends.
struct BusyCursor {
  BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

std::pair<int, int> Key(Method method) {
  return {static_cast<int>(method.transform), static_cast<int>(method.rule)};
}

QString MethodName(Method method) {
  return QStringLiteral("%1 %2").arg(QString::fromUtf8(zonal::TransformName(method.transform)),
                                     QString::fromUtf8(zonal::RuleName(method.rule)));
}

// Every method, in the order of the method table.
std::vector<Method> AllMethods() {
  std::vector<Method> all;
  for (Transform t : zonal::kTransforms) {
    for (Rule r : zonal::kRules) all.push_back({t, r});
  }
  return all;
}

// A colour per transform and a line per rule, so that a curve reads as both.
QColor TransformColour(Transform transform) {
  switch (transform) {
    case Transform::kDct:
      return QColor(0x1f, 0x5f, 0xbf);
    case Transform::kDft:
      return QColor(0xd0, 0x60, 0x10);
    case Transform::kWht:
      return QColor(0x2a, 0x8f, 0x3a);
    case Transform::kHaar:
      return QColor(0xa0, 0x3c, 0xb4);
    case Transform::kKlt:
      break;
  }
  return QColor(0x40, 0x40, 0x40);
}

QPen CurvePen(Method method) {
  QPen pen(TransformColour(method.transform), 2);
  switch (method.rule) {
    case Rule::kVariance:
      pen.setStyle(Qt::DashLine);
      break;
    case Rule::kLargest:
      pen.setStyle(Qt::DotLine);
      pen.setWidthF(2.5);
      break;
    default:
      break;
  }
  return pen;
}

QString Psnr(double psnr) {
  return std::isinf(psnr) ? QStringLiteral("∞") : QString::number(psnr, 'f', 2) + " dB";
}

}  // namespace

// ----- ZoomedPicture -----

ZoomedPicture::ZoomedPicture(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoomedPicture::SetPicture(const QImage& picture) {
  const bool resized = picture.size() != picture_.size();
  picture_ = picture;
  if (resized) updateGeometry();
  update();
}

int ZoomedPicture::Zoom() const {
  if (picture_.isNull()) return 1;
  return std::max(1, std::min(width() / picture_.width(), height() / picture_.height()));
}

QSize ZoomedPicture::sizeHint() const {
  return picture_.isNull() ? QSize(zonal::kPassArea, zonal::kPassArea) : picture_.size();
}

void ZoomedPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (picture_.isNull()) return;
  const int zoom = Zoom();
  const QSize size = picture_.size() * zoom;
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  // Whole pixels, each a square of zoom × zoom: no smoothing between them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, picture_);
}

// ----- CompareWindow -----

CompareWindow::CompareWindow(TForm1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      chart_(new QChart),
      view_(new QChartView(chart_, this)),
      figureBox_(new QComboBox(this)),
      kBox_(new QSpinBox(this)),
      kSlider_(new QSlider(Qt::Horizontal, this)),
      followBox_(new QCheckBox(QStringLiteral("Follow the slider"), this)) {
  setWindowTitle(QStringLiteral("Compare"));

  // Left: the figure, the chart, and the methods to draw, a check box per transform and rule.
  auto* left = new QVBoxLayout;
  auto* figureRow = new QHBoxLayout;
  auto* figureLabel = new QLabel(QStringLiteral("&Figure:"), this);
  figureLabel->setBuddy(figureBox_);
  figureBox_->addItems(
      {QStringLiteral("PSNR"), QStringLiteral("SSIM"), QStringLiteral("Energy lost (log scale)")});
  figureRow->addWidget(figureLabel);
  figureRow->addWidget(figureBox_);
  figureRow->addStretch();
  left->addLayout(figureRow);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(430, 380);
  view_->setFocusPolicy(Qt::StrongFocus);
  left->addWidget(view_, 1);

  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Curves:"), this), 0, 0);
  for (std::size_t r = 0; r < zonal::kRules.size(); ++r) {
    grid->addWidget(new QLabel(QString::fromUtf8(zonal::RuleName(zonal::kRules[r])), this), 0,
                    static_cast<int>(r) + 1, Qt::AlignCenter);
  }
  for (std::size_t t = 0; t < zonal::kTransforms.size(); ++t) {
    const Transform transform = zonal::kTransforms[t];
    grid->addWidget(new QLabel(QString::fromUtf8(zonal::TransformName(transform)), this),
                    static_cast<int>(t) + 1, 0);
    for (std::size_t r = 0; r < zonal::kRules.size(); ++r) {
      const Method method{transform, zonal::kRules[r]};
      auto* box = new QCheckBox(this);
      box->setToolTip(MethodName(method));
      box->setAccessibleName(MethodName(method));
      grid->addWidget(box, static_cast<int>(t) + 1, static_cast<int>(r) + 1, Qt::AlignCenter);
      curveBoxes_[Key(method)] = box;
    }
  }
  left->addLayout(grid);

  // Right: K, then the two pictures, each under its chooser and over its figures.
  auto* right = new QVBoxLayout;
  auto* kRow = new QHBoxLayout;
  auto* kLabel = new QLabel(QStringLiteral("&K:"), this);
  kLabel->setBuddy(kBox_);
  kBox_->setRange(0, zonal::kCoefficientCount);
  kSlider_->setRange(0, zonal::kCoefficientCount);
  kSlider_->setPageStep(8);
  kRow->addWidget(kLabel);
  kRow->addWidget(kBox_);
  kRow->addWidget(kSlider_, 1);
  kRow->addWidget(followBox_);
  right->addLayout(kRow);
  auto* sides = new QHBoxLayout;
  const std::vector<Method> methods = AllMethods();
  for (int side = 0; side < 2; ++side) {
    auto* column = new QVBoxLayout;
    auto*& box = pictureBoxes_[Side(side)];
    box = new QComboBox(this);
    for (const Method& m : methods) box->addItem(MethodName(m));
    auto*& caption = pictureCaptions_[Side(side)];
    caption = new QLabel(this);
    auto* top = new QHBoxLayout;
    top->addWidget(box);
    top->addWidget(caption, 1);
    column->addLayout(top);
    pictures_[Side(side)] = new ZoomedPicture(this);
    column->addWidget(pictures_[Side(side)], 1);
    auto*& figures = pictureFigureLabels_[Side(side)];
    figures = new QLabel(this);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(figures);
    sides->addLayout(column);
  }
  right->addLayout(sides, 1);

  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(right);

  // The legend lists the curves down one side, inside the plot where the curves leave room.
  QLegend* legend = chart_->legend();
  legend->detachFromChart();
  legend->setAlignment(Qt::AlignLeft);
  legend->setMarkerShape(QLegend::MarkerShapeFromSeries);  // each curve's own line
  legend->setBackgroundVisible(true);
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setPen(QPen(QColor(0xc0, 0xc0, 0xc0)));
  connect(chart_, &QChart::plotAreaChanged, this, &CompareWindow::PlaceLegend);

  // Ctrl+C and Ctrl+S work anywhere in this window; both are in the chart's context menu too.
  auto* copy = new QAction(QStringLiteral("Copy Figures"), this);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  copy->setShortcutContext(Qt::WindowShortcut);
  connect(copy, &QAction::triggered, this, &CompareWindow::CopyText);
  auto* save = new QAction(QStringLiteral("Save Chart As…"), this);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  save->setShortcutContext(Qt::WindowShortcut);
  connect(save, &QAction::triggered, this, [this] {
    SaveChartViewAs(this, *view_, QStringLiteral("Compare"), QStringLiteral("compare.png"));
  });
  addAction(copy);
  addAction(save);
  view_->addAction(copy);
  view_->addAction(save);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  // The defaults: the zonal DCT against the other transforms and the DCT's best rule; the DCT's
  // and the WHT's pictures.
  for (const Method& m :
       {Method{Transform::kDct, Rule::kZone}, Method{Transform::kDct, Rule::kLargest},
        Method{Transform::kWht, Rule::kZigzag}, Method{Transform::kHaar, Rule::kZigzag},
        Method{Transform::kDft, Rule::kZigzag}, Method{Transform::kKlt, Rule::kZigzag}}) {
    curveBoxes_[Key(m)]->setChecked(true);
  }
  pictureMethods_ = {Method{Transform::kDct, Rule::kZigzag},
                     Method{Transform::kWht, Rule::kZigzag}};
  for (int side = 0; side < 2; ++side) {
    const auto at = std::find(methods.begin(), methods.end(), pictureMethods_[Side(side)]);
    pictureBoxes_[Side(side)]->setCurrentIndex(static_cast<int>(at - methods.begin()));
  }
  followBox_->setChecked(true);
  k_ = zonal::KeptCoefficients(form_.TrackBar1->Position());
  kBox_->setValue(k_);
  kSlider_->setValue(k_);

  for (const auto& [key, box] : curveBoxes_) {
    connect(box, &QCheckBox::toggled, this, [this] { UpdateChart(); });
  }
  connect(figureBox_, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetFigure(static_cast<Figure>(index)); });
  connect(kBox_, &QSpinBox::valueChanged, this, &CompareWindow::SetK);
  connect(kSlider_, &QSlider::valueChanged, this, &CompareWindow::SetK);
  connect(followBox_, &QCheckBox::toggled, this, &CompareWindow::SetFollowSlider);
  for (int side = 0; side < 2; ++side) {
    connect(pictureBoxes_[Side(side)], &QComboBox::currentIndexChanged, this,
            [this, side, methods](int index) {
              if (index >= 0) SetPictureMethod(side, methods[static_cast<std::size_t>(index)]);
            });
  }
  connect(form_.TrackBar1, &QSlider::valueChanged, this, [this] {
    if (following_) FollowSliderNow();
  });

  Recompute();
  view_->setFocus();
  resize(sizeHint());  // what its layout asks for; the menu entry bounds it by the screen
}

CompareWindow::~CompareWindow() = default;

const zonal::AreaAnalysis& CompareWindow::Analysis(Transform transform) {
  auto& analysis = analyses_[static_cast<std::size_t>(transform)];
  if (!analysis) analysis = std::make_unique<zonal::AreaAnalysis>(source_, transform);
  return *analysis;
}

void CompareWindow::Recompute() {
  // What "Process" works on: the source view's picture, or white when it holds none.
  // Only its part in the 400 × 400 area counts, and only that is kept, however large the picture.
  const zonal::Picture* picture = form_.Image1->View().picture();
  source_ = zonal::Picture();
  if (picture != nullptr && !picture->empty()) {
    const int width = std::min(picture->width(), zonal::kPassArea);
    const int height = std::min(picture->height(), zonal::kPassArea);
    source_ = zonal::Picture(width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) source_.setPixel(x, y, picture->pixel(x, y));
    }
  }
  for (auto& analysis : analyses_) analysis.reset();
  sweeps_.clear();
  UpdateChart();
  UpdatePicture(0);
  UpdatePicture(1);
}

const std::vector<MethodFigures>& CompareWindow::Sweep(Method method, bool ssim) {
  SweepFigures& sweep = sweeps_[Key(method)];
  if (sweep.figures.empty() || (ssim && !sweep.ssim)) {
    // A curve with its SSIMs takes a tenth of a second or so: long enough to show that the window
    // is busy, not stuck.
    const BusyCursor busy;
    sweep.figures = Analysis(method.transform).Sweep(method.rule, nullptr, ssim);
    sweep.ssim = ssim;
  }
  return sweep.figures;
}

std::vector<Method> CompareWindow::Curves() const {
  std::vector<Method> shown;
  for (const Method& m : AllMethods()) {
    if (curveBoxes_.at(Key(m))->isChecked()) shown.push_back(m);
  }
  return shown;
}

void CompareWindow::SetCurveShown(Method method, bool shown) {
  curveBoxes_.at(Key(method))->setChecked(shown);
}

QList<QPointF> CompareWindow::CurvePoints(Method method) const {
  const auto found = curveSeries_.find(Key(method));
  return found == curveSeries_.end() ? QList<QPointF>() : found->second->points();
}

void CompareWindow::SetFigure(Figure figure) {
  figure_ = figure;
  {
    const QSignalBlocker quiet(figureBox_);
    figureBox_->setCurrentIndex(static_cast<int>(figure));
  }
  UpdateChart();
}

double CompareWindow::PlottedValue(const MethodFigures& f) const {
  switch (figure_) {
    case Figure::Psnr:
      return std::isinf(f.psnr) ? top_ : f.psnr;
    case Figure::Ssim:
      return f.ssim.value_or(0.0);
    case Figure::EnergyLost:
      break;
  }
  const double lost = 1.0 - f.energy;
  return lost < kNoLoss ? bottom_ : lost;
}

void CompareWindow::UpdateChart() {
  const std::vector<Method> shown = Curves();
  // The figures first: the axes' ranges depend on them.
  double highest = -1;
  double lowestSsim = 1;
  double leastLoss = 1;
  const bool ssim = figure_ == Figure::Ssim;
  for (const Method& m : shown) {
    for (const MethodFigures& f : Sweep(m, ssim)) {
      if (std::isfinite(f.psnr)) highest = std::max(highest, f.psnr);
      if (f.ssim) lowestSsim = std::min(lowestSsim, *f.ssim);
      const double lost = 1.0 - f.energy;
      if (lost >= kNoLoss) leastLoss = std::min(leastLoss, lost);
    }
  }
  // Room above the highest finite PSNR for the infinite ones and their label, and a decade below
  // the least loss for the losses of zero.
  top_ = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);
  bottom_ = std::pow(10.0, std::floor(std::log10(leastLoss)) - 1);

  chart_->removeAllSeries();
  curveSeries_.clear();
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }

  auto* kAxis = new QValueAxis;
  kAxis->setRange(0, zonal::kCoefficientCount);
  kAxis->setTickCount(9);
  kAxis->setMinorTickCount(1);
  kAxis->setLabelFormat(QStringLiteral("%d"));
  kAxis->setTitleText(QStringLiteral("K, coefficients kept per 8 × 8 block"));
  chart_->addAxis(kAxis, Qt::AlignBottom);
  kAxis_ = kAxis;
  double axisLow = 0;
  double axisHigh = 1;
  if (figure_ == Figure::EnergyLost) {
    auto* axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setRange(bottom_, 1);
    axis->setLabelFormat(QStringLiteral("%g"));
    axis->setMinorTickCount(0);
    axis->setTitleText(QStringLiteral("Energy lost, 1 − kept share"));
    valueAxis_ = axis;
    axisLow = bottom_;
  } else {
    auto* axis = new QValueAxis;
    if (figure_ == Figure::Psnr) {
      axis->setRange(0, top_);
      axis->setTickCount(static_cast<int>(top_ / 10) + 1);
      axis->setLabelFormat(QStringLiteral("%.0f"));
      axis->setTitleText(QStringLiteral("PSNR (dB)"));
      axisHigh = top_;
    } else {
      axisLow = std::min(0.9, std::floor(lowestSsim * 10) / 10);
      axis->setRange(axisLow, 1.0);
      axis->setTickCount(static_cast<int>(std::lround((1.0 - axisLow) * 10)) + 1);
      axis->setLabelFormat(QStringLiteral("%.2f"));
      axis->setTitleText(QStringLiteral("SSIM"));
    }
    valueAxis_ = axis;
  }
  chart_->addAxis(valueAxis_, Qt::AlignLeft);

  const auto add = [this](QAbstractSeries* series) {
    chart_->addSeries(series);
    series->attachAxis(kAxis_);
    series->attachAxis(valueAxis_);
  };
  markerLine_ = new QLineSeries;
  markerLine_->setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DashLine));
  markerLine_->append({{0, axisLow}, {0, axisHigh}});
  add(markerLine_);
  KeepOutOfLegend(*chart_, markerLine_);

  QList<QPointF> edge;
  for (const Method& m : shown) {
    auto* series = new QLineSeries;
    series->setName(MethodName(m));
    series->setPen(CurvePen(m));
    // The zone's points are few and uneven (K = 1, 3, 6, 10 …): show each.
    series->setPointsVisible(m.rule == Rule::kZone);
    QList<QPointF> points;
    for (const MethodFigures& f : Sweep(m, ssim)) {
      if (figure_ == Figure::Ssim && !f.ssim) continue;
      const QPointF point(f.kept, PlottedValue(f));
      points.append(point);
      const bool offScale = (figure_ == Figure::Psnr && std::isinf(f.psnr)) ||
                            (figure_ == Figure::EnergyLost && 1.0 - f.energy < kNoLoss);
      if (offScale && !edge.contains(point)) edge.append(point);
    }
    series->replace(points);
    add(series);
    curveSeries_[Key(m)] = series;
  }
  // An infinite PSNR at the top, labelled "∞"; a loss of nothing at the bottom, labelled "0".
  // The curves meet there, often at several K in a row: the label goes on the first point only.
  std::sort(edge.begin(), edge.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
  const QColor edgeColour(0x30, 0x30, 0x30);
  edgePoints_ = new QScatterSeries;
  LabelEdgePoints(*edgePoints_, figure_ == Figure::Psnr ? QStringLiteral("∞") : QStringLiteral("0"),
                  edgeColour);
  auto* unlabelled = new QScatterSeries;
  unlabelled->setColor(edgeColour);
  unlabelled->setMarkerSize(edgePoints_->markerSize());
  if (!edge.isEmpty()) {
    edgePoints_->append(edge.takeFirst());
    unlabelled->replace(edge);
  }
  for (QScatterSeries* points : {unlabelled, edgePoints_}) {
    add(points);
    KeepOutOfLegend(*chart_, points);
  }
  UpdateMarker();
  PlaceLegend();
  // Point labels are drawn outside the plot, where taking their series away leaves them behind.
  view_->viewport()->update();
}

void CompareWindow::PlaceLegend() {
  // Each figure leaves a corner of the plot empty: PSNR climbs slowly until its jump to ∞ at 64,
  // leaving the top left; SSIM rises to near 1 within a few coefficients, leaving the bottom
  // right; the loss falls, leaving the bottom left.
  QLegend* legend = chart_->legend();
  const QRectF plot = chart_->plotArea();
  // Detached, the legend fills the rectangle it is given column by column: room for one curve a
  // line, the longest name beside its swatch.
  const QFontMetrics metrics(legend->font());
  int widest = 0;
  int lines = 0;
  for (const auto& [key, series] : curveSeries_) {
    widest = std::max(widest, metrics.horizontalAdvance(series->name()));
    ++lines;
  }
  const QSizeF size(widest + 2 * metrics.height() + 24, lines * (metrics.height() + 10) + 16);
  legend->setVisible(lines > 0);
  const bool left = figure_ != Figure::Ssim;
  const bool top = figure_ == Figure::Psnr;
  const double x = left ? plot.left() + 8 : plot.right() - size.width() - 8;
  const double y = top ? plot.top() + 8 : plot.bottom() - size.height() - 8;
  legend->setGeometry(QRectF(QPointF(x, y), size));
  legend->update();
}

void CompareWindow::UpdateMarker() {
  if (markerLine_ == nullptr) return;
  const QList<QPointF> line = markerLine_->points();
  markerLine_->replace({{double(k_), line.value(0).y()}, {double(k_), line.value(1).y()}});
  chart_->setTitle(QStringLiteral("K = %1 coefficients kept per block").arg(k_));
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

void CompareWindow::FollowSliderNow() {
  ShowK(zonal::KeptCoefficients(form_.TrackBar1->Position()));
}

void CompareWindow::ShowK(int k) {
  k_ = std::clamp(k, 0, zonal::kCoefficientCount);
  {
    const QSignalBlocker quietBox(kBox_);
    const QSignalBlocker quietSlider(kSlider_);
    kBox_->setValue(k_);
    kSlider_->setValue(k_);
  }
  UpdateMarker();
  UpdatePicture(0);
  UpdatePicture(1);
}

void CompareWindow::SetPictureMethod(int side, Method method) {
  pictureMethods_[Side(side)] = method;
  const std::vector<Method> methods = AllMethods();
  {
    const QSignalBlocker quiet(pictureBoxes_[Side(side)]);
    pictureBoxes_[Side(side)]->setCurrentIndex(
        static_cast<int>(std::find(methods.begin(), methods.end(), method) - methods.begin()));
  }
  UpdatePicture(side);
}

int CompareWindow::PictureParameter(int side) const {
  return pictureParameters_[Side(side)];
}

void CompareWindow::UpdatePicture(int side) {
  const Method method = pictureMethods_[Side(side)];
  const zonal::AreaAnalysis& analysis = Analysis(method.transform);
  int parameter = k_;
  if (method.rule == Rule::kZone) {
    // The largest zone that keeps no more than K; none of them (N = −1) keeps nothing.
    parameter = -1;
    for (int n = 0; n <= analysis.basis().maxFrequency(); ++n) {
      if (analysis.basis().ZoneKept(n) <= k_) parameter = n;
    }
  }
  pictureParameters_[Side(side)] = parameter;
  const std::vector<std::uint8_t> levels = analysis.Result(method.rule, parameter);
  QImage image(analysis.width(), analysis.height(), QImage::Format_Grayscale8);
  for (int y = 0; y < image.height(); ++y) {
    std::copy_n(levels.data() + static_cast<std::size_t>(y) * image.width(), image.width(),
                image.scanLine(y));
  }
  pictures_[Side(side)]->SetPicture(image);
  const MethodFigures& f = pictureFigures_[Side(side)] = analysis.Figures(method.rule, parameter);
  pictureCaptions_[Side(side)]->setText(
      method.rule == Rule::kZone ? QStringLiteral("N = %1 keeps %2").arg(parameter).arg(f.kept)
                                 : QStringLiteral("K = %1").arg(f.kept));
  pictureFigureLabels_[Side(side)]->setText(PictureFiguresText(side));
}

QString CompareWindow::PictureFiguresText(int side) const {
  const MethodFigures& f = pictureFigures_[Side(side)];
  return QStringLiteral("MSE %1, PSNR %2\nSSIM %3, energy kept %4 %\nposition bits %5 per block")
      .arg(QString::number(f.mse, 'f', 2), Psnr(f.psnr),
           f.ssim ? QString::number(*f.ssim, 'f', 4) : QStringLiteral("-"),
           QString::number(100.0 * f.energy, 'f', 3), QString::number(f.positionBits, 'f', 2));
}

QString CompareWindow::CompareText() {
  // Every method's sweep, in the table's order; those not drawn yet are worked out now.
  const BusyCursor busy;
  std::vector<MethodFigures> rows;
  for (const Method& m : AllMethods()) {
    const std::vector<MethodFigures>& sweep = Sweep(m);
    rows.insert(rows.end(), sweep.begin(), sweep.end());
  }
  return QString::fromStdString(zonal::MethodTable(rows));
}

void CompareWindow::CopyText() {
  QGuiApplication::clipboard()->setText(CompareText());
}

bool CompareWindow::SaveChart(const QString& path, QString* error) {
  return SaveChartView(*view_, path, QStringLiteral("Compare"), error);
}

void InstallCompareWindow(WindowExtras& extras) {
  InstallToolWindow<CompareWindow>(extras, QStringLiteral("Compare Methods…"),
                                   QKeySequence(Qt::CTRL | Qt::Key_T));
}
