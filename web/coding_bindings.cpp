// The page's coders: jpeg, libjpeg and allocation chosen in the method choosers, and "Save as
// JPEG". Every picture, number, table and file comes from core/coding, run on the same 400 × 400
// area zonal-cli --coder reads, with libjpeg-turbo built for WebAssembly from the same source as
// the desktop's: the page's files are byte for byte zonal-cli's.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "coding/area.h"
#include "coding/block_coding.h"
#include "coding/coders.h"
#include "coding/jpeg_file.h"
#include "coding/quantization.h"
#include "coding/rd_table.h"
#include "coding_bindings.h"
#include "page_state.h"

namespace zonal::page {
namespace {

using emscripten::val;

const zonal::CodingAnalysis& Coding() {
  Page& page = ThePage();
  // An empty source reads as white, as the pass reads it.
  if (!page.coding) page.coding.emplace(zonal::ReadArea(page.source, false));
  return *page.coding;
}

zonal::Coder ChosenCoder() {
  return ThePage().coder.value_or(zonal::Coder::kJpeg);
}

// Q for jpeg and libjpeg, B for allocation.
int ChosenParameter() {
  const Page& page = ThePage();
  return ChosenCoder() == zonal::Coder::kAllocation ? page.budget : page.quality;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A 64-cell grid of the coder's inspector row, [u][v] as the page's cells are laid out (index
// v × 8 + u), in whole numbers as the desktop's cells write them.
template <typename Value>
val Grid(const std::string& title, double limit, bool logarithmic, Value value) {
  val cells = val::array();
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      const long long shown = std::llround(value(u, v));
      cells.set(v * 8 + u, static_cast<double>(shown));
    }
  }
  val grid = val::object();
  grid.set("title", title);
  grid.set("limit", limit);
  grid.set("logarithmic", logarithmic);
  grid.set("cells", cells);
  return grid;
}

// Sets the chosen coder's parameter (Q 1 … 100, B 0 … 1024, brought into range); returns it.
int SetCoderParameter(int value) {
  Page& page = ThePage();
  if (ChosenCoder() == zonal::Coder::kAllocation) {
    page.budget = std::clamp(value, zonal::kMinBudget, zonal::kMaxBudget);
  } else {
    page.quality = std::clamp(value, zonal::kMinQuality, zonal::kMaxQuality);
  }
  return ChosenParameter();
}

// The chosen coder ("" when a method is chosen), its parameter's letter, range and value.
val CoderChoice() {
  val out = val::object();
  const bool allocation = ChosenCoder() == zonal::Coder::kAllocation;
  out.set("coder", ThePage().coder ? std::string(zonal::CoderName(*ThePage().coder)) : "");
  out.set("letter", allocation ? "B" : "Q");
  out.set("min", allocation ? zonal::kMinBudget : zonal::kMinQuality);
  out.set("max", allocation ? zonal::kMaxBudget : zonal::kMaxQuality);
  out.set("value", ChosenParameter());
  return out;
}

// "Save as JPEG": the JPEG file of zone limit n at quality Q, zonal-cli --coder jpeg --quality Q
// --zone N's, called `name`. Returns {error, address, size, told}: the file's bytes are at
// address in the module's memory until the next call, and told is what the desktop tells of the
// file it saved (", luma" after the quality while the passes read the luma, as the window says).
val JpegFile(const std::string& name, int n, int quality) {
  Page& page = ThePage();
  std::uint64_t bits = 0;
  const std::string error = Reported([&] {
    page.output.clear();
    zonal::CodedArea coded =
        Coding().Code({zonal::Coder::kJpeg, quality, zonal::ZoneMask(n), false});
    bits = coded.bits;
    page.output = std::move(coded.file);
  });
  val out = val::object();
  out.set("error", error);
  out.set("address", reinterpret_cast<std::uintptr_t>(page.output.data()));
  out.set("size", static_cast<double>(page.output.size()));
  std::string told;
  if (error.empty()) {
    told = name + ": " + std::to_string(page.output.size()) + " bytes, " +
           Format("%.3f", double(bits) / double(Coding().area().pixels())) +
           " bits per pixel (zone N = " + std::to_string(n) + ", quality " +
           std::to_string(quality) + (page.luma ? ", luma" : "") + ")";
  }
  out.set("told", told);
  return out;
}

}  // namespace

std::vector<std::uint8_t> CodedLevels() {
  const zonal::Coder coder = ChosenCoder();
  const int parameter = ChosenParameter();
  if (coder == zonal::Coder::kJpeg) {
    // The file is not needed for the picture: only the quantized values, rebuilt.
    return Coding().JpegRebuild(parameter, zonal::kAllCoefficients).levels;
  }
  return Coding().Code({coder, parameter, zonal::kAllCoefficients, false}).levels;
}

val InspectCoded(int x0, int y0) {
  const zonal::Coder chosen = ChosenCoder();
  const zonal::Coder coder =
      chosen == zonal::Coder::kAllocation ? zonal::Coder::kAllocation : zonal::Coder::kJpeg;
  const int parameter = ChosenParameter();
  const zonal::CodingAnalysis& coding = Coding();
  const zonal::CodedBlock c = zonal::InspectCodedBlock(
      coding.area(), coding.coefficients(), coding.statistics(), x0, y0, coder, parameter);
  const zonal::BlockInspection& b = c.block;
  val out = InspectionFields(b);
  const auto natural = [](int u, int v) { return static_cast<std::size_t>(NaturalIndex(u, v)); };
  val grids = val::array();
  const std::string p = std::to_string(parameter);
  const std::string kept = std::to_string(b.keptCount);
  if (coder == zonal::Coder::kJpeg) {
    out.set("keptCaption", "Q = " + p + ": " + kept + " of 64 quantized to non-zero");
    grids.set(0, Grid("Normalization array Z (Q = " + p + ")", 255.0, false,
                      [&](int u, int v) { return double(c.table[natural(u, v)]); }));
    grids.set(1, Grid("Quantized q = round(F / Z)", 2040.0, true,
                      [&](int u, int v) { return double(c.quantized[natural(u, v)]); }));
    grids.set(
        2, Grid("Dequantized q · Z", 2040.0, true, [&](int u, int v) { return c.decoded[u][v]; }));
    out.set("bits", "Bits: " + std::to_string(c.dcBits) + " DC + " + std::to_string(c.acBits) +
                        " AC = " + std::to_string(c.dcBits + c.acBits));
  } else {
    out.set("keptCaption", "B = " + p + ": " + kept + " of 64 given bits");
    grids.set(0, Grid("Bits bₖ (B = " + p + ")", 16.0, false,
                      [&](int u, int v) { return double(c.allocation[natural(u, v)]); }));
    grids.set(
        1, Grid("Quantized values", 2040.0, true, [&](int u, int v) { return c.decoded[u][v]; }));
    out.set("bits", "Bits: " + p + " per block");
  }
  out.set("grids", grids);
  out.set("note", chosen == zonal::Coder::kLibjpeg
                      ? "libjpeg-turbo's compressor uses its own integer DCT, which has no exact "
                        "block to show: here is the block through jpeg at the same Q, with the "
                        "same normalization array."
                      : "");
  out.set("text", zonal::CodedBlockText(c));
  return out;
}

namespace {

// The rate axis's label step for a curve whose largest rate is `largest` bits per pixel: the
// smallest of 0.25, 0.5, 1, 2, 4, 8 (else 16) that needs at most 8 labels.
double RateStep(double largest) {
  for (const double step : {0.25, 0.5, 1.0, 2.0, 4.0, 8.0}) {
    if (largest / step <= 8) return step;
  }
  return 16;
}

}  // namespace

int CoderCurveRow(int parameter) {
  // The rows are Q = 1 … 100, or B = 0, 8 … 512: a budget between two steps is shown by the
  // nearer, the lower on a tie.
  if (ChosenCoder() != zonal::Coder::kAllocation) {
    return std::clamp(parameter, zonal::kMinQuality, zonal::kMaxQuality) - zonal::kMinQuality;
  }
  const int step = zonal::kRdBudgetStep;
  return std::clamp((parameter + (step - 1) / 2) / step, 0, zonal::kRdBudgetLast / step);
}

val CoderCurve() {
  const zonal::Coder coder = ChosenCoder();
  const std::string name(zonal::CoderName(coder));
  const bool allocation = coder == zonal::Coder::kAllocation;
  // The rows of zonal-cli --rd for this coder, made as the table and the Compare window make them.
  const zonal::RdCurve curve = coder == zonal::Coder::kJpeg      ? zonal::RdCurve::kJpeg
                               : coder == zonal::Coder::kLibjpeg ? zonal::RdCurve::kLibjpeg
                                                                 : zonal::RdCurve::kAllocation;
  const std::vector<zonal::RdRow> table = Coding().CurveRows(curve, zonal::kDefaultQuality, false);
  val rows = val::array();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const zonal::RdRow& row = table[i];
    std::string caption = (allocation ? "B = " : "Q = ") + std::to_string(row.parameter) + ": ";
    if (row.bytes) caption += std::to_string(*row.bytes) + " bytes, ";
    caption += Format("%.4f", row.bitsPerPixel) + " bits per pixel, PSNR ";
    caption += std::isinf(row.psnr) ? std::string("∞ (no error)") : Format("%.2f dB", row.psnr);
    if (row.ssim) caption += Format(", SSIM %.4f", *row.ssim);
    val point = val::object();
    point.set("parameter", row.parameter);
    point.set("x", row.bitsPerPixel);
    point.set("psnr", row.psnr);
    point.set("ssim", row.ssim ? *row.ssim : std::nan(""));
    point.set("line", zonal::RdLine(row));
    point.set("caption", caption);
    rows.set(static_cast<int>(i), point);
  }
  // The rate axis from 0 to the largest rate (at least 0.25) rounded up to whole label steps.
  double largest = 0.25;
  for (const zonal::RdRow& row : table) largest = std::max(largest, row.bitsPerPixel);
  const double step = RateStep(largest);
  val out = val::object();
  out.set("axisEnd", std::ceil(largest / step - 1e-9) * step);
  out.set("axisStep", step);
  out.set("zone", false);
  out.set("coder", name);
  out.set("rows", rows);
  out.set("text", zonal::RdTableText(table));
  return out;
}

}  // namespace zonal::page

EMSCRIPTEN_BINDINGS(zonal_coders) {
  emscripten::function("setCoderParameter", &zonal::page::SetCoderParameter);
  emscripten::function("coderChoice", &zonal::page::CoderChoice);
  emscripten::function("jpegFile", &zonal::page::JpegFile);
  emscripten::function("coderCurveRow", &zonal::page::CoderCurveRow);
}
