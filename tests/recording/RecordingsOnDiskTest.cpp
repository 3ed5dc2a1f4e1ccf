#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "camera/RecordingFileName.h"
#include "camera/RecordingsOnDisk.h"
#include "core/CameraList.h"
#include "platform/Log.h"

#include <climits>

using namespace qv;

namespace {

void makeFile(const QString& path, const QDateTime& modified) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
  f.write("x");
  f.flush();  // a later flush would set the time again
  ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

void addCamera(CameraList& cameras, const char* title, const QString& folder) {
  TCamera& c = cameras.append();
  c.CustomTitle = QString::fromUtf8(title);
  c.recording_OutputFolderForVideosAndSnapshots = folder;
}

}  // namespace

TEST(RecordingsOnDisk, SnapshotListMatchesTitleUnderscoreAnythingJpg) {
  QTemporaryDir dir;
  const QDateTime now = QDateTime::currentDateTime();
  for (const char* name : {"Cam_alert_000001.jpg", "Cam_rec_000002.jpg", "Cam_1_alert_000001.jpg",
                           "Cam_alert_000001.avi", "Camera_alert_000001.jpg", "Other_x.jpg"})
    makeFile(dir.path() + "/" + name, now);
  QDir(dir.path()).mkdir("Cam_folder.jpg");  // a folder, not a file

  QStringList list{"stale"};
  EXPECT_TRUE(UpdateListOfAvailableSnaphots(list, dir.path(), "Cam"));
  list.sort();
  EXPECT_EQ(list, (QStringList{dir.path() + "/Cam_1_alert_000001.jpg",
                               dir.path() + "/Cam_alert_000001.jpg",
                               dir.path() + "/Cam_rec_000002.jpg"}));

  list = QStringList{"stale"};
  EXPECT_TRUE(UpdateListOfAvailableSnaphots(list, dir.path() + "/missing", "Cam"));
  EXPECT_TRUE(list.isEmpty());
}

TEST(RecordingFileNames, FollowTheGrammarForTheTitle) {
  const struct {
    const char* name;
    const char* title;
    bool ours;
  } cases[] = {
      {"Cam_alert_000001.jpg", "Cam", true},
      {"Cam_rec_000001.avi", "Cam", true},
      {"Cam_rec_000002.AVI", "Cam", true},        // extension in any case
      {"Cam_alert_1234567.JpG", "Cam", true},     // more than six digits past 999999
      {"Cam_alert_00001.jpg", "Cam", false},      // five digits
      {"Cam_alert_.jpg", "Cam", false},
      {"Cam_alert_000001a.jpg", "Cam", false},
      {"Cam_alert_00000\u0661.jpg", "Cam", false},  // a non-ASCII digit
      {"Cam_alert_000001.jpg.txt", "Cam", false},
      {"Cam_alert_000001.png", "Cam", false},
      {"Cam_alert_000001", "Cam", false},
      {"Cam_snapshot_000001.jpg", "Cam", false},  // not a kind of recording
      {"Cam_ALERT_000001.jpg", "Cam", false},
      {"cam_alert_000001.jpg", "Cam", false},     // the title as typed
      {"Cam_1_alert_000001.jpg", "Cam", false},   // another camera's title
      {"Cam_1_alert_000001.jpg", "Cam_1", true},
      {"Cam_alert_000001.jpg", "Cam_1", false},
      {"C.m+(1)_rec_000001.avi", "C.m+(1)", true},  // no pattern characters in titles
      {"Cxm+(1)_rec_000001.avi", "C.m+(1)", false},
      {"_rec_000001.avi", "", true},
      {"holiday.jpg", "", false},
      {"foreign.avi", "foreign", false},
  };
  for (const auto& c : cases) {
    const QString name = QString::fromUtf8(c.name);
    EXPECT_EQ(isRecordingFileName(name, QString::fromUtf8(c.title)), c.ours)
        << c.name << " for " << c.title;
  }
}

TEST(RecordingFileNames, OnlyFilesInTheOwnersFolderCount) {
  QTemporaryDir dir;
  const QString a = dir.path() + "/a", b = dir.path() + "/b";
  ASSERT_TRUE(QDir().mkpath(a + "/sub") && QDir().mkpath(b));
  CameraList cameras;
  addCamera(cameras, "Cam", a);
  addCamera(cameras, "Yard", b + "/");  // a folder given with its slash
  const QDateTime now = QDateTime::currentDateTime();
  for (const char* name : {"/a/Cam_alert_000001.jpg", "/a/Yard_alert_000001.jpg",
                           "/b/Yard_rec_000002.avi", "/a/sub/Cam_alert_000001.jpg",
                           "/a/notes.txt"})
    makeFile(dir.path() + name, now);
  QDir(a).mkdir("Cam_alert_000004.jpg");  // a folder with a recording's name
  ASSERT_TRUE(QFile::link(dir.path() + "/a/notes.txt", a + "/Cam_alert_000009.jpg"));

  const struct {
    QString path;
    bool ours;
  } cases[] = {
      {a + "/Cam_alert_000001.jpg", true},
      {a + "/../a/Cam_alert_000001.jpg", true},
      {b + "/Yard_rec_000002.avi", true},
      {a + "/Yard_alert_000001.jpg", false},      // Yard's files live in b
      {a + "/sub/Cam_alert_000001.jpg", false},   // not directly in the folder
      {a + "/Cam_alert_000003.jpg", false},       // does not exist
      {a + "/Cam_alert_000004.jpg", false},       // a folder
      {a + "/Cam_alert_000009.jpg", false},       // a link may point anywhere
      {a + "/notes.txt", false},
      {QString(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isCameraRecordingFile(c.path, cameras), c.ours) << c.path.toStdString();
}

TEST(RecordingsOnDisk, DeletesOnlyTheCamerasOldRecordings) {
  QTemporaryDir dir;
  const QString shared = dir.path() + "/shared", other = dir.path() + "/other";
  ASSERT_TRUE(QDir().mkpath(shared + "/sub") && QDir().mkpath(other));
  CameraList cameras;
  addCamera(cameras, "Cam", shared);
  addCamera(cameras, "Yard", shared);  // two cameras share the folder
  addCamera(cameras, "Gate", other);
  addCamera(cameras, "NoFolder", "");
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime threeDaysAgo = now.addDays(-3);
  const QDateTime longAgo = now.addDays(-30);
  struct Case {
    const char* name;
    QDateTime modified;
    bool deleted;
  };
  const Case cases[] = {
      {"shared/Cam_alert_000001.jpg", threeDaysAgo.addSecs(-60), true},             // 3 days 1 min
      {"shared/Cam_alert_000002.jpg", now.addDays(-2).addSecs(-23 * 3600), false},  // 2 days 23 h
      {"shared/Cam_rec_000001.avi", threeDaysAgo.addSecs(-60), true},
      {"shared/Cam_rec_000002.avi", now, false},
      {"shared/Yard_rec_0000001.AVI", longAgo, true},
      {"other/Gate_alert_000001.jpg", longAgo, true},
      // Not the recordings of a camera using the folder: never deleted, however old.
      {"shared/foreign.avi", longAgo, false},
      {"shared/holiday.jpg", longAgo, false},
      {"shared/Gate_alert_000001.jpg", longAgo, false},  // Gate records elsewhere
      {"shared/Cam_snapshot_000001.jpg", longAgo, false},
      {"shared/Cam_alert_000001.jpg.avi", longAgo, false},
      {"other/Cam_rec_000001.avi", longAgo, false},
      {"shared/notes.txt", longAgo, false},
      {"shared/sub/Cam_rec_000001.avi", longAgo, false},  // sub-folders are not searched
  };
  for (const Case& c : cases) makeFile(dir.path() + "/" + c.name, c.modified);

  EXPECT_EQ(deleteOldRecordings(cameras, 3, now), 4);
  for (const Case& c : cases)
    EXPECT_EQ(QFile::exists(dir.path() + "/" + c.name), !c.deleted) << c.name;
}

TEST(RecordingsOnDisk, DaysOutsideOneToAHundredAreBounded) {
  const QDateTime now = QDateTime::currentDateTime();
  const struct {
    int days;
    int hoursOld;
    bool deleted;
  } cases[] = {
      {0, 23, false},  {-5, 23, false},  {INT_MIN, 23, false},  // at least one day
      {0, 25, true},   {1, 25, true},
      {1000, 99 * 24, false}, {INT_MAX, 99 * 24, false},       // at most a hundred days
      {1000, 101 * 24, true},
  };
  for (const auto& c : cases) {
    QTemporaryDir dir;
    CameraList cameras;
    addCamera(cameras, "Cam", dir.path());
    const QString file = dir.path() + "/Cam_rec_000001.avi";
    makeFile(file, now.addSecs(-qint64(c.hoursOld) * 3600));
    deleteOldRecordings(cameras, c.days, now);
    EXPECT_EQ(QFile::exists(file), !c.deleted) << c.days << " days, " << c.hoursOld << " hours";
    makeFile(file, now.addSecs(-qint64(c.hoursOld) * 3600));
    deleteOldRecordings(QStringList{dir.path()}, c.days, now);
    EXPECT_EQ(QFile::exists(file), !c.deleted) << "folders: " << c.days << " days";
  }
}

TEST(RecordingsOnDisk, BareFoldersLoseOnlyRecordingNames) {
  QTemporaryDir dir;
  const QDateTime old = QDateTime::currentDateTime().addDays(-30);
  for (const char* name : {"x_rec_000001.avi", "A_rec_B_alert_000002.jpg", "foreign.avi",
                           "holiday.jpg", "x_rec_00001.avi", "x_snapshot_000001.jpg"})
    makeFile(dir.path() + "/" + name, old);
  EXPECT_EQ(deleteOldRecordings(QStringList{dir.path(), dir.path()}, 3), 2);
  QStringList left = QDir(dir.path()).entryList(QDir::Files);
  left.sort();
  EXPECT_EQ(left, (QStringList{"foreign.avi", "holiday.jpg", "x_rec_00001.avi",
                               "x_snapshot_000001.jpg"}));
}

TEST(RecordingsOnDisk, AnErrorEndsTheRunQuietly) {
  QTemporaryDir dir;
  const QDateTime old = QDateTime::currentDateTime().addDays(-10);
  QDir(dir.path()).mkdir("second");
  makeFile(dir.path() + "/second/b_rec_000001.avi", old);
  QStringList logged;
  setLogSink([&](const QString& line) { logged << line; });
  // The first folder cannot be listed: nothing after it is touched, nothing is said.
  EXPECT_EQ(deleteOldRecordings({dir.path() + "/missing", dir.path() + "/second"}, 3), 0);
  setLogSink({});
  EXPECT_TRUE(QFile::exists(dir.path() + "/second/b_rec_000001.avi"));
  EXPECT_TRUE(logged.isEmpty());
}
