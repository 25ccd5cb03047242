// The block inspector's three pixel panels: the block's grey levels (Source), the levels the pass
// paints (Result), and their difference, result − source, on the diverging scale.
#pragma once

#include <QCoreApplication>

#include "inspector/panel.h"

class QPainter;

namespace inspector {

class LevelPanels {
  Q_DECLARE_TR_FUNCTIONS(LevelPanels)

 public:
  // Paints `panel` (Source, Result or Difference) under its title.
  static void Paint(QPainter& painter, const PanelContext& context, Panel panel);
};

}  // namespace inspector
