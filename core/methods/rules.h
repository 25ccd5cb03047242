// The orders the variance and largest rules add a block's coefficients in (zone and zigzag take the
// coefficient order itself). Both see values equal but for rounding as equal and break ties by
// the coefficient order.
#pragma once

#include <array>
#include <cstdint>

#include "methods/kernels.h"

namespace zonal::rules {

// The 64 coefficient numbers (places in the coefficient order) by decreasing variance, `variance`
// being by coefficient number too.
void VarianceOrder(const std::array<double, 64>& variance, std::uint8_t* order);

// A block's first k coefficient numbers by decreasing magnitude, into order[0 … k), c being its
// coefficients in coefficient order. Nothing for k ≤ 0.
void LargestOrder(const double* c, int k, std::uint8_t* order);

// The level of the code LargestOrder runs, so that tests can see the choice.
Isa LargestOrderKernelsIsa();

}  // namespace zonal::rules
