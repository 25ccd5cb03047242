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

// Switching an open window to a rate figure (PSNR or SSIM against bits per pixel) for a new
// picture: the default rate curves (jpeg, allocation, the zone at Q = 75) worked out afresh.
void BM_CompareRateFigure(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  CompareWindow window(form);
  const auto figure =
      state.range(0) == 0 ? CompareWindow::Figure::PsnrRate : CompareWindow::Figure::SsimRate;
  for (auto _ : state) {
    state.PauseTiming();
    window.SetFigure(CompareWindow::Figure::Psnr);
    window.Recompute();
    state.ResumeTiming();
    window.SetFigure(figure);
    benchmark::DoNotOptimize(window.RatePoints(compare::RateCurve::kJpeg).size());
  }
}
BENCHMARK(BM_CompareRateFigure)->ArgName("ssim")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One rate curve ticked on a rate figure (PSNR or SSIM against bits per pixel), worked out afresh:
// jpeg or libjpeg (Q = 1 … 100), allocation (B = 0, 8 … 512) or the zone (N = 0 … 14).
void BM_CompareAddRateCurve(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  CompareWindow window(form);
  const auto curve = compare::kRateCurves[static_cast<std::size_t>(state.range(0))];
  window.SetFigure(state.range(1) == 0 ? CompareWindow::Figure::PsnrRate
                                       : CompareWindow::Figure::SsimRate);
  for (compare::RateCurve other : compare::kRateCurves) window.SetRateCurveShown(other, false);
  for (auto _ : state) {
    state.PauseTiming();
    window.SetRateCurveShown(curve, false);
    window.Recompute();
    state.ResumeTiming();
    window.SetRateCurveShown(curve, true);
    benchmark::DoNotOptimize(window.RatePoints(curve).size());
  }
}
BENCHMARK(BM_CompareAddRateCurve)
    ->ArgNames({"curve", "ssim"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Switching an open window to "Error against block size" for a new picture: the block sweep's 25
// rows (every transform at n = 2 … 32, the share and rule at their defaults) worked out afresh.
void BM_CompareBlockFigure(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  CompareWindow window(form);
  for (auto _ : state) {
    state.PauseTiming();
    window.SetFigure(CompareWindow::Figure::Psnr);
    window.Recompute();
    state.ResumeTiming();
    window.SetFigure(CompareWindow::Figure::ErrorBlock);
    benchmark::DoNotOptimize(window.BlockPoints(zonal::Transform::kDct).size());
  }
}
BENCHMARK(BM_CompareBlockFigure)->Unit(benchmark::kMillisecond);

// The window's block size chosen anew for a new picture: both pictures and the default curves
// against K at that size.
void BM_CompareBlockSize(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  CompareWindow window(form);
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    window.SetBlockSize(8);
    window.Recompute();
    state.ResumeTiming();
    window.SetBlockSize(n);
    benchmark::DoNotOptimize(window.Picture(0).constBits());
  }
}
BENCHMARK(BM_CompareBlockSize)
    ->ArgName("n")
    ->Arg(2)
    ->Arg(4)
    ->Arg(16)
    ->Arg(32)
    ->Unit(benchmark::kMillisecond);

// One default curve against K worked out afresh at block size n (PSNR, no SSIM): dct zone,
// dct largest, or wht zigzag.
void BM_CompareCurveAtSize(benchmark::State& state) {
  TForm1 form;
  form.Image1->View().setPicture(SourcePicture());
  CompareWindow window(form);
  const zonal::Method methods[] = {{zonal::Transform::kDct, zonal::Rule::kZone},
                                   {zonal::Transform::kDct, zonal::Rule::kLargest},
                                   {zonal::Transform::kWht, zonal::Rule::kZigzag}};
  const zonal::Method method = methods[state.range(0)];
  for (const zonal::Method& m : window.Curves()) window.SetCurveShown(m, false);
  window.SetBlockSize(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    state.PauseTiming();
    window.SetCurveShown(method, false);
    window.Recompute();
    state.ResumeTiming();
    window.SetCurveShown(method, true);
    benchmark::DoNotOptimize(window.CurvePoints(method).size());
  }
}
BENCHMARK(BM_CompareCurveAtSize)
    ->ArgNames({"method", "n"})
    ->ArgsProduct({{0, 1, 2}, {16, 32}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return zonal::bench::RunWindowBenchmarks(argc, argv);
}
