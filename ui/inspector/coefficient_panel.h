// The block inspector's grid of coefficients: each of the n² on the diverging scale (with its value
// up to 8 × 8),
// those the rule drops faded and struck through, a thick line along the edge of what is kept (for
// a zone, its staircase), under a title that names the transform and what the rule keeps.
#pragma once

#include <QCoreApplication>
#include <QPoint>

#include <optional>

#include "inspector/panel.h"

class QPainter;

namespace inspector {

class CoefficientPanel {
  Q_DECLARE_TR_FUNCTIONS(CoefficientPanel)

 public:
  static void Paint(QPainter& painter, const PanelContext& context);
  // The cell [u][v] at `point` of the window, if any, in a grid of n × n.
  static std::optional<QPoint> CellAt(const Geometry& geometry, QPoint point, int n = 8);
};

// The cell (column, row) of `panel`'s grid of n × n at `point`, if any.
std::optional<QPoint> GridCellAt(const Geometry& geometry, Panel panel, QPoint point, int n);

}  // namespace inspector
