// The coders: one coder's picture, file and figures, and the rate–distortion table.
#include <pybind11/stl.h>

#include "bindings.h"
#include "coding/area.h"
#include "coding/coders.h"
#include "coding/jpeg_file.h"
#include "methods/methods.h"
#include "tables.h"

namespace zonal::python {
namespace {

// What zonal.code gives.
struct CodeResult {
  std::string coder;
  int parameter = 0;
  py::array picture;
  // The Python-object fields start as None, and Code fills only those its coder has. Creating,
  // copying or destroying a CodeResult therefore needs the GIL.
  py::object data = py::none();
  // Empty when there is no file size to give; Python then sees None.
  std::optional<std::uint64_t> bytes;
  double bitsPerPixel = 0;
  double mse = 0;
  double psnr = 0;
  std::optional<double> ssim;
  py::object table = py::none();
  py::object q = py::none();
  py::object blockBits = py::none();
  py::object bits = py::none();
};

// The __repr__ text: coder and parameter first, then the figures, rounded for reading. The
// attributes keep the full doubles.
std::string Describe(const CodeResult& r) {
  char figures[160];
  // snprintf cuts the text at the buffer's end if a figure is very long. The temporary string
  // behind c_str() lives until the whole call is over, so the pointer stays valid while it is
  // being formatted.
  std::snprintf(figures, sizeof figures, "bits_per_pixel=%.4f, mse=%.6f, psnr_db=%.4f, ssim=%s",
                r.bitsPerPixel, r.mse, r.psnr, r.ssim ? std::to_string(*r.ssim).c_str() : "None");
  return "<zonal.CodeResult " + r.coder + " " + std::to_string(r.parameter) +
         ": bytes=" + (r.bytes ? std::to_string(*r.bytes) : std::string("None")) + ", " + figures +
         ">";
}

// Runs in three stages: the array and the keywords are checked with the GIL held, the coding and
// measuring run without it, and the numpy arrays are built after it is back. The integer keywords
// stay Python ints up to the parser, so a value too large for a C++ int gets the parser's message.
CodeResult Code(const py::array& grey, const std::string& coder, const py::int_& quality,
                const std::optional<py::int_>& budget, const std::optional<py::int_>& zone,
                const std::optional<std::variant<py::int_, std::string>>& mask, bool optimize,
                const py::int_& block, bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  Command command;
  command.add("--coder", coder);
  // Allocation takes a budget; the default quality is left out for it, any other is refused.
  if (coder != "allocation" || !quality.equal(py::int_(kDefaultQuality))) {
    command.add("--quality", IntText(quality));
  }
  // A keyword left at None adds no word, which leaves the choice of its value to the parser.
  command.number("--budget", budget).number("--zone", zone);
  // The mask brings its own --select word, since this function has no select keyword. If zone is
  // given as well, both reach the parser; nothing here prefers one.
  if (mask) command.add("--select", "mask").mask(mask);
  const cli::Options options = command.flag("--optimize", optimize)
                                   .block(block)
                                   .flag("--whole", whole)
                                   .add("--report")
                                   .parse();
  // Follows the parse, so a wrong keyword is reported ahead of an empty picture.
  CheckWhole(view, whole, "grey");

  CoderSettings settings;
  // options.coder is optional and is read without a test; the --coder word added above is what
  // fills it.
  settings.coder = *options.coder;
  // One field carries either meaning, B for allocation and Q for the two JPEG coders. Measure
  // receives the same value below, so the row and the result name the same setting.
  settings.parameter = settings.coder == Coder::kAllocation ? options.budget : options.quality;
  settings.optimize = options.optimize;
  // A given mask takes precedence; otherwise the zone limit is turned into the equivalent mask, so
  // the coder sees one kind of selection.
  settings.keep = options.mask ? *options.mask : ZoneMask(options.zone);
  // Declared outside the scope below because its area is still needed afterwards; the optional
  // lets it be constructed inside, while the GIL is released.
  std::optional<CodingAnalysis> analysis;
  CodedArea coded;
  RdRow row;
  {
    // Only C++ data may be used in this scope. If something in it throws, unwinding takes the GIL
    // back before pybind11 turns the exception into a Python one.
    py::gil_scoped_release release;
    // The same `whole` goes to both calls: ToPicture cuts the picture by it and ReadArea reads
    // what is left by it.
    analysis.emplace(ReadArea(ToPicture(view, whole), whole), options.block);
    coded = analysis->Code(settings);
    // Has to run before the vectors are moved out of `coded` below, since it measures that same
    // result.
    row = analysis->Measure(std::string(CoderName(settings.coder)), settings.parameter, coded);
  }
  // A reference into the analysis, which stays alive until the function returns.
  const GreyArea& area = analysis->area();
  CodeResult result;
  result.coder = CoderName(settings.coder);
  result.parameter = settings.parameter;
  // Moves the levels into the array, so coded.levels must not be read after this. The shape comes
  // from the area, which may be smaller than the array passed in.
  result.picture = GreyArray(std::move(coded.levels), area.height, area.width);
  // py::bytes copies the file's bytes, so `data` doesn't depend on `coded`.
  if (settings.coder != Coder::kAllocation) {
    result.data = py::bytes(reinterpret_cast<const char*>(coded.file.data()), coded.file.size());
  }
  result.bytes = row.bytes;
  result.bitsPerPixel = row.bitsPerPixel;
  result.mse = row.mse;
  result.psnr = row.psnr;
  result.ssim = row.ssim;
  const py::ssize_t down = area.blocksDown(), across = area.blocksAcross();
  // libjpeg is left out on purpose of the condition: its table, q and block_bits stay None.
  if (settings.coder == Coder::kJpeg) {
    // Tables in JPEG's natural order: row v (vertical frequency), column u.
    result.table =
        OwningArray(std::vector<std::uint16_t>(coded.table.begin(), coded.table.end()), {8, 8});
    // The blocks are laid end to end, 64 values each, and the shape (down, across, 8, 8) then
    // finds them again. With 50 blocks across, block (1, 2) starts at value (50 + 2) · 64 = 3328.
    // This needs the blocks in row order and exactly down × across of them.
    std::vector<std::int16_t> q;
    q.reserve(coded.quantized.size() * 64);
    for (const QuantizedBlock& values : coded.quantized)
      q.insert(q.end(), values.begin(), values.end());
    result.q = OwningArray(std::move(q), {down, across, 8, 8});
    result.blockBits = OwningArray(std::move(coded.blockBits), {down, across});
  }
  // The allocation is one n × n table for all blocks, copied into 32-bit integers, where q has a
  // table for each block.
  if (settings.coder == Coder::kAllocation) {
    const py::ssize_t n = coded.blockSize;
    result.bits = OwningArray(
        std::vector<std::int32_t>(coded.allocationBits.begin(), coded.allocationBits.end()),
        {n, n});
  }
  return result;
}

// Checks as Code does, then builds one CodingAnalysis and takes every row from it, so the picture
// is converted and analysed once for the whole table.
py::array Rd(const py::array& grey, const py::int_& quality, bool optimize, const py::int_& block,
             bool whole) {
  const GreyView view = ReadGrey(grey, "grey");
  const cli::Options options = Command()
                                   .add("--rd")
                                   .add("--quality", IntText(quality))
                                   .flag("--optimize", optimize)
                                   .block(block)
                                   .flag("--whole", whole)
                                   .parse();
  CheckWhole(view, whole, "grey");
  // Outside the scope so that the rows outlive the analysis; RdTableArray creates a Python object
  // and so waits until the GIL is held again.
  std::vector<RdRow> rows;
  {
    py::gil_scoped_release release;
    const CodingAnalysis analysis(ReadArea(ToPicture(view, whole), whole), options.block);
    rows = analysis.RdTable(options.quality, options.optimize);
  }
  return RdTableArray(rows);
}

}  // namespace

// Registers the result class and the two functions.
void AddCoding(py::module_& m) {
  // The class comes before m.def("code"), because pybind11 writes a function's signature when it
  // is defined and would show the C++ type name for a class it doesn't know yet. Its fields are
  // read-only from Python.
  py::class_<CodeResult>(m, "CodeResult",
                         "A coder's rebuilt picture, its file and its figures, as zonal-cli "
                         "--coder C --report prints them.")
      .def_readonly("coder", &CodeResult::coder)
      .def_readonly("parameter", &CodeResult::parameter, "the quality Q or the budget B")
      .def_readonly("picture", &CodeResult::picture, "the rebuilt picture, uint8")
      .def_readonly("data", &CodeResult::data,
                    "the JPEG file's bytes (jpeg, libjpeg); None for allocation")
      .def_readonly("bytes", &CodeResult::bytes, "the file's size; None for allocation")
      .def_readonly("bits_per_pixel", &CodeResult::bitsPerPixel)
      .def_readonly("mse", &CodeResult::mse)
      .def_readonly("psnr_db", &CodeResult::psnr, "inf when mse is 0")
      .def_readonly("ssim", &CodeResult::ssim, "None when the area is under 11 x 11")
      .def_readonly("table", &CodeResult::table,
                    "jpeg: the normalization array Z, (8, 8) uint16, [v][u]; else None")
      .def_readonly("q", &CodeResult::q,
                    "jpeg: the quantized values, (blocks down, blocks across, 8, 8) int16, "
                    "[v][u]; else None")
      .def_readonly("block_bits", &CodeResult::blockBits,
                    "jpeg: each block's bits under the standard Huffman tables, (blocks down, "
                    "blocks across) uint32; else None")
      .def_readonly("bits", &CodeResult::bits,
                    "allocation: the bits of each coefficient, (n, n) int32, [v][u]; else None")
      .def("__repr__", &Describe);

  // quality's default must stay the constant that Code compares with. If the two differed, an
  // allocation call that names no quality would send a --quality word.
  m.def("code", &Code, py::arg("grey"), py::arg("coder") = "jpeg",
        py::arg("quality") = kDefaultQuality, py::arg("budget") = py::none(),
        py::arg("zone") = py::none(), py::arg("mask") = py::none(), py::arg("optimize") = false,
        py::arg("block") = kDefaultBlockSize, py::arg("whole") = false,
        R"(A coder on the picture: what it costs in bits and how close it comes. The picture, file
and figures of zonal-cli --coder C --report.

Parameters:
    grey: a 2-D uint8 array of grey levels.
    coder: "jpeg" (threshold coding with JPEG's normalization array and a real baseline JPEG
        file of exactly those values), "libjpeg" (libjpeg-turbo's own compressor) or
        "allocation" (zonal coding with bit allocation).
    quality: the JPEG quality Q, 1 to 100 (jpeg, libjpeg).
    budget: allocation's bits per block B, 0 to 16 * block^2 (1024 at 8).
    zone: jpeg only: q set to 0 where u + v > zone.
    mask: jpeg only, instead of zone: an int whose bit i keeps (u, v) = (i mod 8, i div 8), or
        zonal-cli's 16 hexadecimal digits.
    optimize: libjpeg-turbo's optimal Huffman tables instead of the standard ones.
    block: allocation's block size n, 2, 4, 8, 16 or 32 (jpeg and libjpeg: 8 only).
    whole: the whole picture instead of the 400 x 400 area.

Returns a CodeResult: picture, data, bytes, bits_per_pixel, mse, psnr_db, ssim; for jpeg also
table, q and block_bits; for allocation bits.)");
  m.def("rd", &Rd, py::arg("grey"), py::arg("quality") = kDefaultQuality,
        py::arg("optimize") = false, py::arg("block") = kDefaultBlockSize, py::arg("whole") = false,
        R"(The rate-distortion table, zonal-cli --rd's rows: jpeg and libjpeg at Q = 1 ... 100,
allocation at B = 0, 8 ... 512, and zone N = 0 ... 14 (jpeg at quality keeping u + v <= N).

Fields coder, parameter, bytes, bits_per_pixel, mse, psnr_db, ssim; bytes is -1 where the table
prints "-" (allocation, which writes no file).

Parameters:
    grey: a 2-D uint8 array of grey levels.
    quality: the zone rows' JPEG quality.
    optimize: optimal Huffman tables for the jpeg and libjpeg rows' files.
    block: the allocation rows' block size n (their budgets then run 0 to 8 n^2).
    whole: the whole picture instead of the 400 x 400 area.)");
}

}  // namespace zonal::python
