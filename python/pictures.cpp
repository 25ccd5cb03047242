// Pictures in and out: reading files, the 400 × 400 area, the zone pass, and the quality figures
// of one picture against another.
#include <pybind11/stl/filesystem.h>

#include <filesystem>

#include "bindings.h"
#include "coding/area.h"
#include "filter/pass.h"
#include "filter/whole_pass.h"
#include "io/load.h"
#include "picture/color.h"
#include "quality/ssim.h"

namespace zonal::python {
namespace {

// RunWholePass takes a progress indicator; this one shows nothing. Its step runs while the GIL is
// released, so it must not touch Python objects.
struct NoProgress : ProgressIndicator {
  void Step() override {}
};

// A pass's result rows (they come from the bottom up) into a picture's levels, rows from the top.
class LevelRows : public PassRowSink {
 public:
  // The whole buffer is allocated here, so row() can place rows in whatever order they arrive.
  LevelRows(int width, int height)
      : width_(static_cast<std::size_t>(width)),
        levels_(width_ * static_cast<std::size_t>(height)) {}
  // The index y counts from the top, so rows delivered bottom first need no reversing afterwards:
  // at width 5, row 2 is copied to levels 10 to 14. The span must be one picture row long, since
  // its own length decides how much is copied.
  void row(int y, std::span<const std::uint8_t> result, std::span<const std::uint8_t>) override {
    std::copy(result.begin(), result.end(),
              levels_.begin() + static_cast<std::ptrdiff_t>(width_ * static_cast<std::size_t>(y)));
  }
  // A mutable reference, so that Zone can move the buffer out once the pass is over instead of
  // copying it.
  std::vector<std::uint8_t>& levels() { return levels_; }

 private:
  // Must stay declared before levels_: members are initialised in declaration order, and the size
  // of levels_ is computed from width_.
  std::size_t width_;
  std::vector<std::uint8_t> levels_;
};

// pybind11 has already converted the path to a C++ value, so nothing here needs the GIL. If
// LoadPicture throws, unwinding takes the GIL back before the exception is turned into a Python
// one.
Picture Load(const std::filesystem::path& path) {
  py::gil_scoped_release release;
  return LoadPicture(path.string());
}

py::array Read(const std::filesystem::path& path, const std::string& channel) {
  // The channel goes through the command parser before the file is opened, so a refused name costs
  // no read.
  const bool luma = Command().add("--channel", channel).add("--report").parse().luma;
  Picture picture = Load(path);
  const int width = picture.width(), height = picture.height();
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(width) * height);
  {
    // The inner scope ends before GreyArray, which creates a Python object and therefore needs the
    // GIL again.
    py::gil_scoped_release release;
    // Every mode of zonal-cli reads the red component; with the luma channel, that is the luma.
    if (luma) ToLuma(picture);
    for (int y = 0; y < height; ++y) {
      const TColor* colours = picture.row(y);
      // Widening y first keeps the row offset out of int arithmetic.
      std::uint8_t* out = levels.data() + static_cast<std::size_t>(y) * width;
      for (int x = 0; x < width; ++x) out[x] = RedOf(colours[x]);
    }
  }
  return GreyArray(std::move(levels), height, width);
}

py::array ReadRgb(const std::filesystem::path& path) {
  const Picture picture = Load(path);
  const int width = picture.width(), height = picture.height();
  // The cast comes first so that the product is not computed in int: 40000 x 30000 x 3 is 3.6
  // billion, past int's 2147483647.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  {
    py::gil_scoped_release release;
    for (int y = 0; y < height; ++y) {
      const TColor* colours = picture.row(y);
      std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
      for (int x = 0; x < width; ++x) {
        // Colours are interleaved, as the shape {height, width, 3} expects in row-major order:
        // pixel 2 of a row fills bytes 6, 7 and 8.
        out[3 * x] = RedOf(colours[x]);
        out[3 * x + 1] = GreenOf(colours[x]);
        out[3 * x + 2] = BlueOf(colours[x]);
      }
    }
  }
  return OwningArray(std::move(rgb), {height, width, 3});
}

py::array Area(const py::array& grey) {
  const GreyView view = ReadGrey(grey, "grey");
  // Declared outside the unlocked scope because its levels are handed to numpy after the GIL is
  // back.
  GreyArea area;
  {
    py::gil_scoped_release release;
    area = ReadArea(ToPicture(view, false), false);
  }
  return GreyArray(std::move(area.levels), area.height, area.width);
}

py::array Zone(const py::array& grey, const py::int_& n, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  // Taking n as a Python integer and passing it on as text leaves the range check to the parser; a
  // conversion to int32 here would fail first, with a different error.
  const std::int32_t zone = Command().add("--zone", IntText(n)).add("--report").parse().zone;
  CheckWhole(view, whole, "grey");
  if (!whole) {
    // The window's pass, as zonal-cli paints its OUTPUT, read from the array in place.
    std::vector<std::uint8_t> levels(static_cast<std::size_t>(kPassArea) * kPassArea);
    {
      py::gil_scoped_release release;
      // The pass reads through view.data while other Python threads may run; the caller's argument
      // keeps that memory alive. Both strides go along, so rows need not be contiguous.
      RunPassOnLevels({view.data, view.rowStride, view.colStride, view.width, view.height}, zone,
                      levels);
    }
    return GreyArray(std::move(levels), kPassArea, kPassArea);
  }
  // Sized to the picture itself, without the padding that completes the edge blocks.
  LevelRows rows(view.width, view.height);
  {
    py::gil_scoped_release release;
    NoProgress quiet;
    RunWholePass(ToPicture(view, true), zone, rows, quiet);
  }
  return GreyArray(std::move(rows.levels()), view.height, view.width);
}

// Hands `result` and `source` to `sink` row by row from the bottom up, as a pass does.
void FeedRows(const GreyView& source, const GreyView& result, PassRowSink& sink) {
  // Both buffers are reused for each row, so a sink may use its spans only until row() returns.
  std::vector<std::uint8_t> a(static_cast<std::size_t>(source.width));
  std::vector<std::uint8_t> b(a.size());
  // For height 3 the rows go out as 2, 1, 0.
  for (int y = source.height - 1; y >= 0; --y) {
    for (int x = 0; x < source.width; ++x) {
      a[static_cast<std::size_t>(x)] = source.at(x, y);
      b[static_cast<std::size_t>(x)] = result.at(x, y);
    }
    // The result comes before the source in row(), so b precedes a here.
    sink.row(y, b, a);
  }
}

// Returns the source first and the result second. It reads Python objects and raises ValueError,
// so callers run it before releasing the GIL.
std::pair<GreyView, GreyView> ReadPair(const py::array& a, const py::array& b) {
  GreyView source = ReadGrey(a, "a");
  GreyView result = ReadGrey(b, "b");
  if (source.width != result.width || source.height != result.height) {
    // Shapes are printed rows first, as numpy shows them.
    throw py::value_error("a and b must have the same shape, not (" +
                          std::to_string(source.height) + ", " + std::to_string(source.width) +
                          ") and (" + std::to_string(result.height) + ", " +
                          std::to_string(result.width) + ")");
  }
  // The shapes already match, so testing one picture covers both. Without this check a mean would
  // be taken over zero pixels.
  if (source.empty()) throw py::value_error("a and b hold no pixels");
  return {source, result};
}

double MeanSquaredError(const py::array& a, const py::array& b) {
  const auto [source, result] = ReadPair(a, b);
  // Held until the return: the sum works on plain memory, and pybind11 converts the double after
  // the GIL is back.
  py::gil_scoped_release release;
  SquaredErrorSum sum;
  FeedRows(source, result, sum);
  return sum.meanSquaredError();
}

double Similarity(const py::array& a, const py::array& b) {
  const auto [source, result] = ReadPair(a, b);
  // Both sides must hold the window: 11 x 30 passes, 10 x 30 does not. The message spells out 11,
  // so it has to change together with kSsimWindow.
  if (source.width < kSsimWindow || source.height < kSsimWindow) {
    throw py::value_error("SSIM needs a picture at least 11 x 11, not " +
                          std::to_string(source.width) + " x " + std::to_string(source.height));
  }
  py::gil_scoped_release release;
  StructuralSimilarity similarity;
  FeedRows(source, result, similarity);
  return similarity.value();
}

}  // namespace

void AddPictures(py::module_& m) {
  m.def("read", &Read, py::arg("path"), py::arg("channel") = "red",
        R"(Reads a picture file as zonal-cli does and gives its grey levels.

Any file Zonal reads: BMP, PNG or JPEG, by its extension. Transparency is composed over white.

Parameters:
    path: the file.
    channel: "red" (each pixel's red component, the window's grey level) or "luma" (BT.601's
        (299 R + 587 G + 114 B + 500) // 1000).

Returns a (height, width) uint8 array. Raises zonal.Error (an OSError) with the window's message
when the file cannot be read.)");
  m.def("read_rgb", &ReadRgb, py::arg("path"),
        R"(Reads a picture file as zonal.read does and gives its colours.

Returns a (height, width, 3) uint8 array of red, green and blue, transparency composed over
white. Raises zonal.Error when the file cannot be read.)");
  m.def("area", &Area, py::arg("grey"),
        R"(The 400 x 400 area every pass works on: the top-left corner of grey, 255 (white) where
the picture does not reach.

Parameters:
    grey: a 2-D uint8 array of grey levels.

Returns a (400, 400) uint8 array.)");
  m.def("zone", &Zone, py::arg("grey"), py::arg("n"), py::arg("whole") = false,
        R"(The zonal pass: each 8 x 8 block's DCT coefficients [u][v] with u + v <= n kept, the
block rebuilt by the exact filter and each sample rounded and clamped to a grey level. The
picture zonal-cli --zone n writes.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    n: the zone limit, any 32-bit integer (14 or more keeps all 64, below 0 none).
    whole: every block of the whole picture (padded past the right and bottom edges by
        repeating the last column and row) instead of the 400 x 400 area.

Returns a uint8 array: (400, 400), or grey's shape with whole.)");
  m.def("mse", &MeanSquaredError, py::arg("a"), py::arg("b"),
        R"(The mean squared error between two pictures of grey levels, as zonal-cli reports it.

Parameters:
    a: the source, a 2-D uint8 array.
    b: the result, a uint8 array of the same shape.)");
  m.def(
      "psnr",
      [](const py::array& a, const py::array& b) {
        // Shares MeanSquaredError's checks, so mismatched or empty pictures raise the same errors.
        // An mse of 65.025 gives 10 log10(65025 / 65.025) = 30 dB.
        return PeakSignalToNoise(MeanSquaredError(a, b));
      },
      py::arg("a"), py::arg("b"),
      R"(The peak signal-to-noise ratio 10 log10(255^2 / mse) in dB; inf for equal pictures.

Parameters:
    a: the source, a 2-D uint8 array.
    b: the result, a uint8 array of the same shape.)");
  m.def("ssim", &Similarity, py::arg("a"), py::arg("b"),
        R"(The structural similarity index (Wang, Bovik, Sheikh and Simoncelli, 2004) of b to a,
as zonal-cli reports it: an 11 x 11 Gaussian window (sigma 1.5), population statistics,
C1 = (0.01 * 255)^2, C2 = (0.03 * 255)^2, the mean of the map over the pixels at least 5 from
every edge.

Parameters:
    a: the source, a 2-D uint8 array, at least 11 x 11.
    b: the result, a uint8 array of the same shape.)");
}

}  // namespace zonal::python
