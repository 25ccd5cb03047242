#include "inspector/cells.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {

// Colours at ½ and 1 of each half of the diverging scale (ColorBrewer's PuOr ends); the neutral
// grey is at 0.
constexpr QRgb kBlue[] = {qRgb(146, 197, 222), qRgb(33, 102, 172)};
constexpr QRgb kOrange[] = {qRgb(253, 184, 99), qRgb(179, 88, 6)};

}  // namespace

QColor DivergingColor(double value, double limit, bool logarithmic) {
  using inspector::kNeutral;
  using inspector::Mix;
  if (std::isnan(value) || !(limit > 0.0)) return QColor(kNeutral);
  const double size = std::abs(value);
  double t = logarithmic ? std::log1p(size) / std::log1p(limit) : size / limit;
  t = std::clamp(t, 0.0, 1.0);
  const QRgb* ends = value < 0 ? kBlue : kOrange;
  return QColor(t <= 0.5 ? Mix(kNeutral, ends[0], t * 2.0) : Mix(ends[0], ends[1], t * 2.0 - 1.0));
}

namespace inspector {

void CellTexts::DrawCentred(QPainter& painter, const QRect& cell, const QString& text,
                            const QFont& font) {
  // Laying out text is most of the cost of a redraw; the few hundred numbers a block shows are
  // laid out once and kept. Coefficients differ from block to block, so the store is bounded.
  auto found = texts_.find(text);
  if (found == texts_.end()) {
    if (texts_.size() >= 4096) texts_.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    found = texts_.insert(text, laidOut);
  }
  const QSizeF size = found->size();
  painter.drawStaticText(QPointF(cell.x() + (cell.width() - size.width()) / 2.0,
                                 cell.y() + (cell.height() - size.height()) / 2.0),
                         *found);
}

}  // namespace inspector
