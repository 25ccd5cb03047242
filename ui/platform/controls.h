// The standard controls: picture view, label and push button.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "events.h"
#include "graphics.h"
#include "picture/picture.h"
#include "view/view.h"

// A picture view. It holds a picture surface of the core and draws it at its natural size from the
// view's top-left corner, cut off at the view's edges; where there is no picture the window's
// background shows through. No stretching, no centring.
class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);

  // What the view holds, sized to the view. Anything may change the picture through it, so the
  // view asks to be repainted; the repaint happens once the message loop runs again.
  zonal::PictureView& View();
  const zonal::PictureView& View() const;
  // The surface for pixel operations: a view that holds nothing first gets a blank white bitmap of
  // its own size. As with View(), the view repaints once the message loop runs again.
  zonal::Picture& Canvas() { return View().canvas(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Keeps the held view's size equal to the control's.
  void SyncSize() const;

  mutable zonal::PictureView view_{0, 0};
  bool repaintQueued_ = false;
};

// A text label. With AutoSize on it keeps its left and top edges and takes the size its caption
// needs in its font, measured as a single line, every time the caption or the font changes.
class TLabel : public QLabel {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(bool AutoSize READ AutoSize WRITE SetAutoSize)
  Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
  Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)
  Q_PROPERTY(QString FontColor READ FontColor WRITE SetFontColor)

 public:
  explicit TLabel(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  // Writing the caption it already has changes nothing.
  void SetCaption(const QString& caption);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  // A font of its own, instead of the window's.
  const QString& FontName() const { return font_.Name(); }
  void SetFontName(const QString& name) { font_.SetName(*this, name); }
  int FontHeight() const { return font_.Height(); }
  void SetFontHeight(int height) { font_.SetHeight(*this, height); }
  const QString& FontColor() const { return font_.Color(); }
  void SetFontColor(const QString& name) { font_.SetColor(*this, name); }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void AdjustBounds();

  bool autoSize_ = true;
  FontSettings font_;
};

// A push button; OnClick runs when it is clicked (mouse, space bar).
class TButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

 public:
  explicit TButton(QWidget* parent = nullptr);

  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }

  TNotifyEvent OnClick;
};
