// Fonts and system colours named the way the layout description names them.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <optional>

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
