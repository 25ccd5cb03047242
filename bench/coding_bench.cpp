// Timings of the coders on the bundled picture's 400 × 400 area: a jpeg pass with its file written
// to memory, an allocation pass, one rate–distortion curve as the Compare window works it out, and
// the whole rate–distortion table of zonal-cli --rd (280 rows, each with its SSIM).
#include <benchmark/benchmark.h>

#include <string>

#include "coding/area.h"
#include "coding/coders.h"
#include "io/load.h"

namespace {

const zonal::Picture& Demo() {
  static const zonal::Picture picture =
      zonal::LoadPicture(std::string(ZONAL_SAMPLES_DIR) + "/demo.bmp");
  return picture;
}

// From the picture: its area, every block's exact coefficients, then the coder's values, its
// rebuilt levels and (jpeg) the per-block bits and the JPEG file in memory.
void BM_CoderPass(benchmark::State& state) {
  const zonal::CoderSettings settings = state.range(0) == 0
                                            ? zonal::CoderSettings{zonal::Coder::kJpeg, 75}
                                            : zonal::CoderSettings{zonal::Coder::kAllocation, 128};
  for (auto _ : state) {
    const zonal::CodingAnalysis analysis(zonal::ReadArea(Demo(), false));
    benchmark::DoNotOptimize(analysis.Code(settings));
  }
}
BENCHMARK(BM_CoderPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// libjpeg-turbo's own compressor and decompressor on the area, for scale.
void BM_LibjpegPass(benchmark::State& state) {
  const zonal::CodingAnalysis analysis(zonal::ReadArea(Demo(), false));
  for (auto _ : state) benchmark::DoNotOptimize(analysis.Code({zonal::Coder::kLibjpeg, 75}));
}
BENCHMARK(BM_LibjpegPass)->Unit(benchmark::kMillisecond);

// One curve of the table from the picture, as the Compare window asks for it: jpeg or libjpeg
// (Q = 1 … 100), allocation (B = 0, 8 … 512) or the zone at Q = 75 (N = 0 … 14); its rows with or
// without their SSIM.
void BM_RdCurve(benchmark::State& state) {
  const auto curve = zonal::kRdCurves[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    const zonal::CodingAnalysis analysis(zonal::ReadArea(Demo(), false));
    benchmark::DoNotOptimize(
        analysis.CurveRows(curve, zonal::kDefaultQuality, false, state.range(1) != 0).data());
  }
}
BENCHMARK(BM_RdCurve)
    ->ArgNames({"curve", "ssim"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// What zonal-cli --rd computes after reading the picture.
void BM_RdTable(benchmark::State& state) {
  for (auto _ : state) {
    const zonal::CodingAnalysis analysis(zonal::ReadArea(Demo(), false));
    benchmark::DoNotOptimize(analysis.RdTable(zonal::kDefaultQuality, false));
  }
}
BENCHMARK(BM_RdTable)->Unit(benchmark::kMillisecond);

}  // namespace
