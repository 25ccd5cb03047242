// Fonts and system colours named the way the layout description names them, and the drawing
// routines the controls share.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;
class QRect;

// A font of family `name` whose characters are `height` pixels high when `height` is negative (the
// usual way a layout gives a font) and whose line is `height` pixels high when positive. A family
// this machine lacks, such as "MS Sans Serif", falls back to the desktop's sans-serif face at the
// same pixel height.
QFont ScreenFont(const QString& name, int height);

// The desktop's colour that a system colour name stands for: "clBtnFace", "clWindow",
// "clWindowText", "clBtnText", "clHighlight", "clHighlightText". Nothing for any other name.
std::optional<QColor> SystemColor(const QString& name);

// Sets `role` of the widget's palette (in every colour group) to the colour `name` stands for.
// Returns false, and changes nothing, when the name is not a known one.
bool SetSystemColor(QWidget& widget, QPalette::ColorRole role, const QString& name);

// A font of its own for a form or a control, as the layout gives it: a family, a height (as for
// ScreenFont) and a system colour name for the text. Each setter applies the result to `widget`.
class FontSettings {
 public:
  const QString& Name() const { return name_; }
  void SetName(QWidget& widget, const QString& name);
  int Height() const { return height_; }
  void SetHeight(QWidget& widget, int height);
  // An unknown colour name changes nothing, the name kept included.
  const QString& Color() const { return color_; }
  void SetColor(QWidget& widget, const QString& name);

 private:
  void Apply(QWidget& widget) const;

  QString name_;
  int height_ = 0;
  QString color_;
};

// A frame one pixel wide sunk into the face around `frame`, on its outermost pixels: dark along
// the top and left, light along the bottom and right.
void DrawSunkenFrame(QPainter& painter, const QRect& frame, const QPalette& palette);
