// The choice of instruction-set level: ZONAL_ISA lowers it, and whatever the processor cannot run,
// or no level is called, is refused with the reason and the level used instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "coding/kernels.h"
#include "colour/ycbcr.h"
#include "filter/dct.h"
#include "filter/pass.h"
#include "isa/isa.h"
#include "methods/kernels.h"
#include "methods/rules.h"
#include "methods/sized_analysis.h"
#include "quality/ssim.h"

namespace zonal {
namespace {

constexpr Isa kLevels[] = {Isa::kBaseline, Isa::kAvx2, Isa::kAvx512};

TEST(Isa, NamesAreWhatZonalIsaTakes) {
  for (Isa isa : kLevels) {
    const std::optional<Isa> parsed = ParseIsa(IsaName(isa));
    ASSERT_TRUE(parsed.has_value()) << IsaName(isa);
    EXPECT_EQ(*parsed, isa);
  }
  EXPECT_STREQ(IsaName(Isa::kAvx512), "avx512");
  EXPECT_STREQ(IsaName(Isa::kAvx2), "avx2");
  EXPECT_STREQ(IsaName(Isa::kBaseline), "baseline");
  for (const char* other : {"", "AVX2", "avx-512", "avx2 ", "sse2", "avx"}) {
    EXPECT_FALSE(ParseIsa(other).has_value()) << other;
  }
}

TEST(Isa, BestIsTheHighestSupportedLevel) {
  EXPECT_TRUE(IsaSupported(Isa::kBaseline));
  EXPECT_TRUE(IsaSupported(BestIsa()));
  // A processor with AVX-512 has AVX2 too: exactly the levels up to the best one run.
  for (Isa isa : kLevels) {
    EXPECT_EQ(IsaSupported(isa), static_cast<int>(isa) <= static_cast<int>(BestIsa()))
        << IsaName(isa);
  }
  EXPECT_FALSE(IsaSupported(static_cast<Isa>(3)));
  EXPECT_FALSE(IsaSupported(static_cast<Isa>(-1)));
}

TEST(Isa, ZonalIsaChoosesASupportedLevelOrIsRefused) {
  std::string refusal = "left over";
  EXPECT_EQ(ChooseIsa(nullptr, refusal), BestIsa());
  EXPECT_EQ(refusal, "");
  EXPECT_EQ(ChooseIsa("", refusal), BestIsa());
  EXPECT_EQ(refusal, "");
  for (Isa isa : kLevels) {
    const Isa chosen = ChooseIsa(IsaName(isa), refusal);
    if (IsaSupported(isa)) {
      EXPECT_EQ(chosen, isa) << IsaName(isa);
      EXPECT_EQ(refusal, "") << IsaName(isa);
    } else {
      EXPECT_EQ(chosen, BestIsa()) << IsaName(isa);
      EXPECT_NE(refusal.find(std::string("ZONAL_ISA=") + IsaName(isa) + " is refused"),
                std::string::npos)
          << refusal;
      EXPECT_NE(refusal.find(std::string("using ") + IsaName(BestIsa())), std::string::npos)
          << refusal;
    }
  }
  for (const char* unknown : {"AVX512", "sse4", "avx2,avx512", "fast"}) {
    EXPECT_EQ(ChooseIsa(unknown, refusal), BestIsa()) << unknown;
    EXPECT_NE(refusal.find(std::string("ZONAL_ISA=") + unknown + " names no instruction set"),
              std::string::npos)
        << refusal;
  }
}

// Each processor the choice may meet, as the set of levels it runs: every level a processor lacks
// is refused in the same words, whatever processor the test runs on.
TEST(Isa, ALevelTheProcessorLacksIsRefusedWithTheLevelUsedInstead) {
  const std::vector<Isa> baselineOnly = {Isa::kBaseline};
  const std::vector<Isa> upToAvx2 = {Isa::kBaseline, Isa::kAvx2};
  const std::vector<Isa> all = {Isa::kBaseline, Isa::kAvx2, Isa::kAvx512};
  const struct {
    const std::vector<Isa>& supported;
    const char* requested;
    Isa chosen;
    std::string refusal;
  } cases[] = {
      {baselineOnly, nullptr, Isa::kBaseline, ""},
      {baselineOnly, "", Isa::kBaseline, ""},
      {baselineOnly, "baseline", Isa::kBaseline, ""},
      {baselineOnly, "avx2", Isa::kBaseline,
       "ZONAL_ISA=avx2 is refused: this processor does not run avx2; using baseline"},
      {baselineOnly, "avx512", Isa::kBaseline,
       "ZONAL_ISA=avx512 is refused: this processor does not run avx512; using baseline"},
      {upToAvx2, nullptr, Isa::kAvx2, ""},
      {upToAvx2, "baseline", Isa::kBaseline, ""},
      {upToAvx2, "avx2", Isa::kAvx2, ""},
      {upToAvx2, "avx512", Isa::kAvx2,
       "ZONAL_ISA=avx512 is refused: this processor does not run avx512; using avx2"},
      {upToAvx2, "sse4", Isa::kAvx2,
       "ZONAL_ISA=sse4 names no instruction set (avx512, avx2 or baseline); using avx2"},
      {all, nullptr, Isa::kAvx512, ""},
      {all, "avx2", Isa::kAvx2, ""},
      {all, "avx512", Isa::kAvx512, ""},
      {all, "AVX512", Isa::kAvx512,
       "ZONAL_ISA=AVX512 names no instruction set (avx512, avx2 or baseline); using avx512"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.requested ? c.requested : "(not set)") + " on " +
                 std::to_string(c.supported.size()) + " levels");
    std::string refusal = "left over";
    EXPECT_STREQ(IsaName(ChooseIsa(c.requested, c.supported, refusal)), IsaName(c.chosen));
    EXPECT_EQ(refusal, c.refusal);
  }
  // The baseline runs everywhere, listed or not.
  std::string refusal;
  EXPECT_EQ(ChooseIsa("baseline", std::vector<Isa>{}, refusal), Isa::kBaseline);
  EXPECT_EQ(refusal, "");
  // This processor's own set.
  const std::vector<Isa> here = SupportedIsas();
  EXPECT_EQ(here.front(), Isa::kBaseline);
  EXPECT_EQ(here.back(), BestIsa());
  for (Isa isa : kLevels) {
    EXPECT_EQ(std::count(here.begin(), here.end(), isa), IsaSupported(isa) ? 1 : 0) << IsaName(isa);
  }
}

// Every module's own choice of kernels is the level ZONAL_ISA names (the best when unset): a
// dispatcher that kept the baseline's kernels at another level would make the cross-level
// checksums compare one kernel with itself. CTest runs this again under each level.
TEST(Isa, EveryDispatcherRunsTheKernelsOfZonalIsa) {
  const char* requested = std::getenv("ZONAL_ISA");
  const Isa expected =
      requested != nullptr && *requested != '\0' ? *ParseIsa(requested) : BestIsa();
  const struct {
    const char* module;
    Isa (*level)();
  } dispatchers[] = {
      {"coders", coding::KernelsIsa},
      {"SSIM", SsimKernelsIsa},
      {"SSIM against one source", SourceSsimKernelsIsa},
      {"methods", kernels::KernelsIsa},
      {"filter", DctFilterKernelsIsa},
      {"pass", PaintKernelsIsa},
      {"pass on grey levels", PassOnLevelsKernelsIsa},
      {"rules", rules::LargestOrderKernelsIsa},
      {"methods at other block sizes", sized::KernelsIsa},
      {"colour", ColourKernelsIsa},
  };
  for (const auto& d : dispatchers) {
    EXPECT_STREQ(IsaName(d.level()), IsaName(expected)) << d.module;
  }
}

// The level in use is the one this process's ZONAL_ISA chooses (CTest runs the tests again under
// each level).
TEST(Isa, TheLevelInUseFollowsZonalIsa) {
  std::string refusal;
  EXPECT_EQ(IsaInUse(), ChooseIsa(std::getenv("ZONAL_ISA"), refusal));
  EXPECT_TRUE(IsaSupported(IsaInUse()));
}

}  // namespace
}  // namespace zonal
