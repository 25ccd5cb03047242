#include "inspector/coefficient_panel.h"

#include <QPainter>

namespace inspector {

namespace {

// |F| ≤ n · 255 for an orthonormal transform, reached by the mean of white: 2040 at 8.
double LargestCoefficient(int n) {
  return 255.0 * n;
}

}  // namespace

void CoefficientPanel::Paint(QPainter& painter, const PanelContext& context) {
  const zonal::SizedBlockInspection& b = context.shown;
  const int n = b.size;
  const int count = n * n;
  const zonal::Method method = context.inspection.method;
  const auto at = [n](int u, int v) { return static_cast<std::size_t>(u * n + v); };
  const Geometry& geometry = context.geometry;
  const QPoint origin = geometry.Origin(Panel::Coefficients);
  const int line = geometry.line;
  const int descent = painter.fontMetrics().descent();
  const QColor text = context.palette.color(QPalette::WindowText);
  const QColor background = context.palette.color(QPalette::Window);
  // Struck-out values stay readable, in a grey halfway to the background.
  const QColor dimText(Mix(text.rgb(), background.rgb(), 0.45));

  painter.setPen(text);
  painter.drawText(
      QPoint(origin.x(), origin.y() - 2 * line - 6 - descent),
      zonal::IsExactMethod(method) && n == 8
          ? tr("Coefficients F[u][v], u across, v down")
          : tr("%1 coefficients c[u][v], u across, v down")
                .arg(QString::fromUtf8(zonal::TransformName(method.transform)).toUpper()));
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  QString kept;
  switch (method.rule) {
    case zonal::Rule::kZone:
      kept = tr("N = %1: %2 of %3 kept").arg(b.parameter).arg(b.keptCount).arg(count);
      break;
    case zonal::Rule::kZigzag:
      kept = tr("K = %1: the first %1 in order kept").arg(b.keptCount);
      break;
    case zonal::Rule::kVariance:
      kept = tr("K = %1: the picture's %1 most varied kept").arg(b.keptCount);
      break;
    case zonal::Rule::kLargest:
      kept = tr("K = %1: this block's %1 largest kept").arg(b.keptCount);
      break;
    case zonal::Rule::kMask:
      kept = tr("K = %1: the mask's %1 kept").arg(b.keptCount);
      break;
  }
  // A coder keeps what its quantizer leaves: the values not rounded to 0, or the positions given
  // bits.
  if (const zonal::CodedBlock* coded = context.coded) {
    kept = coded->coder == zonal::Coder::kJpeg
               ? tr("Q = %1: %2 of 64 quantized to non-zero").arg(coded->parameter).arg(b.keptCount)
               : tr("B = %1: %2 of 64 given bits").arg(coded->parameter).arg(b.keptCount);
  }
  painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent), kept);
  painter.restore();
  // The indices along the top and down the left: every one up to 8, every fourth beyond.
  const int indexStep = ShowsNumbers(n) ? 1 : 4;
  for (int k = 0; k < n; k += indexStep) {
    const QRect column = geometry.CellRect(Panel::Coefficients, k, 0, n);
    painter.drawText(
        QRect(column.x() - line, column.y() - line - 2, column.width() + 2 * line, line),
        Qt::AlignCenter, QString::number(k));
    const QRect row = geometry.CellRect(Panel::Coefficients, 0, k, n);
    painter.drawText(QRect(row.x() - line - 4, row.y() - line, line, row.height() + 2 * line),
                     Qt::AlignCenter, QString::number(k));
  }

  const bool numbers = ShowsNumbers(n);
  if (!context.refusal.isEmpty()) {
    painter.fillRect(geometry.CellRect(Panel::Coefficients, 0, 0)
                         .united(geometry.CellRect(Panel::Coefficients, 7, 7)),
                     QColor(kNeutral));
    return;
  }
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      const QRect cell = geometry.CellRect(Panel::Coefficients, u, v, n);
      const double f = b.coefficients[at(u, v)];
      QColor fill = DivergingColor(f, LargestCoefficient(n), true);
      if (b.kept[at(u, v)]) {
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
      } else if (!numbers) {
        // Too small to strike through: faded alone.
        painter.fillRect(cell, QColor(Mix(fill.rgb(), background.rgb(), 0.75)));
        continue;
      } else {
        // Outside the zone: the colour faded towards the background, struck through.
        fill = QColor(Mix(fill.rgb(), background.rgb(), 0.75));
        painter.fillRect(cell, fill);
        painter.setPen(QPen(dimText, 1));
        painter.drawLine(cell.bottomLeft() + QPoint(2, -2), cell.topRight() + QPoint(-2, 2));
      }
      if (numbers) context.texts.DrawCentred(painter, cell, OneDecimal(f), context.font);
    }
  }
  // Thin lines between the cells (while they hold numbers), then the edge of what is kept: a
  // line wherever a kept cell meets one dropped (for a zone, its staircase), thick up to 8.
  const QRect grid = geometry.CellRect(Panel::Coefficients, 0, 0, n)
                         .united(geometry.CellRect(Panel::Coefficients, n - 1, n - 1, n));
  if (numbers) {
    painter.setPen(QPen(background, 1));
    for (int k = 1; k < n; ++k) {
      const QRect cell = geometry.CellRect(Panel::Coefficients, k, k, n);
      painter.drawLine(QPoint(cell.x(), grid.top()), QPoint(cell.x(), grid.bottom()));
      painter.drawLine(QPoint(grid.left(), cell.y()), QPoint(grid.right(), cell.y()));
    }
  }
  painter.setPen(QPen(text, numbers ? 3 : 1.5, Qt::SolidLine, Qt::SquareCap));
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      if (!b.kept[at(u, v)]) continue;
      const QRect cell = geometry.CellRect(Panel::Coefficients, u, v, n);
      const int width = cell.width();
      const int height = cell.height();
      const QPoint right = cell.topLeft() + QPoint(width, 0);
      const QPoint below = cell.topLeft() + QPoint(0, height);
      if (u < n - 1 && !b.kept[at(u + 1, v)]) painter.drawLine(right, right + QPoint(0, height));
      if (v < n - 1 && !b.kept[at(u, v + 1)]) painter.drawLine(below, below + QPoint(width, 0));
      // Other rules keep cells whose left or upper neighbours are dropped.
      const QPoint corner = cell.topLeft();
      if (u > 0 && !b.kept[at(u - 1, v)]) painter.drawLine(corner, corner + QPoint(0, height));
      if (v > 0 && !b.kept[at(u, v - 1)]) painter.drawLine(corner, corner + QPoint(width, 0));
    }
  }
  // Cells too small for numbers: the one under the pointer ringed, its value beside the basis
  // pattern.
  if (!numbers && context.hovered) {
    const QRect cell =
        geometry.CellRect(Panel::Coefficients, context.hovered->x(), context.hovered->y(), n);
    painter.setPen(QPen(text, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(cell.adjusted(-1, -1, 0, 0));
  }
}

std::optional<QPoint> CoefficientPanel::CellAt(const Geometry& geometry, QPoint point, int n) {
  return GridCellAt(geometry, Panel::Coefficients, point, n);
}

std::optional<QPoint> GridCellAt(const Geometry& geometry, Panel panel, QPoint point, int n) {
  for (int u = 0; u < n; ++u) {
    for (int v = 0; v < n; ++v) {
      if (geometry.CellRect(panel, u, v, n).contains(point)) return QPoint(u, v);
    }
  }
  return std::nullopt;
}

}  // namespace inspector
