#include "inspector/layout.h"

#include <QFontMetrics>
#include <QString>

#include <algorithm>

namespace inspector {

QRect Geometry::CellRect(Panel panel, int column, int row, int n) const {
  int width = pixelCell;
  int height = pixelCell;
  if (panel == Panel::Coefficients) {
    width = coefWidth;
    height = coefHeight;
  } else if (panel == Panel::Basis) {
    width = height = basisCell;
  }
  // The grid of 8 × 8 cells cut into n × n: at 8 exactly its cells, otherwise cells whose edges
  // fall on whole pixels, each within one of the others' size.
  const QPoint at = Origin(panel);
  const auto edge = [n](int i, int size) { return i * 8 * size / n; };
  const int x = edge(column, width);
  const int y = edge(row, height);
  return QRect(at.x() + x, at.y() + y, edge(column + 1, width) - x, edge(row + 1, height) - y);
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

QRect Geometry::CoderCellRect(int grid, int column, int row) const {
  const QPoint at = coderOrigin[static_cast<std::size_t>(grid)];
  return QRect(at.x() + column * coderWidth, at.y() + row * coderHeight, coderWidth, coderHeight);
}

QRect Geometry::CoderRect(int grid) const {
  return CoderCellRect(grid, 0, 0).united(CoderCellRect(grid, 7, 7)).adjusted(0, -line - 6, 0, 0);
}

Geometry Arrange(const QFontMetrics& metrics, QSize choosers, const Cells& cells,
                 bool figuresBeside, int coderGrids) {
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

  int right = std::max(at(Panel::Difference).x() + pixelGrid, at(Panel::Basis).x() + basisGrid);
  const int figuresWidth = std::max(
      {metrics.horizontalAdvance(QStringLiteral("Energy kept: 100.00 %")),
       metrics.horizontalAdvance(QStringLiteral("Position bits: 50.00")),
       coderGrids > 0 ? metrics.horizontalAdvance(QStringLiteral("Bits: 11 DC + 999 AC = 999"))
                      : 0});
  const int figureLines = coderGrids > 0 ? 5 : 4;
  int bottomEdge =
      std::max({at(Panel::Coefficients).y() + 8 * g.coefHeight, at(Panel::Basis).y() + basisGrid,
                g.figures.y() + figureLines * g.line});
  // A coder's grids: its numbers (a table entry, a quantized value, q·Z up to ±2040) in cells as
  // high as the coefficients' and as wide as those numbers need, in a column right of the rest
  // (the screen's height is the shorter room), each under a line of title.
  g.coderGrids = coderGrids;
  if (coderGrids > 0) {
    g.coderWidth = std::max(g.pixelCell, metrics.horizontalAdvance(QStringLiteral("-2040")) + 4);
    g.coderHeight = g.coefHeight;
    const int x = std::max(right, g.figures.x() + figuresWidth) + gap;
    for (int i = 0; i < coderGrids; ++i) {
      g.coderOrigin[static_cast<std::size_t>(i)] =
          QPoint(x, top + i * (8 * g.coderHeight + margin + g.line + 4));
    }
    right = x + 8 * g.coderWidth;
    bottomEdge = std::max(bottomEdge, g.coderOrigin[static_cast<std::size_t>(coderGrids - 1)].y() +
                                          8 * g.coderHeight);
  }
  const int width =
      std::max({right, g.figures.x() + figuresWidth, margin + choosers.width()}) + margin;
  const int height = bottomEdge + margin;
  g.size = QSize(width, height);
  g.choosers = QRect(margin, margin, width - 2 * margin, choosers.height());
  return g;
}

Geometry ArrangeInRoom(const QFont& font, QSize choosers, QSize room, int coderGrids) {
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
  Geometry geometry = Arrange(metrics, choosers, full, false, coderGrids);
  if (!fits(geometry)) {
    // Every cell shrinks in the same proportion of its way from full size to the smallest.
    constexpr int kSteps = 64;
    for (int step = kSteps; step >= 0; --step) {
      const auto size = [step](int from, int to) { return to + (from - to) * step / kSteps; };
      const Cells cells{size(full.pixel, least.pixel), size(full.coefWidth, least.coefWidth),
                        size(full.coefHeight, least.coefHeight)};
      geometry = Arrange(metrics, choosers, cells, true, coderGrids);
      if (fits(geometry)) break;
    }
  }
  return geometry;
}

}  // namespace inspector
