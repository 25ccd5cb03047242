// The scale of the chart of PSNR against bits per pixel that the Colour window and the page draw
// of the colour coders' curves: one place, so that both shells show the same axes.
#pragma once

#include <span>
#include <vector>

#include "colour/colour_coders.h"

namespace zonal {

struct ColourChartScale {
  double rateEnd = 0;     // bits per pixel at the rate axis's end
  double rateStep = 0;    // between its labels
  double psnrBottom = 0;  // dB at the PSNR axis's ends, multiples of 5
  double psnrTop = 0;
};

// The rate axis ends at the first of 0.5, 1, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32 at or past the
// rates of the curves' rows up to Q = 95 and of `marked` (above 95 the curves climb steeply for
// little gain and would squeeze the rest to the left), labelled every 0.25, 0.5, 1, 2 or 4 for at
// most 8 labels. The PSNR axis spans the finite points within the rate axis, with 3 dB of room
// above the highest for the infinite ones and their label (60 dB when there is none), at least
// 10 dB high.
ColourChartScale ScaleColourChart(std::span<const std::vector<ColourRow>> curves,
                                  const ColourRow& marked);

}  // namespace zonal
