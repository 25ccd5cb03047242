/*
 * Paints a slider's channel, selection, ticks and thumb, and tells Qt their sizes and places. It
 * acts for a single widget and passes calls for others on to QProxyStyle. Each paint or
 * sub-control query builds a new TrackLayout from the slider option and look_, so nothing is
 * cached and a new look counts from the next call. Painting runs from back to front: channel,
 * selection, ticks, thumb, then the focus frame, and a later part covers an earlier one where they
 * meet.
 */
#include "trackbar_style.h"

#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

#include "graphics.h"
#include "trackbar_geometry.h"

namespace {

using trackbar::kChannelThickness;
using trackbar::kTickLength;
using trackbar::TrackLayout;

// The channel, sunk into the face.
void DrawChannel(QPainter& painter, const TrackLayout& layout, const QPalette& palette) {
  const QRect channel = layout.Channel();
  painter.fillRect(channel, palette.base());
  DrawSunkenFrame(painter, channel, palette);
}

// The selection from the lower of `selStart` and `selEnd` to the higher, held within the range:
// filled in the channel between its two ends, and marked by a small triangle beside the ticks at
// each end.
void DrawSelection(QPainter& painter, const TrackLayout& layout, const QPalette& palette,
                   int selStart, int selEnd) {
  // Ordering comes first, then clamping: in a range of 0 to 10, a start of 12 and an end of 3 give
  // low 3 and high 10. std::clamp needs minimum <= maximum, which Qt's slider keeps.
  const int low = std::clamp(std::min(selStart, selEnd), layout.minimum, layout.maximum);
  const int high = std::clamp(std::max(selStart, selEnd), layout.minimum, layout.maximum);
  int from = layout.Centre(low);
  int to = layout.Centre(high);
  // On an upside-down bar the higher value has the lower pixel, so the ends are swapped to keep
  // the width below positive.
  if (from > to) std::swap(from, to);
  // An empty selection, or one whose ends share a pixel, gets no fill but still gets its markers.
  if (from < to) {
    // Both end pixels are included, so 20 to 50 is 31 pixels long. The fill is inset by one pixel
    // on each side of the channel, which leaves the channel's outer rows as DrawChannel painted
    // them.
    painter.fillRect(
        layout.Rect(from, layout.ChannelAcrossStart() + 1, to - from + 1, kChannelThickness - 2),
        palette.highlight());
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette.color(QPalette::WindowText));
  for (const int along : {layout.Centre(low), layout.Centre(high)}) {
    if (layout.TicksAfter()) {
      // The tip faces the ticks with one clear pixel between: ticks starting at 30 cover 30 to 32,
      // the tip is at 34 and the base at 36.
      const int a = layout.TicksAfterStart() + kTickLength + 1;
      painter.drawPolygon(QPolygon({layout.Point(along, a), layout.Point(along - 2, a + 2),
                                    layout.Point(along + 2, a + 2)}));
    }
    if (layout.TicksBefore()) {
      // Mirrored on this side: the tip lies two pixels before the first tick pixel, and the base
      // two further out.
      const int a = layout.TicksBeforeStart() - 2;
      painter.drawPolygon(QPolygon({layout.Point(along, a), layout.Point(along - 2, a - 2),
                                    layout.Point(along + 2, a - 2)}));
    }
  }
}

// One tick for every value the frequency names, at most one a pixel.
void DrawTicks(QPainter& painter, const TrackLayout& layout, const QPalette& palette) {
  painter.setPen(palette.color(QPalette::WindowText));
  for (const int value : trackbar::TickValues(layout)) {
    const int along = layout.Centre(value);
    if (layout.TicksAfter()) {
      const int a = layout.TicksAfterStart();
      // drawLine paints both end points, hence the - 1 for a tick of exactly kTickLength pixels.
      painter.drawLine(layout.Point(along, a), layout.Point(along, a + kTickLength - 1));
    }
    if (layout.TicksBefore()) {
      const int a = layout.TicksBeforeStart();
      painter.drawLine(layout.Point(along, a), layout.Point(along, a + kTickLength - 1));
    }
  }
}

// The thumb at the bar's position, pointing at its ticks; lighter while the mouse holds it.
void DrawThumb(QPainter& painter, const TrackLayout& layout, const QPalette& palette,
               bool pressed) {
  // start, end, top and bottom are all inclusive pixels, so that the outline stays inside the
  // rectangle that Thumb() gives for the mouse. A thumb length of 20 makes it 11 along the track,
  // from start to start + 10, with the middle at start + 5.
  const int start = layout.ThumbStart(layout.position);
  const int end = start + layout.thumbAlong - 1;
  const int middle = start + layout.thumbAlong / 2;
  const int top = layout.thumbAcrossStart;
  const int bottom = top + layout.thumbAcross - 1;
  // The tip is as deep as half the thumb's width, which gives slopes of 45 degrees: 5 pixels in
  // the example above.
  const int point = layout.thumbAlong / 2;
  QPolygon thumb;
  switch (layout.tickMarks) {
    case trackbar_ticks::tmBottomRight:
      thumb << layout.Point(start, top) << layout.Point(end, top)
            << layout.Point(end, bottom - point) << layout.Point(middle, bottom)
            << layout.Point(start, bottom - point);
      break;
    case trackbar_ticks::tmTopLeft:
      thumb << layout.Point(middle, top) << layout.Point(end, top + point)
            << layout.Point(end, bottom) << layout.Point(start, bottom)
            << layout.Point(start, top + point);
      break;
    case trackbar_ticks::tmBoth:
      thumb << layout.Point(start, top) << layout.Point(end, top) << layout.Point(end, bottom)
            << layout.Point(start, bottom);
      break;
  }
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(pressed ? palette.midlight() : palette.button());
  painter.setPen(palette.color(QPalette::Shadow));
  painter.drawPolygon(thumb);
}

}  // namespace

// `bar` is kept only to be compared with the widget of each call and is not dereferenced here;
// `look` is copied, so later changes need SetLook.
TrackBarStyle::TrackBarStyle(const QWidget* bar, const trackbar::BarLook& look)
    : bar_(bar), look_(look) {}

// All three sizes come from the thumb length: 20 gives 11 along the track, 20 across it and a bar
// 41 thick. They must agree with Layout(), which uses the same ThumbAlong.
int TrackBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                               const QWidget* widget) const {
  if (Draws(widget)) {
    switch (metric) {
      case PM_SliderLength:
        return trackbar::ThumbAlong(look_.thumbLength);
      case PM_SliderControlThickness:
        return look_.thumbLength;
      case PM_SliderThickness:
        return trackbar::BarThickness(look_.thumbLength);
      default:
        break;
    }
  }
  return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect TrackBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                    SubControl part, const QWidget* widget) const {
  // The cast gives null for a missing option or one of another type, and the call then goes to the
  // base style.
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control == CC_Slider && Draws(widget) && slider != nullptr) {
    const TrackLayout layout = trackbar::Layout(*slider, look_.thumbLength, look_.tickMarks);
    switch (part) {
      // The groove is the full thickness of the bar, not just the thin channel, so a press beside
      // the channel still counts as on the track. Its length less the thumb's is the thumb's
      // travel: a 200 pixel bar has a 184 pixel groove and 173 pixels of travel.
      case SC_SliderGroove:
        return layout.Travel();
      case SC_SliderHandle:
        return layout.Thumb(layout.position);
      case SC_SliderTickmarks:
        return layout.TicksAfterRect();
      default:
        break;
    }
  }
  return QProxyStyle::subControlRect(control, option, part, widget);
}

void TrackBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                       QPainter* painter, const QWidget* widget) const {
  const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
  if (control != CC_Slider || !Draws(widget) || slider == nullptr) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    return;
  }
  const TrackLayout layout = trackbar::Layout(*slider, look_.thumbLength, look_.tickMarks);
  const QPalette& palette = slider->palette;
  // The helpers change the pen, brush and render hints without putting them back; this save and
  // the restore at the end keep that from the caller's painter.
  painter->save();
  DrawChannel(*painter, layout, palette);
  if (look_.showSelRange) DrawSelection(*painter, layout, palette, look_.selStart, look_.selEnd);
  DrawTicks(*painter, layout, palette);
  // Sunken says that some part is pressed and activeSubControls says which, so both are needed to
  // lighten the thumb only when it is held itself.
  DrawThumb(
      *painter, layout, palette,
      (slider->state & State_Sunken) != 0 && (slider->activeSubControls & SC_SliderHandle) != 0);
  if ((slider->state & State_HasFocus) != 0) {
    QStyleOptionFocusRect focus;
    // Naming the base operator copies just the fields common to all options, such as state and
    // palette, from an option of a different type. The rectangle is then drawn in by one pixel.
    focus.QStyleOption::operator=(*slider);
    focus.rect = slider->rect.adjusted(1, 1, -1, -1);
    proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
  }
  painter->restore();
}
