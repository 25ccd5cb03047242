// Timings of the "Compare" window: opening it with its default curves (every figure they need
// worked out from the picture, the chart built and the two pictures made), and drawing one more
// curve. Runs on Qt's offscreen platform; no display is needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include "Unit1.h"
#include "compare_window.h"
#include "methods/methods.h"
#include "picture/picture.h"
#include "window_bench.h"

namespace {

using zonal::bench::SourcePicture;

// The window made (as Ctrl+T makes it) for a main window holding the picture.
void BM_CompareOpen(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  for (auto _ : state) {
    CompareWindow window(form);
    benchmark::DoNotOptimize(window.Picture(0).constBits());
  }
}
BENCHMARK(BM_CompareOpen)->Unit(benchmark::kMillisecond);

// One more curve ticked in an open window: `dct variance`, whose transform's coefficients the
// window already holds, or `dft largest`, whose figures it has to work out afresh; with the chart
// showing PSNR (figures without SSIM) or SSIM (every figure with its SSIM).
void BM_CompareAddCurve(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  const zonal::Method method = state.range(0) == 0
                                   ? zonal::Method{zonal::Transform::kDct, zonal::Rule::kVariance}
                                   : zonal::Method{zonal::Transform::kDft, zonal::Rule::kLargest};
  CompareWindow window(form);
  window.SetFigure(state.range(1) == 0 ? CompareWindow::Figure::Psnr : CompareWindow::Figure::Ssim);
  for (auto _ : state) {
    // Figures are kept until a new picture comes; a new one each time makes the curve's afresh.
    state.PauseTiming();
    window.SetCurveShown(method, false);
    window.Recompute();
    state.ResumeTiming();
    window.SetCurveShown(method, true);
    benchmark::DoNotOptimize(window.CurvePoints(method).size());
  }
}
BENCHMARK(BM_CompareAddCurve)
    ->ArgNames({"dft_largest", "ssim"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zonal::bench::RunWindowBenchmarks(argc, argv);
}
