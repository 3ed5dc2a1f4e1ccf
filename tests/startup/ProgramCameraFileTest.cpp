// The program's start-up and shutdown over real camera files, cameras on fake engines: a camera
// file that failed to load survives the shutdown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "FakeEngine.h"
#include "RuntimeHarness.h"
#include "SimulatedTimers.h"
#include "core/CameraStore.h"
#include "core/CamerasFile.h"
#include "core/startup/ErrorReport.h"
#include "program/ProgramCore.h"

namespace {

QByteArray fileOf(const std::vector<QString>& titles) {
  std::vector<qv::CameraRecord> records;
  for (const QString& title : titles) {
    qv::CameraRecord rec;
    rec.settings = qv::newCameraDefaults(QStringLiteral("/rec"));
    rec.settings.CustomTitle = title;
    rec.settings.alarm_PlayAudioAlarm = false;
    records.push_back(rec);
  }
  return qv::encodeCamerasFile(qv::equalGrid(2, 2), records);
}

class ProgramCameraFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    qv::setErrorReportPrompt(&prompt);
    qv::setLogSink([this](const QString& line) { log << line; });
  }
  void TearDown() override {
    core.reset();
    qv::setErrorReportPrompt(nullptr);
    qv::setLogSink({});
  }

  QString dataDir() const { return tmp.filePath(QStringLiteral("data/Quorvex")); }
  QString camerasDat() const { return dataDir() + QStringLiteral("/cameras.dat"); }

  void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
  }
  QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  void start(const QString& firstArgument) {
    qv::ProgramParts parts;
    parts.ui = &ui;
    parts.prompt = &prompt;
    parts.clock = &clock;
    parts.timers = &timers;
    parts.makeEngine = [] { return std::make_unique<qvtest::FakeEngine>(); };
    core = std::make_unique<qv::ProgramCore>(parts);
    qv::ProgramOptions options;
    options.firstArgument = firstArgument;
    options.dataFolders = {tmp.filePath(QStringLiteral("program"))};
    options.programFolder = tmp.filePath(QStringLiteral("program"));
    ASSERT_EQ(core->startUp(options), qv::ProgramCore::StartResult::Ready);
    core->startCameras();
  }

  QTemporaryDir tmp;
  qvtest::RecordingUi ui;
  qvtest::RecordingPrompt prompt;
  qv::ManualClock clock{qv::TDateTime::fromQDateTime(QDateTime(QDate(2024, 1, 15), QTime(12, 0)))};
  qvtest::SimulatedTimers timers{clock};
  std::unique_ptr<qv::ProgramCore> core;
  QStringList log;
};

TEST_F(ProgramCameraFile, ShutdownKeepsACameraFileThatFailedToLoad) {
  const QByteArray whole = fileOf({QStringLiteral("Gate"), QStringLiteral("Yard"), QStringLiteral("Door")});
  const struct {
    const char* name;
    QByteArray camerasDat;
    const char* argument;
    int loaded;
  } cases[] = {
      // The last camera record is cut short: two of three are loaded.
      {"truncated cameras.dat", whole.first(whole.size() - 40), "", 2},
      // `quorvex typo.cams`: no camera is loaded at all.
      {"missing .cams", whole, "typo.cams", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QFile::remove(camerasDat());
    QFile::remove(camerasDat() + QStringLiteral(".bak"));
    put(camerasDat(), k.camerasDat);
    prompt.texts.clear();
    start(*k.argument ? tmp.filePath(QString::fromLatin1(k.argument)) : QString());
    EXPECT_EQ(core->cameras().count(), k.loaded);
    EXPECT_TRUE(prompt.texts.join(u'\n').contains(QStringLiteral("Could not load settings")))
        << prompt.texts.join(u'\n').toStdString();
    core->shutdown();
    EXPECT_EQ(get(camerasDat()), k.camerasDat) << "the shutdown overwrote the camera file";
    EXPECT_FALSE(QFile::exists(camerasDat() + QStringLiteral(".bak")));
    core.reset();
  }
}

TEST_F(ProgramCameraFile, AChangeAfterAFailedLoadIsWrittenAndTheOldFileKept) {
  const QByteArray whole = fileOf({QStringLiteral("Gate"), QStringLiteral("Yard"), QStringLiteral("Door")});
  const QByteArray cut = whole.first(whole.size() - 40);
  put(camerasDat(), cut);
  start(QString());
  ASSERT_EQ(core->cameras().count(), 2);
  // The user moves a camera in the grid: the list is now theirs.
  core->cameras().at(1).GridColumn = 1;
  core->cameras().at(1).GridRow = 1;
  core->cameraStore()->markChanged();
  core->shutdown();
  const qv::CamerasDecodeResult stored = qv::decodeCamerasFile(get(camerasDat()), QString());
  ASSERT_TRUE(stored.complete);
  ASSERT_EQ(stored.cameras.size(), 2u);
  EXPECT_EQ(stored.cameras[1].gridColumn, 1);
  EXPECT_EQ(get(camerasDat() + QStringLiteral(".bak")), cut);
}

TEST_F(ProgramCameraFile, AWholeLoadIsWrittenBackAtShutdown) {
  put(camerasDat(), fileOf({QStringLiteral("Gate"), QStringLiteral("Yard")}));
  start(QString());
  ASSERT_EQ(core->cameras().count(), 2);
  core->cameras().at(0).GridColumn = 1;  // moved in the grid
  core->shutdown();
  const qv::CamerasDecodeResult stored = qv::decodeCamerasFile(get(camerasDat()), QString());
  ASSERT_TRUE(stored.complete);
  EXPECT_EQ(stored.cameras.at(0).gridColumn, 1);
  EXPECT_TRUE(prompt.texts.isEmpty()) << prompt.texts.join(u'\n').toStdString();
}

}  // namespace
