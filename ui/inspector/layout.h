// Where everything in the block inspector's window goes. The text the cells must hold decides
// their size: full size leaves room around it; where the window's room is short, every cell shrinks
// in the same proportion down to the size where its text still shows whole.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <array>

class QFontMetrics;

namespace inspector {

// The window's panels, each a grid of n × n cells (n the block size): column x (or u) across, row
// y (or v) down. A grid takes the room of 8 × 8 cells whatever n, so that the window keeps its
// size: smaller blocks get larger cells, and 16 × 16 or 32 × 32 cells too small for numbers.
enum class Panel { Source, Result, Difference, Coefficients, Basis };

// The cells' sizes. Pixel cells are square; coefficient cells may be flatter than wide.
struct Cells {
  int pixel = 0;
  int coefWidth = 0;
  int coefHeight = 0;
};

// Every place in the window, in its logical coordinates.
struct Geometry {
  int pixelCell = 0;  // side of a cell of the pixel panels
  int coefWidth = 0;  // size of a coefficient cell
  int coefHeight = 0;
  int basisCell = 0;               // side of a cell of the basis pattern
  int line = 0;                    // height of a line of text
  QRect choosers;                  // the row of choosers over the panels
  std::array<QPoint, 5> origin{};  // top-left of each panel's grid, by Panel
  QPoint figures;                  // top-left of the figures' text
  // A coder's row under the others: its grids (none, 2 or 3), their cells and top-left corners.
  int coderGrids = 0;
  int coderWidth = 0;
  int coderHeight = 0;
  std::array<QPoint, 3> coderOrigin{};
  QSize size;

  // Top-left of a panel's grid.
  QPoint Origin(Panel panel) const { return origin[static_cast<int>(panel)]; }
  // Where a cell of a panel's grid of n × n is drawn.
  QRect CellRect(Panel panel, int column, int row, int n = 8) const;
  // A panel's grid with its titles and index labels.
  QRect PanelRect(Panel panel) const;
  // A cell of the coder's grid `grid`, and that grid with its title.
  QRect CoderCellRect(int grid, int column, int row) const;
  QRect CoderRect(int grid) const;
};

// The places for cells of `cells` in the font of `metrics`, under a row of choosers whose size is
// `choosers`, with the figures under the basis pattern or beside it, and a row of `coderGrids`
// grids of a coder's numbers under everything.
Geometry Arrange(const QFontMetrics& metrics, QSize choosers, const Cells& cells,
                 bool figuresBeside, int coderGrids = 0);

// The largest arrangement in `font` that fits `room`, or the smallest one there is.
Geometry ArrangeInRoom(const QFont& font, QSize choosers, QSize room, int coderGrids = 0);

}  // namespace inspector
