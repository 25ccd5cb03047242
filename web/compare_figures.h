// What the page's Compare view works out from the source (compare_figures.cpp), shared by its
// chart (compare_chart.cpp) and its pictures and texts (compare_bindings.cpp): every method's
// figures at every K, the coders' rate curves, your own mask's figures and each picture's row of
// the rate table, all from the same 400 × 400 area the passes read (luma when "Luma" is on), and
// kept until the source changes. Also the names the script and the chart give methods and curves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "coding/area.h"
#include "coding/coders.h"
#include "coding/rd_table.h"
#include "methods/methods.h"

namespace zonal::page::compare {

// The curves of the rate figures: the rows of zonal-cli --rd's table, coder by coder (kZone is
// jpeg at a chosen quality keeping the zone u + v ≤ N, N = 0 … 14).
using RateCurve = zonal::RdCurve;
constexpr auto kRateCurves = zonal::kRdCurves;

std::string Format(const char* format, double value);

// "dct zigzag": a transform's name and a rule's, as the script names a method.
std::string MethodName(zonal::Method method);
std::optional<zonal::Method> ParseMethod(const std::string& name);

// A curve's name in the legend ("zone N at quality Q" for kZone).
std::string RateCurveName(RateCurve curve, int zoneQuality);
// "jpeg", "libjpeg", "allocation", "zone": how the script names a curve (the rows' coder).
std::string RateCurveId(RateCurve curve);
std::optional<RateCurve> ParseRateCurve(const std::string& name);

// The source's blocks taken apart by `transform` at the page's block size (`n`, when given);
// null where the core refuses it (the KLT short of blocks), `refusal` then saying why.
const zonal::AreaAnalysis* Analysis(zonal::Transform transform, std::string* refusal = nullptr,
                                    int n = 0);
// At 8 × 8, which your own mask is of: always made.
const zonal::AreaAnalysis& EightAnalysis(zonal::Transform transform);

// The coders' view of the same area: what zonal-cli --coder and --rd read (8 × 8 blocks), and the
// allocation coder's at the page's block size.
const zonal::CodingAnalysis& Coding();
const zonal::CodingAnalysis& AllocationCoding();

// The rows of zonal-cli --block-sweep --select `rule` --fraction 1/`d`.
const std::vector<zonal::BlockSweepRow>& BlockRows(zonal::Rule rule, int d);

// Your own mask while it is in use (the page's rule is the mask, no coder chosen): its transform
// and bits.
std::optional<std::pair<zonal::Transform, std::uint64_t>> ShownMask();

// Its figures, as zonal-cli --transform T --select mask --mask HEX --report gives them.
const zonal::MethodFigures& MaskFigures(zonal::Transform transform, std::uint64_t mask);

// A method's figures at the points of its curve at the page's block size (CurveParameters: every
// parameter up to 8 × 8, 65 values of K at 16 and 32; none where the transform is refused);
// without `ssim` they may lack their SSIM, which costs as much as the rest.
const std::vector<zonal::MethodFigures>& Sweep(zonal::Method method, bool ssim);

// A rate curve's rows, in the table's order, as zonal-cli --rd and the desktop's Compare window
// work them out (CodingAnalysis::CurveRows); `zoneQuality` counts for kZone only, the block size
// for kAllocation only. Without `ssim`
// they may lack their SSIM, which is worked out only when asked for.
const std::vector<zonal::RdRow>& RateRows(RateCurve curve, int zoneQuality, bool ssim);

// Each picture's row of the rate table while it shows a coder (`side` 0 left, 1 right), for the
// rates and Same size; empty while it shows a method or your mask.
std::optional<zonal::RdRow>& SideRow(int side);

}  // namespace zonal::page::compare
