// What the window's benchmarks share: the picture they work on, and their main() on Qt's
// offscreen platform (no display needed).
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <random>

#include "picture/picture.h"
#include "threads/threads.h"

namespace zonal::bench {

// A 400 × 400 colour picture of noise over a smooth gradient, the same on every run.
inline Picture SourcePicture() {
  Picture picture(400, 400);
  std::mt19937 random(20240501);
  std::uniform_int_distribution<int> noise(-40, 40);
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const int base = (x + y) * 255 / 800;
      const auto level = static_cast<std::uint8_t>(std::clamp(base + noise(random), 0, 255));
      picture.setPixel(x, y, MakeColor(level, static_cast<std::uint8_t>(255 - level), 0));
    }
  }
  return picture;
}

// Runs the registered benchmarks with a QApplication on the offscreen platform (unless another
// is asked for), the core's work on the calling thread alone as in the window.
inline int RunWindowBenchmarks(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  UseCallingThreadOnly();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace zonal::bench
