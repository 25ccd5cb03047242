/*
 * Styles helper and edge-label series for the charts and writes a chart view to disk.
 * SaveChartViewAs asks for a name, completes its extension and hands it to SaveChartView, which
 * checks the extension again, draws into a QSaveFile and commits it only after the drawing has
 * succeeded. Failures travel back as text through `error` and end up in the message box.
 */
#include "chart_support.h"

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLegend>
#include <QLegendMarker>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScatterSeries>
#include <QSvgGenerator>

void KeepOutOfLegend(QChart& chart, QAbstractSeries* series) {
  // The legend has markers only for series already in the chart, so call this after addSeries.
  for (QLegendMarker* marker : chart.legend()->markers(series)) marker->setVisible(false);
}

void LabelEdgePoints(QScatterSeries& points, const QString& label, const QColor& colour) {
  points.setColor(colour);
  points.setMarkerSize(9);
  points.setPointLabelsFormat(label);
  points.setPointLabelsVisible(true);
  // Edge points sit on the plot's border, where clipping would cut their labels off.
  points.setPointLabelsClipping(false);
  QFont font = points.pointLabelsFont();
  font.setPointSizeF(font.pointSizeF() * 1.6);
  points.setPointLabelsFont(font);
  points.setPointLabelsColor(colour);
}

bool SaveChartView(QChartView& view, const QString& path, const QString& title, QString* error) {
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
    written = view.grab().save(&file, "PNG");
  } else {
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(view.size());
    svg.setViewBox(QRect(QPoint(0, 0), view.size()));
    svg.setTitle(title);
    if (view.chart() != nullptr) svg.setDescription(view.chart()->title());
    QPainter painter;
    if (painter.begin(&svg)) {
      view.render(&painter);
      // Ending the painter makes the generator write the SVG out, so it must come before the
      // commit.
      written = painter.end();
    }
  }
  if (!written) {
    // Drops the temporary file, leaving an existing file at `path` as it was.
    file.cancelWriting();
    return fail(file.error() != QFileDevice::NoError
                    ? file.errorString()
                    : QStringLiteral("the chart could not be drawn"));
  }
  if (!file.commit()) return fail(file.errorString());
  return true;
}

void SaveChartViewAs(QWidget* parent, QChartView& view, const QString& title,
                     const QString& proposed) {
  QString filter;
  QString path = QFileDialog::getSaveFileName(
      parent, QStringLiteral("Save Chart As"), proposed,
      QStringLiteral("PNG image (*.png);;SVG drawing (*.svg)"), &filter);
  if (path.isEmpty()) return;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix != QLatin1String("png") && suffix != QLatin1String("svg")) {
    // An unknown suffix is kept and extended: "plot.v2" with the SVG filter becomes "plot.v2.svg".
    path +=
        filter.startsWith(QLatin1String("SVG")) ? QStringLiteral(".svg") : QStringLiteral(".png");
  }
  QString error;
  if (!SaveChartView(view, path, title, &error)) {
    QMessageBox::warning(parent, title, QStringLiteral("Cannot save \"%1\": %2.").arg(path, error));
  }
}
