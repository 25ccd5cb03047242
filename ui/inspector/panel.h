// What each panel of the block inspector is given to paint itself: the inspection shown, where
// everything goes, the window's palette and font, and the store of laid-out cell texts. Each panel
// (level_panels.h, coefficient_panel.h, basis_panel.h, figures_panel.h) paints its own grid and
// titles from this alone; the window decides which panels a redraw needs.
#pragma once

#include <QFont>
#include <QPalette>
#include <QPoint>

#include <optional>

#include "coding/block_coding.h"
#include "inspector/cells.h"
#include "inspector/layout.h"
#include "methods/methods.h"

namespace inspector {

struct PanelContext {
  const zonal::MethodBlockInspection& inspection;
  const std::optional<zonal::Basis>& basis;  // the inspected transform's, but for the DCT
  std::optional<QPoint> hovered;             // the coefficient [u][v] under the pointer
  const Geometry& geometry;
  const QPalette& palette;
  const QFont& font;
  CellTexts& texts;
  const zonal::CodedBlock* coded = nullptr;  // the block through a coder, while one is chosen
};

}  // namespace inspector
