#include "trackbar_geometry.h"

#include <QStyleOptionSlider>

#include <algorithm>

namespace trackbar {

TrackLayout Layout(const QStyleOptionSlider& option, int thumbLength,
                   trackbar_ticks::TTickMark tickMarks) {
  TrackLayout layout;
  layout.horizontal = option.orientation == Qt::Horizontal;
  layout.bounds = option.rect;
  layout.thumbAcross = thumbLength;
  layout.thumbAlong = ThumbAlong(thumbLength);
  layout.tickMarks = tickMarks;
  switch (layout.tickMarks) {
    case trackbar_ticks::tmBottomRight:
      layout.thumbAcrossStart = kSideMargin;
      break;
    case trackbar_ticks::tmTopLeft:
      layout.thumbAcrossStart = layout.Thickness() - kSideMargin - thumbLength;
      break;
    case trackbar_ticks::tmBoth:
      layout.thumbAcrossStart = (layout.Thickness() - thumbLength) / 2;
      break;
  }
  layout.travelStart = kEndMargin;
  layout.travelSpan = std::max(0, layout.Length() - 2 * kEndMargin - layout.thumbAlong);
  layout.minimum = option.minimum;
  layout.maximum = option.maximum;
  layout.position = option.sliderPosition;
  layout.frequency = option.tickInterval;
  layout.upsideDown = option.upsideDown;
  return layout;
}

std::vector<int> TickValues(const TrackLayout& layout) {
  const long long min = layout.minimum;
  const long long max = layout.maximum;
  // Where a value's tick goes, as a number that never falls as the value rises (an upside-down
  // bar puts higher values at lower pixels).
  const auto place = [&layout](long long value) {
    const int at = layout.ThumbStart(static_cast<int>(value));
    return layout.upsideDown ? -at : at;
  };
  std::vector<int> values;
  if (layout.frequency > 0 && max >= min) {
    const long long step = layout.frequency;
    const long long last = (max - min) / step;  // the last tick from the minimum is min + last·step
    long long k = 0;
    while (true) {
      values.push_back(static_cast<int>(min + k * step));
      // The next tick that lands on a later pixel: the first k' > k placed beyond this one, found
      // by halving, since places only ever rise with k. Past `last` means there is none.
      const int here = place(min + k * step);
      long long low = k + 1;
      long long high = last + 1;
      while (low < high) {
        const long long middle = low + (high - low) / 2;
        if (place(min + middle * step) > here) {
          high = middle;
        } else {
          low = middle + 1;
        }
      }
      if (low > last) break;
      k = low;
    }
  }
  if (values.empty() || place(max) > place(values.back())) values.push_back(static_cast<int>(max));
  return values;
}

}  // namespace trackbar
