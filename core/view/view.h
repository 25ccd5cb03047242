// A picture view's hold on its surface, and the window's start-up of both surfaces.
#pragma once

#include <optional>
#include <string>

#include "filter/pass.h"
#include "picture/picture.h"

namespace zonal {

// The size of both views, and so of the result surface.
inline constexpr int kViewSize = 400;
// The result view shows exactly what one pass paints: the pass covers the view, no more.
static_assert(kViewSize == kPassArea, "the views and the pass's area must have one size");
// The picture loaded at start-up, looked up in the current directory.
inline constexpr const char kDemoFileName[] = "demo.bmp";

// What a picture view holds: a picture, or nothing (after a failed load).
class PictureView {
 public:
  PictureView(int width, int height) : width_(width), height_(height) {}

  int width() const { return width_; }
  int height() const { return height_; }

  bool hasPicture() const { return picture_.has_value(); }
  // The picture held, or nullptr when there is none. A view with nothing draws nothing.
  const Picture* picture() const { return picture_ ? &*picture_ : nullptr; }
  void setPicture(Picture picture) { picture_ = std::move(picture); }

  // The surface for pixel operations. A view that holds nothing first gets a blank white bitmap
  // of its own width and height, and the operation then works on that.
  Picture& canvas();

 private:
  int width_;
  int height_;
  std::optional<Picture> picture_;
};

// The window's start-up: loads `fileName` (the name as given, resolved against the current
// directory) into `source`, then gives `result` a white picture of its own size. A failed load
// throws the loader's ZonalError before `result` is touched.
void SetUpSurfaces(PictureView& source, PictureView& result,
                   const std::string& fileName = kDemoFileName);

}  // namespace zonal
