// Part of every test program: when ZONAL_ISA names a level this processor cannot run (or no level
// at all), the program says so and ends with status 77 before any test runs, which CTest reports
// as skipped (the per-level registrations set SKIP_RETURN_CODE 77). A run labelled with a level
// thus never passes at the level the core falls back to without having tested its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "isa/isa.h"

namespace {

constexpr int kSkipped = 77;

class IsaLevelCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* requested = std::getenv("ZONAL_ISA");
    if (requested == nullptr || *requested == '\0') return;
    const std::optional<zonal::Isa> isa = zonal::ParseIsa(requested);
    if (isa && zonal::IsaSupported(*isa)) return;
    std::printf("Skipped: %s\n", isa ? "this processor cannot run the tests' ZONAL_ISA level"
                                     : "the tests' ZONAL_ISA names no instruction-set level");
    std::fflush(stdout);
    std::_Exit(kSkipped);
  }
};

[[maybe_unused]] ::testing::Environment* const kIsaLevelCheck =
    ::testing::AddGlobalTestEnvironment(new IsaLevelCheck);

}  // namespace
