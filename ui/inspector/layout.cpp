#include "inspector/layout.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace inspector {

QRect Geometry::CellRect(Panel panel, int column, int row) const {
  int width = pixelCell;
  int height = pixelCell;
  if (panel == Panel::Coefficients) {
    width = coefWidth;
    height = coefHeight;
  } else if (panel == Panel::Basis) {
    width = height = basisCell;
  }
  const QPoint at = Origin(panel);
  return QRect(at.x() + column * width, at.y() + row * height, width, height);
}

QRect Geometry::PanelRect(Panel panel) const {
  const QRect grid = CellRect(panel, 0, 0).united(CellRect(panel, 7, 7));
  switch (panel) {
    case Panel::Coefficients:
      return grid.adjusted(-line - 4, -3 * line - 6, 0, 0);
    case Panel::Basis:
      return grid.adjusted(0, -2 * line - 6, 0, 0);
    default:
      return grid.adjusted(0, -line - 6, 0, 0);
  }
}

Geometry Arrange(const QFontMetrics& metrics, QSize choosers, const Cells& cells,
                 bool figuresBeside) {
  Geometry g;
  g.line = metrics.height();
  g.pixelCell = cells.pixel;
  g.coefWidth = cells.coefWidth;
  g.coefHeight = cells.coefHeight;
  const int margin = std::max(8, g.line / 2);
  const int gap = 2 * margin;
  const int pixelGrid = 8 * g.pixelCell;
  const int index = metrics.horizontalAdvance(QStringLiteral("0")) + 8;  // index labels' column

  // Top row: the block's levels, the result and their difference, each under a line of title.
  // The choosers' row first, then the top row of panels.
  const int top = margin + choosers.height() + margin + g.line + 4;
  const auto at = [&g](Panel p) -> QPoint& { return g.origin[static_cast<int>(p)]; };
  at(Panel::Source) = QPoint(margin, top);
  at(Panel::Result) = QPoint(margin + pixelGrid + gap, top);
  at(Panel::Difference) = QPoint(margin + 2 * (pixelGrid + gap), top);
  // Bottom row: the coefficients under two lines of title and a row of u indices, with v indices
  // down their left; beside them the basis pattern under two lines of title, and the figures under
  // it or, where the height is short, beside it.
  const int bottom = top + pixelGrid + gap;
  at(Panel::Coefficients) = QPoint(margin + index, bottom + 3 * g.line + 6);
  at(Panel::Basis) = QPoint(margin + index + 8 * g.coefWidth + gap, bottom + 2 * g.line + 4);
  // The basis pattern holds no numbers: its cells are those of the pixel panels, or smaller where
  // the coefficients are flatter, so that it ends no lower than they do.
  const int coefBottom = at(Panel::Coefficients).y() + 8 * g.coefHeight;
  g.basisCell = std::max(1, std::min(g.pixelCell, (coefBottom - at(Panel::Basis).y()) / 8));
  const int basisGrid = 8 * g.basisCell;
  g.figures = figuresBeside
                  ? QPoint(at(Panel::Basis).x() + basisGrid + gap, at(Panel::Basis).y())
                  : QPoint(at(Panel::Basis).x(), at(Panel::Basis).y() + basisGrid + margin);

  const int right =
      std::max(at(Panel::Difference).x() + pixelGrid, at(Panel::Basis).x() + basisGrid);
  const int figuresWidth =
      std::max(metrics.horizontalAdvance(QStringLiteral("Energy kept: 100.00 %")),
               metrics.horizontalAdvance(QStringLiteral("Position bits: 50.00")));
  const int width =
      std::max({right, g.figures.x() + figuresWidth, margin + choosers.width()}) + margin;
  const int height = std::max({at(Panel::Coefficients).y() + 8 * g.coefHeight,
                               at(Panel::Basis).y() + basisGrid, g.figures.y() + 4 * g.line}) +
                     margin;
  g.size = QSize(width, height);
  g.choosers = QRect(margin, margin, width - 2 * margin, choosers.height());
  return g;
}

Geometry ArrangeInRoom(const QFont& font, QSize choosers, QSize room) {
  const QFontMetrics metrics(font);
  const int line = metrics.height();
  // The widest numbers each kind of cell shows: a level difference and a coefficient (|F| ≤ 2040).
  const int level = std::max(metrics.horizontalAdvance(QStringLiteral("-255")),
                             metrics.horizontalAdvance(QStringLiteral("+255")));
  const int coefficient = std::max(metrics.horizontalAdvance(QStringLiteral("-2040.0")),
                                   metrics.horizontalAdvance(QStringLiteral("2040.0")));
  // Full size: square cells with room around the text. Smallest: the text and two pixels.
  Cells full;
  full.pixel = std::max({24, level + 8, line + 6});
  full.coefWidth = std::max(full.pixel, coefficient + 8);
  full.coefHeight = full.coefWidth;
  Cells least;
  least.pixel = std::max(level, line) + 2;
  least.coefWidth = coefficient + 4;
  least.coefHeight = line + 2;

  const auto fits = [room](const Geometry& g) {
    return g.size.width() <= room.width() && g.size.height() <= room.height();
  };
  Geometry geometry = Arrange(metrics, choosers, full, false);
  if (!fits(geometry)) {
    // Every cell shrinks in the same proportion of its way from full size to the smallest.
    constexpr int kSteps = 64;
    for (int step = kSteps; step >= 0; --step) {
      const auto size = [step](int from, int to) { return to + (from - to) * step / kSteps; };
      const Cells cells{size(full.pixel, least.pixel), size(full.coefWidth, least.coefWidth),
                        size(full.coefHeight, least.coefHeight)};
      geometry = Arrange(metrics, choosers, cells, true);
      if (fits(geometry)) break;
    }
  }
  return geometry;
}

}  // namespace inspector
