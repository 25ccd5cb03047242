// The page's way into the core: a small API for the page's script, built with the core into
// WebAssembly. The page holds one source picture and one result picture here, as the window's
// views do; the script moves bytes in and pixels out through buffers in the module's memory and
// shows what it is given. Every message, figure and number the page shows is made here.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "coding/rd_table.h"
#include "coding_bindings.h"
#include "filter/block_inspection.h"
#include "filter/dct.h"
#include "filter/pass.h"
#include "filter/progress_wrap.h"
#include "io/bmp.h"
#include "io/picture_header.h"
#include "methods/methods.h"
#include "page_state.h"
#include "picture/color.h"
#include "picture/error.h"
#include "picture/picture.h"
#include "quality/figures.h"

namespace {

using emscripten::val;
using namespace zonal::page;

// The zonal DCT's exact filter: the DCT and the zone in 8 × 8 blocks.
bool Exact() {
  return zonal::IsExactMethod(ThePage().method) && ThePage().blockSize == 8;
}

// Your own mask and the coders are of 8 × 8 blocks.
int MethodBlockSize() {
  const Page& page = ThePage();
  return page.method.rule == zonal::Rule::kMask ? 8 : page.blockSize;
}

const zonal::AreaAnalysis& Analysis() {
  Page& page = ThePage();
  const int n = MethodBlockSize();
  if (!page.analysis || page.analysis->transform() != page.method.transform ||
      page.analysis->blockSize() != n) {
    page.analysis.reset();
    page.analysis.emplace(page.source, page.method.transform, false, n);
  }
  return *page.analysis;
}

// Chooses the block size n of the methods; returns the error box's text ("" when none): the KLT
// short of blocks is refused in the core's words, and the size stays as it was. Your own mask
// (8 × 8) goes back to the rule it was started from.
std::string SetBlockSize(int n) {
  Page& page = ThePage();
  const int before = page.blockSize;
  return Reported([&] {
    zonal::CheckBlockSize(n);
    page.blockSize = n;
    if (n != 8 && page.method.rule == zonal::Rule::kMask) page.method.rule = page.beforeMask;
    try {
      if (!page.coder && !Exact()) Analysis();
    } catch (...) {
      page.blockSize = before;
      throw;
    }
  });
}

// The method's parameter: N (the slider) for the zone rule, K for the others.
std::int32_t Parameter(int n, int k) {
  return ThePage().method.rule == zonal::Rule::kZone ? n : k;
}

// Chooses the transform and the rule by their names ("dct", "zone", …); returns whether both are
// known (else nothing changes). A coder's name ("jpeg", "libjpeg", "allocation") in place of the
// transform chooses that coder, which works on the DCT's coefficients and takes no rule.
bool SetMethod(const std::string& transform, const std::string& rule) {
  Page& page = ThePage();
  // "mask" is a rule of the choosers only while your own mask is in use, and keeps it.
  const auto r = rule == "mask" ? std::optional(zonal::Rule::kMask) : zonal::ParseRule(rule);
  if (!r) return false;
  if (const auto coder = zonal::ParseCoder(transform)) {
    page.coder = coder;
    // A coder leaves your own mask: it keeps what its quantizer leaves.
    page.method = {zonal::Transform::kDct, *r == zonal::Rule::kMask ? page.beforeMask : *r};
    return true;
  }
  const auto t = zonal::ParseTransform(transform);
  if (!t) return false;
  page.coder.reset();
  page.method = {*t, *r};
  // The KLT short of blocks at the block size (169 blocks of 32 × 32 for 1,024 dimensions): the
  // method is taken at 8 × 8 instead, which BlockSize() tells the script.
  if (!Exact()) {
    try {
      Analysis();
    } catch (const zonal::TooFewBlocks&) {
      page.blockSize = 8;
    }
  }
  return true;
}

// The block size the methods are cut in now.
int BlockSize() {
  return ThePage().blockSize;
}

// Room for `bytes` bytes that the script fills (a file, or a decoded picture's RGBA).
std::uintptr_t InputBuffer(std::size_t bytes) {
  std::vector<std::uint8_t>& input = ThePage().input;
  input.assign(bytes, 0);
  return reinterpret_cast<std::uintptr_t>(input.data());
}

const char* TypeName(zonal::HeaderType type) {
  switch (type) {
    case zonal::HeaderType::kBmp:
      return "bmp";
    case zonal::HeaderType::kPng:
      return "png";
    case zonal::HeaderType::kJpeg:
      return "jpeg";
    case zonal::HeaderType::kGif:
      return "gif";
    case zonal::HeaderType::kWebp:
      return "webp";
  }
  return "";
}

// Opens the file in the input buffer, called `name`. A BMP is decoded here and becomes the source
// picture; any other type has its header checked and is left for the browser to decode, then
// SourceFromRgba. Returns {error, decode, type}: error is the box's text ("" when none), decode
// whether the browser must now decode the file.
val OpenFile(const std::string& name) {
  Page& page = ThePage();
  bool decode = false;
  std::string type;
  const std::string error = Reported([&] {
    const zonal::HeaderType kind = zonal::PictureType(name, page.input);
    type = TypeName(kind);
    if (kind == zonal::HeaderType::kBmp) {
      TakeSource(zonal::DecodeBmp(std::span<const std::uint8_t>(page.input)));
    } else {
      zonal::ReadHeaderSize(kind, page.input);
      decode = true;
    }
  });
  page.input.clear();
  page.input.shrink_to_fit();
  val out = val::object();
  out.set("error", error);
  out.set("decode", decode);
  out.set("type", type);
  return out;
}

// The browser's decoding of the file, as RGBA in the input buffer, composited over white into the
// source picture. Returns the error box's text, or "".
std::string SourceFromRgba(int width, int height) {
  Page& page = ThePage();
  const std::string error =
      Reported([&] { TakeSource(zonal::PictureFromRgba(page.input, width, height)); });
  page.input.clear();
  page.input.shrink_to_fit();
  return error;
}

std::uintptr_t SourcePixels() {
  return ViewPixels(ShownSource());
}
std::uintptr_t ResultPixels() {
  return ViewPixels(ThePage().result);
}
int SourceWidth() {
  return ShownSource().width();
}
int SourceHeight() {
  return ShownSource().height();
}

// The window's progress bar, stepped by the pass.
struct Bar : zonal::ProgressIndicator {
  int& position;
  explicit Bar(int& at) : position(at) {}
  void Step() override { position = zonal::WrapProgress(position + kBarStep, 0, kBarMax); }
};

// "Process": the pass at zone limit n (or, for a rule other than the zone, K = k coefficients a
// block); returns the progress bar's position after it, which moves by the pass's 50 steps.
int Process(int n, int k) {
  Page& page = ThePage();
  Bar bar(page.bar);
  if (Exact() && !page.coder) {
    zonal::RunPass(page.source, page.result, n, bar);
    return page.bar;
  }
  const std::vector<std::uint8_t> levels =
      page.coder ? CodedLevels()
      : page.method.rule == zonal::Rule::kMask
          ? Analysis().MaskResult(page.mask)
          : Analysis().Result(page.method.rule, Parameter(n, k));
  for (int y = 0; y < kView; ++y) {
    zonal::TColor* row = page.result.row(y);
    for (int x = 0; x < kView; ++x) row[x] = zonal::Grey(levels[std::size_t{kView} * y + x]);
  }
  for (int step = 0; step < zonal::kPassSteps; ++step) bar.Step();
  return page.bar;
}

int BarPosition() {
  return ThePage().bar;
}

// The block at (x0, y0) taken apart for zone limit n: every number the inspector shows, cells in
// [column][row] order flattened row by row (index row × 8 + column), and the text it copies.
val Inspect(int x0, int y0, int n, int k) {
  if (ThePage().coder) return InspectCoded(x0, y0);
  const zonal::Method method = ThePage().method;
  if (MethodBlockSize() != 8) {
    // Another block size: the block of that size holding (x0, y0).
    const int size = MethodBlockSize();
    const zonal::SizedBlockInspection b = zonal::InspectSizedBlock(
        Analysis(), x0 / size * size, y0 / size * size, method.rule, Parameter(n, k));
    val out = SizedInspectionFields(b);
    const std::string kept = std::to_string(b.keptCount);
    out.set("keptCaption", (method.rule == zonal::Rule::kZone ? "N = " + std::to_string(n)
                                                              : "K = " + std::to_string(k)) +
                               ": " + kept + " of " + std::to_string(size * size) + " kept");
    out.set("text", zonal::SizedBlockInspectionText(b));
    return out;
  }
  std::string text;
  zonal::BlockInspection b;
  if (Exact()) {
    b = zonal::InspectBlock(ThePage().source, x0, y0, n);
    text = zonal::BlockInspectionText(b);
  } else if (method.rule == zonal::Rule::kMask) {
    const zonal::MethodBlockInspection m =
        zonal::InspectMaskBlock(Analysis(), x0, y0, ThePage().mask);
    b = m.block;
    text = zonal::MethodBlockInspectionText(m);
  } else {
    const zonal::MethodBlockInspection m =
        zonal::InspectBlock(Analysis(), x0, y0, method.rule, Parameter(n, k));
    b = m.block;
    text = zonal::MethodBlockInspectionText(m);
  }
  val out = InspectionFields(b);
  const std::string kept = std::to_string(b.keptCount);
  out.set("keptCaption", method.rule == zonal::Rule::kMask
                             ? "K = " + kept + ": the mask's " + kept + " kept"
                             : (method.rule == zonal::Rule::kZone ? "N = " + std::to_string(b.n)
                                                                  : "K = " + std::to_string(k)) +
                                   ": " + kept + " of 64 kept");
  out.set("keptMask", MaskHex(KeptBits(b.kept)));
  out.set("text", text);
  return out;
}

// The basis pattern of coefficient [u][v]: cos((2x+1)uπ/16) · cos((2y+1)vπ/16), row by row; at
// another block size n, n × n values (cos((2x+1)uπ/2n) · cos((2y+1)vπ/2n) for the DCT).
val Basis(int u, int v) {
  val out = val::array();
  if (const int n = MethodBlockSize(); n != 8) {
    const bool dct = ThePage().method.transform == zonal::Transform::kDct;
    const zonal::SizedBasis& basis = Analysis().sizedBasis();
    double largest = 0;
    for (double value : basis.image(u, v)) largest = std::max(largest, std::abs(value));
    const double pi = std::acos(-1.0);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const double value = dct ? std::cos((2 * x + 1) * u * pi / (2.0 * n)) *
                                       std::cos((2 * y + 1) * v * pi / (2.0 * n))
                             : largest > 0 ? basis.at(u, v, x, y) / largest
                                           : 0.0;
        out.set(y * n + x, value);
      }
    }
    return out;
  }
  if (ThePage().method.transform == zonal::Transform::kDct) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        out.set(y * 8 + x, zonal::DctCos((2 * x + 1) * u) * zonal::DctCos((2 * y + 1) * v));
      }
    }
    return out;
  }
  // Another transform's basis image, over its largest magnitude.
  const zonal::Basis& basis = Analysis().basis();
  double largest = 0;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) largest = std::max(largest, std::abs(basis.at(u, v, x, y)));
  }
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      out.set(y * 8 + x, largest > 0 ? basis.at(u, v, x, y) / largest : 0.0);
    }
  }
  return out;
}

// "PSNR 28.31 dB, SSIM 0.7773, 10 of 64 coefficients kept".
std::string FiguresCaption(double psnr, std::optional<double> ssim, int kept) {
  char number[64];
  std::string text = "PSNR ";
  if (std::isinf(psnr)) {
    text += "∞ (no error)";
  } else {
    std::snprintf(number, sizeof number, "%.2f dB", psnr);
    text += number;
  }
  if (ssim) {
    std::snprintf(number, sizeof number, ", SSIM %.4f", *ssim);
    text += number;
  }
  const int n = MethodBlockSize();
  return text + ", " + std::to_string(kept) + " of " + std::to_string(n * n) + " coefficients kept";
}

std::string FiguresCaption(const zonal::MethodFigures& f) {
  return FiguresCaption(f.psnr, f.ssim, f.kept);
}

// A point of the quality curve: its parameter (N or K), figures, table line and caption.
val CurvePoint(int parameter, bool zone, int kept, double psnr, std::optional<double> ssim,
               const std::string& line) {
  val row = val::object();
  row.set("x", parameter);
  row.set("kept", kept);
  row.set("psnr", psnr);  // Infinity when the pass is exact
  row.set("ssim", ssim ? *ssim : std::nan(""));
  row.set("line", line);
  row.set("caption", (zone ? "N = " : "K = ") + std::to_string(parameter) + ": " +
                         FiguresCaption(psnr, ssim, kept));
  return row;
}

// The quality curve: the method's figures at every N from 0 to 14 (zone rule) or every K from 0 to
// 64 (other rules) for the source picture, and the text zonal-cli --sweep prints for them (with
// --transform and --select for a method other than the zonal DCT).
val Sweep() {
  Page& page = ThePage();
  if (page.coder) return CoderCurve();
  val rows = val::array();
  val out = val::object();
  // Your own mask has no N or K to sweep: the curve stays the one of the rule it was started
  // from, and the caption and the text give the mask's figures, as zonal-cli --select mask
  // --mask HEX --report prints them.
  const bool mask = page.method.rule == zonal::Rule::kMask;
  std::string maskText;
  if (mask) {
    const zonal::MethodFigures f = Analysis().MaskFigures(page.mask);
    out.set("maskCaption", "Mask " + MaskHex(page.mask) + ": " + FiguresCaption(f));
    maskText = zonal::MethodTable({&f, 1});
  }
  const zonal::Method method{page.method.transform, mask ? page.beforeMask : page.method.rule};
  out.set("zone", method.rule == zonal::Rule::kZone);
  if (zonal::IsExactMethod(method)) {
    const std::vector<zonal::ZoneFigures> figures = zonal::AreaSweep(ThePage().source);
    for (std::size_t i = 0; i < figures.size(); ++i) {
      const zonal::ZoneFigures& f = figures[i];
      rows.set(static_cast<int>(i), CurvePoint(static_cast<int>(f.zone), true, f.kept, f.psnr,
                                               f.ssim, zonal::FiguresLine(f)));
    }
    out.set("rows", rows);
    out.set("text", mask ? maskText : zonal::FiguresTable(figures));
    return out;
  }
  const std::vector<zonal::MethodFigures> figures = Analysis().Sweep(method.rule);
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const zonal::MethodFigures& f = figures[i];
    const int parameter = f.zone ? static_cast<int>(*f.zone) : f.kept;
    rows.set(static_cast<int>(i), CurvePoint(parameter, f.zone.has_value(), f.kept, f.psnr, f.ssim,
                                             zonal::MethodFiguresLine(f)));
  }
  out.set("rows", rows);
  out.set("text", mask ? maskText : zonal::MethodTable(figures));
  return out;
}

// "10 of 64 coefficients kept", for the slider's spoken value.
std::string KeptText(int n) {
  const int size = MethodBlockSize();
  if (size == 8) return std::to_string(zonal::KeptCoefficients(n)) + " of 64 coefficients kept";
  return std::to_string(zonal::SizedBasis::Fixed(zonal::Transform::kDct, size).ZoneKept(n)) +
         " of " + std::to_string(size * size) + " coefficients kept";
}

// The window's message for a file that cannot be read at all.
std::string CannotOpenMessage(const std::string& name, const std::string& reason) {
  std::string text = reason;
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return BoxText("Cannot open file \"" + name + "\". " + text);
}

// What the page says when the browser cannot decode a file whose header was sound.
std::string DecodeFailedMessage(const std::string& type) {
  const std::string name = type == "png"    ? "PNG"
                           : type == "jpeg" ? "JPEG"
                           : type == "gif"  ? "GIF"
                           : type == "webp" ? "WebP"
                                            : "Picture";
  return BoxText(name + " image is not valid: the browser cannot decode it");
}

}  // namespace

EMSCRIPTEN_BINDINGS(zonal_page) {
  emscripten::function("inputBuffer", &InputBuffer);
  emscripten::function("openFile", &OpenFile);
  emscripten::function("sourceFromRgba", &SourceFromRgba);
  emscripten::function("sourcePixels", &SourcePixels);
  emscripten::function("resultPixels", &ResultPixels);
  emscripten::function("sourceWidth", &SourceWidth);
  emscripten::function("sourceHeight", &SourceHeight);
  emscripten::function("process", &Process);
  emscripten::function("barPosition", &BarPosition);
  emscripten::function("inspect", &Inspect);
  emscripten::function("basis", &Basis);
  emscripten::function("sweep", &Sweep);
  emscripten::function("keptText", &KeptText);
  emscripten::function("cannotOpenMessage", &CannotOpenMessage);
  emscripten::function("decodeFailedMessage", &DecodeFailedMessage);
  emscripten::function("setMethod", &SetMethod);
  emscripten::function("setBlockSize", &SetBlockSize);
  emscripten::function("blockSize", &BlockSize);
}
