// "Same size": of a coder's parameters, the one whose rate comes closest to a rate wanted, as the
// Compare views (the window's and the page's) set their right-hand coder beside the left one.
#pragma once

#include <span>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"
#include "coding/coders.h"
#include "coding/rd_table.h"

namespace zonal {

// A coder's rate at one of its parameters (Q or B).
struct RatePoint {
  int parameter = 0;
  double bitsPerPixel = 0;
};

// Allocation's rate at every budget B = 0 … 1024 over `area`: the budget's bits in each block and
// the side information, as CodingAnalysis::Code counts them, over the area's pixels (0 for an
// area without pixels), without coding anything.
std::vector<RatePoint> AllocationRates(const GreyArea& area,
                                       const CoefficientStatistics& statistics);

// Allocation's rate at every budget B = 0 … MaxBudget(n) of `coding`'s allocation coder at its
// block size n, as its Code counts them (B bits in each n × n block and the side information,
// over the area's pixels), without coding anything. At 8 it is AllocationRates(coding.area(),
// coding.statistics()).
std::vector<RatePoint> AllocationRates(const CodingAnalysis& coding);

// The rows' parameters and rates, in the rows' order.
std::vector<RatePoint> RowRates(std::span<const RdRow> rows);

// The parameter whose rate is nearest `target`; of equally near ones the first (with the rates
// in increasing parameter order, the lower). Throws std::invalid_argument for no rates.
int NearestRateParameter(std::span<const RatePoint> rates, double target);

}  // namespace zonal
