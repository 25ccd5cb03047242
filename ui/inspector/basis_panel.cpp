/*
 * Draws the 8×8 basis image of the hovered coefficient as coloured cells under two title lines.
 * Without a hovered cell, Paint fills a neutral square and returns before it reads a coefficient.
 * With one, it asks PatternValue for each pixel's place on the scale and colours it linearly
 * against a limit of 1, so patterns of different transforms use the same scale.
 */
#include "inspector/basis_panel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inspector {

namespace {

// The DCT's basis pattern of coefficient [u][v] at pixel (x, y).
double DctBasis(int u, int v, int x, int y) {
  // Without normalizing factors the product stays within −1 … 1: for u = 1, v = 0 it falls from
  // cos(π/16) ≈ 0.98 at x = 0 to −0.98 at x = 7.
  return std::cos((2 * x + 1) * u * std::numbers::pi / 16.0) *
         std::cos((2 * y + 1) * v * std::numbers::pi / 16.0);
}

}  // namespace

double BasisPanel::PatternValue(const std::optional<zonal::Basis>& basis, int u, int v, int x,
                                int y) {
  if (!basis) return DctBasis(u, v, x, y);
  // The peak is searched over the whole image [u][v], not just this pixel, so that small basis
  // values still reach full colour.
  double largest = 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) largest = std::max(largest, std::abs(basis->at(u, v, i, j)));
  }
  // An all-zero image has no peak to divide by and is drawn neutral.
  return largest > 0 ? basis->at(u, v, x, y) / largest : 0.0;
}

void BasisPanel::Paint(QPainter& painter, const PanelContext& context) {
  const Geometry& geometry = context.geometry;
  const QPoint origin = geometry.Origin(Panel::Basis);
  const int line = geometry.line;
  const int descent = painter.fontMetrics().descent();
  painter.setPen(context.palette.color(QPalette::WindowText));
  if (!context.hovered) {
    painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent), tr("Basis pattern"));
    painter.drawText(QPoint(origin.x(), origin.y() - 4 - descent), tr("Point at a coefficient"));
    painter.fillRect(QRect(origin, QSize(8 * geometry.basisCell, 8 * geometry.basisCell)),
                     QColor(kNeutral));
    return;
  }
  const int u = context.hovered->x();
  const int v = context.hovered->y();
  painter.drawText(QPoint(origin.x(), origin.y() - line - 4 - descent),
                   tr("Basis u = %1, v = %2").arg(u).arg(v));
  painter.drawText(QPoint(origin.x(), origin.y() - 4 - descent),
                   tr("%1[%2][%3] = %4")
                       .arg(zonal::IsExactMethod(context.inspection.method) ? QStringLiteral("F")
                                                                            : QStringLiteral("c"))
                       .arg(u)
                       .arg(v)
                       .arg(OneDecimal(context.inspection.block.coefficients[u][v])));
  for (int x = 0; x < 8; ++x) {
    for (int y = 0; y < 8; ++y) {
      painter.fillRect(geometry.CellRect(Panel::Basis, x, y),
                       DivergingColor(PatternValue(context.basis, u, v, x, y), 1.0, false));
    }
  }
}

}  // namespace inspector
