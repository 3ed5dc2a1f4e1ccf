// What the data files keep when they are replaced: dated backups, a settings file that was not
// read whole, a stored camera list that a .cams file would replace, and camera titles from files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "DataFixtures.h"
#include "RecordingPrompt.h"
#include "core/AtomicFile.h"
#include "core/CameraList.h"
#include "core/CameraStore.h"
#include "core/CameraTitle.h"
#include "core/DatedBackup.h"
#include "core/SettingsFile.h"
#include "core/SettingsStore.h"

using namespace qv;

namespace {

using qvtest::get;
using qvtest::put;

QByteArray camerasFile(const QStringList& titles) {
  std::vector<CameraRecord> recs;
  for (const QString& t : titles) {
    TCameraSettings c = newCameraDefaults("/rec");
    c.CustomTitle = t;
    recs.push_back({c, -1, -1});
  }
  return encodeCamerasFile(equalGrid(1, 1), recs);
}

QStringList titlesIn(const QByteArray& file) {
  QStringList out;
  for (const CameraRecord& r : decodeCamerasFile(file, "").cameras) out << r.settings.CustomTitle;
  return out;
}

QStringList titles(const CameraList& list) {
  QStringList out;
  for (const auto& c : list) out << c->CustomTitle;
  return out;
}

class DataFileKeeping : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const QString& name) const { return dir.path() + u'/' + name; }
  QStringList backupsOf(const QString& name) const { return datedBackups(path(name)); }

  QTemporaryDir dir;
  qvtest::RecordingPrompt prompt;
  SettingsStore settings{dir.path()};
};

}  // namespace

TEST_F(DataFileKeeping, DatedBackupsKeepTheNewestTenUnderDistinctOrderedNames) {
  const QString file = path("cameras.dat");
  // Names that only look alike are never counted or deleted.
  const QStringList foreign = {"cameras.dat.bak", "cameras.dat.old.bak", "cameras.dat.2024.bak",
                               "other.dat.20240101-000000.bak",
                               "cameras.dat.20240101-000000.bak.x"};
  for (const QString& f : foreign) put(path(f), "mine");
  const QDateTime noon(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
  // Twelve backups within one second, then one from a clock that went back an hour.
  QStringList written;
  for (int i = 0; i < 12; ++i)
    written << keepDatedBackup(file, QByteArray::number(i), kKeptDatedBackups, noon);
  written << keepDatedBackup(file, "12", kKeptDatedBackups, noon.addSecs(-3600));

  EXPECT_EQ(written.first(), path("cameras.dat.20240301-120000.bak"));
  EXPECT_EQ(written.removeDuplicates(), 0);
  const QStringList kept = backupsOf("cameras.dat");
  ASSERT_EQ(kept.size(), 10);
  EXPECT_EQ(kept, written.mid(3)) << "the newest ten, in the order they were made";
  for (int i = 0; i < kept.size(); ++i) EXPECT_EQ(get(kept[i]), QByteArray::number(i + 3));
  for (const QString& f : foreign) EXPECT_EQ(get(path(f)), "mine") << f.toStdString();
  EXPECT_EQ(QFileInfo(kept.last()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
            QFileDevice::Permissions());
}

// A settings file that could not be read whole holds accounts the record lacks: only a change
// of the user's may replace it, and then the old content stays beside it.
TEST_F(DataFileKeeping, ASettingsFileNotReadWholeIsKeptUntilTheUserChangesASetting) {
  const qvtest::FixtureBytes full = qvtest::settingsFixture(49);
  QByteArray damaged = full.data;
  // The user count in the middle of the file says a billion accounts follow.
  damaged.replace(full.at("userCount"), 4, QByteArray("\x00\x00\x00\x40", 4));
  const struct {
    const char* name;
    QByteArray content;
  } cases[] = {
      {"damaged user count", damaged},
      {"cut short after the folder", full.data.first(full.at("folder") + 3)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(path(f));
    put(settings.settingsFilePath(), k.content);
    TGlobalSettings s = defaultGlobalSettings(0);
    SettingsStore store(dir.path());
    ASSERT_TRUE(store.readSettings(s));
    ASSERT_TRUE(store.loadFailed());

    // Writes nobody asked for leave the file alone.
    EXPECT_FALSE(store.saveCurrent(s));
    EXPECT_EQ(get(settings.settingsFilePath()), k.content);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"settings.dat"});

    // View > Show Toolbar: the user's change is written; the old content stays as
    // settings.dat.bak and as a dated backup.
    s.ToolbarVisible = !s.ToolbarVisible;
    ASSERT_TRUE(store.writeSettings(s));
    EXPECT_EQ(get(settings.settingsFilePath()), encodeSettingsFile(s));
    EXPECT_EQ(get(path("settings.dat.bak")), k.content);
    ASSERT_EQ(backupsOf("settings.dat").size(), 1);
    EXPECT_EQ(get(backupsOf("settings.dat").first()), k.content);

    // Clicking again replaces settings.dat.bak, but the damaged original is not lost.
    const QByteArray afterFirstClick = get(settings.settingsFilePath());
    s.ToolbarVisible = !s.ToolbarVisible;
    ASSERT_TRUE(store.writeSettings(s));
    EXPECT_EQ(get(path("settings.dat.bak")), afterFirstClick);
    ASSERT_EQ(backupsOf("settings.dat").size(), 1);
    EXPECT_EQ(get(backupsOf("settings.dat").first()), k.content);
    EXPECT_TRUE(prompt.log.join(u'\n').contains("is kept in " + backupsOf("settings.dat").first()))
        << prompt.log.join(u'\n').toStdString();
  }
}

TEST_F(DataFileKeeping, AWholeSettingsFileReplacedByOtherContentStaysAsBak) {
  TGlobalSettings s = qvtest::expectedSettings(49);
  const QByteArray first = encodeSettingsFile(s);
  put(settings.settingsFilePath(), first);
  s = defaultGlobalSettings(0);
  ASSERT_TRUE(settings.readSettings(s));
  ASSERT_FALSE(settings.loadFailed());
  // The same content again: nothing to keep.
  ASSERT_TRUE(settings.saveCurrent(s));
  EXPECT_FALSE(QFile::exists(path("settings.dat.bak")));
  s.LogVisible = !s.LogVisible;
  ASSERT_TRUE(settings.writeSettings(s));
  const QByteArray second = get(settings.settingsFilePath());
  EXPECT_EQ(get(path("settings.dat.bak")), first);
  s.LogVisible = !s.LogVisible;
  ASSERT_TRUE(settings.writeSettings(s));
  EXPECT_EQ(get(path("settings.dat.bak")), second);
  // Every replaced content was read whole or written by this run: no dated backups.
  EXPECT_TRUE(backupsOf("settings.dat").isEmpty());
}

// `quorvex demo.cams`, then `quorvex other.cams`: the user's own cameras must survive both.
TEST_F(DataFileKeeping, ACamsFileReplacesTheStoredListOnlyWhenAllowedAndKeepsIt) {
  const QByteArray mine = camerasFile({"Mine 1", "Mine 2"});
  put(path("demo.cams"), camerasFile({"Demo"}));
  put(path("other.cams"), camerasFile({"Other"}));
  const struct {
    const char* name;
    std::function<bool(const QString&)> answer;  // empty: nobody to ask (headless)
    QStringList loaded;
  } cases[] = {
      {"Yes", [](const QString&) { return true; }, {"Demo"}},
      {"headless default", {}, {"Demo"}},
      {"No", [](const QString&) { return false; }, {"Mine 1", "Mine 2"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    for (const QString& f : QDir(dir.path()).entryList({"cameras.dat*"}, QDir::Files))
      QFile::remove(path(f));
    put(path("cameras.dat"), mine);
    prompt.answer = k.answer;
    prompt.questions.clear();
    CameraList list;
    CameraStore store(settings, list);
    store.loadAtStartup(path("demo.cams"));
    ASSERT_EQ(prompt.questions.size(), 1);
    EXPECT_EQ(prompt.questions[0], "Replace the cameras you have (2) with the cameras of " +
                                       path("demo.cams") +
                                       "? Your current cameras are kept in a backup file.");
    EXPECT_EQ(titles(list), k.loaded);
    ASSERT_TRUE(store.saveCurrent(equalGrid(1, 1)));  // the shutdown
    EXPECT_EQ(titlesIn(get(path("cameras.dat"))), k.loaded);
    if (k.loaded.first() == "Mine 1") {
      EXPECT_EQ(get(path("cameras.dat")), mine);
      EXPECT_TRUE(backupsOf("cameras.dat").isEmpty());
      continue;
    }
    // The next .cams file replaces the demo list in turn.
    CameraList next;
    CameraStore again(settings, next);
    again.loadAtStartup(path("other.cams"));
    ASSERT_TRUE(again.saveCurrent(equalGrid(1, 1)));
    EXPECT_EQ(titlesIn(get(path("cameras.dat"))), QStringList{"Other"});
    const QStringList kept = backupsOf("cameras.dat");
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(get(kept[0]), mine);
    EXPECT_EQ(titlesIn(get(kept[1])), QStringList{"Demo"});
  }
}

TEST_F(DataFileKeeping, NothingIsAskedWhenNoStoredCameraWouldBeReplaced) {
  put(path("demo.cams"), camerasFile({"Demo"}));
  const struct {
    const char* name;
    const char* camerasDat;  // null: no cameras.dat
    const char* argument;
  } cases[] = {
      {"no stored file", nullptr, "demo.cams"},
      {"stored file without cameras", "empty", "demo.cams"},
      // The missing file loads nothing and replaces nothing (the failed load keeps the file).
      {"missing .cams", "two", "typo.cams"},
      // A .cams file started with every time: its cameras were stored at the last shutdown.
      {"the same cameras again", "demo", "demo.cams"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    QFile::remove(path("cameras.dat"));
    if (k.camerasDat)
      put(path("cameras.dat"),
          camerasFile(QByteArray(k.camerasDat) == "two"    ? QStringList{"A", "B"}
                      : QByteArray(k.camerasDat) == "demo" ? QStringList{"Demo"}
                                                           : QStringList{}));
    prompt.questions.clear();
    CameraList list;
    CameraStore store(settings, list);
    store.loadAtStartup(path(k.argument));
    EXPECT_TRUE(prompt.questions.isEmpty()) << prompt.questions.join(u'\n').toStdString();
  }
}

// A camera edited and saved many times in one run makes no dated backups: its list is the
// stored one, and cameras.dat.bak holds the step before.
TEST_F(DataFileKeeping, EditsOfTheStoredListMakeNoDatedBackups) {
  put(path("cameras.dat"), camerasFile({"A", "B"}));
  CameraList list;
  CameraStore store(settings, list);
  ASSERT_TRUE(store.loadAtStartup(QString()).complete);
  for (int i = 0; i < 12; ++i) {
    list.at(0).detector_Sensitivity = i;
    ASSERT_TRUE(store.save(equalGrid(1, 1)));
  }
  list.removeAt(1);
  ASSERT_TRUE(store.save(equalGrid(1, 1)));
  EXPECT_TRUE(backupsOf("cameras.dat").isEmpty());
  EXPECT_EQ(titlesIn(get(path("cameras.dat.bak"))), (QStringList{"A", "B"}));

  // A file that changed behind this run's back (another copy of the program wrote it) is not
  // this run's to drop.
  const QByteArray foreign = camerasFile({"Written elsewhere"});
  put(path("cameras.dat"), foreign);
  ASSERT_TRUE(store.save(equalGrid(1, 1)));
  ASSERT_EQ(backupsOf("cameras.dat").size(), 1);
  EXPECT_EQ(get(backupsOf("cameras.dat").first()), foreign);
}

TEST(CameraTitle, CleaningFollowsTheDialogsRule) {
  const QString sixtySeven = QString(62, u'x') + QStringLiteral("  yyy");
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // a surrogate pair
  const struct {
    const char* name;
    QString raw;
    QString clean;
  } cases[] = {
      {"plain", "Gate", "Gate"},
      {"slash as the recorder writes it", "Gate/Yard", "Gate_Yard"},
      {"line break", "Porch\nERROR: fake line", "Porch_ERROR: fake line"},
      {"terminal escape", QStringLiteral("\x1b[31mRed"), "_[31mRed"},
      {"C1 control and separators",
       QString("a") + QChar(0x85) + "b" + QChar(0x2028) + "c" + QChar(0x2029) + "d", "a_b_c_d"},
      {"DEL and NUL", QString("a") + QChar(0x7f) + QChar(0) + "b", "a__b"},
      {"a title the dialog accepts keeps its blanks, as its recordings do", " Porch ", " Porch "},
      {"blanks around a title that needs cleaning are trimmed", "  Door \t", "Door"},
      {"only blanks", "   ", "Camera"},
      {"empty", "", "Camera"},
      {"cut to 64, without the blanks the cut leaves", sixtySeven, QString(62, u'x')},
      {"a cut never splits a surrogate pair", QString(63, u'x') + smile, QString(63, u'x')},
      {"backslash and comma stay", "A\\B, C", "A\\B, C"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cleanCameraTitle(c.raw, "Camera"), c.clean);
    EXPECT_FALSE(hasForbiddenTitleCharacter(cleanCameraTitle(c.raw, "Camera")));
  }
}

TEST_F(DataFileKeeping, TitlesFromCameraFilesAreCleanedAndUnique) {
  const QString longTitle(70, u'L');
  put(path("cameras.dat"),
      camerasFile({"Gate/Yard", "Gate_Yard", "gate_yard", QStringLiteral("Porch\nERROR: fake"),
                   QStringLiteral("\x1b[31mRed"), "", longTitle, longTitle}));
  CameraList list;
  CameraStore store(settings, list);
  ASSERT_TRUE(store.loadAtStartup(QString()).complete);
  EXPECT_EQ(titles(list),
            (QStringList{"Gate_Yard", "Gate_Yard (2)", "gate_yard (3)", "Porch_ERROR: fake",
                         "_[31mRed", "Camera", QString(64, u'L'), QString(60, u'L') + " (2)"}));
  for (const QString& line : prompt.log) {
    EXPECT_FALSE(line.contains(u'\n')) << line.toStdString();
    EXPECT_FALSE(line.contains(QChar(0x1b))) << line.toStdString();
  }

  // Import asks with the cleaned title and numbers it against the list.
  put(path("in.cams"), camerasFile({"Gate/Yard", QStringLiteral("Shed\r\n")}));
  prompt.answer = [](const QString&) { return true; };
  store.importFrom(path("in.cams"));
  EXPECT_EQ(prompt.questions, (QStringList{"Import camera Gate_Yard ?", "Import camera Shed ?"}));
  EXPECT_EQ(titles(list).mid(8), (QStringList{"Gate_Yard (4)", "Shed"}));
}
