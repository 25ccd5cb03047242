// The page's Colour view, as the desktop's Colour window: the area in colour beside the chosen
// coder's colour result, the three planes at their coded size, the figures, "Copy" (zonal-cli
// --rd --colour's text) and "Save as JPEG" (zonal-cli --colour's file, byte for byte: the same
// core, with libjpeg-turbo built from the desktop's source). Pixels go to the script as RGBA in
// buffers of this file's own, valid until the next call.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "coding/coders.h"
#include "colour_view.h"
#include "page_state.h"

namespace zonal::page::colour {
namespace {

using emscripten::val;

struct ColourData {
  std::uint64_t version = 0;  // the page's source version the area was read at
  std::optional<zonal::ColourAnalysis> analysis;
  std::optional<zonal::ColourSettings> codedFor;
  zonal::ColourCoded coded;
  zonal::ColourRow row;
  // Each coder's curves, kSubsamplings' order, made one by one; `made` counts those made.
  std::array<std::array<std::vector<zonal::ColourRow>, 3>, 2> curves;
  std::array<std::size_t, 2> made{};
  std::optional<std::string> text;
  // The pixels handed to the script: the area, the result and the three planes.
  std::array<std::vector<std::uint8_t>, 5> pixels;
};

bool SameArea(const zonal::RgbArea& a, const zonal::RgbArea& b) {
  return a.width == b.width && a.height == b.height && a.channels == b.channels;
}

ColourData& Data() {
  static ColourData data;
  const Page& page = ThePage();
  if (!data.analysis || data.version != page.version) {
    // "Luma" changes the page's version but not the picture as loaded: what was worked out from
    // the same colours stays.
    zonal::RgbArea area = zonal::ReadColourArea(ShownSource(), false);
    if (!data.analysis || !SameArea(area, data.analysis->area())) {
      data = ColourData();
      data.analysis.emplace(std::move(area));
    }
    data.version = page.version;
  }
  return data;
}

bool SameSettings(const zonal::ColourSettings& a, const zonal::ColourSettings& b) {
  return a.coder == b.coder && a.quality == b.quality && a.subsampling == b.subsampling;
}

std::size_t CoderIndex(zonal::Coder coder) {
  return coder == zonal::Coder::kLibjpeg ? 1 : 0;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Psnr(double psnr) {
  return std::isinf(psnr) ? std::string("∞") : Format("%.2f dB", psnr);
}

// A picture for the script: {pixels, width, height}, its RGBA in buffer `slot`.
val Rgba(std::size_t slot, int width, int height, auto colour) {
  std::vector<std::uint8_t>& out = Data().pixels[slot];
  out.resize(std::size_t{4} * static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, i += 4) {
      const std::array<std::uint8_t, 3> rgb = colour(static_cast<std::size_t>(y) * width + x);
      out[i] = rgb[0];
      out[i + 1] = rgb[1];
      out[i + 2] = rgb[2];
      out[i + 3] = 255;
    }
  }
  val picture = val::object();
  picture.set("pixels", reinterpret_cast<std::uintptr_t>(out.data()));
  picture.set("width", width);
  picture.set("height", height);
  return picture;
}

val AreaPixels(std::size_t slot, const zonal::RgbArea& area) {
  return Rgba(slot, area.width, area.height, [&](std::size_t i) {
    return std::array<std::uint8_t, 3>{area.channels[0][i], area.channels[1][i],
                                       area.channels[2][i]};
  });
}

val PlanePixels(std::size_t slot, const zonal::GreyArea& plane) {
  return Rgba(slot, plane.width, plane.height, [&](std::size_t i) {
    const std::uint8_t level = plane.levels[i];
    return std::array<std::uint8_t, 3>{level, level, level};
  });
}

// Everything the view shows for `request` ({coder, quality, subsampling}): {error, source,
// result, planes (each with its caption), caption (the result's), figures (lines of text),
// line (the row as zonal-cli prints it), note (for a grey picture, else "")}.
val ColourView(const val& request) {
  const zonal::ColourSettings settings = ReadSettings(request);
  val out = val::object();
  const std::string error = Reported([&] {
    const zonal::ColourCoded& coded = Coded(settings);
    const zonal::ColourRow& row = Row(settings);
    out.set("source", AreaPixels(0, Analysis().area()));
    out.set("result", AreaPixels(1, coded.rebuilt));
    val planes = val::array();
    static constexpr const char* kNames[] = {"Y", "Cb", "Cr"};
    for (int c = 0; c < 3; ++c) {
      const zonal::GreyArea& plane = coded.planes.plane(c);
      val shown = PlanePixels(2 + static_cast<std::size_t>(c), plane);
      shown.set("caption", std::string(kNames[c]) + ": " + std::to_string(plane.width) + " × " +
                               std::to_string(plane.height));
      planes.set(c, shown);
    }
    out.set("planes", planes);
    const std::string name(zonal::CoderName(settings.coder));
    const std::string sampling = SamplingLabel(settings.subsampling);
    out.set("caption", name + " at Q = " + std::to_string(settings.quality) + ", " + sampling +
                           ", as rebuilt");
    val figures = val::array();
    figures.set(0, name + ", Q = " + std::to_string(row.quality) + ", " + sampling + ": " +
                       std::to_string(row.bytes) + " bytes, " + Format("%.4f", row.bitsPerPixel) +
                       " bits per pixel");
    figures.set(1, "MSE " + Format("%.4f", row.mse) + " over red, green and blue, PSNR " +
                       Psnr(row.psnr) + ", SSIM " +
                       (row.ssim ? Format("%.4f", *row.ssim) : std::string("-")));
    figures.set(2, "PSNR of Y alone: " + Psnr(row.psnrY));
    out.set("figures", figures);
    out.set("line", zonal::ColourLine(row));
    out.set("note", Analysis().grey()
                        ? std::string("This picture has no colour: its red, green and blue are "
                                      "equal everywhere, so Cb and Cr are 128 throughout and only "
                                      "Y carries the picture. It is coded all the same, as three "
                                      "grey planes.")
                        : std::string());
  });
  out.set("error", error);
  return out;
}

// Makes the next of the chosen coder's curves not yet made ({coder}); returns whether one is still
// to make. The script makes them one task at a time, so that the page answers in between.
val ColourCurveStep(const val& request) {
  bool more = false;
  const std::string error = Reported([&] { more = MakeCurve(ReadSettings(request).coder); });
  val out = val::object();
  out.set("error", error);
  out.set("more", more);
  return out;
}

// "Copy": every row of zonal-cli --rd --colour for the picture ({error, text}).
val ColourText() {
  std::string text;
  const std::string error = Reported([&] {
    ColourData& data = Data();
    if (!data.text) data.text = zonal::ColourTableText(data.analysis->RdTable(false));
    text = *data.text;
  });
  val out = val::object();
  out.set("error", error);
  out.set("text", text);
  return out;
}

// "Save as JPEG": the file of `request`'s coding, called `name`: {error, address, size, told},
// the bytes at address in the module's memory until the next call; told what the desktop tells.
val ColourFile(const std::string& name, const val& request) {
  const zonal::ColourSettings settings = ReadSettings(request);
  Page& page = ThePage();
  std::string told;
  const std::string error = Reported([&] {
    page.output.clear();
    const zonal::ColourCoded& coded = Coded(settings);
    page.output = coded.file;
    told = name + ": " + std::to_string(coded.file.size()) + " bytes, " +
           Format("%.3f", Row(settings).bitsPerPixel) + " bits per pixel (" +
           std::string(zonal::CoderName(settings.coder)) + ", quality " +
           std::to_string(settings.quality) + ", " + SamplingLabel(settings.subsampling) + ")";
  });
  val out = val::object();
  out.set("error", error);
  out.set("address", reinterpret_cast<std::uintptr_t>(page.output.data()));
  out.set("size", static_cast<double>(page.output.size()));
  out.set("told", error.empty() ? told : std::string());
  return out;
}

}  // namespace

const zonal::ColourAnalysis& Analysis() {
  return *Data().analysis;
}

zonal::ColourSettings ReadSettings(const val& request) {
  zonal::ColourSettings settings;
  if (request.isUndefined() || request.isNull()) return settings;
  if (request["coder"].isString() && request["coder"].as<std::string>() == "libjpeg") {
    settings.coder = zonal::Coder::kLibjpeg;
  }
  if (request["quality"].isNumber()) {
    const double quality = request["quality"].as<double>();
    if (std::isfinite(quality)) {
      settings.quality = static_cast<int>(
          std::clamp(std::round(quality), double(zonal::kMinQuality), double(zonal::kMaxQuality)));
    }
  }
  if (request["subsampling"].isString()) {
    if (const auto s = zonal::ParseSubsampling(request["subsampling"].as<std::string>())) {
      settings.subsampling = *s;
    }
  }
  return settings;
}

const zonal::ColourCoded& Coded(const zonal::ColourSettings& settings) {
  ColourData& data = Data();
  if (!data.codedFor || !SameSettings(*data.codedFor, settings)) {
    data.codedFor.reset();
    data.coded = data.analysis->Code(settings);
    data.row = data.analysis->Measure(data.coded);
    data.codedFor = settings;
  }
  return data.coded;
}

const zonal::ColourRow& Row(const zonal::ColourSettings& settings) {
  Coded(settings);
  return Data().row;
}

bool MakeCurve(zonal::Coder coder) {
  ColourData& data = Data();
  std::size_t& made = data.made[CoderIndex(coder)];
  if (made == zonal::kSubsamplings.size()) return false;
  data.curves[CoderIndex(coder)][made] =
      data.analysis->Curve(coder, zonal::kSubsamplings[made], false, false);
  ++made;
  return made < zonal::kSubsamplings.size();
}

const std::array<std::vector<zonal::ColourRow>, 3>& Curves(zonal::Coder coder) {
  while (MakeCurve(coder)) {
  }
  return Data().curves[CoderIndex(coder)];
}

std::string SamplingLabel(zonal::Subsampling subsampling) {
  const std::string_view name = zonal::SubsamplingName(subsampling);
  return std::string{name[0], ':', name[1], ':', name[2]};
}

}  // namespace zonal::page::colour

EMSCRIPTEN_BINDINGS(zonal_colour) {
  emscripten::function("colourView", &zonal::page::colour::ColourView);
  emscripten::function("colourText", &zonal::page::colour::ColourText);
  emscripten::function("colourCurveStep", &zonal::page::colour::ColourCurveStep);
  emscripten::function("colourFile", &zonal::page::colour::ColourFile);
}
