/*
 * Raises the creation event at most once and keeps a colour name only when the palette took it.
 */
#include "form.h"

#include <QPalette>

TForm::TForm(QWidget* parent) : QWidget(parent) {}

void TForm::SetColor(const QString& name) {
  if (SetSystemColor(*this, QPalette::Window, name)) color_ = name;
}

void TForm::AfterConstruction() {
  if (created_) return;
  // Set before the event, so a handler calling back here can't raise it again.
  created_ = true;
  DoCreate();
}

void TForm::DoCreate() {
  FireEvent(OnCreate, this);
}
