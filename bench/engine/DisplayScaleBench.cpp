// A frame scaled for a smaller view: the frame thread's shrink (halving, then area averaging),
// libswscale's path for everything else (planes), and Qt's smooth scaling, which views did on
// the GUI thread before.
#include "engine/DisplayScaler.h"
#include "engine/PictureShrink.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QImage testFrame(int w, int h) {
  QImage frame(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame.setPixel(x, y, qRgb(x * 255 / w, (x ^ y) & 255, y * 255 / h));
  return frame;
}

// Arguments: frame width, height, view width, height.
void BM_Shrink(benchmark::State& state) {
  const QImage frame = testFrame(int(state.range(0)), int(state.range(1)));
  QImage out(int(state.range(2)), int(state.range(3)), QImage::Format_RGB32);
  std::vector<quint32> scratch, rows;
  for (auto _ : state) {
    qv::shrinkRgb32(frame, out, scratch, rows);
    benchmark::DoNotOptimize(out.constBits());
  }
}

// The same through DisplayScaler with a 24-bit frame: libswscale, plane by plane.
void BM_SwscalePlanes(benchmark::State& state) {
  const QImage frame = testFrame(int(state.range(0)), int(state.range(1))).convertToFormat(QImage::Format_BGR888);
  const QSize view(int(state.range(2)), int(state.range(3)));
  qv::DisplayScaler scaler;
  for (auto _ : state) benchmark::DoNotOptimize(scaler.scale(frame, view).constBits());
}

void BM_QtSmooth(benchmark::State& state) {
  const QImage frame = testFrame(int(state.range(0)), int(state.range(1)));
  for (auto _ : state)
    benchmark::DoNotOptimize(frame.scaled(int(state.range(2)), int(state.range(3)), Qt::IgnoreAspectRatio,
                                          Qt::SmoothTransformation).constBits());
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({1280, 720, 640, 360})->Args({640, 480, 316, 236})->Args({640, 480, 620, 350})
      ->Args({1920, 1080, 316, 236})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Shrink)->Apply(sizes);
BENCHMARK(BM_SwscalePlanes)->Apply(sizes);
BENCHMARK(BM_QtSmooth)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
