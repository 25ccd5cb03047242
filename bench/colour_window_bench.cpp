// Timings of the "Colour" window: opening it (the area read, one coding shown and the chart's
// three curves of 100 codings each worked out), a step of its quality (one coding, its figures and
// the pictures), and Ctrl+C's table (600 codings with their SSIM). Runs on Qt's offscreen
// platform; no display is needed.
#include <benchmark/benchmark.h>

#include "Unit1.h"
#include "colour_window.h"
#include "picture/picture.h"
#include "window_bench.h"

namespace {

using zonal::bench::SourcePicture;

// The window made (as Ctrl+K makes it) for a main window holding the picture.
void BM_ColourOpen(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  for (auto _ : state) {
    ColourWindow window(form);
    benchmark::DoNotOptimize(window.File().data());
  }
}
BENCHMARK(BM_ColourOpen)->Unit(benchmark::kMillisecond);

// One step of the quality in an open window: jpeg (or libjpeg) codes the area again at 4:2:0.
void BM_ColourQualityStep(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  ColourWindow window(form);
  window.SetCoder(state.range(0) == 0 ? zonal::Coder::kJpeg : zonal::Coder::kLibjpeg);
  int quality = 75;
  for (auto _ : state) {
    quality = quality == 75 ? 76 : 75;
    window.SetQuality(quality);
    benchmark::DoNotOptimize(window.File().data());
  }
}
BENCHMARK(BM_ColourQualityStep)->ArgName("libjpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Ctrl+C's text for a new picture: every row of zonal-cli --rd --colour.
void BM_ColourCopy(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  ColourWindow window(form);
  for (auto _ : state) {
    state.PauseTiming();
    window.Recompute();
    state.ResumeTiming();
    benchmark::DoNotOptimize(window.RdText().size());
  }
}
BENCHMARK(BM_ColourCopy)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zonal::bench::RunWindowBenchmarks(argc, argv);
}
