/*
 * Ties the layout's controls to the filter: creation fills both views, a click runs the pass from
 * one to the other, and a slider change rewrites the label.
 */
#include "Unit1.h"

#include "filter/pass.h"
#include "startup_picture.h"
#include "ui_Unit1.h"
#include "view/view.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : TForm(parent), layout_(std::make_unique<Ui::TForm1>()) {
  layout_->setupUi(this);
  Image1 = layout_->Image1;
  Image2 = layout_->Image2;
  Button1 = layout_->Button1;
  ProgressBar1 = layout_->ProgressBar1;
  TrackBar1 = layout_->TrackBar1;
  Label1 = layout_->Label1;

  // Handlers are set after setupUi, so a slider position set there does not reach TrackBar1Change.
  OnCreate = [this](TObject* sender) { FormCreate(sender); };
  Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
  TrackBar1->OnChange = [this](TObject* sender) { TrackBar1Change(sender); };
}

// Defined here, where Ui::TForm1 is complete, as unique_ptr needs to delete it.
TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject*) {
  zonal::SetUpSurfaces(Image1->View(), Image2->View(), StartupPictureName());
}

void TForm1::Button1Click(TObject*) {
  // Runs to its end before the message loop resumes; both views repaint afterwards.
  zonal::RunPass(Image1->Canvas(), Image2->Canvas(), TrackBar1->Position(), *ProgressBar1);
}

void TForm1::TrackBar1Change(TObject*) {
  Label1->SetCaption(QString::number(TrackBar1->Position()));
}
