// The form: a top-level window whose settings come from its layout description.
#pragma once

#include <QString>
#include <QWidget>

#include "events.h"
#include "graphics.h"

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int Left READ Left WRITE SetLeft)
  Q_PROPERTY(int Top READ Top WRITE SetTop)
  Q_PROPERTY(QString Color READ Color WRITE SetColor)
  Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
  Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
  Q_PROPERTY(QString FontColor READ FontColor WRITE SetFontColor)

 public:
  explicit TForm(QWidget* parent = nullptr);

  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // The window's position on the screen, frame included; its size is the client area's, given by
  // the layout's geometry.
  int Left() const { return pos().x(); }
  void SetLeft(int left) { move(left, pos().y()); }
  int Top() const { return pos().y(); }
  void SetTop(int top) { move(pos().x(), top); }
  // The background, as a system colour name.
  const QString& Color() const { return color_; }
  void SetColor(const QString& name);
  // The font the controls share unless they have their own.
  const QString& FontName() const { return font_.Name(); }
  void SetFontName(const QString& name) { font_.SetName(*this, name); }
  int FontHeight() const { return font_.Height(); }
  void SetFontHeight(int height) { font_.SetHeight(*this, height); }
  const QString& FontColor() const { return font_.Color(); }
  void SetFontColor(const QString& name) { font_.SetColor(*this, name); }

  // Raised once, when the form is completely built and before it is first shown.
  TNotifyEvent OnCreate;

  // Called by whoever creates the form, once its constructor has finished: raises OnCreate. Later
  // calls do nothing.
  void AfterConstruction();

 protected:
  virtual void DoCreate();

 private:
  QString color_;
  FontSettings font_;
  bool created_ = false;
};
