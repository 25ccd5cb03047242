// The row of choosers over the block inspector's panels: the transform, the block size, the rule
// and, outside the zone rule, K with "Follow the slider". It holds the choice; the window reads it
// from here and hears of the learner's changes through its signals.
#pragma once

#include <QWidget>

#include <optional>

#include "coding/rd_table.h"
#include "methods/methods.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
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
  // The coder chosen in the transform box instead of a transform (jpeg or allocation), if any,
  // and its parameter: the quality Q (75 at first) or the budget B (64 at first), in K's box.
  std::optional<zonal::Coder> ChosenCoder() const { return coder_; }
  int CoderParameter() const;
  void SetCoder(std::optional<zonal::Coder> coder, int parameter);
  // The "Reset to zone N" button, shown while the rule is the custom mask, names the slider's N.
  void ShowZone(int n);
  // The block size n chosen (8 at first): K then runs to n². The coders and the custom mask are
  // of 8 × 8 blocks: while one is chosen the size is 8, and its chooser waits.
  int ChosenBlockSize() const;
  void SetBlockSize(int n);

 signals:
  // The learner chose another transform or rule, or to follow the slider or not.
  void Chosen();
  // The learner set K in its box.
  void KChosen();
  // The learner has finished with K's box (Return, or the focus left it).
  void KEditingFinished();
  // The learner asked to leave the custom mask ("Reset to zone N").
  void ResetMask();

 private:
  // Shows the choice in the boxes; K is for the rules other than zone.
  void ShowChoice();

  zonal::Method method_;
  bool followK_ = true;
  std::optional<zonal::Coder> coder_;
  int quality_ = 75;
  int budget_ = 64;
  int k_ = 0;  // K as last set, while it does not follow the slider
  int blockSize_ = 8;
  QLabel* kLabel_ = nullptr;
  QComboBox* transformBox_;
  QComboBox* ruleBox_;
  QComboBox* blockBox_;
  QSpinBox* kBox_;
  QCheckBox* followBox_;
  QPushButton* resetBox_;
};

}  // namespace inspector
