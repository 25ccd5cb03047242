// The block inspector's basis pattern: the basis image of the coefficient under the pointer on the
// diverging scale, titled with its u, v and value, or an empty grid that asks to point at one.
#pragma once

#include <QCoreApplication>

#include <optional>

#include "inspector/panel.h"

class QPainter;

namespace inspector {

class BasisPanel {
  Q_DECLARE_TR_FUNCTIONS(BasisPanel)

 public:
  static void Paint(QPainter& painter, const PanelContext& context);
  // The basis image [u][v] at (x, y) of an n × n block as the pattern colours it, −1 … 1: the
  // DCT's cos·cos when `basis` is empty, any other transform's image over its largest magnitude.
  // `eight` stands for `basis` at 8 × 8.
  static double PatternValue(const std::optional<zonal::Basis>& eight,
                             const std::optional<zonal::SizedBasis>& basis, int u, int v, int x,
                             int y, int n);
};

}  // namespace inspector
