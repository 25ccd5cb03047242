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
// file it saved.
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
           std::to_string(quality) + ")";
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

val CoderCurve() {
  const zonal::Coder coder = ChosenCoder();
  const std::string name(zonal::CoderName(coder));
  const bool allocation = coder == zonal::Coder::kAllocation;
  const zonal::CodingAnalysis& coding = Coding();
  std::vector<zonal::RdRow> table;
  val rows = val::array();
  const int first = allocation ? 0 : zonal::kMinQuality;
  const int last = allocation ? zonal::kRdBudgetLast : zonal::kMaxQuality;
  const int step = allocation ? zonal::kRdBudgetStep : 1;
  const zonal::GreyArea& area = coding.area();
  for (int parameter = first; parameter <= last; parameter += step) {
    // The rows of zonal-cli --rd: each coder's own file and picture, measured the same way. jpeg's
    // file is written as Code writes it, without the blocks' bits under the standard tables,
    // which the rows don't need (as the desktop's Compare window makes them).
    zonal::CodedArea coded;
    if (coder == zonal::Coder::kJpeg) {
      coded = coding.JpegRebuild(parameter, zonal::kAllCoefficients);
      coded.file = zonal::WriteJpegCoefficients(area.width, area.height, coded.quantized,
                                                coded.table, false);
      coded.bits = 8 * static_cast<std::uint64_t>(coded.file.size());
    } else {
      coded = coding.Code({coder, parameter, zonal::kAllCoefficients, false});
    }
    const zonal::RdRow row = coding.Measure(name, parameter, coded);
    std::string caption = (allocation ? "B = " : "Q = ") + std::to_string(parameter) + ": ";
    if (row.bytes) caption += std::to_string(*row.bytes) + " bytes, ";
    caption += Format("%.4f", row.bitsPerPixel) + " bits per pixel, PSNR ";
    caption += std::isinf(row.psnr) ? std::string("∞ (no error)") : Format("%.2f dB", row.psnr);
    if (row.ssim) caption += Format(", SSIM %.4f", *row.ssim);
    val point = val::object();
    point.set("parameter", parameter);
    point.set("x", row.bitsPerPixel);
    point.set("psnr", row.psnr);
    point.set("ssim", row.ssim ? *row.ssim : std::nan(""));
    point.set("line", zonal::RdLine(row));
    point.set("caption", caption);
    rows.set(static_cast<int>(table.size()), point);
    table.push_back(row);
  }
  val out = val::object();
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
}
