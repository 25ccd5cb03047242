/*
 * Gives views their bitmaps, on demand or at start-up.
 */
#include "view/view.h"

#include "io/load.h"

namespace zonal {

Picture& PictureView::canvas() {
  // Kept once made, so later calls see earlier drawing.
  if (!picture_) picture_.emplace(width_, height_, kWhite);
  return *picture_;
}

void SetUpSurfaces(PictureView& source, PictureView& result, const std::string& fileName) {
  source.setPicture(LoadPicture(fileName));
  result.setPicture(Picture(result.width(), result.height(), kWhite));
}

}  // namespace zonal
