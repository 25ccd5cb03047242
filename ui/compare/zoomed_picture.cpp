/*
 * Draws one picture centred at a whole zoom worked out afresh from the widget's size at each
 * paint. A new picture triggers a repaint, and a new layout only if its size differs.
 */
#include "compare/zoomed_picture.h"

#include <QPainter>

#include <algorithm>

#include "filter/pass.h"

ZoomedPicture::ZoomedPicture(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // Qt then doesn't clear the background, so paintEvent must fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ZoomedPicture::SetPicture(const QImage& picture) {
  const bool resized = picture.size() != picture_.size();
  picture_ = picture;
  if (resized) updateGeometry();
  update();
}

int ZoomedPicture::Zoom() const {
  if (picture_.isNull()) return 1;
  // A 400 × 400 picture in 900 × 1300 gets min(2, 3) = 2; in 300 × 300 the division gives 0,
  // raised to 1.
  return std::max(1, std::min(width() / picture_.width(), height() / picture_.height()));
}

QSize ZoomedPicture::sizeHint() const {
  return picture_.isNull() ? QSize(zonal::kPassArea, zonal::kPassArea) : picture_.size();
}

void ZoomedPicture::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (picture_.isNull()) return;
  const int zoom = Zoom();
  const QSize size = picture_.size() * zoom;
  const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  // Whole pixels, each a square of zoom × zoom: no smoothing between them.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(target, picture_);
}
