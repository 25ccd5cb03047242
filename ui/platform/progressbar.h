// The progress bar: shows a position between Min and Max, advanced by its step operation.
#pragma once

#include <QWidget>

#include "filter/pass.h"
#include "filter/progress_wrap.h"

// Drawn by itself rather than by QProgressBar, which repaints synchronously when its value moves
// far enough: that would paint the whole window in the middle of a pass, before the pass is done.
class TProgressBar : public QWidget, public zonal::ProgressIndicator {
  Q_OBJECT
  Q_PROPERTY(int Min READ Min WRITE SetMin)
  Q_PROPERTY(int Max READ Max WRITE SetMax)
  Q_PROPERTY(int Step READ StepSize WRITE SetStep)
  Q_PROPERTY(int Position READ Position WRITE SetPosition)
  Q_PROPERTY(bool Smooth READ Smooth WRITE SetSmooth)
  Q_PROPERTY(TProgressBarOrientation Orientation READ Orientation WRITE SetOrientation)

 public:
  enum TProgressBarOrientation { pbHorizontal, pbVertical };
  Q_ENUM(TProgressBarOrientation)

  explicit TProgressBar(QWidget* parent = nullptr);

  int Min() const { return min_; }
  void SetMin(int min);
  int Max() const { return max_; }
  void SetMax(int max);
  // How far StepIt() moves the bar (the property Step; Step() itself is the step operation).
  int StepSize() const { return step_; }
  void SetStep(int step) { step_ = step; }
  int Position() const { return position_; }
  // Sets the position, held within Min … Max.
  void SetPosition(int position);
  // One continuous bar when true; separate blocks when false.
  bool Smooth() const { return smooth_; }
  void SetSmooth(bool on);
  // Horizontal bars fill from the left, vertical ones from the bottom.
  TProgressBarOrientation Orientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation orientation);

  // Advances the position by Step. A step that carries it past Max wraps it round to Min plus the
  // overshoot (and one below Min to Max less the undershoot), so a bar that is stepped on keeps
  // moving instead of sticking at the end. Like every control, the bar is redrawn once the
  // message loop runs again.
  void StepIt();
  void Step() override { StepIt(); }

 signals:
  // The position moved (by a step or by SetPosition, or held in range by a new Min or Max).
  void PositionChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Show(int position);

  int min_ = 0;
  int max_ = 100;
  int step_ = 10;
  int position_ = 0;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

// Where StepIt() puts the bar when a step would carry it to `position`.
using zonal::WrapProgress;
