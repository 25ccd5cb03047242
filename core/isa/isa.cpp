/*
 * Probes the processor for the vector levels it runs and settles on one for the whole process.
 * SupportedIsas gathers what IsaSupported confirms, and the three-argument ChooseIsa weighs that
 * list against a requested name without touching the processor or the environment. IsaInUse feeds
 * it ZONAL_ISA and keeps the answer in a function-local static, so changing the variable after the
 * first call has no effect.
 */
#include "isa/isa.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Only x86-64 built by GCC or Clang has code beyond the baseline (and the means to ask the
// processor what it runs).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZONAL_ISA_X86 1
#else
#define ZONAL_ISA_X86 0
#endif

namespace zonal {

bool IsaSupported(Isa isa) {
#if ZONAL_ISA_X86
  __builtin_cpu_init();  // this may run during static initialisation, before the library's own
#endif
  switch (isa) {
    case Isa::kBaseline:
      return true;
#if ZONAL_ISA_X86
    case Isa::kAvx2:
      return __builtin_cpu_supports("avx2");
    case Isa::kAvx512:
      return __builtin_cpu_supports("avx512f");
#endif
    // Where ZONAL_ISA_X86 is 0 the two vector levels land here as well, so they count as
    // unsupported.
    default:
      return false;
  }
}

Isa BestIsa() {
  // Tried from the highest down, so the first hit is the answer.
  for (Isa isa : {Isa::kAvx512, Isa::kAvx2}) {
    if (IsaSupported(isa)) return isa;
  }
  return Isa::kBaseline;
}

const char* IsaName(Isa isa) {
  switch (isa) {
    case Isa::kBaseline:
      return "baseline";
    case Isa::kAvx2:
      return "avx2";
    case Isa::kAvx512:
      return "avx512";
  }
  return "unknown";
}

std::optional<Isa> ParseIsa(std::string_view name) {
  for (Isa isa : {Isa::kAvx512, Isa::kAvx2, Isa::kBaseline}) {
    if (name == IsaName(isa)) return isa;
  }
  return std::nullopt;
}

std::vector<Isa> SupportedIsas() {
  std::vector<Isa> supported;
  for (Isa isa : {Isa::kBaseline, Isa::kAvx2, Isa::kAvx512}) {
    if (IsaSupported(isa)) supported.push_back(isa);
  }
  return supported;
}

Isa ChooseIsa(const char* requested, std::span<const Isa> supported, std::string& refusal) {
  refusal.clear();
  const auto runs = [&](Isa isa) {
    return isa == Isa::kBaseline ||
           std::find(supported.begin(), supported.end(), isa) != supported.end();
  };
  // This loop climbs instead, so the last hit wins: a list of baseline and kAvx2 gives kAvx2, and
  // an empty list leaves the baseline.
  Isa best = Isa::kBaseline;
  for (Isa isa : {Isa::kAvx2, Isa::kAvx512}) {
    if (runs(isa)) best = isa;
  }
  if (requested == nullptr || *requested == '\0') return best;
  const std::optional<Isa> isa = ParseIsa(requested);
  if (!isa) {
    refusal = std::string("ZONAL_ISA=") + requested +
              " names no instruction set (avx512, avx2 or baseline); using " + IsaName(best);
    return best;
  }
  if (!runs(*isa)) {
    refusal = std::string("ZONAL_ISA=") + requested + " is refused: this processor does not run " +
              IsaName(*isa) + "; using " + IsaName(best);
    return best;
  }
  return *isa;
}

Isa ChooseIsa(const char* requested, std::string& refusal) {
  return ChooseIsa(requested, SupportedIsas(), refusal);
}

Isa IsaInUse() {
  // The static's initialiser runs once even with several threads calling, so a refusal is printed
  // once.
  static const Isa inUse = [] {
    std::string refusal;
    const Isa isa = ChooseIsa(std::getenv("ZONAL_ISA"), refusal);
    if (!refusal.empty()) std::fprintf(stderr, "zonal: %s\n", refusal.c_str());
    return isa;
  }();
  return inUse;
}

}  // namespace zonal
