// Opening the recordings browser on a full folder: listing, filtering and sorting 20,000
// recordings of two cameras (modification times spread over a month, many equal).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "MadeUpRecordings.h"
#include "media/MediaLibrary.h"

namespace {

constexpr int kFiles = 20000;

// Reversed and in blocks of ten equal times: the sort has work to do.
struct Fixture : qvbench::MadeUpRecordings {
  Fixture()
      : MadeUpRecordings(kFiles, [](int i) {
          return QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(qint64(kFiles - i) / 10 * 120);
        }) {}
};

void LoadFilterSort(benchmark::State& state) {
  static Fixture fixture;
  qv::MediaFilter filter = qv::MediaFilter::allOf(fixture.cameras, QDate(2024, 4, 1));
  filter.Snapshots = state.range(0) != 0;
  std::size_t shown = 0;
  for (auto _ : state) {
    const qv::MediaFileList loaded = qv::LoadAllMediaFiles(fixture.cameras);
    shown = qv::FilterMediaFiles(loaded, filter).size();
    benchmark::DoNotOptimize(shown);
  }
  state.counters["shown"] = double(shown);
}
BENCHMARK(LoadFilterSort)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void FilterSortOnly(benchmark::State& state) {
  static Fixture fixture;
  const qv::MediaFileList loaded = qv::LoadAllMediaFiles(fixture.cameras);
  const qv::MediaFilter filter = qv::MediaFilter::allOf(fixture.cameras, QDate(2024, 4, 1));
  for (auto _ : state) benchmark::DoNotOptimize(qv::FilterMediaFiles(loaded, filter).size());
  state.counters["files"] = double(loaded.size());
}
BENCHMARK(FilterSortOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
