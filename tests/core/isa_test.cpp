// The choice of instruction-set level: ZONAL_ISA lowers it, and whatever the processor cannot run,
// or no level is called, is refused with the reason and the level used instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "isa/isa.h"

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

// The level in use is the one this process's ZONAL_ISA chooses (CTest runs the tests again under
// each level).
TEST(Isa, TheLevelInUseFollowsZonalIsa) {
  std::string refusal;
  EXPECT_EQ(IsaInUse(), ChooseIsa(std::getenv("ZONAL_ISA"), refusal));
  EXPECT_TRUE(IsaSupported(IsaInUse()));
}

}  // namespace
}  // namespace zonal
