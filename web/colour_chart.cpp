// The page's Colour chart, as the desktop's Colour window draws it: PSNR against bits per pixel
// for one coder at Q = 1 … 100, a curve for each chroma sampling, the chosen quality and sampling
// marked. The rate axis ends just past the curves' rates at Q = 95, or past the marked point when
// that lies further; an infinite PSNR is drawn at the top and labelled "∞". The rows come from
// colour_view.h; the script only lays out what it is given (web/app/chart.js).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "colour/colour_chart_scale.h"
#include "colour_view.h"

namespace zonal::page::colour {
namespace {

using emscripten::val;

// The desktop's colours: 4:4:4 blue, 4:2:2 green, 4:2:0 orange.
constexpr const char* kColours[] = {"#1f5fbf", "#2a9d3c", "#d06010"};

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Axis {
  double low = 0;
  double high = 1;
  double At(double value) const { return (value - low) / (high - low); }
};

val Tick(const Axis& axis, double value, const std::string& label) {
  val tick = val::object();
  tick.set("at", axis.At(value));
  tick.set("label", label);
  return tick;
}

// [bits per pixel, PSNR (∞ for none), place across, place up].
val Point(const Axis& x, const Axis& y, const zonal::ColourRow& row, double top) {
  val point = val::array();
  point.call<void>("push", row.bitsPerPixel);
  point.call<void>("push", row.psnr);
  point.call<void>("push", x.At(row.bitsPerPixel));
  point.call<void>("push", y.At(std::isinf(row.psnr) ? top : row.psnr));
  return point;
}

// The chart for `request` ({coder, quality, subsampling}), in the form chart.js draws: title,
// axes' titles and ticks, a series per sampling, the ∞ points, and the marked point.
val ColourChart(const val& request) {
  const zonal::ColourSettings settings = ReadSettings(request);
  const zonal::ColourRow& marked = Row(settings);
  const std::array<std::vector<zonal::ColourRow>, 3>& curves = Curves(settings.coder);

  const zonal::ColourChartScale scale = zonal::ScaleColourChart(curves, marked);
  const double end = scale.rateEnd;
  const double step = scale.rateStep;
  const double top = scale.psnrTop;
  const double bottom = scale.psnrBottom;

  const Axis x{0, end};
  const Axis y{bottom, top};
  val xTicks = val::array();
  for (int i = 0; i * step <= end + 1e-9; ++i) {
    xTicks.call<void>("push", Tick(x, i * step, Format("%.1f", i * step)));
  }
  val yTicks = val::array();
  for (double v = bottom; v <= top + 1e-9; v += 5) {
    yTicks.call<void>("push", Tick(y, v, Format("%.0f", v)));
  }

  val series = val::array();
  val edge = val::array();
  val marks = val::array();
  for (std::size_t i = 0; i < curves.size(); ++i) {
    const zonal::Subsampling s = zonal::kSubsamplings[i];
    val one = val::object();
    one.set("id", std::string(zonal::SubsamplingName(s)));
    one.set("name", SamplingLabel(s));
    one.set("colour", std::string(kColours[i]));
    one.set("width", s == settings.subsampling ? 3.0 : 1.5);
    one.set("dash", std::string());
    one.set("pointsShown", false);
    val points = val::array();
    for (const zonal::ColourRow& row : curves[i]) {
      points.call<void>("push", Point(x, y, row, top));
      if (std::isinf(row.psnr) && row.bitsPerPixel <= end) {
        val point = val::object();
        point.set("x", x.At(row.bitsPerPixel));
        point.set("y", 1.0);
        point.set("label", std::string("∞"));
        edge.call<void>("push", point);
      }
    }
    one.set("points", points);
    series.call<void>("push", one);
  }
  marks.call<void>("push", Point(x, y, marked, top));

  val out = val::object();
  out.set("title",
          "Q = " + std::to_string(marked.quality) + ", " + SamplingLabel(marked.subsampling) +
              ": " + Format("%.3f", marked.bitsPerPixel) + " bits per pixel, PSNR " +
              (std::isinf(marked.psnr) ? std::string("∞") : Format("%.2f dB", marked.psnr)));
  out.set("xTitle", std::string("Bits per pixel"));
  out.set("xTicks", xTicks);
  out.set("xMinor", val::array());
  out.set("yTitle", std::string("PSNR (dB, RGB)"));
  out.set("yTicks", yTicks);
  out.set("series", series);
  out.set("edge", edge);
  out.set("marks", marks);
  out.set("mask", val::null());
  out.set("marker", val::null());
  out.set("legend", std::string("bottom-right"));
  return out;
}

}  // namespace
}  // namespace zonal::page::colour

EMSCRIPTEN_BINDINGS(zonal_colour_chart) {
  emscripten::function("colourChart", &zonal::page::colour::ColourChart);
}
