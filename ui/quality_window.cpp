#include "quality_window.h"

#include <QAction>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMessageBox>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

#include "Unit1.h"
#include "dct.h"
#include "tool_placement.h"
#include "window_extras.h"

namespace {

constexpr int kMinZone = zonal::kSweepFirst;
constexpr int kMaxZone = zonal::kSweepLast;

// Hides a helper series from the legend.
void KeepOutOfLegend(QChart& chart, QAbstractSeries* series) {
  for (QLegendMarker* marker : chart.legend()->markers(series)) marker->setVisible(false);
}

QualityWindow* FindQualityWindow(TForm1& form) {
  return form.findChild<QualityWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace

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
  setWindowTitle(QStringLiteral("Quality"));
  resize(760, 500);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  view_->setRenderHint(QPainter::Antialiasing);

  // N along the bottom, each label with the coefficients kept per block under it.
  zoneAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  zoneAxis_->setStartValue(kMinZone - 0.5);
  for (int n = kMinZone; n <= kMaxZone; ++n) {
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
  infinite_->setColor(psnrColour);
  infinite_->setMarkerSize(9);
  infinite_->setPointLabelsFormat(QStringLiteral("∞"));
  infinite_->setPointLabelsVisible(true);
  infinite_->setPointLabelsClipping(false);
  QFont infinity = infinite_->pointLabelsFont();
  infinity.setPointSizeF(infinity.pointSizeF() * 1.6);
  infinite_->setPointLabelsFont(infinity);
  infinite_->setPointLabelsColor(psnrColour);
  markerLine_->setPen(QPen(QColor(0x70, 0x70, 0x70), 1, Qt::DashLine));
  for (QScatterSeries* mark : {psnrMark_, ssimMark_}) {
    mark->setMarkerSize(15);
    mark->setBorderColor(Qt::black);
  }
  psnrMark_->setColor(psnrColour);
  ssimMark_->setColor(ssimColour);

  for (QAbstractSeries* series : std::initializer_list<QAbstractSeries*>{
           markerLine_, psnr_, ssim_, infinite_, psnrMark_, ssimMark_}) {
    chart_->addSeries(series);
    series->attachAxis(zoneAxis_);
    series->attachAxis(series == ssim_ || series == ssimMark_ ? ssimAxis_ : psnrAxis_);
  }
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
  view_->addAction(copy);
  view_->addAction(save);
  view_->setContextMenuPolicy(Qt::ActionsContextMenu);

  marked_ = std::clamp(form_.TrackBar1->Position(), kMinZone, kMaxZone);
  connect(form_.TrackBar1, &QSlider::valueChanged, this, &QualityWindow::SetMarkedZone);
  Recompute();
}

void QualityWindow::Recompute() {
  // What "Process" works on: the source view's picture, or white when it holds none.
  const zonal::Picture* picture = form_.Image1->View().picture();
  figures_ = zonal::AreaSweep(picture ? *picture : zonal::Picture());

  double highest = -1;
  double lowestSsim = 1;
  for (const zonal::ZoneFigures& f : figures_) {
    if (std::isfinite(f.psnr)) highest = std::max(highest, f.psnr);
    if (f.ssim) lowestSsim = std::min(lowestSsim, *f.ssim);
  }
  // Room above the highest finite value for the infinite ones and their label.
  psnrTop_ = highest < 0 ? 60 : 10 * std::ceil((highest + 5) / 10);
  psnrAxis_->setRange(0, psnrTop_);
  psnrAxis_->setTickCount(static_cast<int>(psnrTop_ / 10) + 1);
  const double ssimBottom = std::min(0.9, std::floor(lowestSsim * 10) / 10);
  ssimAxis_->setRange(ssimBottom, 1.0);
  ssimAxis_->setTickCount(static_cast<int>(std::lround((1.0 - ssimBottom) * 10)) + 1);

  QList<QPointF> psnr;
  QList<QPointF> infinite;
  QList<QPointF> ssim;
  for (const zonal::ZoneFigures& f : figures_) {
    psnr.append({double(f.zone), PsnrAt(f.zone)});
    if (std::isinf(f.psnr)) infinite.append({double(f.zone), psnrTop_});
    if (f.ssim) ssim.append({double(f.zone), *f.ssim});
  }
  psnr_->replace(psnr);
  infinite_->replace(infinite);
  ssim_->replace(ssim);
  SetMarkedZone(marked_);
}

double QualityWindow::PsnrAt(int zone) const {
  const double psnr = figures_[static_cast<std::size_t>(zone - kMinZone)].psnr;
  return std::isinf(psnr) ? psnrTop_ : psnr;
}

void QualityWindow::SetMarkedZone(int n) {
  marked_ = std::clamp(n, kMinZone, kMaxZone);
  psnrMark_->replace(QList<QPointF>{PsnrMarker()});
  ssimMark_->replace(QList<QPointF>{SsimMarker()});
  markerLine_->replace(QList<QPointF>{{double(marked_), 0}, {double(marked_), psnrTop_}});

  const zonal::ZoneFigures& f = figures_[static_cast<std::size_t>(marked_ - kMinZone)];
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

QPointF QualityWindow::SsimMarker() const {
  const auto& ssim = figures_[static_cast<std::size_t>(marked_ - kMinZone)].ssim;
  return {double(marked_), ssim ? *ssim : 0.0};
}

QString QualityWindow::FiguresText() const {
  return QString::fromStdString(zonal::FiguresTable(figures_));
}

void QualityWindow::CopyFigures() {
  QGuiApplication::clipboard()->setText(FiguresText());
}

bool QualityWindow::SaveChart(const QString& path, QString* error) {
  const auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    return fail(QStringLiteral("the name must end in .png or .svg"));
  }
  // Written beside the target and renamed over it once complete.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
  bool written = false;
  if (suffix == QLatin1String("png")) {
    written = view_->grab().save(&file, "PNG");
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(view_->size());
    svg.setViewBox(QRect(QPoint(0, 0), view_->size()));
    svg.setTitle(QStringLiteral("Quality"));
    svg.setDescription(chart_->title());
    QPainter painter;
    if (painter.begin(&svg)) {
      view_->render(&painter);
      written = painter.end();
    }
  }
  if (!written) {
    file.cancelWriting();
    return fail(file.error() != QFileDevice::NoError
                    ? file.errorString()
                    : QStringLiteral("the chart could not be drawn"));
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

void QualityWindow::SaveChartAs() {
  QString filter;
  QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Save Chart As"), QStringLiteral("quality.png"),
      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    path +=
        filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  QString error;
  if (!SaveChart(path, &error)) {
    QMessageBox::warning(this, QStringLiteral("Quality"),
                         QStringLiteral("Cannot save \"%1\": %2.").arg(path, error));
  }
}

void InstallQualityCurve(WindowExtras& extras) {
  TForm1& form = extras.Form();
  extras.AddAction(QStringLiteral("Quality Curve…"), QKeySequence(Qt::CTRL | Qt::Key_R), [&form] {
    QualityWindow* window = FindQualityWindow(form);
    if (window == nullptr) {
      window = new QualityWindow(form);
      // No larger than the screen has room for, and beside the main window where it fits.
      window->resize(window->size().boundedTo(ToolWindowRoom(form)));
      PlaceBesideMainWindow(*window, form);
    }
    window->show();
    window->raise();
    window->activateWindow();
  });
  QObject::connect(&extras, &WindowExtras::SourceChanged, &extras, [&form] {
    if (QualityWindow* window = FindQualityWindow(form)) window->Recompute();
  });
}
