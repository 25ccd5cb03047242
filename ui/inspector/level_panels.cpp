/*
 * Draws one panel per call: the title first, then either a flat field, when the block was refused,
 * or a coloured grid with numbers where they fit. Cell texts and fills read the same levels of the
 * shown block, and nothing is kept between calls.
 */
#include "inspector/level_panels.h"

#include <QPainter>

namespace inspector {

void LevelPanels::Paint(QPainter& painter, const PanelContext& context, Panel panel) {
  const zonal::SizedBlockInspection& b = context.shown;
  const int n = b.size;
  const Geometry& geometry = context.geometry;
  const QPoint origin = geometry.Origin(panel);
  QString title;
  switch (panel) {
    case Panel::Source:
      title = tr("Source");
      break;
    case Panel::Result:
      title = tr("Result");
      break;
    default:
      title = tr("Difference, result − source");
      break;
  }
  const auto text = [&](int x, int y) {
    // Levels lie row by row: with n = 8, column 3 of row 2 is entry 2 * 8 + 3 = 19.
    const std::size_t at = static_cast<std::size_t>(y * n + x);
    if (panel != Panel::Difference) {
      return QString::number(panel == Panel::Source ? b.source[at] : b.result[at]);
    }
    const int d = int{b.result[at]} - int{b.source[at]};
    // Only an increase needs its sign added: source 190 and result 200 give "+10", the reverse
    // "-10", equal levels "0".
    return d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d);
  };
  // Cells too small for numbers: the value under the pointer goes beside the title.
  if (!ShowsNumbers(n) && context.pointed && context.pointedPanel == panel) {
    const QPoint cell = *context.pointed;
    if (panel == Panel::Difference) title = tr("Difference");
    title += QStringLiteral(" at x %1, y %2: %3")
                 .arg(cell.x())
                 .arg(cell.y())
                 .arg(text(cell.x(), cell.y()));
  }
  // The grid loop below leaves the pen in a cell's text colour, so the title has to set its own.
  painter.setPen(context.palette.color(QPalette::WindowText));
  painter.drawText(QPoint(origin.x(), origin.y() - 4 - painter.fontMetrics().descent()), title);
  if (!context.refusal.isEmpty()) {
    // CellRect counts in 8 × 8 cells by default, so these two corners span the whole grid at any
    // block size.
    painter.fillRect(geometry.CellRect(panel, 0, 0).united(geometry.CellRect(panel, 7, 7)),
                     QColor(kNeutral));
    return;
  }
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      const QRect cell = geometry.CellRect(panel, x, y, n);
      const std::size_t at = static_cast<std::size_t>(y * n + x);
      QColor fill;
      if (panel == Panel::Difference) {
        fill = DivergingColor(int{b.result[at]} - int{b.source[at]}, 255.0, true);
      } else {
        const int level = panel == Panel::Source ? b.source[at] : b.result[at];
        fill = QColor(level, level, level);
      }
      painter.fillRect(cell, fill);
      if (!ShowsNumbers(n)) continue;
      painter.setPen(TextOn(fill));
      context.texts.DrawCentred(painter, cell, text(x, y), context.font);
    }
  }
}

}  // namespace inspector
