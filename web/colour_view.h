// What the page's Colour view works out from the picture as loaded (colour_bindings.cpp), shared
// with its chart (colour_chart.cpp): the colour area zonal-cli --colour reads, the chosen coding
// and each coder's rate curves, kept until the picture changes (not when "Luma" is switched: the
// Colour view reads red, green and blue all the same).
#pragma once

#include <emscripten/val.h>

#include <array>
#include <string>
#include <vector>

#include "colour/colour_coders.h"

namespace zonal::page::colour {

// The colour area of the picture as loaded: its top-left 400 × 400, white where it doesn't reach.
const zonal::ColourAnalysis& Analysis();

// What the script asks for ({coder, quality, subsampling}: "jpeg" or "libjpeg", 1 … 100, "444",
// "422" or "420"), brought into range; jpeg, 75, 4:2:0 for anything it doesn't name.
zonal::ColourSettings ReadSettings(const emscripten::val& request);

// The chosen coding and its row of zonal-cli --rd --colour's table: made again when the settings
// or the picture change.
const zonal::ColourCoded& Coded(const zonal::ColourSettings& settings);
const zonal::ColourRow& Row(const zonal::ColourSettings& settings);

// A coder's rows at Q = 1 … 100 for each sampling, in kSubsamplings' order, without their SSIM
// (the chart draws PSNR): made when first asked for.
const std::array<std::vector<zonal::ColourRow>, 3>& Curves(zonal::Coder coder);
// Makes the next of them not yet made; returns whether any is left to make.
bool MakeCurve(zonal::Coder coder);

// "4:4:4", "4:2:2", "4:2:0".
std::string SamplingLabel(zonal::Subsampling subsampling);

}  // namespace zonal::page::colour
