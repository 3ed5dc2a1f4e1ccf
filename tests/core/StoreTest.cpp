// The settings and camera store on real files: which file is read, what is reported, import,
// export, and writes that never leave a broken or world-readable file.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>

#include "DataFixtures.h"
#include "RecordingPrompt.h"
#include "core/AtomicFile.h"
#include "core/CameraList.h"
#include "core/CameraStore.h"
#include "core/DatedBackup.h"
#include "core/SettingsFile.h"
#include "core/SettingsStore.h"

using namespace qv;

namespace {

const char kLoad[] = "Could not load settings. Please check the possibility to read from file ";
const char kSave[] = "Could not save settings. Please check the possibility to write to file ";

using qvtest::get;
using qvtest::put;

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TCameraSettings camera(const QString& title, int kind = 0) {
  TCameraSettings c = newCameraDefaults("/rec");
  c.CustomTitle = title;
  c.Kind = kind;
  return c;
}

QByteArray camerasFile(const std::vector<TCameraSettings>& cams) {
  std::vector<CameraRecord> recs;
  for (const auto& c : cams) recs.push_back({c, -1, -1});
  return encodeCamerasFile(equalGrid(1, 1), recs);
}

QStringList titles(const CameraList& list) {
  QStringList out;
  for (const auto& c : list) out << c->CustomTitle;
  return out;
}

class StoreTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  QString path(const char* name) const { return dir.path() + "/" + name; }
  // Files other than `expected` in the data directory (left-over temporaries).
  QStringList strayFiles(const QStringList& expected) const {
    QStringList all = QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : expected) all.removeAll(e);
    return all;
  }

  QTemporaryDir dir;
  qvtest::RecordingPrompt prompt;
  SettingsStore settings{dir.path()};
  CameraList list;
  CameraStore cameras{settings, list};
};

}  // namespace

TEST_F(StoreTest, NoFilesIsAFirstStartWithDefaultsAndNothingReported) {
  TGlobalSettings s = defaultGlobalSettings(4);
  EXPECT_FALSE(settings.readSettings(s));
  EXPECT_EQ(s, defaultGlobalSettings(4));
  const auto r = cameras.loadAtStartup(QString());
  EXPECT_TRUE(r.path.isEmpty());
  EXPECT_FALSE(r.grid.has_value());
  EXPECT_TRUE(list.isEmpty());
  EXPECT_TRUE(prompt.errors.isEmpty());
  EXPECT_TRUE(prompt.restartOffers.isEmpty());
  EXPECT_EQ(settings.defaultOutputFolder(), dir.path() + "/snapshots_video");
}

TEST_F(StoreTest, SettingsComeFromTheNewNameElseTheOldOne) {
  put(path("set.dat"), qvtest::settingsFixture(35).data);
  TGlobalSettings s = defaultGlobalSettings(0);
  EXPECT_TRUE(settings.readSettings(s));
  EXPECT_EQ(s, qvtest::expectedSettings(35));
  EXPECT_EQ(settings.defaultOutputFolder(), "/old/folder");

  put(path("settings.dat"), qvtest::settingsFixture(49, QString()).data);
  SettingsStore fresh(dir.path());
  s = defaultGlobalSettings(0);
  EXPECT_TRUE(fresh.readSettings(s));
  EXPECT_EQ(s, qvtest::expectedSettings(49));
  // An empty folder in the file leaves the default recordings folder.
  EXPECT_EQ(fresh.defaultOutputFolder(), dir.path() + "/snapshots_video");
  EXPECT_TRUE(prompt.restartOffers.isEmpty());
}

TEST_F(StoreTest, BrokenSettingsFilesAreReportedWithTheRestartOffer) {
  struct Case {
    const char* what;
    bool makeDirectory;
    qsizetype keepBytes;
    bool opened;
  };
  const qvtest::FixtureBytes full = qvtest::settingsFixture(49);
  const Case cases[] = {
      {"short file", false, full.at("folder") + 3, true},
      {"empty file", false, 0, true},
      {"not a file", true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(dir.path()).rmdir("settings.dat");
    QFile::remove(path("settings.dat"));
    if (c.makeDirectory)
      ASSERT_TRUE(QDir(dir.path()).mkdir("settings.dat"));
    else
      put(path("settings.dat"), full.data.first(c.keepBytes));
    prompt.restartOffers.clear();
    prompt.log.clear();
    TGlobalSettings s = defaultGlobalSettings(0);
    EXPECT_EQ(settings.readSettings(s), c.opened);
    ASSERT_EQ(prompt.restartOffers.size(), 1);
    EXPECT_TRUE(prompt.restartOffers[0].contains(kLoad + dir.path() + "/settings.dat"));
    EXPECT_EQ(prompt.log, QStringList{"ERROR: " + (kLoad + dir.path()) + "/settings.dat"});
    // What was read before the end keeps its value, the rest its default.
    if (c.keepBytes > 0) {
      EXPECT_EQ(s.Language, 3);
      EXPECT_EQ(s.AutoDeleteOlderThen_Days, 7);
      EXPECT_EQ(s.WebAccess_Port, 8099);
      EXPECT_EQ(settings.defaultOutputFolder(), "/old/folder");
    }
  }
}

TEST_F(StoreTest, SettingsRoundTripThroughTheFileWithOwnerOnlyMode) {
  put(path("settings.dat"), QByteArray(500, 'x'));  // an older, longer, world-readable file
  ASSERT_EQ(::chmod(QFile::encodeName(path("settings.dat")).constData(), 0644), 0);
  TGlobalSettings s = qvtest::expectedSettings(49);
  s.AdminUser.Password = "pw";
  ASSERT_TRUE(settings.writeSettings(s));
  EXPECT_EQ(modeOf(path("settings.dat")), mode_t(0600));
  EXPECT_EQ(get(path("settings.dat")),
            encodeSettingsFile(s));  // replaced, not overwritten in place
  TGlobalSettings back = defaultGlobalSettings(0);
  EXPECT_TRUE(settings.readSettings(back));
  EXPECT_EQ(back, s);
  // The replaced content, which this store never read, stays beside it, also with owner-only
  // mode; nothing else (no temporary) is left.
  QStringList expected{"settings.dat", "settings.dat.bak"};
  const QStringList dated = datedBackups(path("settings.dat"));
  ASSERT_EQ(dated.size(), 1);
  expected << QFileInfo(dated[0]).fileName();
  EXPECT_EQ(get(dated[0]), QByteArray(500, 'x'));
  EXPECT_EQ(modeOf(dated[0]), mode_t(0600));
  EXPECT_EQ(strayFiles(expected), QStringList());
}

TEST_F(StoreTest, AFailedWriteLeavesTheOldFileWholeAndIsReported) {
  // A full disk, simulated by the file size limit: the write fails half way.
  put(path("cameras.dat"), qvtest::camerasFixture(49, 2).data);
  const QByteArray old = get(path("cameras.dat"));
  for (int i = 0; i < 3; ++i) list.append(std::make_unique<TCamera>(camera(QString(2000, 'a'))));

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = cameras.save(equalGrid(2, 2));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);

  EXPECT_FALSE(written);
  EXPECT_EQ(get(path("cameras.dat")), old);
  EXPECT_EQ(prompt.errors, QStringList{kSave + dir.path() + "/cameras.dat"});
  EXPECT_TRUE(prompt.restartOffers.isEmpty());
  EXPECT_EQ(strayFiles({"cameras.dat"}), QStringList());

  // The same save succeeds once there is room, and reads back whole.
  ASSERT_TRUE(cameras.save(equalGrid(2, 2)));
  const auto r = decodeCamerasFile(get(path("cameras.dat")), "");
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.cameras.size(), 3u);
}

TEST_F(StoreTest, WritesThatCannotHappenAreReported) {
  // The target is a directory: the rename cannot replace it.
  ASSERT_TRUE(QDir(dir.path()).mkdir("cameras.dat"));
  EXPECT_FALSE(cameras.save(equalGrid(1, 1)));
  EXPECT_EQ(prompt.errors, QStringList{kSave + dir.path() + "/cameras.dat"});
  EXPECT_EQ(strayFiles({"cameras.dat"}), QStringList());

  // The data directory is gone.
  SettingsStore nowhere(dir.path() + "/missing");
  prompt.errors.clear();
  EXPECT_FALSE(nowhere.writeSettings(defaultGlobalSettings(0)));
  EXPECT_EQ(prompt.errors, QStringList{kSave + dir.path() + "/missing/settings.dat"});
}

TEST_F(StoreTest, StartupReadsTheNamedCamsFileElseCamerasDatElseCamDat) {
  const QByteArray a = camerasFile({camera("from cams")});
  const QByteArray b = camerasFile({camera("from cameras.dat")});
  const QByteArray c = camerasFile({camera("from cam.dat")});
  put(path("x.cams"), a);
  put(path("x.CAMS"), a);
  put(path("cam.dat"), c);
  struct Case {
    QString argument;
    bool withCamerasDat;
    QString expected;
  };
  const Case cases[] = {
      {path("x.cams"), true, "from cams"},
      {path("x.CAMS"), true, "from cameras.dat"},  // the extension is compared exactly
      {"hide", true, "from cameras.dat"},
      {QString(), false, "from cam.dat"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.argument.toStdString());
    QFile::remove(path("cameras.dat"));
    if (k.withCamerasDat) put(path("cameras.dat"), b);
    list.clear();
    const auto r = cameras.loadAtStartup(k.argument);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(titles(list), QStringList{k.expected});
  }
  EXPECT_TRUE(prompt.restartOffers.isEmpty());
}

TEST_F(StoreTest, StartupRebuildsTheGridAndCreatesEachCameraInItsCell) {
  qvtest::FixtureBytes file = qvtest::camerasFixture(49, 3);
  file.data.append(QByteArray(40, '\x7f'));  // trailing bytes of an older, longer content
  put(path("cameras.dat"), file.data);
  QStringList events;
  cameras.setGridHook([&](const CameraGridLayout& g) {
    events << QStringLiteral("grid %1x%2").arg(g.columns).arg(g.rows);
  });
  cameras.setCreateHook([&](TCamera& cam, int col, int row) {
    events << QStringLiteral("%1 at %2,%3 index %4")
                  .arg(cam.CustomTitle)
                  .arg(col)
                  .arg(row)
                  .arg(list.indexOf(&cam));
  });
  const auto r = cameras.loadAtStartup(QString());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.grid, qvtest::expectedGrid(49));
  EXPECT_EQ(events, (QStringList{"grid 3x2", "Cam 0 at 0,0 index 0", "Cam 1 at 1,0 index 1",
                                 "Cam 2 at -1,-1 index 2"}));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(list.at(1).settings(), qvtest::expectedCamera(49, 1, ""));
  EXPECT_EQ(list.at(1).GridColumn, 1);
  EXPECT_TRUE(prompt.restartOffers.isEmpty());
}

TEST_F(StoreTest, OldCameraFilesGetTheDefaultOutputFolder) {
  put(path("cameras.dat"), qvtest::camerasFixture(47, 1).data);
  cameras.loadAtStartup(QString());
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0).recording_OutputFolderForVideosAndSnapshots,
            dir.path() + "/snapshots_video");

  put(path("settings.dat"), qvtest::settingsFixture(48, "/mnt/rec").data);
  TGlobalSettings s;
  ASSERT_TRUE(settings.readSettings(s));
  list.clear();
  cameras.loadAtStartup(QString());
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0).recording_OutputFolderForVideosAndSnapshots, "/mnt/rec");
}

TEST_F(StoreTest, ACameraCutShortIsDroppedAndTheWholeOnesStay) {
  const qvtest::FixtureBytes full = qvtest::camerasFixture(49, 3);
  put(path("named.cams"), full.data.first(full.at("cam1") + 10));
  int created = 0;
  cameras.setCreateHook([&](TCamera&, int, int) { ++created; });
  const auto r = cameras.loadAtStartup(path("named.cams"));
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(titles(list), (QStringList{"Cam 0", "Cam 1"}));
  EXPECT_EQ(created, 2);  // no camera is left without its runtime
  ASSERT_EQ(prompt.restartOffers.size(), 1);
  EXPECT_TRUE(prompt.restartOffers[0].contains(kLoad + path("named.cams")));
}

TEST_F(StoreTest, ImportOffersNetworkCamerasAndNumbersRepeatedTitles) {
  list.append(std::make_unique<TCamera>(camera("Front")));
  put(path("in.cams"), camerasFile({camera("front"), camera("Desk", 1), camera("FRONT"),
                                    camera("Back"), camera("Yard"), camera("Odd kind", 5)}));
  prompt.answer = [](const QString& q) { return !q.contains("Yard"); };
  QStringList events;
  cameras.setGridHook([&](const CameraGridLayout&) { events << "grid rebuilt"; });
  cameras.setArrangeHook([&](int n) { events << QStringLiteral("arrange %1").arg(n); });
  cameras.setCreateHook([&](TCamera& cam, int col, int row) {
    events << QStringLiteral("create %1 at %2,%3").arg(cam.CustomTitle).arg(col).arg(row);
  });

  const auto r = cameras.importFrom(path("in.cams"));
  EXPECT_TRUE(r.complete);
  EXPECT_FALSE(r.grid.has_value());
  EXPECT_EQ(prompt.questions,
            (QStringList{"Import camera front ?", "Import camera FRONT ?", "Import camera Back ?",
                         "Import camera Yard ?", "Import camera Odd kind ?"}));
  EXPECT_EQ(titles(list), (QStringList{"Front", "front (2)", "FRONT (3)", "Back", "Odd kind"}));
  EXPECT_EQ(events, (QStringList{"arrange 2", "create front (2) at -1,-1", "arrange 3",
                                 "create FRONT (3) at -1,-1", "arrange 4", "create Back at -1,-1",
                                 "arrange 5", "create Odd kind at -1,-1"}));
  EXPECT_EQ(prompt.log, (QStringList{"Added new camera front (2)", "Added new camera FRONT (3)",
                                     "Added new camera Back", "Added new camera Odd kind"}));
}

TEST_F(StoreTest, ImportOfWebcamsOnlyAsksNothingAndAddsNothing) {
  put(path("webcams.cams"), camerasFile({camera("USB", 1), camera("Built-in", 1)}));
  prompt.answer = [](const QString&) { return true; };
  const auto r = cameras.importFrom(path("webcams.cams"));
  EXPECT_TRUE(r.opened);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_TRUE(prompt.questions.isEmpty());
  EXPECT_TRUE(prompt.log.isEmpty());
}

TEST_F(StoreTest, ImportWithoutAnAnswerAddsNothing) {
  // Headless or no prompt installed: the safe answer is No.
  put(path("in.cams"), camerasFile({camera("A")}));
  cameras.importFrom(path("in.cams"));
  EXPECT_TRUE(list.isEmpty());
  EXPECT_EQ(prompt.questions.size(), 1);
}

TEST_F(StoreTest, ImportOfAMissingFileIsReported) {
  const auto r = cameras.importFrom(path("none.cams"));
  EXPECT_FALSE(r.opened);
  ASSERT_EQ(prompt.restartOffers.size(), 1);
  EXPECT_TRUE(prompt.restartOffers[0].contains(kLoad + path("none.cams")));
}

TEST_F(StoreTest, ExportWithoutACameraFileDoesNothing) {
  list.append(std::make_unique<TCamera>(camera("A")));
  EXPECT_EQ(cameras.exportTo(path("out.cams"), equalGrid(1, 1)),
            CameraStore::ExportResult::NoCameraFile);
  EXPECT_FALSE(QFile::exists(path("out.cams")));
  EXPECT_FALSE(QFile::exists(path("cameras.dat")));
  EXPECT_TRUE(prompt.questions.isEmpty());
}

TEST_F(StoreTest, ExportSavesFirstThenCopiesAskingBeforeReplacing) {
  put(path("cameras.dat"), camerasFile({camera("stale")}));
  list.append(std::make_unique<TCamera>(camera("current")));
  EXPECT_EQ(cameras.exportTo(path("out.cams"), equalGrid(1, 1)), CameraStore::ExportResult::Copied);
  EXPECT_TRUE(prompt.questions.isEmpty());
  EXPECT_EQ(get(path("out.cams")), get(path("cameras.dat")));
  EXPECT_EQ(decodeCamerasFile(get(path("out.cams")), "").cameras.at(0).settings.CustomTitle,
            "current");
  EXPECT_EQ(modeOf(path("out.cams")), mode_t(0600));  // it holds the same passwords

  list.at(0).CustomTitle = "renamed";
  prompt.answer = [](const QString&) { return false; };
  EXPECT_EQ(cameras.exportTo(path("out.cams"), equalGrid(1, 1)),
            CameraStore::ExportResult::Declined);
  EXPECT_EQ(prompt.questions, QStringList{"File already exists. Rewrite?"});
  EXPECT_EQ(decodeCamerasFile(get(path("out.cams")), "").cameras.at(0).settings.CustomTitle,
            "current");

  prompt.answer = [](const QString&) { return true; };
  EXPECT_EQ(cameras.exportTo(path("out.cams"), equalGrid(1, 1)), CameraStore::ExportResult::Copied);
  EXPECT_EQ(decodeCamerasFile(get(path("out.cams")), "").cameras.at(0).settings.CustomTitle,
            "renamed");
}

TEST_F(StoreTest, RemovingACameraRewritesExactlyTheRemainingOnes) {
  for (const char* t : {"A", "B", "C"}) list.append(std::make_unique<TCamera>(camera(t)));
  ASSERT_TRUE(cameras.save(equalGrid(2, 2)));
  list.removeAt(1);
  ASSERT_TRUE(cameras.save(equalGrid(2, 2)));
  CameraList reread;
  CameraStore again(settings, reread);
  EXPECT_TRUE(again.loadAtStartup(QString()).complete);
  EXPECT_EQ(titles(reread), (QStringList{"A", "C"}));
}

// A failed load leaves the list with only what was read. Writing it back at shutdown (or
// before an export) would destroy the cameras the load missed.
TEST_F(StoreTest, AFailedLoadNeverReplacesTheFileUntilTheCamerasChange) {
  const qvtest::FixtureBytes full = qvtest::camerasFixture(49, 3);
  const QByteArray good = camerasFile({camera("A"), camera("B"), camera("C")});
  struct Case {
    const char* name;
    QByteArray camerasDat;  // what cameras.dat holds before start-up
    const char* argument;   // the first command-line parameter
  };
  const Case cases[] = {
      // cameras.dat cut short in its third camera: two of three cameras are read.
      {"truncated cameras.dat", full.data.first(full.at("cam1") + 10), ""},
      // Cut short inside the header: nothing is read.
      {"cameras.dat cut in the header", full.data.first(6), ""},
      // A .cams file that does not exist: nothing is read, cameras.dat is not even looked at.
      {"missing .cams", good, "typo.cams"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QFile::remove(path("cameras.dat"));
    QFile::remove(path("cameras.dat.bak"));
    put(path("cameras.dat"), k.camerasDat);
    list.clear();
    prompt.log.clear();
    CameraStore store(settings, list);
    const QString argument = *k.argument ? path(k.argument) : QString();
    store.loadAtStartup(argument);
    ASSERT_TRUE(store.startupLoadFailed());

    // Shutdown and export leave the file as it is.
    EXPECT_FALSE(store.saveCurrent(equalGrid(1, 1)));
    EXPECT_EQ(get(path("cameras.dat")), k.camerasDat);
    EXPECT_EQ(store.exportTo(path("out.cams"), equalGrid(1, 1)), CameraStore::ExportResult::Copied);
    EXPECT_EQ(get(path("out.cams")), k.camerasDat);
    QFile::remove(path("out.cams"));
    EXPECT_EQ(get(path("cameras.dat")), k.camerasDat);
    EXPECT_FALSE(QFile::exists(path("cameras.dat.bak")));
    EXPECT_TRUE(prompt.log.join(u'\n').contains("kept as it was"))
        << prompt.log.join(u'\n').toStdString();

    // Once the user changes the cameras, the list is theirs: the file is replaced and the old
    // content stays beside it.
    list.append(std::make_unique<TCamera>(camera("added")));
    store.markChanged();
    EXPECT_TRUE(store.saveCurrent(equalGrid(1, 1)));
    const auto back = decodeCamerasFile(get(path("cameras.dat")), "");
    EXPECT_TRUE(back.complete);
    EXPECT_EQ(back.cameras.back().settings.CustomTitle, "added");
    EXPECT_EQ(get(path("cameras.dat.bak")), k.camerasDat);
    EXPECT_EQ(modeOf(path("cameras.dat.bak")), mode_t(0600));  // it holds the same passwords
  }
}

TEST_F(StoreTest, RemovingOrImportingAfterAFailedLoadIsAChange) {
  const qvtest::FixtureBytes full = qvtest::camerasFixture(49, 3);
  const QByteArray cut = full.data.first(full.at("cam1") + 10);
  put(path("in.cams"), camerasFile({camera("Imported")}));
  prompt.answer = [](const QString&) { return true; };
  struct Case {
    const char* name;
    std::function<void(CameraStore&)> change;
  };
  const Case cases[] = {
      // The window removes a camera, then saves.
      {"remove",
       [&](CameraStore& store) {
         list.removeAt(0);
         store.save(equalGrid(1, 1));
       }},
      // Importing a camera adds it; the next write is the shutdown's.
      {"import", [&](CameraStore& store) { store.importFrom(path("in.cams")); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put(path("cameras.dat"), cut);
    QFile::remove(path("cameras.dat.bak"));
    list.clear();
    CameraStore store(settings, list);
    store.loadAtStartup(QString());
    ASSERT_TRUE(store.startupLoadFailed());
    k.change(store);
    EXPECT_TRUE(store.changedSinceLoad());
    EXPECT_TRUE(store.saveCurrent(equalGrid(1, 1)));
    CameraList reread;
    CameraStore again(settings, reread);
    EXPECT_TRUE(again.loadAtStartup(QString()).complete);
    EXPECT_EQ(titles(reread), titles(list));
    EXPECT_EQ(get(path("cameras.dat.bak")), cut);
  }
}

TEST_F(StoreTest, ReplacingTheFileKeepsThePreviousContentAsBackup) {
  put(path("cameras.dat"), camerasFile({camera("A"), camera("B")}));
  ASSERT_TRUE(cameras.loadAtStartup(QString()).complete);
  EXPECT_FALSE(cameras.startupLoadFailed());
  const QByteArray first = get(path("cameras.dat"));

  // A whole load is written back at shutdown without any change being marked.
  list.at(0).CustomTitle = "A2";
  ASSERT_TRUE(cameras.saveCurrent(equalGrid(1, 1)));
  const QByteArray second = get(path("cameras.dat"));
  EXPECT_EQ(decodeCamerasFile(second, "").cameras.at(0).settings.CustomTitle, "A2");
  EXPECT_EQ(get(path("cameras.dat.bak")), first);

  // Writing the same content again keeps the older backup rather than a second copy of it.
  ASSERT_TRUE(cameras.saveCurrent(equalGrid(1, 1)));
  EXPECT_EQ(get(path("cameras.dat.bak")), first);

  list.removeAt(1);
  ASSERT_TRUE(cameras.save(equalGrid(1, 1)));
  EXPECT_EQ(get(path("cameras.dat.bak")), second);
  EXPECT_EQ(strayFiles({"cameras.dat", "cameras.dat.bak"}), QStringList());
}

TEST(AtomicFile, ReadRefusesWhatIsNoDataFile) {
  QTemporaryDir dir;
  EXPECT_FALSE(readWholeFile(dir.path()).has_value());
  EXPECT_FALSE(readWholeFile(dir.path() + "/absent").has_value());
  QFile big(dir.path() + "/big");
  ASSERT_TRUE(big.open(QIODevice::WriteOnly));
  ASSERT_TRUE(big.resize(kMaxDataFileBytes + 1));  // sparse, costs no disk
  big.close();
  EXPECT_FALSE(readWholeFile(big.fileName()).has_value());
  ASSERT_TRUE(writeFileAtomically(dir.path() + "/small", "abc"));
  EXPECT_EQ(readWholeFile(dir.path() + "/small"), QByteArray("abc"));
}
