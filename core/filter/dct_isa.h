// The instruction sets the zonal filter has code for. DctFilterBlock picks the best one the
// processor supports, once; all of them perform the same operations on the same values in the same
// order, so the results agree bit for bit. Tests and benchmarks run each one by name.
#pragma once

#include <cstdint>
#include <span>

#include "filter/dct.h"

namespace zonal {

enum class DctIsa {
  kBaseline,  // what every processor of the target runs (SSE2 on x86-64, SIMD128 in WebAssembly)
  kAvx2,      // 256-bit vectors (x86-64 only)
  kAvx512,    // 512-bit vectors (x86-64 only)
};

// Whether this processor can run the code for `isa`.
bool DctIsaSupported(DctIsa isa);

// The instruction set DctFilterBlock uses on this processor.
DctIsa DctIsaInUse();

// DctFilterBlock and DctFilterRows with the code for `isa`. An instruction set this processor
// cannot run (or a value that names none) throws std::invalid_argument and leaves the blocks as
// they were.
void DctFilterBlockOn(DctIsa isa, TDctBlock& block, std::int32_t n);
void DctFilterRowsOn(DctIsa isa, std::span<DctRowBlock> blocks, std::int32_t n);

}  // namespace zonal
