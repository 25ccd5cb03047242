// The coders in the page (coding_bindings.cpp): what the page's "Process", inspector and curve
// give when the method choosers name a coder (jpeg, libjpeg, allocation) instead of a transform.
#pragma once

#include <emscripten/val.h>

#include <cstdint>
#include <vector>

namespace zonal::page {

// The chosen coder's rebuilt 400 × 400 area at its Q or B: zonal-cli --coder's picture.
std::vector<std::uint8_t> CodedLevels();

// The block at (x0, y0) through the chosen coder, as the desktop's inspector takes it apart:
// the fields of InspectionFields, keptCaption, the coder's grids and bits, and the text the
// desktop copies (CodedBlockText). libjpeg's integer DCT has no exact block to show; its block is
// taken apart as jpeg's at the same Q, and says so.
emscripten::val InspectCoded(int x0, int y0);

// The chosen coder's rate curve: a row of zonal-cli --rd's table for each of its parameters
// (Q = 1 … 100, or B = 0, 8 … 512), and the table's text for those rows.
// `axisEnd` and `axisStep` lay out its rate axis.
emscripten::val CoderCurve();

// The index of the curve's row that stands for the chosen coder's `parameter`: its own, or for a
// budget between the curve's steps the nearest (the lower on a tie).
int CoderCurveRow(int parameter);

}  // namespace zonal::page
