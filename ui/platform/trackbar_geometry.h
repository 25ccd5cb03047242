// Where the parts of a track bar go: the thumb, the channel, the tick marks and the values that get
// one. Shared by the control, which maps its own values to pixels, and by the style that draws it
// and tells Qt's slider where the thumb is for the mouse.
#pragma once

#include <QPoint>
#include <QRect>
#include <QStyle>

#include <vector>

#include "trackbar_ticks.h"

class QStyleOptionSlider;

namespace trackbar {

inline constexpr int kEndMargin = 8;   // space at each end of the track, beyond the thumb's travel
inline constexpr int kSideMargin = 8;  // space between the control's edge and the thumb
inline constexpr int kChannelThickness = 4;
inline constexpr int kTickGap = 2;  // between the thumb and its tick marks
inline constexpr int kTickLength = 3;

// The thumb's size along the track for a thumb `thumbLength` pixels across it.
constexpr int ThumbAlong(int thumbLength) {
  return thumbLength / 2 + 1;
}
// The control's natural thickness across the track: the thumb, its margins and one row of ticks.
constexpr int BarThickness(int thumbLength) {
  return thumbLength + 2 * kSideMargin + kTickGap + kTickLength;
}

// Positions are worked out along the track and across it, then turned into the control's x and y,
// so both orientations share one set of rules.
struct TrackLayout {
  bool horizontal = true;
  QRect bounds;
  int thumbAlong = 0;   // the thumb's size along the track
  int thumbAcross = 0;  // its size across the track (the thumb length)
  int thumbAcrossStart = 0;
  int travelStart = 0;  // the thumb's leftmost (topmost) place
  int travelSpan = 0;   // how far the thumb can move
  int minimum = 0;
  int maximum = 0;
  int position = 0;   // where the thumb stands
  int frequency = 0;  // a tick every so many values; none but Max's when 0
  bool upsideDown = false;
  trackbar_ticks::TTickMark tickMarks = trackbar_ticks::tmBottomRight;

  QPoint Point(int along, int across) const {
    return horizontal ? QPoint(bounds.x() + along, bounds.y() + across)
                      : QPoint(bounds.x() + across, bounds.y() + along);
  }
  QRect Rect(int along, int across, int alongLength, int acrossLength) const {
    return horizontal ? QRect(bounds.x() + along, bounds.y() + across, alongLength, acrossLength)
                      : QRect(bounds.x() + across, bounds.y() + along, acrossLength, alongLength);
  }
  int Length() const { return horizontal ? bounds.width() : bounds.height(); }
  int Thickness() const { return horizontal ? bounds.height() : bounds.width(); }

  // The thumb's leading edge, along the track, at `value`.
  int ThumbStart(int value) const {
    return travelStart +
           QStyle::sliderPositionFromValue(minimum, maximum, value, travelSpan, upsideDown);
  }
  int Centre(int value) const { return ThumbStart(value) + thumbAlong / 2; }

  QRect Travel() const { return Rect(kEndMargin, 0, Length() - 2 * kEndMargin, Thickness()); }
  QRect Thumb(int value) const {
    return Rect(ThumbStart(value), thumbAcrossStart, thumbAlong, thumbAcross);
  }
  int ChannelAcrossStart() const {
    return thumbAcrossStart + thumbAcross / 2 - kChannelThickness / 2;
  }
  QRect Channel() const {
    return Rect(kEndMargin, ChannelAcrossStart(), Length() - 2 * kEndMargin, kChannelThickness);
  }
  bool TicksAfter() const { return tickMarks != trackbar_ticks::tmTopLeft; }
  bool TicksBefore() const { return tickMarks != trackbar_ticks::tmBottomRight; }
  int TicksAfterStart() const { return thumbAcrossStart + thumbAcross + kTickGap; }
  int TicksBeforeStart() const { return thumbAcrossStart - kTickGap - kTickLength; }
  QRect TicksAfterRect() const {
    return Rect(kEndMargin, TicksAfterStart(), Length() - 2 * kEndMargin, kTickLength);
  }
};

// The layout of a track bar as the style option describes it (its size, range, position and
// direction), with a thumb `thumbLength` pixels across the track and its tick marks on `tickMarks`.
TrackLayout Layout(const QStyleOptionSlider& option, int thumbLength,
                   trackbar_ticks::TTickMark tickMarks);

// The values that get a tick mark: every `frequency`-th from the minimum, and the maximum. Where
// several land on one pixel only the first is listed, so the list never outgrows the track's
// pixels however wide the range.
std::vector<int> TickValues(const TrackLayout& layout);

}  // namespace trackbar
