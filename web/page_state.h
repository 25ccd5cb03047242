// What the page holds between calls from its script: one source picture, one result picture and
// the choices that make the result, shared by the binding files (one per part of the page).
#pragma once

#include <cerrno>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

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
  zonal::Picture source;  // empty until a picture is loaded: the pass then reads white
  zonal::Picture result{kView, kView, zonal::kWhite};
  std::vector<std::uint8_t> input;  // a file's bytes, or a decoded picture's RGBA
  std::vector<std::uint8_t> view;   // 400 × 400 RGBA, handed to the script
  int bar = 0;
  zonal::Method method;  // the zonal DCT unless the page's choosers say otherwise
  // The source's blocks taken apart by the method's transform, made when a method other than the
  // zonal DCT first needs it, and dropped with the picture.
  std::optional<zonal::AreaAnalysis> analysis;
};

Page& ThePage();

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

}  // namespace zonal::page
