// Timings of the block inspector's redraw: the core's inspection of one block, and that inspection
// painted by the inspector's window into an offscreen image, at 1× and at 2× (a high-density
// screen). Runs on Qt's offscreen platform; no display is needed.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <random>

#include "block_inspection.h"
#include "block_inspector.h"
#include "picture.h"

namespace {

// A 400 × 400 colour picture of noise over a smooth gradient, the same on every run.
zonal::Picture SourcePicture() {
  zonal::Picture picture(400, 400);
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> noise(-40, 40);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int base = (x + y) * 255 / 800;
      const auto level = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
      picture.setPixel(x, y, zonal::MakeColor(level, static_cast<std::uint8_t>(255 - level), 0));
    }
  }
  return picture;
}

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
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
