// Which side of a track bar's track the tick marks go. Its own header, so that the control
// (trackbar.h) and the layout of its parts (trackbar_geometry.h) both take it from here and neither
// needs the other's header for it.
#pragma once

#include <QObject>

namespace trackbar_ticks {
Q_NAMESPACE

// Below the track (right of a vertical bar), above it (left), or on both sides.
enum TTickMark { tmBottomRight, tmTopLeft, tmBoth };
Q_ENUM_NS(TTickMark)

}  // namespace trackbar_ticks
