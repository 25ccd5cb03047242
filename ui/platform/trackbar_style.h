// The style that draws a track bar control and measures its parts; any other widget is left to the
// application's style. Qt's slider asks the style where the thumb and the track are to map mouse
// positions to values, so drawing and hit-testing follow one layout (trackbar_geometry.h).
//
// The style knows nothing of the control's class: what it draws beyond Qt's slider option (the
// thumb's length, the side of the ticks, the selection) comes from a description, BarLook, that
// the control hands it whenever one of those changes.
#pragma once

#include <QProxyStyle>

#include "trackbar_ticks.h"

namespace trackbar {

// What a track bar looks like beyond what QStyleOptionSlider carries.
struct BarLook {
  int thumbLength = 20;  // the thumb's size across the track, in pixels
  trackbar_ticks::TTickMark tickMarks = trackbar_ticks::tmBottomRight;
  bool showSelRange = true;  // whether the selection from selStart to selEnd is drawn
  int selStart = 0;
  int selEnd = 0;
};

}  // namespace trackbar

class TrackBarStyle : public QProxyStyle {
 public:
  // A style for the one widget `bar`, drawn as `look` says until SetLook.
  TrackBarStyle(const QWidget* bar, const trackbar::BarLook& look);

  const trackbar::BarLook& Look() const { return look_; }
  void SetLook(const trackbar::BarLook& look) { look_ = look; }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;

 private:
  // Whether `widget` is the bar this style was made for.
  bool Draws(const QWidget* widget) const { return widget != nullptr && widget == bar_; }

  const QWidget* bar_;
  trackbar::BarLook look_;
};
