// The zonal block filter exactly as its formulas read: every cosine of every term evaluated afresh
// with std::cos, the inverse summing all 64 coefficients, masked ones included. Kept only as the
// baseline the fast filter is timed against (bench/) and checked against, value for value
// (tests/).
#pragma once

#include <cstdint>

#include "filter/dct.h"
#include "filter/pass.h"
#include "picture/picture.h"

namespace zonal::reference {

// The forward transform: the coefficients with u + v ≤ n, each summed term by term in the order
// the filter's formulas give; every other coefficient exactly +0.
TDctCoefficients LiteralDctForward(const TDctBlock& block, std::int32_t n);

// The inverse transform of all 64 coefficients, zeros included.
TDctBlock LiteralDctInverse(const TDctCoefficients& coefficients);

// LiteralDctInverse(LiteralDctForward(block, n)) in place: same contract and same results as
// zonal::DctFilterBlock, at roughly 16,000 cosines a block.
void LiteralDctFilterBlock(TDctBlock& block, std::int32_t n);

// A block filter the pass can be run with.
using BlockFilter = void (*)(TDctBlock&, std::int32_t);

// zonal::RunPass with the block filter as a parameter: same gather, scatter and progress steps.
void RunPassWith(BlockFilter filter, const Picture& source, Picture& result, std::int32_t n,
                 ProgressIndicator& progress);

}  // namespace zonal::reference
