// The program's start-up and shutdown over real camera files, cameras on fake engines: a camera
// file that failed to load survives the shutdown; a .cams file asks before it replaces the
// stored cameras, which stay in a dated backup; titles from a file are cleaned, so automatic
// deletion and the player find their recordings.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "FakeEngine.h"
#include "RuntimeHarness.h"
#include "SimulatedTimers.h"
#include "core/CameraStore.h"
#include "core/CamerasFile.h"
#include "core/DatedBackup.h"
#include "core/startup/ErrorReport.h"
#include "media/MediaLibrary.h"
#include "program/ProgramCore.h"

namespace {

QByteArray fileOf(const std::vector<QString>& titles, const QString& folder = QStringLiteral("/rec")) {
  std::vector<qv::CameraRecord> records;
  for (const QString& title : titles) {
    qv::CameraRecord rec;
    rec.settings = qv::newCameraDefaults(folder);
    rec.settings.CustomTitle = title;
    rec.settings.alarm_PlayAudioAlarm = false;
    records.push_back(rec);
  }
  return qv::encodeCamerasFile(qv::equalGrid(2, 2), records);
}

QStringList titlesIn(const QByteArray& file) {
  QStringList out;
  for (const qv::CameraRecord& r : qv::decodeCamerasFile(file, QString()).cameras)
    out << r.settings.CustomTitle;
  return out;
}

// The person at the window, answering every question the same way; notes what was asked.
class AnsweringPrompt final : public qv::Prompt {
public:
  explicit AnsweringPrompt(bool yes) : m_yes(yes) {}
  void showError(const QString& t) override { texts << t; }
  void warn(const QString& t) override { texts << t; }
  void inform(const QString& t) override { texts << t; }
  bool askYesNo(const QString& t, bool) override {
    questions << t;
    return m_yes;
  }
  bool askErrorYesNo(const QString& t, bool) override {
    texts << t;
    return false;
  }
  void trayBalloon(const QString&, const QString&) override {}
  QStringList texts, questions;

private:
  bool m_yes;
};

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
    parts.prompt = person ? static_cast<qv::Prompt*>(person) : &prompt;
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
  AnsweringPrompt* person = nullptr;  // when set, asked instead of `prompt`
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

// `quorvex demo.cams` (the desktop entry makes it a double-click) where cameras are stored.
TEST_F(ProgramCameraFile, ACamsFileAsksBeforeReplacingTheStoredCamerasWhichStayInABackup) {
  const QByteArray mine = fileOf({QStringLiteral("Mine 1"), QStringLiteral("Mine 2")});
  put(tmp.filePath(QStringLiteral("demo.cams")), fileOf({QStringLiteral("Demo")}));
  const struct {
    const char* name;
    bool yes;
    QStringList expected;
  } cases[] = {
      {"No: the stored cameras load and stay", false, {QStringLiteral("Mine 1"), QStringLiteral("Mine 2")}},
      {"Yes: the file's cameras replace them", true, {QStringLiteral("Demo")}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (const QString& f : QDir(dataDir()).entryList(QDir::Files)) QFile::remove(dataDir() + u'/' + f);
    put(camerasDat(), mine);
    AnsweringPrompt answer(k.yes);
    person = &answer;
    start(tmp.filePath(QStringLiteral("demo.cams")));
    ASSERT_EQ(answer.questions.size(), 1);
    EXPECT_TRUE(answer.questions[0].startsWith(QStringLiteral("Replace the cameras you have (2)")))
        << answer.questions[0].toStdString();
    QStringList loaded;
    for (const auto& c : core->cameras()) loaded << c->CustomTitle;
    EXPECT_EQ(loaded, k.expected);
    core->shutdown();
    core.reset();
    person = nullptr;
    EXPECT_EQ(titlesIn(get(camerasDat())), k.expected);
    const QStringList kept = qv::datedBackups(camerasDat());
    if (k.yes) {
      ASSERT_EQ(kept.size(), 1);
      EXPECT_EQ(get(kept[0]), mine);
      EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("is kept in ") + kept[0]))
          << log.join(u'\n').toStdString();
    } else {
      EXPECT_TRUE(kept.isEmpty());
    }
  }
}

// A camera file written elsewhere holds a title with "/" (the recorder always wrote it as "_"),
// one with a line break and one with a terminal escape.
TEST_F(ProgramCameraFile, TitlesFromAFileAreCleanedSoTheirRecordingsAreDeletedAndListed) {
  const QString out = tmp.filePath(QStringLiteral("out"));
  ASSERT_TRUE(QDir().mkpath(out));
  put(camerasDat(), fileOf({QStringLiteral("Gate/Yard"), QStringLiteral("Porch\nERROR: fake line"),
                            QStringLiteral("\x1b[31mRed")},
                           out));
  const QDateTime now = clock.now().toQDateTime();
  const struct {
    const char* name;
    QDateTime modified;
  } files[] = {
      {"Gate_Yard_alert_000001.avi", now.addDays(-10)},
      {"Gate_Yard_alert_000002.jpg", now.addSecs(-3600)},
  };
  for (const auto& f : files) {
    const QString path = out + u'/' + QString::fromLatin1(f.name);
    put(path, "x");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(f.modified, QFileDevice::FileModificationTime));
  }

  start(QString());  // automatic deletion is on by default: 3 days
  QStringList loaded;
  for (const auto& c : core->cameras()) loaded << c->CustomTitle;
  EXPECT_EQ(loaded, (QStringList{QStringLiteral("Gate_Yard"), QStringLiteral("Porch_ERROR: fake line"),
                                 QStringLiteral("_[31mRed")}));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("/Gate_Yard_alert_000001.avi")))
      << "the old recording of the camera was not deleted";
  ASSERT_TRUE(QFile::exists(out + QStringLiteral("/Gate_Yard_alert_000002.jpg")));

  // The player with only this camera ticked lists its snapshot.
  qv::MediaFilter filter = qv::MediaFilter::allOf(core->cameras(), now.date());
  filter.TickedTitles = QStringList{core->cameras().at(0).CustomTitle};
  const qv::MediaFileList shown = qv::FilterMediaFiles(qv::LoadAllMediaFiles(core->cameras()), filter);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(QFileInfo(shown[0].FileName).fileName(), QStringLiteral("Gate_Yard_alert_000002.jpg"));

  // No title puts a line of its own or an escape code into the log.
  for (const QString& line : log) {
    EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
    EXPECT_FALSE(line.contains(QChar(0x1b))) << line.toStdString();
  }
  EXPECT_TRUE(log.join(u'\n').contains(QStringLiteral("The title of camera Gate_Yard was changed")))
      << log.join(u'\n').toStdString();
}

}  // namespace
