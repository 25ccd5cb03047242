// The instruction-set levels the processing kernels are built for, and the one they use. Every
// dispatched kernel (the exact filter, the passes, SSIM, the block methods) has code for each level
// and takes the level in use, chosen once when the program starts: the best the processor runs,
// or a lower one named by the environment variable ZONAL_ISA (avx512, avx2 or baseline). All
// levels perform the same operations on the same values in the same order, so the results agree
// bit for bit; the variable only changes the speed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zonal {

enum class Isa {
  kBaseline,  // what every processor of the target runs (SSE2 on x86-64, SIMD128 in WebAssembly)
  kAvx2,      // 256-bit vectors (x86-64 only)
  kAvx512,    // 512-bit vectors (x86-64 only)
};

// Whether this processor can run the code for `isa` (and this build has it: WebAssembly and
// other processors have only the baseline). Any other value gives false.
bool IsaSupported(Isa isa);

// The best level this processor supports.
Isa BestIsa();

// Every level this processor supports, from the baseline up.
std::vector<Isa> SupportedIsas();

// The name ZONAL_ISA spells `isa` with: "avx512", "avx2" or "baseline" ("unknown" otherwise).
const char* IsaName(Isa isa);

// The level ZONAL_ISA's `name` asks for, if it names one.
std::optional<Isa> ParseIsa(std::string_view name);

// The level to use when ZONAL_ISA holds `requested` (null or empty: not set) on a processor that
// runs the levels in `supported` (and the baseline, always): the level it names when supported,
// else the best one supported. `refusal` gets what to say on standard error when the request is
// not followed (an unknown name, a level the processor lacks), and is emptied otherwise.
Isa ChooseIsa(const char* requested, std::span<const Isa> supported, std::string& refusal);

// The same on this processor: ChooseIsa(requested, SupportedIsas(), refusal).
Isa ChooseIsa(const char* requested, std::string& refusal);

// The level in use, chosen once (the first call reads ZONAL_ISA and says on standard error when it
// is refused).
Isa IsaInUse();

// Of three builds of one function, the one for the level in use.
template <class F>
F ForIsaInUse(F baseline, F avx2, F avx512) {
  switch (IsaInUse()) {
    case Isa::kAvx512:
      return avx512;
    case Isa::kAvx2:
      return avx2;
    default:
      return baseline;
  }
}

}  // namespace zonal

// Defines `Ret Name Params` as Name##With called with `Args`, built once per level (with GCC or
// Clang on x86-64; elsewhere once) and dispatched to the build of the level in use, chosen at its
// first call. Name##With must be always_inline, so that it is compiled for each level.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_ISA_LEVELS(Ret, Name, Params, Args)                                              \
  Ret Name##Baseline Params {                                                                  \
    return Name##With Args;                                                                    \
  }                                                                                            \
  [[gnu::target("avx2")]] Ret Name##Avx2 Params {                                              \
    return Name##With Args;                                                                    \
  }                                                                                            \
  [[gnu::target("avx512f")]] Ret Name##Avx512 Params {                                         \
    return Name##With Args;                                                                    \
  }                                                                                            \
  Ret Name Params {                                                                            \
    static const auto chosen = ::zonal::ForIsaInUse(Name##Baseline, Name##Avx2, Name##Avx512); \
    return chosen Args;                                                                        \
  }
#else
#define ZONAL_ISA_LEVELS(Ret, Name, Params, Args) \
  Ret Name Params {                               \
    return Name##With Args;                       \
  }
#endif
