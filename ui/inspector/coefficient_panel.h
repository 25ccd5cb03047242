// The block inspector's grid of coefficients: each of the 64 on the diverging scale with its value,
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
  // The cell [u][v] at `point` of the window, if any.
  static std::optional<QPoint> CellAt(const Geometry& geometry, QPoint point);
};

}  // namespace inspector
