// What the binding files of the Python module share: numpy arrays in and out, zonal-cli's option
// checks for the keywords, and the registration of each file's functions.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "options.h"
#include "picture/picture.h"

namespace zonal::python {

namespace py = pybind11;

// A 2-D uint8 array's pixels, read in place through its strides (a view is never copied first).
// `owner` keeps the array alive while the GIL is released.
struct GreyView {
  const std::uint8_t* data = nullptr;
  std::ptrdiff_t rowStride = 0;  // bytes from one row to the next
  std::ptrdiff_t colStride = 0;  // bytes from one pixel to the next
  int width = 0;
  int height = 0;
  py::object owner;

  std::uint8_t at(int x, int y) const { return data[y * rowStride + x * colStride]; }
  bool empty() const { return width == 0 || height == 0; }
};

// Checks that `array` is a 2-D uint8 array: TypeError naming uint8 for another dtype, ValueError
// for another shape or a picture larger than the core holds. `name` is the parameter's name.
GreyView ReadGrey(const py::array& array, const char* name);

// The grey levels as a picture whose red components they are (grey pixels): all of it, or for
// the 400 × 400 area only its top-left corner, which is all the area reads. Needs no GIL.
Picture ToPicture(const GreyView& grey, bool whole);

// Refuses whole=True on an empty picture, as zonal-cli refuses --whole.
void CheckWhole(const GreyView& grey, bool whole, const char* name);

// Levels (width × height, rows from the top) as a (height, width) uint8 array that owns them: no
// copy is made.
py::array GreyArray(std::vector<std::uint8_t>&& levels, int height, int width);
// Any vector of numbers as an array of `shape` that owns it.
template <class T>
py::array OwningArray(std::vector<T>&& values, std::vector<py::ssize_t> shape) {
  auto* held = new std::vector<T>(std::move(values));
  py::capsule free(held, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(std::move(shape), held->data(), free);
}

// str() of any Python object.
inline std::string TextOf(py::handle object) {
  return std::string(py::str(object));
}
// The text of a Python int, for the parser (which says when it is out of range).
inline std::string IntText(const py::int_& value) {
  return TextOf(value);
}

// zonal-cli's option words for the keywords: checked by zonal-cli's own parser, whose message
// becomes the ValueError's. The words get INPUT ("-") at the end.
class Command {
 public:
  Command& add(std::string word);
  Command& add(std::string option, std::string value);
  Command& flag(const char* option, bool on);
  // --NAME with an integer keyword's value; nothing when it is None.
  Command& number(const char* option, const std::optional<py::int_>& value);
  // --mask HEX for a mask given as an int (bit i keeps (i mod 8, i div 8)) or as
  // zonal-cli's 16 hexadecimal digits.
  Command& mask(const std::optional<std::variant<py::int_, std::string>>& value);
  // --block n, the block size of a method or of the allocation coder.
  Command& block(const py::int_& n) { return add("--block", IntText(n)); }
  cli::Options parse() const;

 private:
  std::vector<std::string> words_;
};

// Each file's functions.
void AddPictures(py::module_& m);
void AddMethods(py::module_& m);
void AddBases(py::module_& m);
void AddCoding(py::module_& m);

}  // namespace zonal::python
