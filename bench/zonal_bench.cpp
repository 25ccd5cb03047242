// Timings of the processing core: the whole pass as the window runs it, the same pass with the
// literal filter, one block through the filter, BMP, PNG and JPEG decoding (beside the
// libraries' own), and the SSIM of a pass's outcome.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <png.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <span>
#include <vector>

#include "filter/dct.h"
#include "filter/pass.h"
#include "io/bmp.h"
#include "io/byte_source.h"
#include "io/jpeg_read.h"
#include "io/png_read.h"
#include "io/png_write.h"
#include "isa/isa.h"
#include "literal_dct.h"
#include "picture/picture.h"
#include "quality/ssim.h"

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

// The same pass on grey levels (RunPassOnLevels), as the Python module runs it on an array.
void BM_PassOnLevels(benchmark::State& state) {
  const zonal::Picture source = SourcePicture();
  std::vector<std::uint8_t> levels(zonal::kPassArea * zonal::kPassArea);
  for (int y = 0; y < zonal::kPassArea; ++y) {
    for (int x = 0; x < zonal::kPassArea; ++x) {
      levels[static_cast<std::size_t>(y) * zonal::kPassArea + x] = zonal::RedOf(source.pixel(x, y));
    }
  }
  const zonal::GreyLevelView view{levels.data(), zonal::kPassArea, 1, zonal::kPassArea,
                                  zonal::kPassArea};
  std::vector<std::uint8_t> result(levels.size());
  const auto n = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {
    zonal::RunPassOnLevels(view, n, result);
    benchmark::DoNotOptimize(result.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * zonal::kPassArea * zonal::kPassArea);
}
BENCHMARK(BM_PassOnLevels)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMicrosecond);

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
void FilterRowsBenchmark(benchmark::State& state,
                         void (*filter)(std::span<zonal::DctRowBlock>, std::int32_t)) {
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
    filter(column, n);
    benchmark::DoNotOptimize(column.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(column.size()));
}
void BM_FilterRows(benchmark::State& state) {
  FilterRowsBenchmark(state, zonal::DctFilterRows);
}
BENCHMARK(BM_FilterRows)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMicrosecond);

// The same with the baseline kernel on any processor: the one the page in the browser runs (there
// in WebAssembly's two-wide vectors).
void BM_FilterRowsBaseline(benchmark::State& state) {
  FilterRowsBenchmark(state, [](std::span<zonal::DctRowBlock> blocks, std::int32_t n) {
    zonal::DctFilterRowsOn(zonal::Isa::kBaseline, blocks, n);
  });
}
BENCHMARK(BM_FilterRowsBaseline)->Arg(1)->Arg(3)->Arg(14)->Unit(benchmark::kMicrosecond);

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

// A 4000 × 3000 photo-like picture: smooth ramps with a little noise, so that both formats
// compress it about as they would a photograph.
const zonal::Picture& PhotoLike() {
  static const zonal::Picture picture = [] {
    zonal::Picture p(4000, 3000, zonal::kBlack);
    std::mt19937 random(7);
    for (int y = 0; y < p.height(); ++y) {
      zonal::TColor* row = p.row(y);
      for (int x = 0; x < p.width(); ++x) {
        const int noise = static_cast<int>(random() % 9);
        row[x] = zonal::MakeColor(static_cast<std::uint8_t>((x / 16 + noise) & 0xFF),
                                  static_cast<std::uint8_t>((y / 12 + noise) & 0xFF),
                                  static_cast<std::uint8_t>(((x + y) / 28 + noise) & 0xFF));
      }
    }
    return p;
  }();
  return picture;
}

const std::vector<std::uint8_t>& PhotoPng() {
  static const std::vector<std::uint8_t> file = zonal::EncodePng(PhotoLike());
  return file;
}

// The picture as a baseline 4:2:0 JPEG of quality 90, written with libjpeg.
const std::vector<std::uint8_t>& PhotoJpeg() {
  static const std::vector<std::uint8_t> file = [] {
    const zonal::Picture& p = PhotoLike();
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(p.width());
    cinfo.image_height = static_cast<JDIMENSION>(p.height());
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = reinterpret_cast<JSAMPROW>(
          const_cast<zonal::TColor*>(p.row(static_cast<int>(cinfo.next_scanline))));
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<std::uint8_t> bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return bytes;
  }();
  return file;
}

// Memory for the libraries' own decodes, taken as the pictures' pixels are.
class PixelBuffer {
 public:
  explicit PixelBuffer(std::size_t bytes)
      : bytes_(bytes), data_(static_cast<std::uint8_t*>(zonal::AllocatePixelMemory(bytes))) {}
  ~PixelBuffer() { zonal::FreePixelMemory(data_, bytes_); }
  PixelBuffer(const PixelBuffer&) = delete;
  PixelBuffer& operator=(const PixelBuffer&) = delete;
  std::uint8_t* get() const { return data_; }

 private:
  std::size_t bytes_;
  std::uint8_t* data_;
};

// Our reader: LoadPicture's path for a PNG, from memory.
void BM_DecodePng(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PhotoPng();
  for (auto _ : state) {
    zonal::Picture picture = zonal::DecodePng(zonal::MemorySource(file));
    benchmark::DoNotOptimize(picture.row(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

// libpng's own plain decode of the same bytes to 8-bit RGB (its simplified interface).
void BM_DecodePngLibpng(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PhotoPng();
  for (auto _ : state) {
    // A fresh buffer each time, as a decode that hands a picture over makes, from the memory our
    // pictures use, so that both sides pay the same for fresh pages.
    const PixelBuffer pixels(std::size_t{4000} * 3000 * 3);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, file.data(), file.size());
    image.format = PNG_FORMAT_RGB;
    png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodePngLibpng)->Unit(benchmark::kMillisecond);

// Our reader: LoadPicture's path for a JPEG, from memory.
void BM_DecodeJpeg(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PhotoJpeg();
  for (auto _ : state) {
    zonal::Picture picture = zonal::DecodeJpeg(zonal::MemorySource(file));
    benchmark::DoNotOptimize(picture.row(0));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMillisecond);

// libjpeg's own plain decode of the same bytes to RGB, with the same (default) settings.
void BM_DecodeJpegLibjpeg(benchmark::State& state) {
  const std::vector<std::uint8_t>& file = PhotoJpeg();
  for (auto _ : state) {
    // A fresh buffer each time, as a decode that hands a picture over makes, from the memory our
    // pictures use, so that both sides pay the same for fresh pages.
    const PixelBuffer pixels(std::size_t{4000} * 3000 * 3);
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = pixels.get() + std::size_t{cinfo.output_scanline} * cinfo.output_width * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodeJpegLibjpeg)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The context line names the kernels' level, which ZONAL_ISA can lower.
  benchmark::AddCustomContext("instruction set", zonal::IsaName(zonal::IsaInUse()));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
