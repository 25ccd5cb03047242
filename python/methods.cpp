// The block methods: one method's picture and figures, the sweeps and the method table, and the
// transforms' basis images and coefficients.
#include <pybind11/stl.h>

#include <cmath>

#include "bindings.h"
#include "methods/methods.h"
#include "quality/figures.h"
#include "tables.h"

namespace zonal::python {
namespace {

struct NoProgress : ProgressIndicator {
  void Step() override {}
};

// What zonal.method gives.
struct MethodResult {
  py::array picture;
  std::string transform;
  std::string select;
  std::optional<std::int32_t> zone;
  int kept = 0;
  double mse = 0;
  double psnr = 0;
  std::optional<double> ssim;
  double energy = 0;
  double positionBits = 0;
};

std::string Describe(const MethodResult& r) {
  char figures[160];
  std::snprintf(figures, sizeof figures,
                "kept=%d, mse=%.6f, psnr_db=%.4f, ssim=%s, energy=%.6f, position_bits=%.2f", r.kept,
                r.mse, r.psnr, r.ssim ? std::to_string(*r.ssim).c_str() : "None", r.energy,
                r.positionBits);
  return "<zonal.MethodResult " + r.transform + " " + r.select +
         (r.zone ? " zone=" + std::to_string(*r.zone) : std::string()) + ": " + figures + ">";
}

MethodResult Method_(const py::array& grey, const std::string& transform, const std::string& select,
                     const std::optional<py::int_>& zone, const std::optional<py::int_>& keep,
                     const std::optional<std::variant<py::int_, std::string>>& mask, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--transform", transform);
  command.add("--select", select).mask(mask);
  const cli::Options options = command.number("--zone", zone)
                                   .number("--keep", keep)
                                   .flag("--whole", whole)
                                   .add("--report")
                                   .parse();
  CheckWhole(view, whole, "grey");
  const Method method = options.method;
  std::vector<std::uint8_t> levels;
  MethodFigures figures;
  int width = 0, height = 0;
  {
    py::gil_scoped_release release;
    const AreaAnalysis analysis(ToPicture(view, whole), method.transform, whole);
    width = analysis.width();
    height = analysis.height();
    if (method.rule == Rule::kMask) {
      levels = analysis.MaskResult(*options.mask);
      figures = analysis.MaskFigures(*options.mask);
    } else {
      levels = analysis.Result(method.rule, cli::MethodParameter(options));
      figures = analysis.Figures(method.rule, cli::MethodParameter(options));
    }
  }
  MethodResult result;
  result.picture = GreyArray(std::move(levels), height, width);
  result.transform = TransformName(method.transform);
  result.select = RuleName(method.rule);
  result.zone = figures.zone;
  result.kept = figures.kept;
  result.mse = figures.mse;
  result.psnr = figures.psnr;
  result.ssim = figures.ssim;
  result.energy = figures.energy;
  result.positionBits = figures.positionBits;
  return result;
}

py::array Sweep(const py::array& grey, const std::optional<std::string>& transform,
                const std::optional<std::string>& select, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--sweep");
  if (transform) command.add("--transform", *transform);
  if (select) command.add("--select", *select);
  const cli::Options options = command.flag("--whole", whole).parse();
  CheckWhole(view, whole, "grey");
  if (options.methodGiven) {
    std::vector<MethodFigures> rows;
    {
      py::gil_scoped_release release;
      const AreaAnalysis analysis(ToPicture(view, whole), options.method.transform, whole);
      rows = analysis.Sweep(options.method.rule);
    }
    return MethodTableArray(rows);
  }
  std::vector<ZoneFigures> rows;
  {
    py::gil_scoped_release release;
    const Picture source = ToPicture(view, whole);
    NoProgress quiet;
    for (std::int32_t zone = kSweepFirst; zone <= kSweepLast; ++zone) {
      QualityFigures figures;
      if (whole) {
        RunWholePass(source, zone, figures, quiet);
      } else {
        RunAreaPass(source, zone, figures, quiet);
      }
      rows.push_back(figures.figures(zone));
    }
  }
  return ZoneTable(rows);
}

py::array Compare(const py::array& grey, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command().add("--compare").flag("--whole", whole).parse();
  CheckWhole(view, whole, "grey");
  std::vector<MethodFigures> rows;
  {
    py::gil_scoped_release release;
    rows = CompareMethods(ToPicture(view, whole), whole);
  }
  return MethodTableArray(rows);
}

// The transform named as zonal-cli's --transform takes it, with its basis: a fixed one, or for
// klt the 400 × 400 area's of `grey`.
Basis TransformBasis(const std::string& transform, const std::optional<py::array>& grey) {
  const Transform chosen =
      Command().add("--transform", transform).add("--report").parse().method.transform;
  if (chosen != Transform::kKlt) {
    if (grey) {
      throw py::value_error("only klt's basis comes from a picture; " + transform +
                            " takes no grey");
    }
    return Basis::Fixed(chosen);
  }
  if (!grey) throw py::value_error("klt's basis is the picture's own: give grey");
  const GreyView view = ReadGrey(*grey, "grey");
  py::gil_scoped_release release;
  return AreaAnalysis(ToPicture(view, false), Transform::kKlt).basis();
}

py::array BasisImages(const std::string& transform, const std::optional<py::array>& grey) {
  const Basis basis = TransformBasis(transform, grey);
  // Image i is φ[u][v] with (u, v) = (i mod 8, i div 8), as a mask's bit i; each [y][x].
  std::vector<double> images(64 * 64);
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) images[((v * 8 + u) * 8 + y) * 8 + x] = basis.at(u, v, x, y);
      }
    }
  }
  return OwningArray(std::move(images), {64, 8, 8});
}

py::array Coefficients(const py::array& samples, const std::string& transform,
                       const std::optional<py::array>& grey) {
  const char kind = samples.dtype().kind();
  if (kind != 'u' && kind != 'i' && kind != 'f') {
    throw py::type_error("block_samples must be an array of numbers (uint8, int or float), not " +
                         TextOf(samples.dtype()));
  }
  const auto values = py::array_t<double, py::array::forcecast>::ensure(samples);
  if (values.ndim() != 2 || values.shape(0) != 8 || values.shape(1) != 8) {
    throw py::value_error("block_samples must be an 8 x 8 array, [y][x]");
  }
  const Basis basis = TransformBasis(transform, grey);
  TDctBlock block{};
  const auto in = values.unchecked<2>();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) block[x][y] = in(y, x);
  }
  // The DCT's are the exact filter's own coefficients; the others the basis's.
  const TDctCoefficients c =
      basis.transform() == Transform::kDct ? DctCoefficients(block) : basis.Coefficients(block);
  std::vector<double> out(64);
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) out[v * 8 + u] = c[u][v];
  }
  return OwningArray(std::move(out), {8, 8});
}

}  // namespace

void AddMethods(py::module_& m) {
  py::class_<MethodResult>(m, "MethodResult",
                           "A block method's picture and its figures, as zonal-cli --report "
                           "prints them with a method.")
      .def_readonly("picture", &MethodResult::picture, "the rebuilt picture, uint8")
      .def_readonly("transform", &MethodResult::transform)
      .def_readonly("select", &MethodResult::select)
      .def_readonly("zone", &MethodResult::zone, "N for the zone rule, else None")
      .def_readonly("kept", &MethodResult::kept, "coefficients kept per block (K)")
      .def_readonly("mse", &MethodResult::mse)
      .def_readonly("psnr_db", &MethodResult::psnr, "inf when mse is 0")
      .def_readonly("ssim", &MethodResult::ssim, "None when the area is under 11 x 11")
      .def_readonly("energy", &MethodResult::energy,
                    "the share of the coefficients' energy the kept ones hold")
      .def_readonly("position_bits", &MethodResult::positionBits,
                    "bits per block saying which coefficients were kept")
      .def("__repr__", &Describe);

  m.def("method", &Method_, py::arg("grey"), py::arg("transform") = "dct",
        py::arg("select") = "zone", py::arg("zone") = py::none(), py::arg("keep") = py::none(),
        py::arg("mask") = py::none(), py::arg("whole") = false,
        R"(A block method: each 8 x 8 block's coefficients under a transform, some kept by a rule,
the block rebuilt from them. The picture and figures of zonal-cli --transform T --select S
[--zone N | --keep K | --mask HEX] --report.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    transform: "dct", "dft", "wht", "haar" or "klt" (the picture's own basis).
    select: "zone" (frequency <= zone), "zigzag" (the first keep by frequency), "variance" (the
        keep varying most over the blocks), "largest" (each block's keep largest) or "mask".
    zone: N for the zone rule (default 14).
    keep: K, 0 to 64, for zigzag, variance and largest (default 64).
    mask: for select="mask": an int whose bit i keeps (u, v) = (i mod 8, i div 8), or
        zonal-cli's 16 hexadecimal digits.
    whole: every block of the whole picture instead of the 400 x 400 area.

Returns a MethodResult: picture, mse, psnr_db, ssim, energy, position_bits, kept.)");
  m.def("sweep", &Sweep, py::arg("grey"), py::arg("transform") = py::none(),
        py::arg("select") = py::none(), py::arg("whole") = false,
        R"(The quality figures at every N, zonal-cli --sweep's table.

Without transform and select: fields zone, kept, mse, psnr_db, ssim, a row per N = 0 ... 14.
With either (even naming a default): the method table of that method, fields transform, select,
zone, kept, mse, psnr_db, ssim, energy, position_bits, a row per N (zone) or K = 0 ... 64.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    transform: as for zonal.method.
    select: as for zonal.method, but not "mask".
    whole: the whole picture instead of the 400 x 400 area.

Returns a numpy structured array. A "-" of the printed table is -1 in zone and NaN in ssim.)");
  m.def("compare", &Compare, py::arg("grey"), py::arg("whole") = false,
        R"(The method table of every transform, rule and N or K: zonal-cli --compare's 1,093 rows.

Fields transform, select, zone, kept, mse, psnr_db, ssim, energy, position_bits; zone is -1 where
the table prints "-".

Parameters:
    grey: a 2-D uint8 array of grey levels.
    whole: the whole picture instead of the 400 x 400 area.)");
  m.def("basis", &BasisImages, py::arg("transform") = "dct", py::arg("grey") = py::none(),
        R"(The 64 basis images of a transform, each 8 x 8 [y][x].

Image i is phi[u][v] with (u, v) = (i mod 8, i div 8), the coefficient a mask's bit i keeps.

Parameters:
    transform: "dct", "dft", "wht", "haar" or "klt".
    grey: for klt only, the picture whose 400 x 400 area's blocks give the basis.

Returns a (64, 8, 8) float64 array.)");
  m.def("coefficients", &Coefficients, py::arg("block_samples"), py::arg("transform") = "dct",
        py::arg("grey") = py::none(),
        R"(One block's coefficients under a transform, c[v][u] = sum over x, y of
block_samples[y][x] * phi[u][v](x, y), with no level shift. For dct, the exact filter's own.

Parameters:
    block_samples: an 8 x 8 array of numbers, [y][x].
    transform: "dct", "dft", "wht", "haar" or "klt".
    grey: for klt only, the picture whose basis it is.

Returns an (8, 8) float64 array, [v][u].)");
}

}  // namespace zonal::python
