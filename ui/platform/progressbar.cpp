/*
 * Keeps a position within a range and draws it as one bar or as blocks. Setters of the range and
 * position, and the step operation, all hand their result to Show, which alone stores it, asks for
 * a repaint and emits the signal.
 */
#include "progressbar.h"

#include <QPainter>

#include <algorithm>

#include "graphics.h"

TProgressBar::TProgressBar(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void TProgressBar::SetMin(int min) {
  min_ = min;
  // Min drags Max along, since std::clamp needs its bounds in order: a Min of 120 over a Max of
  // 100 makes range and position all 120.
  if (max_ < min_) max_ = min_;
  Show(std::clamp(position_, min_, max_));
}

void TProgressBar::SetMax(int max) {
  max_ = max;
  if (min_ > max_) min_ = max_;
  Show(std::clamp(position_, min_, max_));
}

void TProgressBar::SetPosition(int position) {
  Show(std::clamp(position, min_, max_));
}

void TProgressBar::SetSmooth(bool on) {
  smooth_ = on;
  update();
}

void TProgressBar::SetOrientation(TProgressBarOrientation orientation) {
  orientation_ = orientation;
  update();
}

void TProgressBar::StepIt() {
  // Widened before adding, so a step near the limits of int can't overflow the sum.
  Show(WrapProgress(static_cast<long long>(position_) + step_, min_, max_));
}

void TProgressBar::Show(int position) {
  if (position == position_) return;
  // Stored before the signal, so a slot that reads Position() sees the new value.
  position_ = position;
  update();
  emit PositionChanged(position);
}

void TProgressBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  DrawSunkenFrame(painter, rect(), colours);

  const QRect inside = rect().adjusted(2, 2, -2, -2);
  // An empty range has to leave here, as its width is the divisor below.
  if (inside.isEmpty() || max_ <= min_) return;
  const bool horizontal = orientation_ == pbHorizontal;
  const int length = horizontal ? inside.width() : inside.height();
  // Rounds down: position 30 of 0 to 100 on 196 pixels fills 58. The product is formed in long
  // long to keep large ranges from overflowing.
  const int filled = static_cast<int>(static_cast<long long>(position_ - min_) * length /
                                      (static_cast<long long>(max_) - min_));
  if (filled <= 0) return;
  const QBrush brush = colours.highlight();
  if (smooth_) {
    painter.fillRect(
        horizontal ? QRect(inside.left(), inside.top(), filled, inside.height())
                   : QRect(inside.left(), inside.bottom() - filled + 1, inside.width(), filled),
        brush);
    return;
  }
  // Blocks two thirds as long as the bar is thick, two pixels apart, as far as the position goes.
  const int thickness = horizontal ? inside.height() : inside.width();
  // A thickness of 16 gives blocks of 10 starting every 12 pixels. With 40 pixels filled, the
  // fourth starts at 36 and is cut to 4. The minimum of 2 keeps blocks visible on very thin bars.
  const int block = std::max(2, thickness * 2 / 3);
  for (int at = 0; at < filled; at += block + 2) {
    const int size = std::min(block, filled - at);
    painter.fillRect(
        horizontal ? QRect(inside.left() + at, inside.top(), size, inside.height())
                   : QRect(inside.left(), inside.bottom() - at - size + 1, inside.width(), size),
        brush);
  }
}
