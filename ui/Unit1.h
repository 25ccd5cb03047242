// The main window: the source and result views, the slider that sets the zone limit, the label that
// shows it, the "Process" button and the progress bar of the pass.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/progressbar.h"
#include "platform/trackbar.h"

namespace Ui {
class TForm1;
}

class TForm1 : public TForm {
  Q_OBJECT

 public:
  // Controls made from the layout description (Unit1.ui).
  TImage* Image1;              // source view
  TImage* Image2;              // result view
  TButton* Button1;            // "Process"
  TProgressBar* ProgressBar1;  // progress of the pass
  TTrackBar* TrackBar1;        // the zone limit N, 1 … 14
  TLabel* Label1;              // the slider's position as a number

  // The window's creation: loads the start-up picture ("demo.bmp" from the current directory, or
  // the file named on the command line) into the source view and gives the result view a white
  // 400 × 400 picture.
  void FormCreate(TObject* Sender);
  // "Process": filters the source picture at the slider's position into the result view, stepping
  // the progress bar once per column of blocks.
  void Button1Click(TObject* Sender);
  // The slider moved (or was asked to): the label shows its position.
  void TrackBar1Change(TObject* Sender);

  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

 private:
  std::unique_ptr<Ui::TForm1> layout_;
};

extern TForm1* Form1;
