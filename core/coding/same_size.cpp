/*
 * Works out what each parameter of a coder costs in bits per pixel and picks the one closest to a
 * wanted rate. Allocation's rates come from bit counts alone: one allocation is carried from
 * budget to budget and its side information counted at each. RowRates takes the rates from rows
 * already measured, and either list can go to NearestRateParameter.
 */
#include "coding/same_size.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "coding/sized_allocation.h"

namespace zonal {

std::vector<RatePoint> AllocationRates(const GreyArea& area,
                                       const CoefficientStatistics& statistics) {
  std::vector<RatePoint> rates;
  rates.reserve(kMaxBudget - kMinBudget + 1);
  // One budget after the other, each a step on from the last one's allocation.
  BitAllocation allocation = AllocateBits(statistics, kMinBudget);
  for (int b = kMinBudget; b <= kMaxBudget; ++b) {
    // The allocation already stands at the first budget, so only later rounds add a bit; this
    // keeps its total in step with b.
    if (b > kMinBudget) AllocateMoreBits(statistics, allocation, 1);
    // For example, 64 × 64 pixels are 64 blocks, so b = 100 costs 6400 bits plus the side
    // information, over 4096 pixels.
    const std::uint64_t bits =
        static_cast<std::uint64_t>(b) * area.blocks() + AllocationSideBits(allocation);
    rates.push_back({b, area.pixels() == 0 ? 0.0 : double(bits) / double(area.pixels())});
  }
  return rates;
}

std::vector<RatePoint> AllocationRates(const CodingAnalysis& coding) {
  const int n = coding.allocationBlockSize();
  if (n == 8) return AllocationRates(coding.area(), coding.statistics());
  const GreyArea& area = coding.area();
  const std::uint64_t blocks = SizedBlocks(area, n);
  const SizedStatistics& statistics = coding.sizedStatistics();
  std::vector<RatePoint> rates;
  rates.reserve(static_cast<std::size_t>(MaxBudget(n)) + 1);
  std::vector<int> allocation = AllocateSizedBits(statistics, 0);
  // The same walk as above, but over n × n blocks and from a budget of 0.
  for (int b = 0; b <= MaxBudget(n); ++b) {
    if (b > 0) AllocateMoreSizedBits(statistics, allocation, 1);
    const std::uint64_t bits =
        static_cast<std::uint64_t>(b) * blocks + SizedAllocationSideBits(allocation);
    rates.push_back({b, area.pixels() == 0 ? 0.0 : double(bits) / double(area.pixels())});
  }
  return rates;
}

std::vector<RatePoint> RowRates(std::span<const RdRow> rows) {
  std::vector<RatePoint> rates;
  rates.reserve(rows.size());
  for (const RdRow& row : rows) rates.push_back({row.parameter, row.bitsPerPixel});
  return rates;
}

int NearestRateParameter(std::span<const RatePoint> rates, double target) {
  // front() below needs at least one element.
  if (rates.empty()) throw std::invalid_argument("no rates to choose from");
  int best = rates.front().parameter;
  double bestGap = std::abs(rates.front().bitsPerPixel - target);
  for (const RatePoint& rate : rates.subspan(1)) {
    const double gap = std::abs(rate.bitsPerPixel - target);
    // Strictly smaller, so a tie keeps the earlier one: with rates 1.0 and 2.0 and a target of
    // 1.5, the first stays.
    if (gap < bestGap) {
      best = rate.parameter;
      bestGap = gap;
    }
  }
  return best;
}

}  // namespace zonal
