/*
 * Draws four lines of text about the inspected block: energy kept, MSE, PSNR and a cost in bits.
 * The first three come from the inspection itself; the fourth depends on whether the context
 * carries a coded block and on that block's coder.
 */
#include "inspector/figures_panel.h"

#include <QPainter>

#include <cmath>

namespace inspector {

void FiguresPanel::Paint(QPainter& painter, const PanelContext& context) {
  const zonal::BlockInspection& b = context.inspection.block;
  const int line = context.geometry.line;
  const int ascent = painter.fontMetrics().ascent();
  // drawText() places the baseline, so the ascent is added to make geometry.figures the top-left
  // of the text.
  const QPoint at = context.geometry.figures + QPoint(0, ascent);
  painter.setPen(context.palette.color(QPalette::WindowText));
  painter.drawText(at, tr("Energy kept: %1 %").arg(b.energyKeptPercent, 0, 'f', 2));
  painter.drawText(at + QPoint(0, line), tr("MSE: %1").arg(b.mse, 0, 'f', 2));
  // An exact block has infinite PSNR, which would not read as a number of dB.
  painter.drawText(at + QPoint(0, 2 * line), std::isinf(b.psnr)
                                                 ? tr("PSNR: ∞ (no error)")
                                                 : tr("PSNR: %1 dB").arg(b.psnr, 0, 'f', 2));
  const zonal::CodedBlock* coded = context.coded;
  if (coded == nullptr) {
    painter.drawText(at + QPoint(0, 3 * line),
                     tr("Position bits: %1").arg(context.inspection.positionBits, 0, 'f', 2));
  } else if (coded->coder == zonal::Coder::kJpeg) {
    // The block's bits under the standard Huffman tables: its DC difference and its AC values.
    painter.drawText(at + QPoint(0, 3 * line), tr("Bits: %1 DC + %2 AC = %3")
                                                   .arg(coded->dcBits)
                                                   .arg(coded->acBits)
                                                   .arg(coded->dcBits + coded->acBits));
  } else {
    // Any coder but JPEG shows its parameter as the block's bit count.
    painter.drawText(at + QPoint(0, 3 * line), tr("Bits: %1 per block").arg(coded->parameter));
  }
}

}  // namespace inspector
