// The style that draws TTrackBar controls and measures their parts; any other widget is left to the
// application's style. Qt's slider asks the style where the thumb and the track are to map mouse
// positions to values, so drawing and hit-testing follow one layout (trackbar_geometry.h).
#pragma once

#include <QProxyStyle>

class TrackBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override;
  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override;
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override;
};
