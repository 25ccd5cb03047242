// Timings of the processing core: the whole pass as the window runs it, the same pass with the
// literal filter, one block through the filter, BMP decoding and the SSIM of a pass's outcome.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "bmp.h"
#include "dct.h"
#include "literal_dct.h"
#include "pass.h"
#include "picture.h"
#include "ssim.h"

namespace {

class NoProgress : public zonal::ProgressIndicator {
 public:
  void Step() override {}
};

// A 400 × 400 colour picture of noise over a smooth gradient, the same on every run.
zonal::Picture SourcePicture() {
  zonal::Picture picture(zonal::kPassArea, zonal::kPassArea);
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> noise(-40, 40);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int base = (x + y) * 255 / (2 * zonal::kPassArea);
      const auto level = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
      picture.setPixel(x, y, zonal::MakeColor(level, static_cast<std::uint8_t>(255 - level), 0));
    }
  }
  return picture;
}

void RunPassBenchmark(benchmark::State& state, zonal::reference::BlockFilter filter) {
  const zonal::Picture source = SourcePicture();
  zonal::Picture result(zonal::kPassArea, zonal::kPassArea);
  NoProgress progress;
  const auto n = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    if (filter == nullptr) {
      zonal::RunPass(source, result, n, progress);
    } else {
      zonal::reference::RunPassWith(filter, source, result, n, progress);
    }
    benchmark::DoNotOptimize(result.row(0));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * zonal::kPassArea * zonal::kPassArea);
}

// One press of "Process": zonal::RunPass over the 400 × 400 area, decoding excluded.
void BM_Pass(benchmark::State& state) {
  RunPassBenchmark(state, nullptr);
}
BENCHMARK(BM_Pass)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMicrosecond);

// The same pass with the filter that evaluates every cosine afresh.
void BM_PassLiteral(benchmark::State& state) {
  RunPassBenchmark(state, zonal::reference::LiteralDctFilterBlock);
}
BENCHMARK(BM_PassLiteral)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMillisecond);

void BM_FilterBlock(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 255);
  zonal::TDctBlock input;
  for (auto& column : input) {
    for (double& sample : column) sample = level(random);
  }
  const auto n = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    zonal::TDctBlock block = input;
    benchmark::DoNotOptimize(block);
    zonal::DctFilterBlock(block, n);
    benchmark::DoNotOptimize(block);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterBlock)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kNanosecond);

// What the pass does: a column of 50 blocks held by rows through DctFilterRows, filtered again and
// again in place (the values stay grey-level sized); the rate counts blocks.
void BM_FilterRows(benchmark::State& state) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> level(0, 255);
  static std::array<zonal::DctRowBlock, zonal::kPassArea / zonal::kBlockSize> column;
  for (auto& block : column) {
    for (auto& row : block.rows) {
      for (double& sample : row) sample = level(random);
    }
  }
  const auto n = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    zonal::DctFilterRows(column, n);
    benchmark::DoNotOptimize(column.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(column.size()));
}
BENCHMARK(BM_FilterRows)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMicrosecond);

void PutLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// A bottom-up 24-bit BMP with a 40-byte info header, filled with noise.
std::vector<std::uint8_t> MakeBmp24(int width, int height) {
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  const std::size_t header = 14 + 40;
  std::vector<std::uint8_t> file(header + stride * static_cast<std::size_t>(height));
  file[0] = 'B';
  file[1] = 'M';
  PutLe(file, 2, static_cast<std::uint32_t>(file.size()), 4);
  PutLe(file, 10, header, 4);
  PutLe(file, 14, 40, 4);
  PutLe(file, 18, static_cast<std::uint32_t>(width), 4);
  PutLe(file, 22, static_cast<std::uint32_t>(height), 4);
  PutLe(file, 26, 1, 2);   // planes
  PutLe(file, 28, 24, 2);  // bits per pixel
  PutLe(file, 34, static_cast<std::uint32_t>(stride * static_cast<std::size_t>(height)), 4);
  std::mt19937 random(99);
  for (std::size_t k = header; k < file.size(); ++k) file[k] = static_cast<std::uint8_t>(random());
  return file;
}

void BM_DecodeBmp(benchmark::State& state) {
  const auto width = static_cast<int>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  const std::vector<std::uint8_t> file = MakeBmp24(width, height);
  for (auto _ : state) {
    zonal::Picture picture = zonal::DecodeBmp(file);
    benchmark::DoNotOptimize(picture.row(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodeBmp)->Args({400, 400})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// A pair of grey pictures like a source and its zonal result: noise over a gradient, and the same
// with a little noise of its own (bench/skimage_ssim.py makes pictures of the same kind).
void BM_Ssim(benchmark::State& state) {
  const auto width = static_cast<std::size_t>(state.range(0));
  const auto height = static_cast<int>(state.range(1));
  std::mt19937 random(5);
  std::uniform_int_distribution<int> noise(-40, 40);
  std::uniform_int_distribution<int> error(-6, 6);
  std::vector<std::uint8_t> source(width * static_cast<std::size_t>(height));
  std::vector<std::uint8_t> result(source.size());
  for (std::size_t i = 0; i < source.size(); ++i) {
    const int base = static_cast<int>((i % width + i / width) * 255 / (width + height));
    source[i] = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
    result[i] = static_cast<std::uint8_t>(std::clamp(source[i] + error(random), 0, 255));
  }
  for (auto _ : state) {
    zonal::StructuralSimilarity ssim;
    for (int y = height - 1; y >= 0; --y) {  // bottom-up, as a pass hands its rows over
      const std::size_t at = static_cast<std::size_t>(y) * width;
      ssim.row(y, {result.data() + at, width}, {source.data() + at, width});
    }
    benchmark::DoNotOptimize(ssim.value());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_Ssim)->Args({400, 400})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
