// Two choices that apply to every pass of the page: your own mask, made by clicking coefficients
// in the inspector as on the desktop (the rule `mask`, one set of coefficients kept in every
// block, as zonal-cli --select mask --mask HEX keeps them), and "Luma", which makes every pass
// read the picture's luma instead of its red component (zonal-cli --channel luma).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "methods/methods.h"
#include "page_state.h"

namespace zonal::page {
namespace {

using emscripten::val;

// Where your own mask stands: {active, mask (16 hexadecimal digits), transform, rule (the rule
// chooser's value: "mask" while it is in use)}.
val MaskState() {
  const Page& page = ThePage();
  const bool active = page.method.rule == zonal::Rule::kMask && !page.coder;
  val out = val::object();
  out.set("active", active);
  out.set("mask", MaskHex(page.mask));
  out.set("transform", std::string(zonal::TransformName(page.method.transform)));
  out.set("rule", std::string(zonal::RuleName(page.method.rule)));
  return out;
}

// A click on coefficient (u, v): takes it out of your own mask or puts it in. Outside the mask
// rule the mask starts as `kept` (16 hexadecimal digits: what the inspected block keeps now, the
// inspector's keptMask), and the rule it replaces is remembered. Nothing changes while a coder is
// chosen (it keeps what its quantizer leaves), or for a cell or a mask that is not one. Returns
// MaskState().
val ToggleMaskCell(const std::string& kept, int u, int v) {
  Page& page = ThePage();
  if (page.coder || u < 0 || u > 7 || v < 0 || v > 7) return MaskState();
  if (page.method.rule != zonal::Rule::kMask) {
    std::uint64_t start = 0;
    const char* end = kept.data() + kept.size();
    const auto parsed = std::from_chars(kept.data(), end, start, 16);
    if (kept.size() != 16 || parsed.ec != std::errc() || parsed.ptr != end) return MaskState();
    page.mask = start;
    page.beforeMask = page.method.rule;
    page.method.rule = zonal::Rule::kMask;
  }
  page.mask ^= std::uint64_t{1} << (v * 8 + u);
  return MaskState();
}

// "Reset to zone N": back to the rule the mask was started from, on the transform chosen now.
val ResetMask() {
  Page& page = ThePage();
  if (page.method.rule == zonal::Rule::kMask) page.method.rule = page.beforeMask;
  return MaskState();
}

// "Luma" on or off. Returns the error box's text ("" when none): the luma of a very large
// picture may not fit beside it, and then nothing changes.
std::string SetLumaChannel(bool luma) {
  return Reported([&] { SetLuma(luma); });
}

}  // namespace
}  // namespace zonal::page

EMSCRIPTEN_BINDINGS(zonal_mask_luma) {
  emscripten::function("maskState", &zonal::page::MaskState);
  emscripten::function("toggleMaskCell", &zonal::page::ToggleMaskCell);
  emscripten::function("resetMask", &zonal::page::ResetMask);
  emscripten::function("setLuma", &zonal::page::SetLumaChannel);
}
