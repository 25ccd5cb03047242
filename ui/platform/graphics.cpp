/*
 * Turns the names and heights of a layout into Qt fonts and palette colours, and applies them to
 * widgets. FontSettings stores what was set and passes it through ScreenFont and SetSystemColor.
 */
#include "graphics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRect>

#include <cstdlib>

namespace {

// The family the desktop uses for sans-serif text (fontconfig's "Sans Serif" on Linux).
QString DesktopSansSerif() {
  // QFontInfo reports the family that was really matched, where QFont would only return the name
  // asked for.
  QFont probe(QStringLiteral("Sans Serif"));
  probe.setStyleHint(QFont::SansSerif);
  return QFontInfo(probe).family();
}

}  // namespace

QFont ScreenFont(const QString& name, int height) {
  QFont font;
  font.setStyleHint(QFont::SansSerif);
  font.setFamily(QFontDatabase::hasFamily(name) ? name : DesktopSansSerif());
  const int pixels = std::abs(height);
  // A height of −13 gives 13 pixels. With 0 the default font's size stays, since setPixelSize
  // needs a value above zero.
  if (pixels > 0) font.setPixelSize(pixels);
  return font;
}

std::optional<QColor> SystemColor(const QString& name) {
  // Read afresh on each call, so a changed desktop palette shows in later lookups, but colours
  // already set on widgets are not updated from here.
  const QPalette palette = QGuiApplication::palette();
  struct Entry {
    const char* name;
    QPalette::ColorRole role;
  };
  static constexpr Entry kColors[] = {
      {"clBtnFace", QPalette::Button},      {"clBtnText", QPalette::ButtonText},
      {"clWindow", QPalette::Base},         {"clWindowText", QPalette::WindowText},
      {"clHighlight", QPalette::Highlight}, {"clHighlightText", QPalette::HighlightedText},
  };
  for (const Entry& entry : kColors) {
    if (name == QLatin1String(entry.name)) return palette.color(entry.role);
  }
  return std::nullopt;
}

bool SetSystemColor(QWidget& widget, QPalette::ColorRole role, const QString& name) {
  const std::optional<QColor> colour = SystemColor(name);
  if (!colour) return false;
  // Works on a copy of the widget's palette, so its other roles survive the change.
  QPalette palette = widget.palette();
  palette.setColor(role, *colour);
  widget.setPalette(palette);
  return true;
}

void FontSettings::SetName(QWidget& widget, const QString& name) {
  name_ = name;
  Apply(widget);
}

void FontSettings::SetHeight(QWidget& widget, int height) {
  height_ = height;
  Apply(widget);
}

void FontSettings::SetColor(QWidget& widget, const QString& name) {
  if (SetSystemColor(widget, QPalette::WindowText, name)) color_ = name;
}

void FontSettings::Apply(QWidget& widget) const {
  // The font is rebuilt from both stored fields each time, so name and height can be set in either
  // order.
  widget.setFont(ScreenFont(name_, height_));
}

void DrawSunkenFrame(QPainter& painter, const QRect& frame, const QPalette& palette) {
  // right() and bottom() are the last pixels inside the rectangle.
  painter.setPen(palette.color(QPalette::Dark));
  painter.drawLine(frame.topLeft(), frame.topRight());
  painter.drawLine(frame.topLeft(), frame.bottomLeft());
  // Drawn after the dark lines, so the two corners they share, top right and bottom left, end up
  // light.
  painter.setPen(palette.color(QPalette::Light));
  painter.drawLine(frame.bottomLeft(), frame.bottomRight());
  painter.drawLine(frame.topRight(), frame.bottomRight());
}
