// Opening the media player window on a full folder: 20,000 made-up recordings of two cameras,
// listed, filtered and shown in the file grid; and refilling the grid alone (a filter click).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>

#include "core/CameraList.h"
#include "ui/player/TPlayerForm.h"

namespace {

constexpr int kFiles = 20000;

struct Fixture {
  QTemporaryDir dir;
  qv::CameraList cameras;
  Fixture() {
    const QDateTime base(QDate(2024, 3, 1), QTime(0, 0));
    for (const char* title : {"Garage", "Porch"}) {
      qv::TCamera& c = cameras.append();
      c.CustomTitle = QString::fromLatin1(title);
      c.recording_OutputFolderForVideosAndSnapshots = dir.path();
    }
    for (int i = 0; i < kFiles; ++i) {
      const QString name = QStringLiteral("%1_%2_%3.%4")
                               .arg(i % 2 ? "Garage" : "Porch", i % 3 ? "alert" : "rec")
                               .arg(i, 6, 10, QLatin1Char('0'))
                               .arg(i % 4 ? "jpg" : "avi");
      QFile f(dir.filePath(name));
      if (!f.open(QIODevice::WriteOnly)) continue;
      f.setFileTime(base.addSecs(qint64(i) * 120), QFileDevice::FileModificationTime);
    }
  }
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
