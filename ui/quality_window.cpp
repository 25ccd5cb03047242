/*
 * Draws two quality curves over a range of zones and keeps a marker on the zone the slider stands
 * at. The constructor builds the chart once; Recompute runs the sweep into figures_, fits the axes
 * and replaces the points. SetMarkedZone only reads figures_, so following the slider costs no new
 * sweep. The methods that look up a zone index figures_ without checking its size, so a sweep must
 * have filled it first, which the constructor sees to by ending with Recompute.
 */
#include "quality_window.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "Unit1.h"
#include "chart_support.h"
#include "filter/dct.h"
#include "tool_window.h"

namespace {

// These bounds also fix the index into figures_: zone n is found at n - kMinZone.
constexpr int kMinZone = zonal::kSweepFirst;
constexpr int kMaxZone = zonal::kSweepLast;

}  // namespace

// view_ is built from chart_, so chart_ must stay declared before it in the class: members are
// initialised in the order of declaration, not of this list.
QualityWindow::QualityWindow(TForm1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      chart_(new QChart),
      view_(new QChartView(chart_, this)),
      psnr_(new QLineSeries(this)),
      ssim_(new QLineSeries(this)),
      infinite_(new QScatterSeries(this)),
      markerLine_(new QLineSeries(this)),
      psnrMark_(new QScatterSeries(this)),
      ssimMark_(new QScatterSeries(this)),
      zoneAxis_(new QCategoryAxis(this)),
      psnrAxis_(new QValueAxis(this)),
      ssimAxis_(new QValueAxis(this)) {
  resize(760, 500);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setRenderHint(QPainter::Antialiasing);

  // N along the bottom, each label with the coefficients kept per block under it.
  zoneAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // Half a step is left free at each end so that the first and last points don't sit on the
  // chart's edges.
  zoneAxis_->setStartValue(kMinZone - 0.5);
  for (int n = kMinZone; n <= kMaxZone; ++n) {
    // Each category ends at n and its label is placed on that end value, so it stands right under
    // the point. Category labels must be unique, which the leading N ensures.
    zoneAxis_->append(QStringLiteral("%1<br>%2").arg(n).arg(zonal::KeptCoefficients(n)), n);
  }
  zoneAxis_->setRange(kMinZone - 0.5, kMaxZone + 0.5);
  zoneAxis_->setTitleText(QStringLiteral("N, and below it the coefficients kept per 8 × 8 block"));
  zoneAxis_->setGridLineVisible(false);
  psnrAxis_->setTitleText(QStringLiteral("PSNR (dB)"));
  psnrAxis_->setLabelFormat(QStringLiteral("%.0f"));
  ssimAxis_->setTitleText(QStringLiteral("SSIM"));
  ssimAxis_->setLabelFormat(QStringLiteral("%.2f"));
  ssimAxis_->setGridLineVisible(false);
  // Axes have to be in the chart before a series can be attached to them, so this precedes the
  // loop over the series.
  chart_->addAxis(zoneAxis_, Qt::AlignBottom);
  chart_->addAxis(psnrAxis_, Qt::AlignLeft);
  chart_->addAxis(ssimAxis_, Qt::AlignRight);

  const QColor psnrColour(0x1f, 0x5f, 0xbf);
  const QColor ssimColour(0xd0, 0x60, 0x10);
  psnr_->setName(QStringLiteral("PSNR (dB, left)"));
  psnr_->setPen(QPen(psnrColour, 2));
  psnr_->setPointsVisible(true);
  ssim_->setName(QStringLiteral("SSIM (right)"));
  ssim_->setPen(QPen(ssimColour, 2));
  ssim_->setPointsVisible(true);
  LabelEdgePoints(*infinite_, QStringLiteral("∞"), psnrColour);
  markerLine_->setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DashLine));
  for (QScatterSeries* mark : {psnrMark_, ssimMark_}) {
    mark->setMarkerSize(15);
    mark->setBorderColor(Qt::black);
  }
  psnrMark_->setColor(psnrColour);
  ssimMark_->setColor(ssimColour);

  for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{
           markerLine_, psnr_, ssim_, infinite_, psnrMark_, ssimMark_}) {
    // attachAxis works only for a series already in the chart. The marker line and the infinite
    // points go on the PSNR axis because their heights are given in its units.
    chart_->addSeries(series);
    series->attachAxis(zoneAxis_);
    series->attachAxis(series == ssim_ || series == ssimMark_ ? ssimAxis_ : psnrAxis_);
  }
  // A series gets its legend entry when it is added to the chart, so the helpers are taken out
  // only now, leaving the two curves.
  for (QAbstractSeries* series :
       std::initializer_list<QAbstractSeries*>{markerLine_, infinite_, psnrMark_, ssimMark_}) {
    KeepOutOfLegend(*chart_, series);
  }
  chart_->legend()->setAlignment(Qt::AlignBottom);

  // Ctrl+C and Ctrl+S work anywhere in this window; both are in its context menu too.
  auto* copy = new QAction(QStringLiteral("Copy Figures"), view_);
  copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, &QualityWindow::CopyFigures);
  auto* save = new QAction(QStringLiteral("Save Chart As…"), view_);
  save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  connect(save, &QAction::triggered, this, &QualityWindow::SaveChartAs);
  // A shortcut takes effect once its action belongs to a widget. Adding both to view_ covers the
  // whole window and also fills the context menu set below.
  view_->addAction(copy);
  view_->addAction(save);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  // Set before Recompute, which finishes by marking this zone. The slider may stand outside the
  // sweep's range, hence the clamp.
  marked_ = std::clamp(form_.TrackBar1->Position(), kMinZone, kMaxZone);
  connect(form_.TrackBar1, &QSlider::valueChanged, this, &QualityWindow::SetMarkedZone);
  Recompute();
}

void QualityWindow::Recompute() {
  // What "Process" works on: the source view's picture (or its luma), or white when it holds none.
  setWindowTitle(ToolCaption(form_, QStringLiteral("Quality")));
  const zonal::Picture* picture = PassSource(form_);
  figures_ = zonal::AreaSweep(picture ? *picture : zonal::Picture());

  // -1 marks "no finite PSNR found", in which case the axis top falls back to 60. Infinite values
  // are skipped, as they would leave the axis without a usable top.
  double highest = -1;
  double lowestSsim = 1;
  for (const zonal::ZoneFigures& f : figures_) {
    if (std::isfinite(f.psnr)) highest = std::max(highest, f.psnr);
    if (f.ssim) lowestSsim = std::min(lowestSsim, *f.ssim);
  }
  // Room above the highest finite value for the infinite ones and their label.
  psnrTop_ = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);
  // One tick every 10 dB, counting the one at 0: a highest value of 48.3 gives a top of 60 and 7
  // ticks, while 56 gives 70, since at least 5 dB stay free above it.
  psnrAxis_->setRange(0, psnrTop_);
  psnrAxis_->setTickCount(static_cast<int>(psnrTop_ / 10) + 1);
  // Rounds down to a tenth but never above 0.9, so the axis keeps some height even when each SSIM
  // is 1. A lowest value of 0.83 gives 0.8.
  const double ssimBottom = std::min(0.9, std::floor(lowestSsim * 10) / 10);
  ssimAxis_->setRange(ssimBottom, 1.0);
  // Rounded rather than cut off: 1.0 - 0.8 comes out just under 0.2 in binary, and truncation
  // would lose a tick. Here it gives 3 ticks: 0.8, 0.9 and 1.0.
  ssimAxis_->setTickCount(static_cast<int>(std::lround((1.0 - ssimBottom) * 10)) + 1);

  QList<QPointF> psnr;
  QList<QPointF> infinite;
  QList<QPointF> ssim;
  for (const zonal::ZoneFigures& f : figures_) {
    // PsnrAt reads figures_ and psnrTop_, so both must be up to date by now. An infinite value
    // goes into the curve at the axis top, which keeps the line unbroken, and again into infinite_
    // for its label. A zone without an SSIM is left out of that curve.
    psnr.append({double(f.zone), PsnrAt(f.zone)});
    if (std::isinf(f.psnr)) infinite.append({double(f.zone), psnrTop_});
    if (f.ssim) ssim.append({double(f.zone), *f.ssim});
  }
  psnr_->replace(psnr);
  infinite_->replace(infinite);
  ssim_->replace(ssim);
  // The marker's heights and the title depend on the new figures and axis top, so they are redone
  // even though the zone is the same.
  SetMarkedZone(marked_);
}

// `zone` must lie from kMinZone to kMaxZone; there is no check here, and the callers pass a
// clamped zone or one taken from figures_.
double QualityWindow::PsnrAt(int zone) const {
  const double psnr = figures_[static_cast<std::size_t>(zone - kMinZone)].psnr;
  return std::isinf(psnr) ? psnrTop_ : psnr;
}

// Also the slot for the slider's valueChanged, so any value can arrive; out of range ones mark the
// nearest end.
void QualityWindow::SetMarkedZone(int n) {
  marked_ = std::clamp(n, kMinZone, kMaxZone);
  psnrMark_->replace(QList<QPointF>{PsnrMarker()});
  ssimMark_->replace(QList<QPointF>{SsimMarker()});
  markerLine_->replace(QList<QPointF>{{double(marked_), 0}, {double(marked_), psnrTop_}});

  const zonal::ZoneFigures& f = figures_[static_cast<std::size_t>(marked_ - kMinZone)];
  // The title tells the true value, "∞", where the marker can only stand at the axis top.
  const QString psnr = std::isinf(f.psnr) ? QStringLiteral("∞")
                                          : QString::number(f.psnr, 'f', 2) + QStringLiteral(" dB");
  const QString ssim = f.ssim ? QString::number(*f.ssim, 'f', 4) : QStringLiteral("-");
  chart_->setTitle(QStringLiteral("N = %1 (%2 coefficients kept): PSNR %3, SSIM %4")
                       .arg(marked_)
                       .arg(f.kept)
                       .arg(psnr, ssim));
}

QPointF QualityWindow::PsnrMarker() const {
  return {double(marked_), PsnrAt(marked_)};
}

// Without an SSIM the marker's value is 0.0, while the title shows "-".
QPointF QualityWindow::SsimMarker() const {
  const auto& ssim = figures_[static_cast<std::size_t>(marked_ - kMinZone)].ssim;
  return {double(marked_), ssim ? *ssim : 0.0};
}

// Formats the figures of the last sweep, so copying them starts no new one.
QString QualityWindow::FiguresText() const {
  return QString::fromStdString(zonal::FiguresTable(figures_));
}

void QualityWindow::CopyFigures() {
  QGuiApplication::clipboard()->setText(FiguresText());
}

bool QualityWindow::SaveChart(const QString& path, QString* error) {
  return SaveChartView(*view_, path, QStringLiteral("Quality"), error);
}

void QualityWindow::SaveChartAs() {
  SaveChartViewAs(this, *view_, QStringLiteral("Quality"), QStringLiteral("quality.png"));
}

void InstallQualityCurve(WindowExtras& extras) {
  InstallToolWindow<QualityWindow>(extras, QStringLiteral("Quality Curve…"),
                                   QKeySequence(Qt::CTRL | Qt::Key_R));
}
