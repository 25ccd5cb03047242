// The Colour window's three planes, Y, Cb and Cr, as grey pictures side by side at their coded
// size (Cb and Cr halved across at 4:2:2, across and down at 4:2:0), each captioned with its size
// in samples. All three are drawn at one scale, the largest up to 1 : 1 that their room allows,
// so that their sizes compare as the file's do.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <array>

#include "colour/ycbcr.h"

class PlaneView : public QWidget {
  Q_OBJECT

 public:
  explicit PlaneView(QWidget* parent = nullptr);

  // Shows `planes` (their levels are copied).
  void SetPlanes(const zonal::YCbCrPlanes& planes);
  // Plane 0 (Y), 1 (Cb) or 2 (Cr) as drawn, at its coded size; and its caption.
  const QImage& Plane(int component) const { return images_[Index(component)]; }
  QString Caption(int component) const;
  // The scale the planes are drawn at in the room the view has now (at most 1).
  double Scale() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static std::size_t Index(int component) { return component < 0 || component > 2 ? 0 : component; }
  int CaptionHeight() const;
  // The scale the planes take in `room`, and a plane's column there: its picture or its caption,
  // whichever is wider.
  double ScaleFor(QSize room) const;
  int ColumnWidth(int component, double scale) const;

  std::array<QImage, 3> images_;
};
