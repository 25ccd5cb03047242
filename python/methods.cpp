// The block methods: one method's picture and figures, the sweeps, the method table and the
// table of error against block size.
#include <pybind11/stl.h>

#include <cmath>

#include "bindings.h"
#include "methods/methods.h"
#include "quality/figures.h"
#include "tables.h"

namespace zonal::python {
namespace {

// The passes in Sweep require an indicator, and this one ignores every step. They run with the GIL
// released, so an indicator used there must not call into Python.
struct NoProgress : ProgressIndicator {
  void Step() override {}
};

// What zonal.method gives.
struct MethodResult {
  py::array picture;
  std::string transform;
  std::string select;
  // Set from the figures, and empty where the rule has no zone limit; Python then sees None.
  std::optional<std::int32_t> zone;
  int kept = 0;
  double mse = 0;
  double psnr = 0;
  // Empty when no SSIM was computed. Describe prints None for it, as Python shows the attribute.
  std::optional<double> ssim;
  double energy = 0;
  double positionBits = 0;
};

// The __repr__ text. The zone appears only when there is one, so a zone result begins
// "<zonal.MethodResult dct zone zone=14: kept=" and another rule's goes straight from its name to
// the colon.
std::string Describe(const MethodResult& r) {
  char figures[160];
  // At most 159 characters and the closing zero are written; a longer text is cut, not written
  // past the buffer.
  std::snprintf(figures, sizeof figures,
                "kept=%d, mse=%.6f, psnr_db=%.4f, ssim=%s, energy=%.6f, position_bits=%.2f", r.kept,
                r.mse, r.psnr, r.ssim ? std::to_string(*r.ssim).c_str() : "None", r.energy,
                r.positionBits);
  return "<zonal.MethodResult " + r.transform + " " + r.select +
         (r.zone ? " zone=" + std::to_string(*r.zone) : std::string()) + ": " + figures + ">";
}

// Turns the keywords into option words, lets the parser check them, and computes picture and
// figures from one AreaAnalysis without the GIL. The result object is filled afterwards, as its
// picture is a numpy array.
MethodResult Method_(const py::array& grey, const std::string& transform, const std::string& select,
                     const std::optional<py::int_>& zone, const std::optional<py::int_>& keep,
                     const std::optional<std::variant<py::int_, std::string>>& mask,
                     const py::int_& block, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--transform", transform);
  // --select is sent on each call, and --mask only if a mask was given. Unlike in zonal.code, a
  // mask doesn't select the mask rule by itself: with select left at "zone" the parser gets both
  // words and decides.
  command.add("--select", select).mask(mask);
  // zone and keep add their words only when given, so the parser can tell a keyword left out from
  // one that names the default.
  const cli::Options options = command.number("--zone", zone)
                                   .number("--keep", keep)
                                   .block(block)
                                   .flag("--whole", whole)
                                   .add("--report")
                                   .parse();
  // Comes before the conversion, so an empty picture with whole=True never reaches the analysis.
  CheckWhole(view, whole, "grey");
  const Method method = options.method;
  // Plain C++ values that carry the results out of the scope below, where the analysis itself
  // ends.
  std::vector<std::uint8_t> levels;
  MethodFigures figures;
  int width = 0, height = 0;
  {
    py::gil_scoped_release release;
    // `whole` appears twice and must match: ToPicture cuts the picture to the area when it is
    // false, and the analysis has to read it the same way.
    const AreaAnalysis analysis(ToPicture(view, whole), method.transform, whole, options.block);
    // Taken from the analysis and not from `view`, because without whole a large array yields only
    // the area, and the levels are of that size.
    width = analysis.width();
    height = analysis.height();
    // The mask rule is set by a mask instead of a single number, so it has its own pair of calls,
    // and options.mask is read only here.
    if (method.rule == Rule::kMask) {
      levels = analysis.MaskResult(*options.mask);
      figures = analysis.MaskFigures(*options.mask);
    } else {
      // Both calls get the same rule and parameter, so that the figures describe the picture
      // returned with them. The same holds for the mask pair above.
      levels = analysis.Result(method.rule, cli::MethodParameter(options));
      figures = analysis.Figures(method.rule, cli::MethodParameter(options));
    }
  }
  MethodResult result;
  // Makes a Python object, so it has to stay below the GIL-free scope.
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

// Returns one of two tables with different fields. The parser decides through methodGiven: a
// method table from AreaAnalysis, or the plain zone table from one filter pass per N.
py::array Sweep(const py::array& grey, const std::optional<std::string>& transform,
                const std::optional<std::string>& select, const py::int_& block, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--sweep");
  // Sent only when given, even if the value equals the default: the mere presence of the word is
  // what methodGiven reports. Filling in "dct" here would change the fields of the table that a
  // plain sweep(grey) returns.
  if (transform) command.add("--transform", *transform);
  if (select) command.add("--select", *select);
  const cli::Options options = command.block(block).flag("--whole", whole).parse();
  CheckWhole(view, whole, "grey");
  // With a method, or at a block size other than 8, the method table.
  if (options.methodGiven) {
    std::vector<MethodFigures> rows;
    {
      py::gil_scoped_release release;
      // One analysis serves every row, so the picture is transformed once and only the selection
      // changes from row to row.
      const AreaAnalysis analysis(ToPicture(view, whole), options.method.transform, whole,
                                  options.block);
      rows = analysis.Sweep(options.method.rule);
    }
    return MethodTableArray(rows);
  }
  std::vector<ZoneFigures> rows;
  {
    py::gil_scoped_release release;
    // Converted once, ahead of the loop; each pass reads the same source.
    const Picture source = ToPicture(view, whole);
    NoProgress quiet;
    // Both ends are included, and rows are appended in rising N, which is the order of the table.
    for (std::int32_t zone = kSweepFirst; zone <= kSweepLast; ++zone) {
      // A new object for each N, so no pass adds to the sums of the one before.
      QualityFigures figures;
      // The same `whole` chose how much ToPicture kept, so the pass always covers the picture it
      // is given.
      if (whole) {
        RunWholePass(source, zone, figures, quiet);
      } else {
        RunAreaPass(source, zone, figures, quiet);
      }
      rows.push_back(figures.figures(zone));
    }
  }
  // Builds the numpy table, with the GIL held again.
  return ZoneTable(rows);
}

// Takes only the block size from the parsed options; transform, rule and parameter all vary within
// the table, so there are no keywords for them.
py::array Compare(const py::array& grey, const py::int_& block, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  // Copies the int out of the temporary Options, which is gone at the end of this line.
  const int n = Command().add("--compare").block(block).flag("--whole", whole).parse().block;
  CheckWhole(view, whole, "grey");
  std::vector<MethodFigures> rows;
  {
    py::gil_scoped_release release;
    rows = CompareMethods(ToPicture(view, whole), whole, nullptr, n);
  }
  return MethodTableArray(rows);
}

// Has no block keyword, because the block size is what varies from row to row. The rule and the
// share come back from the parser, whether given or defaulted.
py::array BlockSweep_(const py::array& grey, const std::optional<std::string>& select,
                      const std::optional<double>& fraction, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--block-sweep");
  // Left out when None, so the default rule is the parser's and isn't repeated here.
  if (select) command.add("--select", *select);
  // The share as its shortest round-trip text, which the parser reads back to the same double.
  if (fraction) command.add("--fraction", TextOf(py::repr(py::float_(*fraction))));
  const cli::Options options = command.flag("--whole", whole).parse();
  CheckWhole(view, whole, "grey");
  std::vector<BlockSweepRow> rows;
  {
    py::gil_scoped_release release;
    // Runs on plain C++ data: `fraction` and `select` were Python values, but what is passed here
    // comes from the parsed options.
    rows = BlockSweep(ToPicture(view, whole), options.method.rule, options.fraction, whole);
  }
  return BlockSweepArray(rows);
}

}  // namespace

// Registers the result class and the four functions.
void AddMethods(py::module_& m) {
  // Registered ahead of "method", so that the signature pybind11 generates for it shows this
  // class's Python name.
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

  // zone, keep and mask default to None and not to numbers: which of them applies depends on
  // select, and a value filled in here would reach the parser as if the caller had given it.
  m.def("method", &Method_, py::arg("grey"), py::arg("transform") = "dct",
        py::arg("select") = "zone", py::arg("zone") = py::none(), py::arg("keep") = py::none(),
        py::arg("mask") = py::none(), py::arg("block") = kDefaultBlockSize,
        py::arg("whole") = false,
        R"(A block method: each 8 x 8 block's coefficients under a transform, some kept by a rule,
the block rebuilt from them. The picture and figures of zonal-cli --transform T --select S
[--zone N | --keep K | --mask HEX] --report.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    transform: "dct", "dft", "wht", "haar" or "klt" (the picture's own basis).
    select: "zone" (frequency <= zone), "zigzag" (the first keep by frequency), "variance" (the
        keep varying most over the blocks), "largest" (each block's keep largest) or "mask".
    zone: N for the zone rule (default 14).
    keep: K, 0 to n^2, for zigzag, variance and largest (default all).
    mask: for select="mask": an int whose bit i keeps (u, v) = (i mod 8, i div 8), or
        zonal-cli's 16 hexadecimal digits (8 x 8 blocks only).
    block: the block size n: 2, 4, 8, 16 or 32 (K then runs 0 to n^2; the area is padded to
        416 x 416 at 32, and only the 400 x 400 painted and measured).
    whole: every block of the whole picture instead of the 400 x 400 area.

Returns a MethodResult: picture, mse, psnr_db, ssim, energy, position_bits, kept.)");
  // transform and select default to None here, unlike in "method", where they are "dct" and
  // "zone". Naming them is what switches the table, so the defaults must stay None.
  m.def("sweep", &Sweep, py::arg("grey"), py::arg("transform") = py::none(),
        py::arg("select") = py::none(), py::arg("block") = kDefaultBlockSize,
        py::arg("whole") = false,
        R"(The quality figures at every N, zonal-cli --sweep's table.

Without transform and select: fields zone, kept, mse, psnr_db, ssim, a row per N = 0 ... 14.
With either (even naming a default), or at a block size other than 8: the method table of that
method, fields transform, select, zone, kept, mse, psnr_db, ssim, energy, position_bits, a row per
N (zone) or K = 0 ... n^2.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    transform: as for zonal.method.
    select: as for zonal.method, but not "mask".
    block: the block size n, as for zonal.method.
    whole: the whole picture instead of the 400 x 400 area.

Returns a numpy structured array. A "-" of the printed table is -1 in zone and NaN in ssim.)");
  m.def("compare", &Compare, py::arg("grey"), py::arg("block") = kDefaultBlockSize,
        py::arg("whole") = false,
        R"(The method table of every transform, rule and N or K: zonal-cli --compare's 1,093 rows.

Fields transform, select, zone, kept, mse, psnr_db, ssim, energy, position_bits; zone is -1 where
the table prints "-".

Parameters:
    grey: a 2-D uint8 array of grey levels.
    block: the block size n, as for zonal.method; klt's rows are left out where the area has
        fewer than n^2 blocks.
    whole: the whole picture instead of the 400 x 400 area.)");
  // select and fraction stay None here for the same reason as in the other functions: the
  // docstring names the defaults, but the parser supplies them, so a change there must be repeated
  // in this text.
  m.def(
      "block_sweep", &BlockSweep_, py::arg("grey"), py::arg("select") = py::none(),
      py::arg("fraction") = py::none(), py::arg("whole") = false,
      R"(Error against block size, zonal-cli --block-sweep's table: every transform at n = 2, 4, 8,
16 and 32, keeping K = round(fraction * n^2) coefficients per block by one rule.

Fields transform, block, kept, mse, psnr_db, ssim, energy, coding_gain_db; a klt row without
enough blocks (n^2) has NaN in every figure.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    select: "zigzag", "variance" (the default: zonal coding proper) or "largest".
    fraction: the share of each block's coefficients kept, above 0 and at most 1 (default 0.25).
    whole: the whole picture instead of the 400 x 400 area.)");
}

}  // namespace zonal::python
