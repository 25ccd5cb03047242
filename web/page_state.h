// What the page holds between calls from its script: one source picture, one result picture and
// the choices that make the result, shared by the binding files (one per part of the page).
#pragma once

#include <emscripten/val.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "coding/coders.h"
#include "filter/block_inspection.h"
#include "filter/pass.h"
#include "methods/methods.h"
#include "picture/error.h"
#include "picture/picture.h"

namespace zonal::page {

constexpr int kView = zonal::kPassArea;
// The window's progress bar: 0 … 800, 16 a step, so one pass of 50 steps fills it exactly.
constexpr int kBarMax = 800;
constexpr int kBarStep = 16;

struct Page {
  // What every pass reads: the picture as loaded, or with "Luma" the luma of its part in the
  // 400 × 400 area (ToLuma, as zonal-cli --channel luma reads it; the passes read no further).
  // Empty until a picture is loaded: the pass then reads white.
  zonal::Picture source;
  // With "Luma", the picture as loaded, which the source view still shows; empty otherwise.
  zonal::Picture colour;
  bool luma = false;
  // Counts the changes of `source`: what is worked out from it elsewhere is made again when it
  // has moved on.
  std::uint64_t version = 0;
  zonal::Picture result{kView, kView, zonal::kWhite};
  std::vector<std::uint8_t> input;   // a file's bytes, or a decoded picture's RGBA
  std::vector<std::uint8_t> view;    // 400 × 400 RGBA, handed to the script
  std::vector<std::uint8_t> output;  // a file made for the script to download (a JPEG)
  int bar = 0;
  zonal::Method method;  // the zonal DCT unless the page's choosers say otherwise
  // The block size n of the methods (2 … 32; 8 at first): "Process", the inspector, the curve and
  // Compare take the source apart in n × n blocks. The coders and your own mask stay 8 × 8.
  int blockSize = 8;
  // The source's blocks taken apart by the method's transform at the block size, made when a
  // method other than the zonal DCT first needs it, and dropped with the picture.
  std::optional<zonal::AreaAnalysis> analysis;
  // A coder chosen instead of a method (the choosers list the coders after the transforms), with
  // the quality Q of jpeg and libjpeg and the budget B of allocation, as the desktop starts them.
  std::optional<zonal::Coder> coder;
  int quality = zonal::kDefaultQuality;
  int budget = 64;
  // The source's area and its blocks' exact coefficients, for the coders and "Save as JPEG": made
  // when first needed, and dropped with the picture.
  std::optional<zonal::CodingAnalysis> coding;
  // Your own mask (the rule kMask): bit v·8 + u keeps (u, v) in every block. `beforeMask` is the
  // rule it was started from, which "Reset to zone N" goes back to.
  std::uint64_t mask = 0;
  zonal::Rule beforeMask = zonal::Rule::kZone;
};

Page& ThePage();

// A new picture as loaded (read as its luma while "Luma" is on); the result view turns white
// again, as in the window, and everything worked out from the old source goes.
void TakeSource(zonal::Picture picture);
// "Luma" on or off: the passes read the loaded picture's luma or its red component from now on.
void SetLuma(bool luma);
// The picture the source view shows: the picture as loaded.
const zonal::Picture& ShownSource();

// The text of the window's error box: the message with a capital first letter, and a period when
// its last character sorts above "." (as the desktop's error box adds it).
std::string BoxText(std::string message);

// Runs `work`; returns "" when it ran to its end, else the error box's text for what it threw.
template <class Work>
std::string Reported(Work work) {
  try {
    work();
    return "";
  } catch (const std::bad_alloc&) {
    return BoxText(zonal::SystemError(ENOMEM).what());
  } catch (const std::exception& error) {
    return BoxText(error.what());
  }
}

// A view's 400 × 400 pixels as RGBA in the page's view buffer: the picture from its top-left
// corner, cut off at the view's edges, and transparent where it does not reach (the page's
// background shows there). Returns the buffer's address for the script.
std::uintptr_t ViewPixels(const zonal::Picture& picture);

// A block's kept coefficients as a mask, bit v·8 + u for (u, v).
std::uint64_t KeptBits(const std::array<std::array<bool, 8>, 8>& kept);
// The mask as zonal-cli's --mask takes it: 16 hexadecimal digits.
std::string MaskHex(std::uint64_t mask);

// What the inspector shows of any block, for the script: x0, y0, n, keptCount; the source and
// result levels, the coefficients (and as the cells write them, one decimal) and which are kept,
// each as 64 cells in [column][row] order flattened row by row (index row × 8 + column); and the
// figures' lines (energy, mse, psnr). The caller adds keptCaption and text.
emscripten::val InspectionFields(const zonal::BlockInspection& b);
// The same for a block of any size n: each as n² cells, index row × n + column; and its size.
emscripten::val SizedInspectionFields(const zonal::SizedBlockInspection& b);

}  // namespace zonal::page
