#include "form.h"

#include <QPalette>

#include "graphics.h"

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetColor(const QString& name) {
  if (SetSystemColor(*this, QPalette::Window, name)) color_ = name;
}

void TForm::SetFontName(const QString& name) {
  fontName_ = name;
  UpdateFont();
}

void TForm::SetFontHeight(int height) {
  fontHeight_ = height;
  UpdateFont();
}

void TForm::SetFontColor(const QString& name) {
  if (SetSystemColor(*this, QPalette::WindowText, name)) fontColor_ = name;
}

void TForm::UpdateFont() {
  setFont(ScreenFont(fontName_, fontHeight_));
}

void TForm::AfterConstruction() {
  if (created_) return;
  created_ = true;
  DoCreate();
}

void TForm::DoCreate() {
  FireEvent(OnCreate, this);
}
