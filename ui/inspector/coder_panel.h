// The block inspector's row of a coder's numbers: for jpeg the normalization array Z, the
// quantized values q and what the decoder takes from them, q·Z; for allocation the bits bₖ of each
// position and the values its quantizers give. Each grid's cells are coloured as the coefficients'
// are, u across and v down.
#pragma once

#include <QCoreApplication>

#include "coding/block_coding.h"
#include "inspector/panel.h"

class QPainter;

namespace inspector {

class CoderPanel {
  Q_DECLARE_TR_FUNCTIONS(CoderPanel)

 public:
  // How many grids a coder shows.
  static int Grids(zonal::Coder coder) { return coder == zonal::Coder::kJpeg ? 3 : 2; }
  static void Paint(QPainter& painter, const PanelContext& context, const zonal::CodedBlock& coded);
};

}  // namespace inspector
