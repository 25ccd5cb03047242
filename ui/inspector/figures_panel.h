// The block inspector's figures, as text under the basis pattern or beside it: the share of energy
// the block keeps, its MSE and PSNR, and the bits that say which coefficients are kept.
#pragma once

#include <QCoreApplication>

#include "inspector/panel.h"

class QPainter;

namespace inspector {

class FiguresPanel {
  Q_DECLARE_TR_FUNCTIONS(FiguresPanel)

 public:
  static void Paint(QPainter& painter, const PanelContext& context);
};

}  // namespace inspector
