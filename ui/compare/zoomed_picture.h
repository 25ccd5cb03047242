// A picture drawn at the largest whole zoom (1, 2, …) that its room allows, never smoothed: each
// of the Compare window's two pictures, and the Colour window's.
#pragma once

#include <QImage>
#include <QSize>
#include <QWidget>

class ZoomedPicture : public QWidget {
  Q_OBJECT

 public:
  explicit ZoomedPicture(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // How many screen pixels (logical) a picture pixel takes across.
  int Zoom() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};
