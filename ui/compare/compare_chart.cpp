#include "compare/compare_chart.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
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
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "chart_support.h"
#include "compare/chart_parts.h"
#include "compare/sweeps.h"

namespace compare {

QColor TransformColour(zonal::Transform transform) {
  switch (transform) {
    case zonal::Transform::kDct:
      return QColor(0x1f, 0x5f, 0xbf);
    case zonal::Transform::kDft:
      return QColor(0xd0, 0x60, 0x10);
    case zonal::Transform::kWht:
      return QColor(0x2a, 0x8f, 0x3a);
    case zonal::Transform::kHaar:
      return QColor(0xa0, 0x3c, 0xb4);
    case zonal::Transform::kKlt:
      break;
  }
  return QColor(0x40, 0x40, 0x40);
}

namespace {

using zonal::Method;
using zonal::MethodFigures;
using zonal::Rule;
using zonal::Transform;

// Losses of energy below this are what rounding leaves of nothing: drawn at the bottom, as 0.
constexpr double kNoLoss = 1e-10;

// A line per rule beside the colour per transform, so that a curve reads as both.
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

}  // namespace

CurveChart::CurveChart(QWidget& window, Sweeps& sweeps)
    : window_(window),
      sweeps_(sweeps),
      chart_(new QChart),
      view_(new QChartView(chart_, &window)),
      figureBox_(new QComboBox(&window)),
      blockSizeBox_(new QComboBox(&window)) {}

QVBoxLayout* CurveChart::Column() {
  // The figure, the chart, and the methods to draw, a check box per transform and rule.
  auto* left = new QVBoxLayout;
  auto* figureRow = new QHBoxLayout;
  auto* figureLabel = new QLabel(QStringLiteral("&Figure:"), &window_);
  figureLabel->setBuddy(figureBox_);
  figureBox_->addItems(
      {QStringLiteral("PSNR"), QStringLiteral("SSIM"), QStringLiteral("Energy lost (log scale)"),
       QStringLiteral("PSNR against bits per pixel"), QStringLiteral("SSIM against bits per pixel"),
       QStringLiteral("Error against block size"),
       QStringLiteral("Coding gain against block size")});
  figureRow->addWidget(figureLabel);
  figureRow->addWidget(figureBox_);
  // The block size of both pictures and of every curve against K, and of the allocation curve.
  auto* blockLabel = new QLabel(QStringLiteral("&Block size:"), &window_);
  blockLabel->setBuddy(blockSizeBox_);
  for (int n : zonal::kBlockSizes) {
    blockSizeBox_->addItem(QStringLiteral("%1 × %1").arg(n), n);
  }
  blockSizeBox_->setCurrentIndex(blockSizeBox_->findData(sweeps_.BlockSize()));
  figureRow->addSpacing(12);
  figureRow->addWidget(blockLabel);
  figureRow->addWidget(blockSizeBox_);
  figureRow->addStretch();
  left->addLayout(figureRow);
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(430, 380);
  view_->setFocusPolicy(Qt::StrongFocus);
  left->addWidget(view_, 1);

  // Below the chart, in one place: the methods' grid for the figures against K, the rate
  // curves' boxes for the rate figures.
  curveChoice_ = new QStackedWidget(&window_);
  auto* methodPage = new QWidget(curveChoice_);
  auto* grid = new QGridLayout(methodPage);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Curves:"), methodPage), 0, 0);
  for (std::size_t r = 0; r < zonal::kRules.size(); ++r) {
    grid->addWidget(new QLabel(QString::fromUtf8(zonal::RuleName(zonal::kRules[r])), methodPage), 0,
                    static_cast<int>(r) + 1, Qt::AlignCenter);
  }
  for (std::size_t t = 0; t < zonal::kTransforms.size(); ++t) {
    const Transform transform = zonal::kTransforms[t];
    grid->addWidget(new QLabel(QString::fromUtf8(zonal::TransformName(transform)), methodPage),
                    static_cast<int>(t) + 1, 0);
    for (std::size_t r = 0; r < zonal::kRules.size(); ++r) {
      const Method method{transform, zonal::kRules[r]};
      auto* box = new QCheckBox(methodPage);
      box->setToolTip(MethodName(method));
      box->setAccessibleName(MethodName(method));
      grid->addWidget(box, static_cast<int>(t) + 1, static_cast<int>(r) + 1, Qt::AlignCenter);
      curveBoxes_[Key(method)] = box;
    }
  }
  curveChoice_->addWidget(methodPage);

  auto* ratePage = new QWidget(curveChoice_);
  // Three rows, fewer than the methods' grid, so that the place keeps its height: the coders,
  // the zone curve with its quality, and the axis' end.
  auto* rateGrid = new QGridLayout(ratePage);
  rateGrid->setContentsMargins(0, 0, 0, 0);
  rateGrid->setVerticalSpacing(2);
  rateGrid->addWidget(new QLabel(QStringLiteral("Curves:"), ratePage), 0, 0);
  for (std::size_t c = 0; c < kRateCurves.size(); ++c) {
    const RateCurve curve = kRateCurves[c];
    auto* box = new QCheckBox(
        curve == RateCurve::kZone ? QStringLiteral("zone N at &quality") : RateCurveName(curve, 0),
        ratePage);
    box->setChecked(curve != RateCurve::kLibjpeg);  // libjpeg's lies close on jpeg's
    if (curve == RateCurve::kZone) {
      rateGrid->addWidget(box, 1, 1, 1, 2);
    } else {
      rateGrid->addWidget(box, 0, static_cast<int>(c) + 1);
    }
    rateBoxes_[c] = box;
  }
  qualityBox_ = new QSpinBox(ratePage);
  qualityBox_->setRange(zonal::kMinQuality, zonal::kMaxQuality);
  qualityBox_->setValue(zonal::kDefaultQuality);
  qualityBox_->setAccessibleName(QStringLiteral("Quality Q"));
  rateGrid->addWidget(qualityBox_, 1, 3);
  auto* endLabel = new QLabel(QStringLiteral("Bits per pixel &up to:"), ratePage);
  rateEndBox_ = new QDoubleSpinBox(ratePage);
  rateEndBox_->setRange(0.25, 16.0);
  rateEndBox_->setSingleStep(0.5);
  rateEndBox_->setDecimals(2);
  rateEndBox_->setValue(kDefaultRateEnd);
  endLabel->setBuddy(rateEndBox_);
  rateGrid->addWidget(endLabel, 2, 1, 1, 2);
  rateGrid->addWidget(rateEndBox_, 2, 3);
  rateGrid->setColumnStretch(4, 1);
  rateGrid->setRowStretch(3, 1);
  curveChoice_->addWidget(ratePage);

  // The figures against block size: a curve per transform, K = round(share · n²) chosen by a rule.
  auto* blockPage = new QWidget(curveChoice_);
  auto* blockGrid = new QGridLayout(blockPage);
  blockGrid->setContentsMargins(0, 0, 0, 0);
  blockGrid->setVerticalSpacing(2);
  blockRuleBox_ = new QComboBox(blockPage);
  for (zonal::Rule rule : kBlockRules) {
    blockRuleBox_->addItem(QString::fromUtf8(zonal::RuleName(rule)));
  }
  shareBox_ = new QComboBox(blockPage);
  for (int d : kShareDenominators) shareBox_->addItem(QStringLiteral("1/%1").arg(d), d);
  shareBox_->setCurrentIndex(shareBox_->findData(4));
  auto* ruleLabel = new QLabel(QStringLiteral("&Rule:"), blockPage);
  ruleLabel->setBuddy(blockRuleBox_);
  auto* shareLabel = new QLabel(QStringLiteral("&Share kept:"), blockPage);
  shareLabel->setBuddy(shareBox_);
  blockGrid->addWidget(ruleLabel, 0, 0);
  blockGrid->addWidget(blockRuleBox_, 0, 1);
  blockGrid->addWidget(shareLabel, 1, 0);
  blockGrid->addWidget(shareBox_, 1, 1);
  blockGrid->addWidget(
      new QLabel(QStringLiteral("K = share · n² coefficients of each n × n block, at least 1"),
                 blockPage),
      2, 0, 1, 3);
  blockGrid->setColumnStretch(2, 1);
  blockGrid->setRowStretch(3, 1);
  curveChoice_->addWidget(blockPage);
  left->addWidget(curveChoice_);

  // The legend lists the curves down one side, inside the plot where the curves leave room.
  QLegend* legend = chart_->legend();
  legend->detachFromChart();
  legend->setAlignment(Qt::AlignLeft);
  legend->setMarkerShape(QLegend::MarkerShapeFromSeries);  // each curve's own line
  legend->setBackgroundVisible(true);
  legend->setBrush(QColor(255, 255, 255, 230));
  legend->setPen(QPen(QColor(0xc0, 0xc0, 0xc0)));
  connect(chart_, &QChart::plotAreaChanged, this, &CurveChart::PlaceLegend);

  // The defaults: the zonal DCT against the other transforms and the DCT's best rule.
  for (const Method& m :
       {Method{Transform::kDct, Rule::kZone}, Method{Transform::kDct, Rule::kLargest},
        Method{Transform::kWht, Rule::kZigzag}, Method{Transform::kHaar, Rule::kZigzag},
        Method{Transform::kDft, Rule::kZigzag}, Method{Transform::kKlt, Rule::kZigzag}}) {
    curveBoxes_[Key(m)]->setChecked(true);
  }
  for (const auto& [key, box] : curveBoxes_) {
    connect(box, &QCheckBox::toggled, this, [this] { Update(); });
  }
  for (QCheckBox* box : rateBoxes_) {
    connect(box, &QCheckBox::toggled, this, [this] { Update(); });
  }
  connect(qualityBox_, &QSpinBox::valueChanged, this, [this] { Update(); });
  connect(rateEndBox_, &QDoubleSpinBox::valueChanged, this, [this] { Update(); });
  connect(figureBox_, &QComboBox::currentIndexChanged, this,
          [this](int index) { SetFigure(static_cast<Figure>(index)); });
  connect(blockRuleBox_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
  connect(shareBox_, &QComboBox::currentIndexChanged, this, [this] { Update(); });
  connect(blockSizeBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0 && blockSizeChosen_) blockSizeChosen_(blockSizeBox_->itemData(index).toInt());
  });
  return left;
}

std::vector<Method> CurveChart::Curves() const {
  std::vector<Method> shown;
  for (const Method& m : AllMethods()) {
    if (curveBoxes_.at(Key(m))->isChecked()) shown.push_back(m);
  }
  return shown;
}

void CurveChart::SetCurveShown(Method method, bool shown) {
  curveBoxes_.at(Key(method))->setChecked(shown);
}

std::optional<QPointF> CurveChart::MaskPoint() const {
  if (maskPoint_ == nullptr || maskPoint_->points().isEmpty()) return std::nullopt;
  return maskPoint_->points().front();
}

QList<QPointF> CurveChart::CurvePoints(Method method) const {
  const auto found = curveSeries_.find(Key(method));
  return found == curveSeries_.end() ? QList<QPointF>() : found->second->points();
}

std::vector<RateCurve> CurveChart::RateCurves() const {
  std::vector<RateCurve> shown;
  for (std::size_t c = 0; c < kRateCurves.size(); ++c) {
    if (rateBoxes_[c]->isChecked()) shown.push_back(kRateCurves[c]);
  }
  return shown;
}

void CurveChart::SetRateCurveShown(RateCurve curve, bool shown) {
  rateBoxes_[static_cast<std::size_t>(curve)]->setChecked(shown);
}

QList<QPointF> CurveChart::RatePoints(RateCurve curve) const {
  const auto found = rateSeries_.find(static_cast<int>(curve));
  return found == rateSeries_.end() ? QList<QPointF>() : found->second->points();
}

int CurveChart::ZoneQuality() const {
  return qualityBox_->value();
}

void CurveChart::SetZoneQuality(int quality) {
  qualityBox_->setValue(quality);
}

double CurveChart::RateEnd() const {
  return rateEndBox_->value();
}

void CurveChart::SetRateEnd(double end) {
  rateEndBox_->setValue(end);
}

QList<QPointF> CurveChart::MarkedPoints() const {
  return rateMarks_ == nullptr ? QList<QPointF>() : rateMarks_->points();
}

void CurveChart::MarkZone(int n) {
  zone_ = n;
  UpdateRateMarks();
}

void CurveChart::SetBlockSize(int n) {
  {
    const QSignalBlocker quiet(blockSizeBox_);
    blockSizeBox_->setCurrentIndex(blockSizeBox_->findData(n));
  }
  Update();
}

zonal::Rule CurveChart::BlockRule() const {
  return kBlockRules[static_cast<std::size_t>(std::max(0, blockRuleBox_->currentIndex()))];
}

void CurveChart::SetBlockRule(zonal::Rule rule) {
  const auto at = std::find(kBlockRules.begin(), kBlockRules.end(), rule);
  if (at != kBlockRules.end())
    blockRuleBox_->setCurrentIndex(static_cast<int>(at - kBlockRules.begin()));
}

int CurveChart::ShareDenominator() const {
  return shareBox_->currentData().toInt();
}

void CurveChart::SetShareDenominator(int d) {
  const int index = shareBox_->findData(d);
  if (index >= 0) shareBox_->setCurrentIndex(index);
}

QList<QPointF> CurveChart::BlockPoints(zonal::Transform transform) const {
  const auto found = blockSeries_.find(static_cast<int>(transform));
  return found == blockSeries_.end() ? QList<QPointF>() : found->second->points();
}

void CurveChart::SetFigure(Figure figure) {
  figure_ = figure;
  {
    const QSignalBlocker quiet(figureBox_);
    figureBox_->setCurrentIndex(static_cast<int>(figure));
  }
  Update();
}

double CurveChart::PlottedValue(const MethodFigures& f) const {
  switch (figure_) {
    case Figure::Psnr:
      return std::isinf(f.psnr) ? top_ : f.psnr;
    case Figure::Ssim:
      return f.ssim.value_or(0.0);
    case Figure::EnergyLost:
    case Figure::PsnrRate:  // drawn by UpdateRate
    case Figure::SsimRate:
    case Figure::ErrorBlock:  // drawn by UpdateBlock
    case Figure::GainBlock:
      break;
  }
  const double lost = 1.0 - f.energy;
  return lost < kNoLoss ? bottom_ : lost;
}

void CurveChart::Update() {
  curveChoice_->setCurrentIndex(IsRate(figure_) ? 1 : IsBlock(figure_) ? 2 : 0);
  rateSeries_.clear();
  blockSeries_.clear();
  rateMarks_ = nullptr;
  maskPoint_ = nullptr;
  if (IsRate(figure_)) {
    UpdateRate();
    return;
  }
  if (IsBlock(figure_)) {
    UpdateBlock();
    return;
  }
  const std::vector<Method> shown = Curves();
  // The figures first: the axes' ranges depend on them.
  double highest = -1;
  double lowestSsim = 1;
  double leastLoss = 1;
  const bool ssim = figure_ == Figure::Ssim;
  // The learner's mask is of 8 × 8 blocks: its point only on the 8 × 8 figures.
  const MethodFigures* mask = sweeps_.BlockSize() == 8 ? sweeps_.MaskFigures() : nullptr;
  const auto include = [&](const MethodFigures& f) {
    if (std::isfinite(f.psnr)) highest = std::max(highest, f.psnr);
    if (f.ssim) lowestSsim = std::min(lowestSsim, *f.ssim);
    const double lost = 1.0 - f.energy;
    if (lost >= kNoLoss) leastLoss = std::min(leastLoss, lost);
  };
  for (const Method& m : shown) {
    for (const MethodFigures& f : sweeps_.Sweep(m, ssim)) include(f);
  }
  if (mask != nullptr) include(*mask);
  // Room above the highest finite PSNR for the infinite ones and their label, and a decade below
  // the least loss for the losses of zero.
  top_ = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);
  bottom_ = std::pow(10.0, std::floor(std::log10(leastLoss)) - 1);

  ClearChart();

  // K runs to n²: in eighths of it, or at every count for the small blocks.
  const int n = sweeps_.BlockSize();
  const int count = n * n;
  auto* kAxis = new QValueAxis;
  kAxis->setRange(0, count);
  kAxis->setTickCount(std::min(count, 8) + 1);
  kAxis->setMinorTickCount(count >= 64 ? 1 : 0);
  kAxis->setLabelFormat(QStringLiteral("%d"));
  kAxis->setTitleText(QStringLiteral("K, coefficients kept per %1 × %1 block").arg(n));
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
    auto* axis = MeasureAxis(figure_ == Figure::Ssim, lowestSsim, top_);
    axisLow = axis->min();
    axisHigh = axis->max();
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
    for (const MethodFigures& f : sweeps_.Sweep(m, ssim)) {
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
  if (mask != nullptr) {
    // The learner's own mask: one point at its K, a star in its transform's colour.
    const zonal::Transform transform = sweeps_.Mask()->transform;
    const QColor colour = TransformColour(transform);
    maskPoint_ = new QScatterSeries;
    maskPoint_->setName(
        QStringLiteral("your mask (%1)").arg(QString::fromUtf8(zonal::TransformName(transform))));
    maskPoint_->setMarkerShape(QScatterSeries::MarkerShapeStar);
    maskPoint_->setMarkerSize(18);
    maskPoint_->setColor(colour);
    maskPoint_->setBorderColor(Qt::black);
    const QPointF point(mask->kept, PlottedValue(*mask));
    maskPoint_->append(point);
    add(maskPoint_);
    const bool offScale = (figure_ == Figure::Psnr && std::isinf(mask->psnr)) ||
                          (figure_ == Figure::EnergyLost && 1.0 - mask->energy < kNoLoss);
    if (offScale && !edge.contains(point)) edge.append(point);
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

void CurveChart::ClearChart() {
  chart_->removeAllSeries();
  curveSeries_.clear();
  markerLine_ = nullptr;
  edgePoints_ = nullptr;
  for (QAbstractAxis* axis : chart_->axes()) {
    chart_->removeAxis(axis);
    delete axis;
  }
}

void CurveChart::PlaceLegend() {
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
  for (const auto* series : {&rateSeries_, &blockSeries_}) {
    for (const auto& [key, line] : *series) {
      widest = std::max(widest, metrics.horizontalAdvance(line->name()));
      ++lines;
    }
  }
  if (maskPoint_ != nullptr) {
    widest = std::max(widest, metrics.horizontalAdvance(maskPoint_->name()));
    ++lines;
  }
  const QSizeF size(widest + 2 * metrics.height() + 24, lines * (metrics.height() + 10) + 16);
  legend->setVisible(lines > 0);
  // Against bits per pixel, both figures rise steeply, then level off: the bottom right is empty.
  // Against block size both axes start at 0, far below the curves: the error falls from its
  // highest at 2 × 2, leaving the bottom left empty; the gain rises, leaving the bottom right.
  bool left = figure_ != Figure::Ssim && !IsRate(figure_) && figure_ != Figure::GainBlock;
  bool top = figure_ == Figure::Psnr;
  const auto place = [&] {
    const double x = left ? plot.left() + 8 : plot.right() - size.width() - 8;
    const double y = top ? plot.top() + 8 : plot.bottom() - size.height() - 8;
    return QRectF(QPointF(x, y), size);
  };
  QRectF where = place();
  // The learner's mask is one point, wherever its K and figure put it: where the legend would
  // hide it, the legend takes the opposite corner.
  if (maskPoint_ != nullptr && !maskPoint_->points().isEmpty()) {
    const QPointF at = chart_->mapToPosition(maskPoint_->points().front(), maskPoint_);
    const double r = maskPoint_->markerSize() / 2 + 2;
    if (where.intersects(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r))) {
      left = !left;
      top = !top;
      where = place();
    }
  }
  legend->setGeometry(where);
  legend->update();
}

void CurveChart::MarkK(int k) {
  k_ = k;
  UpdateMarker();
}

void CurveChart::UpdateMarker() {
  if (markerLine_ == nullptr || IsRate(figure_) || IsBlock(figure_)) return;
  const QList<QPointF> line = markerLine_->points();
  markerLine_->replace({{double(k_), line.value(0).y()}, {double(k_), line.value(1).y()}});
  chart_->setTitle(QStringLiteral("K = %1 coefficients kept per block").arg(k_));
}

}  // namespace compare
