// The track bar: a slider over a range of whole numbers, with tick marks and a selection range.
#pragma once

#include <QRect>
#include <QSlider>

#include <vector>

#include "events.h"
#include "trackbar_style.h"
#include "trackbar_ticks.h"

namespace trackbar {
struct TrackLayout;
}

class TTrackBar : public QSlider {
  Q_OBJECT
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(int PageSize READ PageSize WRITE SetPageSize)
  Q_PROPERTY(int LineSize READ LineSize WRITE SetLineSize)
  Q_PROPERTY(int Frequency READ Frequency WRITE SetFrequency)
  Q_PROPERTY(int ThumbLength READ ThumbLength WRITE SetThumbLength)
  Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
  Q_PROPERTY(int SelEnd READ SelEnd WRITE SetSelEnd)
  Q_PROPERTY(bool ShowSelRange READ ShowSelRange WRITE SetShowSelRange)
  Q_PROPERTY(trackbar_ticks::TTickMark TickMarks READ TickMarks WRITE SetTickMarks)

 public:
  // Which side of the track the tick marks go (trackbar_ticks.h), under the control's own name.
  using TTickMark = trackbar_ticks::TTickMark;
  static constexpr TTickMark tmBottomRight = trackbar_ticks::tmBottomRight;
  static constexpr TTickMark tmTopLeft = trackbar_ticks::tmTopLeft;
  static constexpr TTickMark tmBoth = trackbar_ticks::tmBoth;

  explicit TTrackBar(QWidget* parent = nullptr);

  int Min() const { return minimum(); }
  void SetMin(int min);
  int Max() const { return maximum(); }
  void SetMax(int max);
  int Position() const { return value(); }
  // A change from the program runs OnChange only when the position really changes.
  void SetPosition(int position);
  // The step of the page keys and of a click on the track beside the thumb.
  int PageSize() const { return pageStep(); }
  void SetPageSize(int size) { setPageStep(size); }
  // The step of the arrow keys.
  int LineSize() const { return singleStep(); }
  void SetLineSize(int size) { setSingleStep(size); }
  // A tick mark every Frequency values, from Min; Max always has one. Ticks closer together than a
  // pixel are drawn as one.
  int Frequency() const { return tickInterval(); }
  void SetFrequency(int frequency);
  // The thumb's size across the track, in pixels.
  int ThumbLength() const { return look_.thumbLength; }
  void SetThumbLength(int length);
  // The selection range, kept as given: SelStart may lie above SelEnd. It is drawn from the lower
  // of the two values to the higher, with a marker at each.
  int SelStart() const { return look_.selStart; }
  void SetSelStart(int value);
  int SelEnd() const { return look_.selEnd; }
  void SetSelEnd(int value);
  bool ShowSelRange() const { return look_.showSelRange; }
  void SetShowSelRange(bool on);
  TTickMark TickMarks() const { return look_.tickMarks; }
  void SetTickMarks(TTickMark marks);

  // Runs for every scroll notification: each arrow, page, Home or End key (and its release), each
  // step of a drag or of a click on the track, and the release of the mouse that ends them. It
  // runs after the new position has been read back, also when the position did not move.
  TNotifyEvent OnChange;

  // Where the parts are drawn, in the control's coordinates, for the current position.
  QRect ThumbRect() const;
  // The centre line of the thumb when it stands at `value` (the place of that value's tick).
  int ValueToPixel(int value) const;
  // The values that get a tick mark, in rising order; where several share a pixel, only the
  // first of them. So the list is never longer than the track has pixels.
  std::vector<int> TickValues() const;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Changed();
  // Where the parts go at the current size, range and position.
  trackbar::TrackLayout CurrentLayout() const;
  // Hands the style what it draws after a change of look_.
  void Restyle() { style_->SetLook(look_); }

  // The thumb's length, the ticks' side and the selection, as the style draws them.
  trackbar::BarLook look_;
  TrackBarStyle* style_;

  int eventDepth_ = 0;        // how deeply event() is nested
  int pending_ = 0;           // scroll notifications to deliver once the current event is handled
  bool mouseAction_ = false;  // a mouse press has started a drag or a track click
};
