// What each panel of the block inspector is given to paint itself: the inspection shown, where
// everything goes, the window's palette and font, and the store of laid-out cell texts. Each panel
// (level_panels.h, coefficient_panel.h, basis_panel.h, figures_panel.h) paints its own grid and
// titles from this alone; the window decides which panels a redraw needs.
#pragma once

#include <QFont>
#include <QPalette>
#include <QPoint>
#include <QString>

#include <optional>

#include "coding/block_coding.h"
#include "inspector/cells.h"
#include "inspector/layout.h"
#include "methods/methods.h"

namespace inspector {

// Whether a block of size n shows its numbers in its cells: up to 8 × 8. Larger blocks show
// coloured cells, the value under the pointer beside them.
inline bool ShowsNumbers(int n) {
  return n <= 8;
}

struct PanelContext {
  const zonal::MethodBlockInspection& inspection;  // the method; its numbers at 8 × 8
  const zonal::SizedBlockInspection& shown;        // the numbers painted, at the block's size
  const std::optional<zonal::Basis>& basis8;       // the inspected transform's at 8, but the DCT's
  const std::optional<zonal::SizedBasis>& basis;   // the same at another size
  std::optional<QPoint> hovered;                   // the coefficient [u][v] under the pointer
  std::optional<QPoint> pointed;  // the cell (x, y) under the pointer in `pointedPanel`
  Panel pointedPanel;             // a pixel panel
  const Geometry& geometry;
  const QPalette& palette;
  const QFont& font;
  CellTexts& texts;
  const zonal::CodedBlock* coded = nullptr;  // the block through a coder, while one is chosen
  const QString& refusal;  // why the block has no numbers (the KLT short of blocks), if so
};

}  // namespace inspector
