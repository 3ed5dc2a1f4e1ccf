// Opening the media player window on a full folder: 20,000 made-up recordings of two cameras,
// listed, filtered and shown in the file grid; and refilling the grid alone (a filter click).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableWidget>

#include "../media/MadeUpRecordings.h"
#include "ui/player/TPlayerForm.h"

namespace {

constexpr int kFiles = 20000;

struct Fixture : qvbench::MadeUpRecordings {
  Fixture()
      : MadeUpRecordings(kFiles, [](int i) {
          return QDateTime(QDate(2024, 3, 1), QTime(0, 0)).addSecs(qint64(i) * 120);
        }) {}
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// What opening the window costs: a fresh listing of the folders and the grid filled.
void OpenPlayerOnFullFolder(benchmark::State& state) {
  qv::TPlayerForm form(fixture().cameras);
  form.resize(1000, 640);
  form.show();
  QApplication::processEvents();
  for (auto _ : state) {
    if (!form.PreparePlayer(QString())) state.SkipWithError("PreparePlayer failed");
    QApplication::processEvents();
  }
  state.counters["rows"] = double(form.fileGrid()->rowCount());
}
BENCHMARK(OpenPlayerOnFullFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

// A filter click: the loaded list filtered again and the grid refilled.
void RefillGrid(benchmark::State& state) {
  qv::TPlayerForm form(fixture().cameras);
  form.resize(1000, 640);
  form.show();
  form.PreparePlayer(QString());
  QApplication::processEvents();
  for (auto _ : state) {
    form.FilterMediaFilesAndShowOnStringGrid();
    QApplication::processEvents();
  }
  state.counters["rows"] = double(form.fileGrid()->rowCount());
}
BENCHMARK(RefillGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
