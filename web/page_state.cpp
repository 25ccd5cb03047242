/*
 * Keeps the one page state that the script's calls share, and turns its pictures, masks and
 * inspected blocks into values the script can show. TakeSource and SetLuma keep source, colour and
 * the luma flag in step: first they make what may fail, then they move the pictures, and last they
 * drop the analyses worked out from the old source. The rest only formats: pixels go through one
 * shared buffer, and a block's cells go out row by row.
 */
#include "page_state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "picture/color.h"

namespace zonal::page {

Page& ThePage() {
  // Built on the first call and kept until the program ends, so references to it stay good between
  // calls.
  static Page page;
  return page;
}

namespace {

// The source changed: what was worked out from it goes.
void SourceChanged(Page& page) {
  page.analysis.reset();
  page.coding.reset();
  ++page.version;
}

}  // namespace

void TakeSource(zonal::Picture picture) {
  Page& page = ThePage();
  zonal::Picture white(kView, kView, zonal::kWhite);
  // Everything new is made before anything is replaced: a picture too large to copy leaves the
  // page as it was.
  if (page.luma) {
    // Must come before the move below, which empties `picture`.
    zonal::Picture grey = zonal::CornerLuma(picture, kView);
    page.colour = std::move(picture);
    page.source = std::move(grey);
  } else {
    page.source = std::move(picture);
  }
  page.result = std::move(white);
  SourceChanged(page);
}

void SetLuma(bool luma) {
  Page& page = ThePage();
  // More than a shortcut: a second "on" would put the grey picture over the loaded one in
  // `colour`, and a second "off" would move an empty picture into `source`.
  if (luma == page.luma) return;
  if (luma) {
    // If this throws, neither picture nor the flag has changed. Unlike TakeSource, the old result
    // stays in its view.
    zonal::Picture grey = zonal::CornerLuma(page.source, kView);
    page.colour = std::move(page.source);
    page.source = std::move(grey);
  } else {
    page.source = std::move(page.colour);
    page.colour = zonal::Picture();
  }
  page.luma = luma;
  SourceChanged(page);
}

const zonal::Picture& ShownSource() {
  const Page& page = ThePage();
  return page.luma ? page.colour : page.source;
}

std::string BoxText(std::string message) {
  if (!message.empty() && message.front() >= 'a' && message.front() <= 'z') {
    message.front() = static_cast<char>(message.front() - 'a' + 'A');
  }
  // The cast makes the bytes of a UTF-8 character count as above "."; as signed chars they would
  // be negative and get no period. A message ending in "!" or ")" sorts below "." and stays as it
  // is.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::uintptr_t ViewPixels(const zonal::Picture& picture) {
  std::vector<std::uint8_t>& view = ThePage().view;
  // Alpha 0 everywhere first, so what the picture does not cover stays transparent. The next call
  // overwrites these pixels, so the script must use them before it.
  view.assign(std::size_t{kView} * kView * 4, 0);
  const int width = std::min(picture.width(), kView);
  const int height = std::min(picture.height(), kView);
  for (int y = 0; y < height; ++y) {
    const zonal::TColor* row = picture.row(y);
    // Rows are a view's width apart, not the picture's: a picture 100 wide fills 400 of each row's
    // 1600 bytes.
    std::uint8_t* out = view.data() + std::size_t{4} * kView * y;
    for (int x = 0; x < width; ++x, out += 4) {
      out[0] = zonal::RedOf(row[x]);
      out[1] = zonal::GreenOf(row[x]);
      out[2] = zonal::BlueOf(row[x]);
      out[3] = 255;
    }
  }
  return reinterpret_cast<std::uintptr_t>(view.data());
}

std::uint64_t KeptBits(const std::array<std::array<bool, 8>, 8>& kept) {
  std::uint64_t bits = 0;
  for (int u = 0; u < 8; ++u) {
    for (int v = 0; v < 8; ++v) {
      // The one must be 64 bits wide, as shifts reach 63. For example, u = 3, v = 2 sets bit 19,
      // the same bit ToggleMaskCell flips.
      if (kept[u][v]) bits |= std::uint64_t{1} << (v * 8 + u);
    }
  }
  return bits;
}

std::string MaskHex(std::uint64_t mask) {
  // 16 digits and the closing zero. The leading zeros matter: ToggleMaskCell refuses a mask of any
  // other length.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(mask));
  return hex;
}

namespace {

// One decimal as the inspector's cells show a coefficient, with no "-0.0".
std::string OneDecimal(double value) {
  // -0.04 would print as "-0.0"; from 0.05 up the format rounds to at least 0.1, so no other value
  // is altered.
  if (std::abs(value) < 0.05) return "0.0";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

std::string TwoDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

}  // namespace

emscripten::val InspectionFields(const zonal::BlockInspection& b) {
  using emscripten::val;
  val source = val::array(), result = val::array(), coefficients = val::array(),
      coefficientTexts = val::array(), kept = val::array();
  for (int row = 0; row < 8; ++row) {
    for (int column = 0; column < 8; ++column) {
      // The arrays are indexed column first, the cells row first: cell 10 is row 1, column 2, read
      // from [2][1]. For coefficients this index is also the mask's bit number, v·8 + u.
      const int at = row * 8 + column;
      source.set(at, int{b.source[column][row]});
      result.set(at, int{b.result[column][row]});
      coefficients.set(at, b.coefficients[column][row]);
      coefficientTexts.set(at, OneDecimal(b.coefficients[column][row]));
      kept.set(at, b.kept[column][row]);
    }
  }
  val out = val::object();
  out.set("x0", b.x0);
  out.set("y0", b.y0);
  out.set("size", 8);
  out.set("n", static_cast<int>(b.n));
  out.set("keptCount", b.keptCount);
  out.set("source", source);
  out.set("result", result);
  out.set("coefficients", coefficients);
  out.set("coefficientTexts", coefficientTexts);
  out.set("kept", kept);
  out.set("energy", "Energy kept: " + TwoDecimals(b.energyKeptPercent) + " %");
  out.set("mse", "MSE: " + TwoDecimals(b.mse));
  // An infinite PSNR would otherwise be printed as "inf dB".
  out.set("psnr", std::isinf(b.psnr) ? std::string("PSNR: ∞ (no error)")
                                     : "PSNR: " + TwoDecimals(b.psnr) + " dB");
  return out;
}

emscripten::val SizedInspectionFields(const zonal::SizedBlockInspection& b) {
  using emscripten::val;
  val source = val::array(), result = val::array(), coefficients = val::array(),
      coefficientTexts = val::array(), kept = val::array();
  const int n = b.size;
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      const int at = row * n + column;
      const auto pixel = static_cast<std::size_t>(row * n + column);        // y·n + x
      // Pixels lie row by row but coefficients column by column: with n = 16, row 1, column 2 is
      // pixel 18 and coefficient 33. Swapping the two indices would show the block transposed.
      const auto coefficient = static_cast<std::size_t>(column * n + row);  // u·n + v
      source.set(at, int{b.source[pixel]});
      result.set(at, int{b.result[pixel]});
      coefficients.set(at, b.coefficients[coefficient]);
      coefficientTexts.set(at, OneDecimal(b.coefficients[coefficient]));
      kept.set(at, static_cast<bool>(b.kept[coefficient]));
    }
  }
  val out = val::object();
  out.set("x0", b.x0);
  out.set("y0", b.y0);
  out.set("size", n);
  // In the script's object "n" is the method's parameter, while the local n, the block's side,
  // goes out as "size".
  out.set("n", static_cast<int>(b.parameter));
  out.set("keptCount", b.keptCount);
  out.set("source", source);
  out.set("result", result);
  out.set("coefficients", coefficients);
  out.set("coefficientTexts", coefficientTexts);
  out.set("kept", kept);
  out.set("energy", "Energy kept: " + TwoDecimals(b.energyKeptPercent) + " %");
  out.set("mse", "MSE: " + TwoDecimals(b.mse));
  out.set("psnr", std::isinf(b.psnr) ? std::string("PSNR: ∞ (no error)")
                                     : "PSNR: " + TwoDecimals(b.psnr) + " dB");
  return out;
}

}  // namespace zonal::page
