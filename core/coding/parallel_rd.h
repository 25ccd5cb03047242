// The rate–distortion table with its curves worked out side by side, for callers that wait for
// the whole table at once (the Python module).
#pragma once

#include <vector>

#include "coding/area.h"
#include "coding/rd_table.h"

namespace zonal {

// What CodingAnalysis(area, allocationBlock).RdTable(zoneQuality, optimize) gives, row for row
// and bit for bit,
// with its four curves (kRdCurves) on threads of their own, each with its own analysis of `area`
// (a curve uses buffers of its analysis): about the time of the longest curve. Where no thread can
// be started the curves run one after the other. Throws what RdTable throws.
std::vector<RdRow> ParallelRdTable(const GreyArea& area, int zoneQuality, bool optimize,
                                   int allocationBlock = 8);

}  // namespace zonal
