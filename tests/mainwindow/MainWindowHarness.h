#pragma once
// A main window over a real program core whose cameras have fake engines: a private data and
// configuration folder, a camera file with N cameras in a grid, start-up as the program runs it.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

#include "FakeEngine.h"
#include "ScriptedPrompt.h"
#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/CameraTimer.h"
#include "core/CamerasFile.h"
#include "core/Clock.h"
#include "program/ProgramCore.h"
#include "core/startup/Translation.h"
#include "mainwindow/TMainForm.h"

namespace qvtest {

class MainWindowHarness {
public:
  // `cameras` cameras titled Cam0, Cam1, ... in a cols x rows grid.
  // `prepare` may put files into the temporary folder (program/, config/) before start-up;
  // `editCamera` may change each camera's record before the camera file is written.
  explicit MainWindowHarness(int cameras, int cols = 2, int rows = 2,
                             const std::function<void(QTemporaryDir&)>& prepare = {},
                             const std::function<void(qv::CameraRecord&, int)>& editCamera = {}) {
    if (prepare) prepare(tmp);
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    const QString out = tmp.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    std::vector<qv::CameraRecord> records;
    for (int i = 0; i < cameras; ++i) {
      qv::CameraRecord rec;
      rec.settings = qv::newCameraDefaults(out);
      rec.settings.CustomTitle = QStringLiteral("Cam%1").arg(i);
      rec.settings.ipcam_prefix = QStringLiteral("http://");
      rec.settings.ipcam_IP = QStringLiteral("127.0.0.1");
      rec.settings.ipcam_Port = QStringLiteral("9");
      rec.settings.alarm_PlayAudioAlarm = false;
      rec.gridColumn = i % cols;
      rec.gridRow = i / cols;
      if (editCamera) editCamera(rec, i);
      records.push_back(rec);
    }
    camsFile = tmp.filePath(QStringLiteral("start.cams"));
    QFile f(camsFile);
    if (f.open(QIODevice::WriteOnly)) f.write(qv::encodeCamerasFile(qv::equalGrid(cols, rows), records));
    f.close();

    window = std::make_unique<qv::TMainForm>();
    window->setBoxPrompt(&prompt);
    qv::ProgramParts parts;
    parts.ui = window.get();
    parts.prompt = &window->prompt();
    parts.clock = &clock;
    parts.timers = &timers;
    parts.makeEngine = [this] {
      auto engine = std::make_unique<FakeEngine>();
      engines.push_back(engine.get());
      return engine;
    };
    core = std::make_unique<qv::ProgramCore>(parts);
    window->attachCore(*core);
    qv::ProgramOptions options;
    options.firstArgument = camsFile;
    options.dataFolders = {tmp.filePath(QStringLiteral("program"))};
    options.programFolder = tmp.filePath(QStringLiteral("program"));
    started = core->startUp(options) == qv::ProgramCore::StartResult::Ready;
    // Later tests start without a translation table.
    if (started) window->applyStartup(false);
  }

  ~MainWindowHarness() {
    window->hide();
    if (core && !window->quitAtOnce()) core->shutdown();
    if (core && window->quitAtOnce()) window->detachCore();
    core.reset();
    window.reset();
    qv::translationTable().clear();
    qv::setCurrentLanguage(0);
  }

  qv::TCamera& camera(int i) { return core->cameras().at(i); }
  qv::CameraRuntime& runtime(int i) { return *qv::CameraRuntime::of(camera(i)); }
  FakeEngine& engine(int i) { return *static_cast<FakeEngine*>(runtime(i).Grabber()); }
  QString dataDirectory() const { return tmp.filePath(QStringLiteral("data/Quorvex")); }

  QTemporaryDir tmp;
  QString camsFile;
  ScriptedPrompt prompt;
  // The program's clock: moves only when a test moves it.
  qv::ManualClock clock{qv::TDateTime::fromQDateTime(QDateTime::currentDateTime())};
  qv::QtTimerScheduler timers;
  std::vector<FakeEngine*> engines;
  std::unique_ptr<qv::TMainForm> window;
  std::unique_ptr<qv::ProgramCore> core;
  bool started = false;
};

}  // namespace qvtest
