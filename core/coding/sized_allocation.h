// Bit allocation at block sizes other than 8: the level-shifted blocks' DCT at n and the area
// rebuilt from an allocation's quantizers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "coding/allocation.h"
#include "coding/area.h"

namespace zonal {

// The orthonormal DCT at n of every n × n block of the area after the level shift (sample − 128),
// blocks in raster order, each n² coefficients in natural order v·n + u; blocks past the right or
// bottom edge repeat the last column or row.
std::vector<double> SizedLevelShiftedCoefficients(const GreyArea& area, int n);
// How many n × n blocks cover the area.
std::size_t SizedBlocks(const GreyArea& area, int n);
// `more` steps of AllocateSizedBits's rule from `bits`. Throws std::invalid_argument when every
// position already has 16 bits.
void AllocateMoreSizedBits(const SizedStatistics& statistics, std::vector<int>& bits, int more);
// The area rebuilt from `coefficients` (as SizedLevelShiftedCoefficients gives them) through the
// quantizers of `bits`: each block's values quantized as QuantizeBlock does, the inverse DCT at n,
// + 128, rounded and clamped by GreyLevel; width × height levels.
std::vector<std::uint8_t> SizedAllocationRebuild(const GreyArea& area, int n,
                                                 std::span<const double> coefficients,
                                                 const SizedStatistics& statistics,
                                                 std::span<const int> bits);

}  // namespace zonal
