// Which side of a track bar's track the tick marks go. Its own header, so that the control
// (trackbar.h), the style that draws it (trackbar_style.h) and the layout of its parts
// (trackbar_geometry.h) all take it from here and none needs another's header for it.
#pragma once

#include <QObject>

namespace trackbar_ticks {
Q_NAMESPACE

// Below the track (right of a vertical bar), above it (left), or on both sides.
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
Q_ENUM_NS(TTickMark)

}  // namespace trackbar_ticks
