#include "colour/plane_view.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kGap = 12;  // between two planes
// The room the planes ask for: the three of 4:4:4 at half size, whatever the sampling shown, so
// that the window keeps its size when the sampling changes; and at least a quarter of that.
constexpr int kAreaSide = 400;
constexpr double kHintScale = 0.5;
constexpr double kMinimumScale = 0.25;

const char* const kNames[3] = {"Y", "Cb", "Cr"};

QImage GreyImage(const zonal::GreyArea& plane) {
  QImage image(plane.width, plane.height, QImage::Format_Grayscale8);
  for (int y = 0; y < plane.height; ++y) {
    std::memcpy(image.scanLine(y), plane.levels.data() + static_cast<std::size_t>(y) * plane.width,
                static_cast<std::size_t>(plane.width));
  }
  return image;
}

}  // namespace

PlaneView::PlaneView(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PlaneView::SetPlanes(const zonal::YCbCrPlanes& planes) {
  for (int c = 0; c < 3; ++c) images_[Index(c)] = GreyImage(planes.plane(c));
  update();
}

QString PlaneView::Caption(int component) const {
  const QImage& image = images_[Index(component)];
  return QStringLiteral("%1: %2 × %3")
      .arg(QString::fromLatin1(kNames[Index(component)]))
      .arg(image.width())
      .arg(image.height());
}

int PlaneView::CaptionHeight() const {
  return QFontMetrics(font()).height() + 4;
}

double PlaneView::Scale() const {
  return ScaleFor(size());
}

int PlaneView::ColumnWidth(int component, double scale) const {
  const QImage& image = images_[Index(component)];
  return std::max(static_cast<int>(image.width() * scale),
                  QFontMetrics(font()).horizontalAdvance(Caption(component)));
}

double PlaneView::ScaleFor(QSize room) const {
  int down = 0;
  for (const QImage& image : images_) down = std::max(down, image.height());
  if (down == 0) return 1;
  const auto across = [&](double scale) {
    int total = 2 * kGap;
    for (int c = 0; c < 3; ++c) total += ColumnWidth(c, scale);
    return total;
  };
  // The largest scale whose pictures and captions fit, found by halving the interval: each
  // column is as wide as its picture or its caption, whichever is wider.
  double high = std::clamp(double(room.height() - CaptionHeight()) / down, 0.0, 1.0);
  if (across(high) <= room.width()) return high;
  double low = 0;
  for (int i = 0; i < 20; ++i) {
    const double middle = (low + high) / 2;
    (across(middle) <= room.width() ? low : high) = middle;
  }
  return low;
}

QSize PlaneView::sizeHint() const {
  return {static_cast<int>(3 * kAreaSide * kHintScale) + 2 * kGap,
          static_cast<int>(kAreaSide * kHintScale) + CaptionHeight()};
}

QSize PlaneView::minimumSizeHint() const {
  return {static_cast<int>(3 * kAreaSide * kMinimumScale) + 2 * kGap,
          static_cast<int>(kAreaSide * kMinimumScale) + CaptionHeight()};
}

void PlaneView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double scale = Scale();
  // Reduced pictures are smoothed, so that a reduced plane still shows its picture; at 1 : 1 every
  // sample is one pixel.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1);
  int x = 0;
  const int captionTop = [&] {
    int down = 0;
    for (const QImage& image : images_) down = std::max(down, image.height());
    return static_cast<int>(down * scale) + 2;
  }();
  for (int c = 0; c < 3; ++c) {
    const QImage& image = images_[Index(c)];
    if (image.isNull()) continue;
    const QRect target(x, 0, std::max(1, static_cast<int>(image.width() * scale)),
                       std::max(1, static_cast<int>(image.height() * scale)));
    painter.drawImage(target, image);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(x, captionTop, ColumnWidth(c, scale), CaptionHeight()),
                     Qt::AlignLeft | Qt::AlignTop, Caption(c));
    x += ColumnWidth(c, scale) + kGap;
  }
}
