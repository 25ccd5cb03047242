// Prints the parameter "Same size" gives the right picture of Compare when the left one shows
// LEFT_CODER at LEFT_PARAMETER (Q or B) and the right one RIGHT_CODER, for the 400 × 400 area of
// FILE: the core's choice (coding/same_size.h), which the desktop's Compare window makes, from
// allocation's rates at every budget or the rate table's rows Q = 1 … 100. The page's tests hold
// the page's choice against it.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "coding/area.h"
#include "coding/coders.h"
#include "coding/same_size.h"
#include "io/load.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: zonal-same-size FILE LEFT_CODER LEFT_PARAMETER RIGHT_CODER\n");
    return 2;
  }
  try {
    const std::optional<zonal::Coder> left = zonal::ParseCoder(argv[2]);
    const std::optional<zonal::Coder> right = zonal::ParseCoder(argv[4]);
    if (!left || !right) {
      std::fprintf(stderr, "zonal-same-size: unknown coder\n");
      return 2;
    }
    const zonal::CodingAnalysis coding(zonal::ReadArea(zonal::LoadPicture(argv[1]), false));
    const int parameter = std::stoi(argv[3]);
    const double target =
        coding.Measure("", parameter, coding.Code({*left, parameter}), false).bitsPerPixel;
    std::vector<zonal::RatePoint> rates;
    if (*right == zonal::Coder::kAllocation) {
      rates = zonal::AllocationRates(coding.area(), coding.statistics());
    } else {
      std::vector<zonal::RdRow> rows;
      for (const zonal::RdRow& row : coding.RdTable(zonal::kDefaultQuality, false)) {
        if (row.coder == zonal::CoderName(*right)) rows.push_back(row);
      }
      rates = zonal::RowRates(rows);
    }
    std::printf("%d\n", zonal::NearestRateParameter(rates, target));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zonal-same-size: %s\n", error.what());
    return 1;
  }
  return 0;
}
