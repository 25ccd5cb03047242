// The transforms' basis images and one block's coefficients, at every block size.
#include <pybind11/stl.h>

#include "bindings.h"
#include "methods/methods.h"

namespace zonal::python {
namespace {

// A transform's basis at block size n, as zonal-cli's --transform and --block take them: a fixed
// one, or for klt the one of `grey`'s 400 × 400 area's n × n blocks.
struct ChosenBasis {
  Transform transform = Transform::kDct;
  int n = 8;
  // TransformBasis fills exactly one of these two, and n decides which: `eight` at
  // kDefaultBlockSize, `sized` otherwise. Code that reads them tests `eight` and then takes
  // `sized` for granted.
  std::optional<Basis> eight;       // at 8, the methods' own basis
  std::optional<SizedBasis> sized;  // at any other size

  // φ[u][v] at pixel (x, y), whichever of the two bases is held. On a ChosenBasis that
  // TransformBasis hasn't filled, `sized` would be dereferenced while empty.
  double at(int u, int v, int x, int y) const {
    return eight ? eight->at(u, v, x, y) : sized->at(u, v, x, y);
  }
};

// Parses the words first, so a bad transform or block size raises ValueError before grey is looked
// at. A fixed transform then returns without any picture; klt reads the picture and takes its
// basis from an analysis of the area.
ChosenBasis TransformBasis(const std::string& transform, const py::int_& block,
                           const std::optional<py::array>& grey) {
  const cli::Options options =
      Command().add("--transform", transform).block(block).add("--report").parse();
  ChosenBasis chosen;
  chosen.transform = options.method.transform;
  chosen.n = options.block;
  if (chosen.transform != Transform::kKlt) {
    // A picture given for a fixed transform is refused, not ignored, so a caller can't believe
    // that it shaped the basis.
    if (grey) {
      throw py::value_error("only klt's basis comes from a picture; " + transform +
                            " takes no grey");
    }
    if (chosen.n == kDefaultBlockSize) {
      chosen.eight.emplace(Basis::Fixed(chosen.transform));
    } else {
      chosen.sized.emplace(SizedBasis::Fixed(chosen.transform, chosen.n));
    }
    return chosen;
  }
  if (!grey) throw py::value_error("klt's basis is the picture's own: give grey");
  const GreyView view = ReadGrey(*grey, "grey");
  // No Python object may be touched from here to the return. `view` is declared earlier and so
  // destroyed later, which means its owner's reference is dropped only once the GIL is held again,
  // also when the analysis throws.
  py::gil_scoped_release release;
  // Both false arguments say the same thing and must agree: the picture is cut to the area, and
  // the analysis treats it as the area.
  const AreaAnalysis analysis(ToPicture(view, false), Transform::kKlt, false, chosen.n);
  if (chosen.n == kDefaultBlockSize) {
    // The basis is stored by value in `chosen`, because the analysis ends with this function.
    chosen.eight.emplace(analysis.basis());
  } else {
    chosen.sized.emplace(analysis.sizedBasis());
  }
  return chosen;
}

// Fills one flat vector in the order numpy reads an (n², n, n) array, then hands the vector over
// without copying it. At n = 32 that is 1,048,576 doubles.
py::array BasisImages(const std::string& transform, const py::int_& block,
                      const std::optional<py::array>& grey) {
  const ChosenBasis basis = TransformBasis(transform, block, grey);
  const int n = basis.n;
  // Image i is φ[u][v] with (u, v) = (i mod n, i div n), as a mask's bit i at 8; each [y][x].
  std::vector<double> images(static_cast<std::size_t>(n) * n * n * n);
  for (int v = 0; v < n; ++v) {
    for (int u = 0; u < n; ++u) {
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          // The last index runs fastest: image, then row, then column. At n = 8, (u, v) = (1, 2)
          // is image 17, and its pixel x = 4, y = 3 is element (17 · 8 + 3) · 8 + 4 = 1116.
          images[((static_cast<std::size_t>(v) * n + u) * n + y) * n + x] = basis.at(u, v, x, y);
        }
      }
    }
  }
  return OwningArray(std::move(images), {n * n, n, n});
}

// Checks the element kind and the shape, gets the basis from TransformBasis with the array's side
// as the block size, and returns the coefficients with v as the row. The two branches differ
// because the 8 × 8 types and SizedBasis order their values differently.
py::array Coefficients(const py::array& samples, const std::string& transform,
                       const std::optional<py::array>& grey) {
  const char kind = samples.dtype().kind();
  // The kind is tested on the array as given, because forcecast below would convert other kinds
  // too, such as complex numbers by dropping their imaginary part.
  if (kind != 'u' && kind != 'i' && kind != 'f') {
    throw py::type_error("block_samples must be an array of numbers (uint8, int or float), not " +
                         TextOf(samples.dtype()));
  }
  const auto values = py::array_t<double, py::array::forcecast>::ensure(samples);
  // Both the side taken as block size and unchecked<2>() below, which tests no index, rely on this
  // check.
  if (values.ndim() != 2 || values.shape(0) != values.shape(1)) {
    throw py::value_error("block_samples must be a square n x n array, [y][x]");
  }
  // Its side is the block size, checked as --block is.
  const ChosenBasis basis = TransformBasis(transform, py::int_(values.shape(0)), grey);
  const int n = basis.n;
  const auto in = values.unchecked<2>();
  std::vector<double> out(static_cast<std::size_t>(n) * n);
  if (basis.eight) {
    TDctBlock block{};
    // The array is indexed row first and TDctBlock column first, so the indices swap here, and
    // swap back when c[u][v] is written to row v, column u.
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) block[x][y] = in(y, x);
    }
    // The DCT's are the exact filter's own coefficients; the others the basis's.
    const TDctCoefficients c = basis.transform == Transform::kDct
                                   ? DctCoefficients(block)
                                   : basis.eight->Coefficients(block);
    // c[1][0], the first horizontal frequency, goes to out[1]: row 0, column 1.
    for (int v = 0; v < 8; ++v) {
      for (int u = 0; u < 8; ++u) out[v * 8 + u] = c[u][v];
    }
  } else {
    std::vector<double> block(out.size());
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) block[static_cast<std::size_t>(y) * n + x] = in(y, x);
    }
    const std::vector<double> c = basis.sized->Coefficients(block);  // [u·n + v]
    // SizedBasis takes its samples row by row but returns its coefficients with u as the slow
    // index, so only the result is transposed. At n = 4, (u, v) = (3, 1) moves from c[13] to
    // out[7].
    for (int v = 0; v < n; ++v) {
      for (int u = 0; u < n; ++u) {
        out[static_cast<std::size_t>(v) * n + u] = c[static_cast<std::size_t>(u) * n + v];
      }
    }
  }
  return OwningArray(std::move(out), {n, n});
}

}  // namespace

// Registers the two functions. A grey left at None arrives as an empty optional through
// pybind11/stl.h, which is how TransformBasis tells a missing picture from a given one.
void AddBases(py::module_& m) {
  m.def("basis", &BasisImages, py::arg("transform") = "dct", py::arg("block") = kDefaultBlockSize,
        py::arg("grey") = py::none(),
        R"(The n^2 basis images of a transform at block size n, each n x n [y][x].

Image i is phi[u][v] with (u, v) = (i mod n, i div n): at 8, the coefficient a mask's bit i keeps.

Parameters:
    transform: "dct", "dft", "wht", "haar" or "klt".
    block: the block size n: 2, 4, 8, 16 or 32.
    grey: for klt only, the picture whose 400 x 400 area's n x n blocks give the basis (at
        least n^2 of them).

Returns an (n^2, n, n) float64 array.)");
  m.def("coefficients", &Coefficients, py::arg("block_samples"), py::arg("transform") = "dct",
        py::arg("grey") = py::none(),
        R"(One block's coefficients under a transform, c[v][u] = sum over x, y of
block_samples[y][x] * phi[u][v](x, y), with no level shift. For the 8 x 8 DCT, the exact filter's
own.

Parameters:
    block_samples: an n x n array of numbers, [y][x], n one of 2, 4, 8, 16, 32.
    transform: "dct", "dft", "wht", "haar" or "klt".
    grey: for klt only, the picture whose basis at n it is.

Returns an (n, n) float64 array, [v][u].)");
}

}  // namespace zonal::python
