// A sweep without SSIM: the same figures as the full sweep at every parameter, the SSIM left out,
// for each rule and for the exact zonal DCT as for the general way.
#include <gtest/gtest.h>

#include <string>

#include "io/bmp.h"
#include "methods/methods.h"

namespace {

using zonal::Method;
using zonal::Rule;
using zonal::Transform;

class SweepWithoutSsim : public ::testing::TestWithParam<Method> {};

TEST_P(SweepWithoutSsim, LeavesOnlyTheSsimOut) {
  const Method method = GetParam();
  const zonal::Picture source = zonal::LoadBmpFile(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
  const zonal::AreaAnalysis analysis(source, method.transform);
  const auto full = analysis.Sweep(method.rule);
  const auto light = analysis.Sweep(method.rule, nullptr, false);
  ASSERT_EQ(light.size(), full.size());
  for (std::size_t i = 0; i < full.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(full[i].ssim.has_value());
    EXPECT_FALSE(light[i].ssim.has_value());
    zonal::MethodFigures same = light[i];
    same.ssim = full[i].ssim;
    EXPECT_EQ(zonal::MethodFiguresLine(same), zonal::MethodFiguresLine(full[i]));
    EXPECT_EQ(same.mse, full[i].mse);
    EXPECT_EQ(same.energy, full[i].energy);
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SweepWithoutSsim,
                         ::testing::Values(Method{Transform::kDct, Rule::kZone},
                                           Method{Transform::kWht, Rule::kZigzag},
                                           Method{Transform::kKlt, Rule::kVariance},
                                           Method{Transform::kDft, Rule::kLargest}));

}  // namespace
