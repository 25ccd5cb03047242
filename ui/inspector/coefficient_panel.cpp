/*
 * Draws the block's 8×8 coefficients with a heading, a line telling how many are kept and why, and
 * index numbers along two sides. Paint works in layers: cells with their numbers first, then thin
 * separators, then the thick edge between kept and dropped cells, so that no later fill covers a
 * line. CellAt goes the opposite way, from a point to the coefficient drawn there, and uses the
 * same cell rectangles, so pointing agrees with the drawing.
 */
#include "inspector/coefficient_panel.h"

#include <QPainter>

namespace inspector {

namespace {

constexpr double kLargestCoefficient = 2040.0;  // |F| ≤ 8 · 255, reached by the mean of white

}  // namespace

void CoefficientPanel::Paint(QPainter& painter, const PanelContext& context) {
  const zonal::BlockInspection& b = context.inspection.block;
  const zonal::Method method = context.inspection.method;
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
      zonal::IsExactMethod(method)
          ? tr("Coefficients F[u][v], u across, v down")
          : tr("%1 coefficients c[u][v], u across, v down")
                .arg(QString::fromUtf8(zonal::TransformName(method.transform)).toUpper()));
  // Only the line about what is kept is bold; save and restore around it give the index numbers
  // the normal font back.
  QFont bold = painter.font();
  bold.setBold(true);
  painter.save();
  painter.setFont(bold);
  QString kept;
  // Where a text has %1 twice, a single arg call fills both: 10 kept in zigzag order reads "K =
  // 10: the first 10 in order kept".
  switch (method.rule) {
    case zonal::Rule::kZone:
      kept = tr("N = %1: %2 of 64 kept").arg(b.n).arg(b.keptCount);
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
  // One k labels both a column (u, above the grid) and a row (v, to its left).
  for (int k = 0; k < 8; ++k) {
    const QRect column = geometry.CellRect(Panel::Coefficients, k, 0);
    painter.drawText(QRect(column.x(), column.y() - line - 2, column.width(), line),
                     Qt::AlignCenter, QString::number(k));
    const QRect row = geometry.CellRect(Panel::Coefficients, 0, k);
    painter.drawText(QRect(row.x() - line - 4, row.y(), line, row.height()), Qt::AlignCenter,
                     QString::number(k));
  }

  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      const QRect cell = geometry.CellRect(Panel::Coefficients, u, v);
      const double f = b.coefficients[u][v];
      // The logarithmic scale spreads out small values: 44 already lies about halfway to 2040,
      // since ln 45 / ln 2041 ≈ 0.5.
      QColor fill = DivergingColor(f, kLargestCoefficient, true);
      if (b.kept[u][v]) {
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
      } else {
        // Outside the zone: the colour faded towards the background, struck through.
        fill = QColor(Mix(fill.rgb(), background.rgb(), 0.75));
        painter.fillRect(cell, fill);
        painter.setPen(QPen(dimText, 1));
        // The stroke is drawn before the number, which therefore stays on top of it.
        painter.drawLine(cell.bottomLeft() + QPoint(2, -2), cell.topRight() + QPoint(-2, 2));
      }
      context.texts.DrawCentred(painter, cell, OneDecimal(f), context.font);
    }
  }
  // Thin lines between the cells, then the edge of what is kept: a thick line wherever a kept
  // cell meets one dropped (for a zone, its staircase).
  painter.setPen(QPen(background, 1));
  const int width = geometry.coefWidth;
  const int height = geometry.coefHeight;
  // Starting at 1 leaves out the panel's own border; only the seven inner boundaries each way are
  // drawn.
  for (int k = 1; k < 8; ++k) {
    painter.drawLine(origin + QPoint(k * width, 0), origin + QPoint(k * width, 8 * height - 1));
    painter.drawLine(origin + QPoint(0, k * height), origin + QPoint(8 * width - 1, k * height));
  }
  // Square caps extend each segment by half the pen's width, which closes the corners where a
  // horizontal and a vertical piece meet.
  painter.setPen(QPen(text, 3, Qt::SolidLine, Qt::SquareCap));
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // Drawing from the kept side only is enough: an edge has exactly one kept cell beside it, so
      // each piece is drawn once.
      if (!b.kept[u][v]) continue;
      const QRect cell = geometry.CellRect(Panel::Coefficients, u, v);
      // Width and height are added to the top left corner because QRect's right and bottom lie one
      // pixel short of the next cell. The line thus runs on the same boundary as the thin
      // separator.
      const QPoint right = cell.topLeft() + QPoint(width, 0);
      const QPoint below = cell.topLeft() + QPoint(0, height);
      // The bounds check keeps the lookup inside the 8×8 array and leaves the panel's outer border
      // without a thick line. With (3, 0) kept and (4, 0) dropped, the piece stands at the left
      // edge of column 4.
      if (u < 7 && !b.kept[u + 1][v]) painter.drawLine(right, right + QPoint(0, height));
      if (v < 7 && !b.kept[u][v + 1]) painter.drawLine(below, below + QPoint(width, 0));
      // Other rules keep cells whose left or upper neighbours are dropped.
      const QPoint corner = cell.topLeft();
      if (u > 0 && !b.kept[u - 1][v]) painter.drawLine(corner, corner + QPoint(0, height));
      if (v > 0 && !b.kept[u][v - 1]) painter.drawLine(corner, corner + QPoint(width, 0));
    }
  }
}

// The result carries u in x and v in y, the order in which the basis panel reads the hovered cell.
// A point on the labels or outside the grid gives nothing.
std::optional<QPoint> CoefficientPanel::CellAt(const Geometry& geometry, QPoint point) {
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      if (geometry.CellRect(Panel::Coefficients, u, v).contains(point)) return QPoint(u, v);
    }
  }
  return std::nullopt;
}

}  // namespace inspector
