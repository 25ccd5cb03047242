#include "trackbar.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionSlider>

#include <algorithm>
#include <utility>

#include "trackbar_geometry.h"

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

TTrackBar::TTrackBar(QWidget* parent)
    : QSlider(Qt::Horizontal, parent), style_(new TrackBarStyle(this, look_)) {
  style_->setParent(this);
  setStyle(style_);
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

trackbar::TrackLayout TTrackBar::CurrentLayout() const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  return trackbar::Layout(option, ThumbLength(), TickMarks());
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
  look_.thumbLength = std::max(1, length);
  Restyle();
  updateGeometry();
  update();
}

void TTrackBar::SetSelStart(int value) {
  look_.selStart = value;
  Restyle();
  update();
}

void TTrackBar::SetSelEnd(int value) {
  look_.selEnd = value;
  Restyle();
  update();
}

void TTrackBar::SetShowSelRange(bool on) {
  look_.showSelRange = on;
  Restyle();
  update();
}

void TTrackBar::SetTickMarks(TTickMark marks) {
  look_.tickMarks = marks;
  Restyle();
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
  const trackbar::TrackLayout layout = CurrentLayout();
  return layout.Thumb(layout.position);
}

int TTrackBar::ValueToPixel(int value) const {
  const trackbar::TrackLayout layout = CurrentLayout();
  const QPoint point = layout.Point(layout.Centre(value), 0);
  return layout.horizontal ? point.x() : point.y();
}

std::vector<int> TTrackBar::TickValues() const {
  return trackbar::TickValues(CurrentLayout());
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
