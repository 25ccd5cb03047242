// The row of choosers over the block inspector's panels: the transform, the rule and, outside the
// zone rule, K with "Follow the slider". It holds the choice; the window reads it from here and
// hears of the learner's changes through its signals.
#pragma once

#include <QWidget>

#include <optional>

#include "methods/methods.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace inspector {

class Choosers : public QWidget {
  Q_OBJECT

 public:
  explicit Choosers(QWidget* parent);

  // The method chosen: dct and zone at first.
  zonal::Method ChosenMethod() const { return method_; }
  void SetMethod(zonal::Method method);
  // The K chosen for the rules other than zone; none while it follows the slider.
  std::optional<int> ChosenK() const;
  // Sets K; it stops following the slider.
  void SetK(int k);
  // Follows the slider again (K = kept(N)), or stops.
  void SetFollowSlider(bool follow);
  // While K follows the slider, its box shows `kept`, what the block keeps.
  void ShowKept(int kept);

 signals:
  // The learner chose another transform or rule, or to follow the slider or not.
  void Chosen();
  // The learner set K in its box.
  void KChosen();
  // The learner has finished with K's box (Return, or the focus left it).
  void KEditingFinished();

 private:
  // Shows the choice in the boxes; K is for the rules other than zone.
  void ShowChoice();

  zonal::Method method_;
  bool followK_ = true;
  QComboBox* transformBox_;
  QComboBox* ruleBox_;
  QSpinBox* kBox_;
  QCheckBox* followBox_;
};

}  // namespace inspector
