/*
 * Paints the pattern of the hovered coefficient as n × n coloured cells under two lines of text.
 * Paint asks PatternValue for the value at each pixel, and PatternValue takes it from the 8 × 8
 * basis, the sized basis or the cosine formula. All three stay within −1 … 1, which is why the
 * colour scale's limit is 1.
 */
#include "inspector/basis_panel.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace inspector {

namespace {

// The DCT's basis pattern of coefficient [u][v] at pixel (x, y) of an n × n block.
double DctBasis(int u, int v, int x, int y, int n) {
  // No normalizing factors: the product already peaks at 1, as at u = v = 0, where every pixel
  // gives 1.
  return std::cos((2 * x + 1) * u * std::numbers::pi / (2.0 * n)) *
         std::cos((2 * y + 1) * v * std::numbers::pi / (2.0 * n));
}

}  // namespace

double BasisPanel::PatternValue(const std::optional<zonal::Basis>& eight,
                                const std::optional<zonal::SizedBasis>& basis, int u, int v, int x,
                                int y, int n) {
  if (n == 8 && eight) {
    double largest = 0;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) largest = std::max(largest, std::abs(eight->at(u, v, i, j)));
    }
    // An image whose extreme is −0.25 is divided by 0.25 and reaches −1 there; an image of zeros
    // gives 0 instead of a division by zero.
    return largest > 0 ? eight->at(u, v, x, y) / largest : 0.0;
  }
  // At 8 × 8 `basis` is not consulted: without `eight` the cosines are used.
  if (n == 8 || !basis) return DctBasis(u, v, x, y, n);
  double largest = 0;
  for (double value : basis->image(u, v)) largest = std::max(largest, std::abs(value));
  return largest > 0 ? basis->at(u, v, x, y) / largest : 0.0;
}

void BasisPanel::Paint(QPainter& painter, const PanelContext& context) {
  const Geometry& geometry = context.geometry;
  const QPoint origin = geometry.Origin(Panel::Basis);
  const int line = geometry.line;
  const int descent = painter.fontMetrics().descent();
  painter.setPen(context.palette.color(QPalette::WindowText));
  const int n = context.shown.size;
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
  // The coefficients are stored u first: u = 2, v = 3 at n = 8 reads index 19, so the hovered cell
  // must lie within the shown size.
  painter.drawText(
      QPoint(origin.x(), origin.y() - 4 - descent),
      tr("%1[%2][%3] = %4")
          .arg(zonal::IsExactMethod(context.inspection.method) && n == 8 ? QStringLiteral("F")
                                                                         : QStringLiteral("c"))
          .arg(u)
          .arg(v)
          .arg(OneDecimal(context.shown.coefficients[static_cast<std::size_t>(u * n + v)])));
  for (int x = 0; x < n; ++x) {
    for (int y = 0; y < n; ++y) {
      painter.fillRect(
          geometry.CellRect(Panel::Basis, x, y, n),
          DivergingColor(PatternValue(context.basis8, context.basis, u, v, x, y, n), 1.0, false));
    }
  }
}

}  // namespace inspector
