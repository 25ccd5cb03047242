// Timings of the block inspector's redraw: the core's inspection of one block, and that inspection
// painted by the inspector's window into an offscreen image, at 1× and at 2× (a high-density
// screen). Runs on Qt's offscreen platform; no display is needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QtGlobal>

#include "block_inspector.h"
#include "filter/block_inspection.h"
#include "picture/picture.h"
#include "window_bench.h"

namespace {

using zonal::bench::SourcePicture;

// The computation alone, N stepping through 1 … 14 as a dragged slider does.
void BM_InspectBlock(benchmark::State& state) {
  const zonal::Picture source = SourcePicture();
  int n = 0;
  for (auto _ : state) {
    n = n % 14 + 1;
    benchmark::DoNotOptimize(zonal::InspectBlock(source, 200, 120, n));
  }
}
BENCHMARK(BM_InspectBlock)->Unit(benchmark::kMicrosecond);

// What a slider step costs the inspector: the inspection, then the whole window painted into an
// offscreen image, with a basis pattern showing. The argument is the device pixel ratio: 1, or 2
// for a high-density screen.
void BM_InspectorRedraw(benchmark::State& state) {
  const zonal::Picture source = SourcePicture();
  BlockInspectorWindow window;
  const auto ratio = static_cast<int>(state.range(0));
  QImage image(window.size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  const QPointF at = window.CellRect(BlockInspectorWindow::Panel::Coefficients, 2, 1).center();
  QMouseEvent move(QEvent::MouseMove, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&window, &move);
  int n = 0;
  for (auto _ : state) {
    n = n % 14 + 1;
    window.SetInspection(zonal::InspectBlock(source, 200, 120, n));
    window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_InspectorRedraw)->ArgName("ratio")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return zonal::bench::RunWindowBenchmarks(argc, argv);
}
