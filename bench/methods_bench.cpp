// Timings of the block methods on the bundled picture's 400 × 400 area: one method's pass (its
// coefficients, its choice and its picture), the KLT's basis, the sweeps the window's comparison
// draws, and the whole method table of zonal-cli --compare.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filter/pass.h"
#include "io/load.h"
#include "methods/methods.h"
#include "quality/ssim.h"

namespace {

const zonal::Picture& Demo() {
  static const zonal::Picture picture =
      zonal::LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
  return picture;
}

// One pass of a method at K = 10 from the picture: the analysis (for klt its basis), then the
// picture's grey levels. Every transform with the rules that take K (a zone of another transform
// than dct is its zigzag at the zone's count; the dct zone is BM_Pass).
void BM_MethodPass(benchmark::State& state) {
  const auto transform = static_cast<zonal::Transform>(state.range(0));
  const auto rule = static_cast<zonal::Rule>(state.range(1));
  state.SetLabel(std::string(zonal::TransformName(transform)) + " " +
                 std::string(zonal::RuleName(rule)));
  for (auto _ : state) {
    const zonal::AreaAnalysis analysis(Demo(), transform);
    benchmark::DoNotOptimize(analysis.Result(rule, 10).data());
  }
  state.SetItemsProcessed(state.iterations() * zonal::kPassArea * zonal::kPassArea);
}
BENCHMARK(BM_MethodPass)->ArgsProduct({{0, 1, 2, 3, 4}, {1, 2, 3}})->Unit(benchmark::kMicrosecond);

// Another K once the analysis is there: what a slider step costs the window.
void BM_MethodResult(benchmark::State& state) {
  const auto transform = static_cast<zonal::Transform>(state.range(0));
  const zonal::AreaAnalysis analysis(Demo(), transform);
  for (auto _ : state) benchmark::DoNotOptimize(analysis.Result(zonal::Rule::kLargest, 10).data());
}
BENCHMARK(BM_MethodResult)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// The KLT's basis: R over the area's 2,500 blocks and its eigenvectors.
void BM_KltBasis(benchmark::State& state) {
  std::vector<std::uint8_t> samples;
  const zonal::Picture& picture = Demo();
  for (int y0 = 0; y0 < zonal::kPassArea; y0 += 8) {
    for (int x0 = 0; x0 < zonal::kPassArea; x0 += 8) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) samples.push_back(zonal::RedOf(picture.pixel(x0 + x, y0 + y)));
      }
    }
  }
  for (auto _ : state) benchmark::DoNotOptimize(zonal::KltBasis(samples).rows().data());
}
BENCHMARK(BM_KltBasis)->Unit(benchmark::kMillisecond);

// One curve of figures (K = 0 … 64) once its transform's analysis is there.
void BM_MethodSweep(benchmark::State& state) {
  const zonal::AreaAnalysis analysis(Demo(), static_cast<zonal::Transform>(state.range(0)));
  const auto rule = static_cast<zonal::Rule>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(analysis.Sweep(rule).data());
}
BENCHMARK(BM_MethodSweep)->Args({2, 1})->Args({0, 3})->Unit(benchmark::kMillisecond);

// One SSIM in a sweep: a result (wht zigzag at K = 10) against the source held for many.
void BM_SourceSimilarity(benchmark::State& state) {
  const zonal::AreaAnalysis analysis(Demo(), zonal::Transform::kWht);
  const std::vector<std::uint8_t> result = analysis.Result(zonal::Rule::kZigzag, 10);
  zonal::SourceSimilarity similarity(analysis.source(), analysis.width(), analysis.height());
  for (auto _ : state) benchmark::DoNotOptimize(similarity.value(result));
}
BENCHMARK(BM_SourceSimilarity)->Unit(benchmark::kMicrosecond);

// The comparison window's first view: dct zone and largest, wht, haar, dft and klt zigzag, each
// from the picture.
void BM_DefaultCurves(benchmark::State& state) {
  using zonal::Rule;
  using zonal::Transform;
  for (auto _ : state) {
    const zonal::AreaAnalysis dct(Demo(), Transform::kDct);
    benchmark::DoNotOptimize(dct.Sweep(Rule::kZone).data());
    benchmark::DoNotOptimize(dct.Sweep(Rule::kLargest).data());
    for (Transform t : {Transform::kWht, Transform::kHaar, Transform::kDft, Transform::kKlt}) {
      benchmark::DoNotOptimize(zonal::AreaAnalysis(Demo(), t).Sweep(Rule::kZigzag).data());
    }
  }
}
BENCHMARK(BM_DefaultCurves)->Unit(benchmark::kMillisecond);

// zonal-cli --compare: the whole method table, 1,093 rows.
void BM_CompareTable(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(zonal::CompareTable(Demo()).data());
}
BENCHMARK(BM_CompareTable)->Unit(benchmark::kMillisecond);

}  // namespace
