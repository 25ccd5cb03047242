// What the block inspector's panels draw their cells with: the diverging colour scale of signed
// values, the text colour that reads on a fill, the coefficients' number format, and a store of
// cell texts laid out once in the window's font.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QStaticText>
#include <QString>

#include <cmath>

class QPainter;

// The colour of a signed value on the inspector's diverging scale: blue below zero, orange above,
// a light neutral grey at zero, darker the larger |value| is against `limit`. The two hues stay
// apart for red–green and blue–yellow colour blindness alike. Logarithmic scales give small values
// a visible tint next to large ones.
QColor DivergingColor(double value, double limit, bool logarithmic);

namespace inspector {

// The scale's grey at zero, which also fills a panel with nothing to show.
inline constexpr QRgb kNeutral = qRgb(247, 247, 247);

// These three run for every cell of every redraw: defined here, so that they inline into the
// panels' loops.

// `a` moved the share `t` of the way to `b`, channel by channel.
inline QRgb Mix(QRgb a, QRgb b, double t) {
  const auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
              channel(qBlue(a), qBlue(b)));
}

// Black or white, whichever reads better on `fill`.
inline QColor TextOn(const QColor& fill) {
  const double luma = 0.299 * fill.red() + 0.587 * fill.green() + 0.114 * fill.blue();
  return luma < 140.0 ? Qt::white : Qt::black;
}

// A coefficient as the cells show it: one decimal, and no "-0.0".
inline QString OneDecimal(double value) {
  return std::abs(value) < 0.05 ? QStringLiteral("0.0") : QString::number(value, 'f', 1);
}

// The cells' texts, each laid out once in the window's font and kept.
class CellTexts {
 public:
  // Draws `text` in the painter's pen, centred in `cell`, in `font`.
  void DrawCentred(QPainter& painter, const QRect& cell, const QString& text, const QFont& font);
  // Forgets every laid-out text: a new font lays them out anew.
  void Clear() { texts_.clear(); }

 private:
  QHash<QString, QStaticText> texts_;
};

}  // namespace inspector
