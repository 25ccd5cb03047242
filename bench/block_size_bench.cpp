// Timings of the block methods at every block size on the bundled picture's 400 × 400 area: one
// method's pass at n (its coefficients, for klt its basis, and its picture at K = n²/4 by
// variance), and the whole table of zonal-cli --block-sweep (25 rows with SSIM).
#include <benchmark/benchmark.h>

#include <string>

#include "io/load.h"
#include "methods/methods.h"

namespace {

const zonal::Picture& Demo() {
  static const zonal::Picture picture =
      zonal::LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
  return picture;
}

// Arguments: the block size, the transform (kTransforms order).
void BM_BlockPass(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const auto transform = static_cast<zonal::Transform>(state.range(1));
  state.SetLabel(std::string(zonal::TransformName(transform)) + " at " + std::to_string(n));
  for (auto _ : state) {
    const zonal::AreaAnalysis analysis(Demo(), transform, false, n);
    benchmark::DoNotOptimize(analysis.Result(zonal::Rule::kVariance, n * n / 4).data());
  }
  state.SetItemsProcessed(state.iterations() * zonal::kPassArea * zonal::kPassArea);
}
BENCHMARK(BM_BlockPass)
    ->ArgsProduct({{2, 4, 8, 16, 32}, {0, 1, 2, 3}})
    ->Args({2, 4})
    ->Args({4, 4})
    ->Args({8, 4})
    ->Args({16, 4})
    ->Unit(benchmark::kMicrosecond);

// zonal-cli --block-sweep's table: every transform at every size, K = n²/4 by variance, with SSIM.
void BM_BlockSweep(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(zonal::BlockSweep(Demo(), zonal::Rule::kVariance, 0.25).data());
  }
}
BENCHMARK(BM_BlockSweep)->Unit(benchmark::kMillisecond);

}  // namespace
