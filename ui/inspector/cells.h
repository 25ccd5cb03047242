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

class QPainter;

// The colour of a signed value on the inspector's diverging scale: blue below zero, orange above,
// a light neutral grey at zero, darker the larger |value| is against `limit`. The two hues stay
// apart for red–green and blue–yellow colour blindness alike. Logarithmic scales give small values
// a visible tint next to large ones.
QColor DivergingColor(double value, double limit, bool logarithmic);

namespace inspector {

// The scale's grey at zero, which also fills a panel with nothing to show.
inline constexpr QRgb kNeutral = qRgb(247, 247, 247);

// `a` moved the share `t` of the way to `b`, channel by channel.
QRgb Mix(QRgb a, QRgb b, double t);

// Black or white, whichever reads better on `fill`.
QColor TextOn(const QColor& fill);

// A coefficient as the cells show it: one decimal, and no "-0.0".
QString OneDecimal(double value);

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
