// Timings of the colour coders on a photograph's 400 × 400 area: a jpeg pass at 4:2:0 with its
// file written to memory, libjpeg-turbo's own for scale, and the whole table of
// zonal-cli --rd --colour (600 rows, each with its SSIM over three channels).
#include <benchmark/benchmark.h>

#include <string>

#include "colour/colour_coders.h"
#include "io/load.h"

namespace {

const zonal::Picture& Photograph() {
  static const zonal::Picture picture =
      zonal::LoadPicture(std::string(ZONAL_TEST_DATA) + "/colour/astronaut-400.bmp");
  return picture;
}

// From the picture: its colour area, the planes at 4:2:0, every block's exact coefficients, the
// quantized values, the rebuilt planes and picture, and the colour JPEG file in memory.
void BM_ColourPass(benchmark::State& state) {
  const zonal::Subsampling subsampling =
      zonal::kSubsamplings[static_cast<std::size_t>(state.range(0))];
  for (auto _ : state) {
    const zonal::ColourAnalysis analysis(zonal::ReadColourArea(Photograph(), false));
    benchmark::DoNotOptimize(analysis.Code({zonal::Coder::kJpeg, 75, subsampling}));
  }
}
BENCHMARK(BM_ColourPass)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond);

// libjpeg-turbo's compressor and decompressor on the same area at 4:2:0, for scale.
void BM_ColourLibjpegPass(benchmark::State& state) {
  const zonal::ColourAnalysis analysis(zonal::ReadColourArea(Photograph(), false));
  for (auto _ : state) {
    benchmark::DoNotOptimize(analysis.Code({zonal::Coder::kLibjpeg, 75, zonal::Subsampling::k420}));
  }
}
BENCHMARK(BM_ColourLibjpegPass)->Unit(benchmark::kMillisecond);

// What zonal-cli --rd --colour computes after reading the picture.
void BM_ColourRdTable(benchmark::State& state) {
  for (auto _ : state) {
    const zonal::ColourAnalysis analysis(zonal::ReadColourArea(Photograph(), false));
    benchmark::DoNotOptimize(analysis.RdTable(false));
  }
}
BENCHMARK(BM_ColourRdTable)->Unit(benchmark::kMillisecond);

}  // namespace
