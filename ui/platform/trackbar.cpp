#include "trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QProxyStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

namespace {

constexpr int kEndMargin = 8;   // space at each end of the track, beyond the thumb's travel
constexpr int kSideMargin = 8;  // space between the control's edge and the thumb
constexpr int kChannelThickness = 4;
constexpr int kTickGap = 2;  // between the thumb and its tick marks
constexpr int kTickLength = 3;

// Where the parts of a track bar go. Positions are worked out along the track and across it, then
// turned into the control's x and y, so both orientations share one set of rules.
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
  bool upsideDown = false;
  TTrackBar::TTickMark tickMarks = TTrackBar::tmBottomRight;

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
  bool TicksAfter() const { return tickMarks != TTrackBar::tmTopLeft; }
  bool TicksBefore() const { return tickMarks != TTrackBar::tmBottomRight; }
  int TicksAfterStart() const { return thumbAcrossStart + thumbAcross + kTickGap; }
  int TicksBeforeStart() const { return thumbAcrossStart - kTickGap - kTickLength; }
};

TrackLayout Layout(const QStyleOptionSlider& option, int thumbLength, TTrackBar::TTickMark marks) {
  TrackLayout layout;
  layout.horizontal = option.orientation == Qt::Horizontal;
  layout.bounds = option.rect;
  layout.thumbAcross = thumbLength;
  layout.thumbAlong = thumbLength / 2 + 1;
  layout.tickMarks = marks;
  switch (marks) {
    case TTrackBar::tmBottomRight:
      layout.thumbAcrossStart = kSideMargin;
      break;
    case TTrackBar::tmTopLeft:
      layout.thumbAcrossStart = layout.Thickness() - kSideMargin - thumbLength;
      break;
    case TTrackBar::tmBoth:
      layout.thumbAcrossStart = (layout.Thickness() - thumbLength) / 2;
      break;
  }
  layout.travelStart = kEndMargin;
  layout.travelSpan = std::max(0, layout.Length() - 2 * kEndMargin - layout.thumbAlong);
  layout.minimum = option.minimum;
  layout.maximum = option.maximum;
  layout.upsideDown = option.upsideDown;
  return layout;
}

// Draws and measures TTrackBar controls; any other widget is left to the application's style.
// Qt's slider asks the style where the thumb and the track are to map mouse positions to values,
// so drawing and hit-testing follow the same layout.
class TrackBarStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (const auto* bar = qobject_cast<const TTrackBar*>(widget)) {
      switch (metric) {
        case PM_SliderLength:
          return bar->ThumbLength() / 2 + 1;
        case PM_SliderControlThickness:
          return bar->ThumbLength();
        case PM_SliderThickness:
          return bar->ThumbLength() + 2 * kSideMargin + kTickGap + kTickLength;
        default:
          break;
      }
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                       const QWidget* widget) const override {
    const auto* bar = qobject_cast<const TTrackBar*>(widget);
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control == CC_Slider && bar != nullptr && slider != nullptr) {
      const TrackLayout layout = Layout(*slider, bar->ThumbLength(), bar->TickMarks());
      switch (part) {
        case SC_SliderGroove:
          return layout.Travel();
        case SC_SliderHandle:
          return layout.Thumb(slider->sliderPosition);
        case SC_SliderTickmarks:
          return layout.Rect(kEndMargin, layout.TicksAfterStart(), layout.Length() - 2 * kEndMargin,
                             kTickLength);
        default:
          break;
      }
    }
    return QProxyStyle::subControlRect(control, option, part, widget);
  }

  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    const auto* bar = qobject_cast<const TTrackBar*>(widget);
    const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_Slider || bar == nullptr || slider == nullptr) {
      QProxyStyle::drawComplexControl(control, option, painter, widget);
      return;
    }
    const TrackLayout layout = Layout(*slider, bar->ThumbLength(), bar->TickMarks());
    const QPalette& palette = slider->palette;
    painter->save();

    // The channel, sunk into the face.
    const QRect channel = layout.Channel();
    painter->fillRect(channel, palette.base());
    painter->setPen(palette.color(QPalette::Dark));
    painter->drawLine(channel.topLeft(), channel.topRight());
    painter->drawLine(channel.topLeft(), channel.bottomLeft());
    painter->setPen(palette.color(QPalette::Light));
    painter->drawLine(channel.bottomLeft(), channel.bottomRight());
    painter->drawLine(channel.topRight(), channel.bottomRight());

    // The selection: filled in the channel between its two ends, and marked beside the ticks.
    if (bar->ShowSelRange()) {
      const int low =
          std::clamp(std::min(bar->SelStart(), bar->SelEnd()), slider->minimum, slider->maximum);
      const int high =
          std::clamp(std::max(bar->SelStart(), bar->SelEnd()), slider->minimum, slider->maximum);
      int from = layout.Centre(low);
      int to = layout.Centre(high);
      if (from > to) std::swap(from, to);
      if (from < to) {
        painter->fillRect(layout.Rect(from, layout.ChannelAcrossStart() + 1, to - from + 1,
                                      kChannelThickness - 2),
                          palette.highlight());
      }
      painter->setPen(Qt::NoPen);
      painter->setBrush(palette.color(QPalette::WindowText));
      for (const int along : {layout.Centre(low), layout.Centre(high)}) {
        if (layout.TicksAfter()) {
          const int a = layout.TicksAfterStart() + kTickLength + 1;
          painter->drawPolygon(QPolygon({layout.Point(along, a), layout.Point(along - 2, a + 2),
                                         layout.Point(along + 2, a + 2)}));
        }
        if (layout.TicksBefore()) {
          const int a = layout.TicksBeforeStart() - 2;
          painter->drawPolygon(QPolygon({layout.Point(along, a), layout.Point(along - 2, a - 2),
                                         layout.Point(along + 2, a - 2)}));
        }
      }
    }

    // One tick for every value the frequency names.
    painter->setPen(palette.color(QPalette::WindowText));
    for (const int value : bar->TickValues()) {
      const int along = layout.Centre(value);
      if (layout.TicksAfter()) {
        const int a = layout.TicksAfterStart();
        painter->drawLine(layout.Point(along, a), layout.Point(along, a + kTickLength - 1));
      }
      if (layout.TicksBefore()) {
        const int a = layout.TicksBeforeStart();
        painter->drawLine(layout.Point(along, a), layout.Point(along, a + kTickLength - 1));
      }
    }

    // The thumb, pointing at its ticks.
    const int start = layout.ThumbStart(slider->sliderPosition);
    const int end = start + layout.thumbAlong - 1;
    const int middle = start + layout.thumbAlong / 2;
    const int top = layout.thumbAcrossStart;
    const int bottom = top + layout.thumbAcross - 1;
    const int point = layout.thumbAlong / 2;
    QPolygon thumb;
    switch (bar->TickMarks()) {
      case TTrackBar::tmBottomRight:
        thumb << layout.Point(start, top) << layout.Point(end, top)
              << layout.Point(end, bottom - point) << layout.Point(middle, bottom)
              << layout.Point(start, bottom - point);
        break;
      case TTrackBar::tmTopLeft:
        thumb << layout.Point(middle, top) << layout.Point(end, top + point)
              << layout.Point(end, bottom) << layout.Point(start, bottom)
              << layout.Point(start, top + point);
        break;
      case TTrackBar::tmBoth:
        thumb << layout.Point(start, top) << layout.Point(end, top) << layout.Point(end, bottom)
              << layout.Point(start, bottom);
        break;
    }
    const bool pressed =
        (slider->state & State_Sunken) != 0 && (slider->activeSubControls & SC_SliderHandle) != 0;
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setBrush(pressed ? palette.midlight() : palette.button());
    painter->setPen(palette.color(QPalette::Shadow));
    painter->drawPolygon(thumb);

    if ((slider->state & State_HasFocus) != 0) {
      QStyleOptionFocusRect focus;
      focus.QStyleOption::operator=(*slider);
      focus.rect = slider->rect.adjusted(1, 1, -1, -1);
      proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
  }
};

}  // namespace

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  auto* style = new TrackBarStyle;
  style->setParent(this);
  setStyle(style);
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(1);
  setRange(0, 10);
  setPageStep(2);
  setSingleStep(1);
  setFocusPolicy(Qt::StrongFocus);
  // Every user action on the slider is one scroll notification. Qt reports the action before it
  // applies the new position, so the notification is delivered when the event has been handled.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { ++pending_; });
}

QStyleOptionSlider TTrackBar::Option() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return option;
}

void TTrackBar::SetMin(int min) {
  const int before = value();
  setMinimum(min);
  if (value() != before) Changed();
}

void TTrackBar::SetMax(int max) {
  const int before = value();
  setMaximum(max);
  if (value() != before) Changed();
}

void TTrackBar::SetPosition(int position) {
  const int before = value();
  setValue(position);
  if (value() != before) Changed();
}

void TTrackBar::SetFrequency(int frequency) {
  setTickInterval(frequency);
  update();
}

void TTrackBar::SetThumbLength(int length) {
  thumbLength_ = std::max(1, length);
  updateGeometry();
  update();
}

void TTrackBar::SetSelStart(int value) {
  selStart_ = value;
  update();
}

void TTrackBar::SetSelEnd(int value) {
  selEnd_ = value;
  update();
}

void TTrackBar::SetShowSelRange(bool on) {
  showSelRange_ = on;
  update();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  tickMarks_ = marks;
  switch (marks) {
    case tmBottomRight:
      setTickPosition(QSlider::TicksBelow);
      break;
    case tmTopLeft:
      setTickPosition(QSlider::TicksAbove);
      break;
    case tmBoth:
      setTickPosition(QSlider::TicksBothSides);
      break;
  }
  update();
}

QRect TTrackBar::ThumbRect() const {
  const QStyleOptionSlider option = Option();
  return Layout(option, thumbLength_, tickMarks_).Thumb(option.sliderPosition);
}

QRect TTrackBar::ChannelRect() const {
  return Layout(Option(), thumbLength_, tickMarks_).Channel();
}

int TTrackBar::ValueToPixel(int value) const {
  const QStyleOptionSlider option = Option();
  const TrackLayout layout = Layout(option, thumbLength_, tickMarks_);
  const QPoint point = layout.Point(layout.Centre(value), 0);
  return layout.horizontal ? point.x() : point.y();
}

std::vector<int> TTrackBar::TickValues() const {
  std::vector<int> values;
  const int step = tickInterval();
  if (step > 0) {
    for (long long v = minimum(); v <= maximum(); v += step) values.push_back(static_cast<int>(v));
  }
  if (values.empty() || values.back() != maximum()) values.push_back(maximum());
  return values;
}

void TTrackBar::Changed() {
  FireEvent(OnChange, this);
}

bool TTrackBar::event(QEvent* event) {
  ++eventDepth_;
  const bool handled = QSlider::event(event);
  --eventDepth_;
  if (eventDepth_ == 0) {
    // The position has been applied by now: deliver the notifications this event produced.
    for (int n = std::exchange(pending_, 0); n > 0; --n) Changed();
  }
  return handled;
}

namespace {

// The action a navigation key asks for: Left and Up lower the position, Right and Down raise it,
// Page Up and Page Down move it by a page, Home and End go to the ends.
QAbstractSlider::SliderAction KeyAction(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
    case Qt::Key_Down:
      return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
      return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
      return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
      return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
      return QAbstractSlider::SliderToMaximum;
    default:
      return QAbstractSlider::SliderNoAction;
  }
}

}  // namespace

void TTrackBar::keyPressEvent(QKeyEvent* event) {
  const SliderAction action = KeyAction(event->key());
  if (action == SliderNoAction) {
    event->ignore();
    return;
  }
  triggerAction(action);
  event->accept();
}

void TTrackBar::keyReleaseEvent(QKeyEvent* event) {
  if (KeyAction(event->key()) == SliderNoAction) {
    event->ignore();
    return;
  }
  // Letting go of the key ends the move: one more notification, as at the end of a drag.
  if (!event->isAutoRepeat()) ++pending_;
  event->accept();
}

void TTrackBar::mousePressEvent(QMouseEvent* event) {
  QSlider::mousePressEvent(event);
  if (event->isAccepted()) mouseAction_ = true;
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* event) {
  QSlider::mouseReleaseEvent(event);
  if (mouseAction_) {
    mouseAction_ = false;
    ++pending_;
  }
}
