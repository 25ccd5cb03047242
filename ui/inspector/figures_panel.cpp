/*
 * Draws the block's energy share, MSE, PSNR and bit count as four lines of text, or the wrapped
 * reason for a refusal in their place. It keeps no state: what it shows comes from the context
 * that the window's paintEvent fills, and the last line depends on whether a coder is set and
 * which one.
 */
#include "inspector/figures_panel.h"

#include <QPainter>

#include <cmath>

namespace inspector {

void FiguresPanel::Paint(QPainter& painter, const PanelContext& context) {
  const zonal::SizedBlockInspection& b = context.shown;
  const int line = context.geometry.line;
  const int ascent = painter.fontMetrics().ascent();
  // drawText at a point takes the text's baseline, so the ascent brings the first line's top to
  // the figures' corner; the rectangle used for a refusal starts at its top and needs no such
  // shift.
  const QPoint at = context.geometry.figures + QPoint(0, ascent);
  painter.setPen(context.palette.color(QPalette::WindowText));
  if (!context.refusal.isEmpty()) {
    // The core's reason, in the place of the figures, wrapped to the room right of them.
    const QPoint corner = context.geometry.figures;
    painter.drawText(QRect(corner, QSize(context.geometry.size.width() - corner.x() - 8,
                                         context.geometry.size.height() - corner.y() - 8)),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, context.refusal);
    // A refused block's arrays hold only zeros, so figures drawn for it would mean nothing.
    return;
  }
  painter.drawText(at, tr("Energy kept: %1 %").arg(b.energyKeptPercent, 0, 'f', 2));
  painter.drawText(at + QPoint(0, line), tr("MSE: %1").arg(b.mse, 0, 'f', 2));
  painter.drawText(at + QPoint(0, 2 * line), std::isinf(b.psnr)
                                                 ? tr("PSNR: ∞ (no error)")
                                                 : tr("PSNR: %1 dB").arg(b.psnr, 0, 'f', 2));
  const zonal::CodedBlock* coded = context.coded;
  if (coded == nullptr) {
    painter.drawText(at + QPoint(0, 3 * line),
                     tr("Position bits: %1").arg(b.positionBits, 0, 'f', 2));
  } else if (coded->coder == zonal::Coder::kJpeg) {
    // The block's bits under the standard Huffman tables: its DC difference and its AC values.
    painter.drawText(at + QPoint(0, 3 * line), tr("Bits: %1 DC + %2 AC = %3")
                                                   .arg(coded->dcBits)
                                                   .arg(coded->acBits)
                                                   .arg(coded->dcBits + coded->acBits));
  } else {
    painter.drawText(at + QPoint(0, 3 * line), tr("Bits: %1 per block").arg(coded->parameter));
  }
}

}  // namespace inspector
