/*
 * Paints one 8 × 8 grid per call: a title, then a filled cell with its number on top for each
 * position. The level panels each read one array of the inspected block, while the difference is
 * worked out cell by cell, so nothing is kept between calls.
 */
#include "inspector/level_panels.h"

#include <QPainter>

namespace inspector {

void LevelPanels::Paint(QPainter& painter, const PanelContext& context, Panel panel) {
  const zonal::BlockInspection& b = context.inspection.block;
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
  painter.setPen(context.palette.color(QPalette::WindowText));
  // drawText takes the baseline, so taking off the descent as well leaves 4 pixels between the
  // title's lowest strokes and the grid.
  painter.drawText(QPoint(origin.x(), origin.y() - 4 - painter.fontMetrics().descent()), title);
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      const QRect cell = geometry.CellRect(panel, x, y);
      QColor fill;
      QString text;
      if (panel == Panel::Difference) {
        const int d = int{b.result[x][y]} - int{b.source[x][y]};
        fill = DivergingColor(d, 255.0, true);
        // QString::number writes a minus but no plus: 5 shows as "+5", −5 as "-5" and 0 as "0".
        text = d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d);
      } else {
        const int level = panel == Panel::Source ? b.source[x][y] : b.result[x][y];
        fill = QColor(level, level, level);
        text = QString::number(level);
      }
      painter.fillRect(cell, fill);
      painter.setPen(TextOn(fill));
      context.texts.DrawCentred(painter, cell, text, context.font);
    }
  }
}

}  // namespace inspector
