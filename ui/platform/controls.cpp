#include "controls.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

#include "picture/color.h"

// ----- TImage -----

TImage::TImage(QWidget* parent) : QWidget(parent) {}

void TImage::SyncSize() const {
  if (view_.width() == width() && view_.height() == height()) return;
  zonal::PictureView resized(width(), height());
  if (const zonal::Picture* picture = view_.picture()) resized.setPicture(*picture);
  view_ = std::move(resized);
}

zonal::PictureView& TImage::View() {
  SyncSize();
  update();
  // Something else may force a paint before the caller has finished with the picture (a repaint
  // of another control paints every pending region of the window). So one more repaint is asked
  // for from the message loop, which runs only once the caller is done.
  if (!repaintQueued_) {
    repaintQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          repaintQueued_ = false;
          update();
        },
        Qt::QueuedConnection);
  }
  return view_;
}

const zonal::PictureView& TImage::View() const {
  SyncSize();
  return view_;
}

void TImage::paintEvent(QPaintEvent* event) {
  SyncSize();
  const zonal::Picture* picture = view_.picture();
  if (picture == nullptr || picture->empty()) return;
  // Only what is both in the picture and in the part being painted is converted: the picture
  // may be far larger than the view, and the view never keeps a stale copy of it.
  const QRect area = event->rect() & QRect(0, 0, picture->width(), picture->height());
  if (area.isEmpty()) return;
  QImage image(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y) {
    const zonal::TColor* source = picture->row(area.y() + y) + area.x();
    auto* target = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < area.width(); ++x) {
      const zonal::TColor c = source[x];
      target[x] = qRgb(zonal::RedOf(c), zonal::GreenOf(c), zonal::BlueOf(c));
    }
  }
  QPainter painter(this);
  painter.drawImage(area.topLeft(), image);
}

// ----- TLabel -----

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void TLabel::SetCaption(const QString& caption) {
  if (caption == text()) return;
  setText(caption);
  AdjustBounds();
}

void TLabel::SetAutoSize(bool on) {
  autoSize_ = on;
  AdjustBounds();
}

void TLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) AdjustBounds();
}

void TLabel::AdjustBounds() {
  if (!autoSize_) return;
  resize(QFontMetrics(font()).size(Qt::TextSingleLine, text()));
}

// ----- TButton -----

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] { FireEvent(OnClick, this); });
}
