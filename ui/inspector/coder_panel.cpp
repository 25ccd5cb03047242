/*
 * Draws a coded block's numbers as a row of titled 8×8 grids, from the quantizer's parameters to
 * the values decoded with them. A table gives each grid its title and colour scale, and one lookup
 * gives its numbers, so a single loop draws both coders.
 */
#include "inspector/coder_panel.h"

#include <QPainter>

#include <cmath>

namespace inspector {

void CoderPanel::Paint(QPainter& painter, const PanelContext& context,
                       const zonal::CodedBlock& coded) {
  const Geometry& geometry = context.geometry;
  const int descent = painter.fontMetrics().descent();
  const QColor text = context.palette.color(QPalette::WindowText);
  const bool jpeg = coded.coder == zonal::Coder::kJpeg;
  const auto natural = [](int u, int v) {
    return static_cast<std::size_t>(zonal::NaturalIndex(u, v));
  };
  struct Grid {
    QString title;
    double limit;  // the colour scale's end
    bool logarithmic;
  };
  // Steps and bit counts are coloured linearly; coefficient-sized values use the logarithmic scale
  // up to 2040, where small ones would otherwise look neutral.
  const Grid grids[3] = {
      jpeg ? Grid{tr("Normalization array Z (Q = %1)").arg(coded.parameter), 255.0, false}
           : Grid{tr("Bits bₖ (B = %1)").arg(coded.parameter), 16.0, false},
      jpeg ? Grid{tr("Quantized q = round(F / Z)"), 2040.0, true}
           : Grid{tr("Quantized values"), 2040.0, true},
      Grid{tr("Dequantized q · Z"), 2040.0, true}};
  // The table, bits and quantized values are flat arrays indexed through NaturalIndex, while
  // decoded is indexed [u][v]. Allocation's second grid falls through to decoded.
  const auto value = [&](int grid, int u, int v) -> double {
    if (grid == 0) return jpeg ? coded.table[natural(u, v)] : coded.allocation[natural(u, v)];
    if (grid == 1 && jpeg) return coded.quantized[natural(u, v)];
    return coded.decoded[u][v];
  };
  // The geometry may allow fewer grids than the coder has; allocation stops after two, so the
  // third title is jpeg's alone.
  for (int grid = 0; grid < geometry.coderGrids && grid < Grids(coded.coder); ++grid) {
    const QRect first = geometry.CoderCellRect(grid, 0, 0);
    painter.setPen(text);
    painter.drawText(QPoint(first.x(), first.y() - 4 - descent), grids[grid].title);
    for (int u = 0; u < 8; ++u) {
      for (int v = 0; v < 8; ++v) {
        const QRect cell = geometry.CoderCellRect(grid, u, v);
        const double x = value(grid, u, v);
        // The colour comes from the unrounded value: 0.4 is written as 0 but still gets a faint
        // tint.
        const QColor fill = DivergingColor(x, grids[grid].limit, grids[grid].logarithmic);
        painter.fillRect(cell, fill);
        painter.setPen(TextOn(fill));
        // Whole numbers: the quantizers' values rounded, as the copied text gives them in full.
        const long long shown = std::llround(x);
        context.texts.DrawCentred(painter, cell, QString::number(shown == 0 ? 0 : shown),
                                  context.font);
      }
    }
  }
}

}  // namespace inspector
