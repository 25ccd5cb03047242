// numpy arrays in and out: the checks on a grey-level array, the picture the core reads from it,
// and arrays that own the core's vectors.
#include <limits>
#include <string>

#include "bindings.h"
#include "filter/pass.h"
#include "picture/color.h"

namespace zonal::python {
namespace {

// Writes a shape as Python prints a tuple, for the error messages: (400, 300) for two dimensions,
// (5,) with its trailing comma for one, () for none.
std::string ShapeText(const py::array& array) {
  std::string text = "(";
  for (py::ssize_t k = 0; k < array.ndim(); ++k) {
    if (k > 0) text += ", ";
    text += std::to_string(array.shape(k));
  }
  return text + (array.ndim() == 1 ? ",)" : ")");
}

}  // namespace

GreyView ReadGrey(const py::array& array, const char* name) {
  const py::dtype dtype = array.dtype();
  // Kind and size are both tested: bool and int8 are one byte wide but of another kind, and uint16
  // is of the right kind but two bytes wide.
  if (dtype.kind() != 'u' || dtype.itemsize() != 1) {
    throw py::type_error(std::string(name) + " must be an array of uint8 grey levels, not " +
                         TextOf(dtype));
  }
  // Must come before the shape and stride reads below, which need a second dimension.
  if (array.ndim() != 2) {
    throw py::value_error(std::string(name) +
                          " must be a 2-D array (height, width) of grey levels, not " +
                          std::to_string(array.ndim()) + "-D of shape " + ShapeText(array));
  }
  const py::ssize_t height = array.shape(0);
  const py::ssize_t width = array.shape(1);
  // Dividing keeps the test free of overflow, where height * width could wrap. Rounding down loses
  // nothing: height exceeds the whole quotient exactly when the product exceeds kMaxPixels. A zero
  // width skips the division.
  if (width > 0 && height > kMaxPixels / width) {
    throw py::value_error(std::string(name) + " of shape " + ShapeText(array) +
                          " holds more than " + std::to_string(kMaxPixels) +
                          " pixels, the most Zonal holds");
  }
  GreyView view;
  view.data = static_cast<const std::uint8_t*>(array.data());
  // Strides are signed byte counts: a flipped view has a negative one, and a column slice such as
  // a[:, ::2] has a colStride of 2.
  view.rowStride = array.strides(0);
  view.colStride = array.strides(1);
  view.width = static_cast<int>(width);
  view.height = static_cast<int>(height);
  view.owner = array;
  return view;
}

Picture ToPicture(const GreyView& grey, bool whole) {
  // A picture smaller than the area keeps its own size; nothing is padded here.
  const int width = whole ? grey.width : std::min(grey.width, kPassArea);
  const int height = whole ? grey.height : std::min(grey.height, kPassArea);
  Picture picture = Picture::ForOverwrite(width, height);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* levels = grey.data + y * grey.rowStride;
    TColor* colours = picture.row(y);
    // With the pixels of a row side by side the level's index is x itself. The product repeats the
    // level in three bytes: 0x80 becomes 0x808080.
    if (grey.colStride == 1) {
      for (int x = 0; x < width; ++x) colours[x] = TColor{levels[x]} * 0x010101u;  // Grey()
    } else {
      for (int x = 0; x < width; ++x) colours[x] = Grey(levels[x * grey.colStride]);
    }
  }
  return picture;
}

void CheckWhole(const GreyView& grey, bool whole, const char* name) {
  if (whole && grey.empty()) {
    throw py::value_error(std::string(name) +
                          " holds an empty picture; whole=True has nothing to do");
  }
}

py::array GreyArray(std::vector<std::uint8_t>&& levels, int height, int width) {
  // numpy wants rows first, hence height before width. The sizes aren't compared here, so the
  // caller must pass exactly height × width levels.
  return OwningArray(std::move(levels), {height, width});
}

}  // namespace zonal::python
