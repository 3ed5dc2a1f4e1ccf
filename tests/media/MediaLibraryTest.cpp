// The recordings browser's file list against a folder of made-up recordings with set times:
// what is listed, what each filter lets through, the order, and the player's step targets.
#include "media/MediaLibrary.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "core/CameraList.h"
#include "platform/Log.h"

namespace {

using qv::DateRange;
using qv::MediaFileList;
using qv::TMediaFile;

const QDate kToday(2024, 3, 15);

QDateTime at(int dayOffset, int h = 0, int m = 0, int s = 0, int ms = 0) {
  return QDateTime(kToday.addDays(dayOffset), QTime(h, m, s, ms));
}

class MediaLibraryTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    qv::setLogSink([this](const QString& line) { m_log << line; });
  }
  void TearDown() override { qv::setLogSink({}); }

  QString folder(const QString& name) {
    const QString path = m_dir.filePath(name);
    QDir().mkpath(path);
    return path;
  }
  // A file with its modification time set.
  QString file(const QString& folderPath, const QString& name, const QDateTime& mtime = at(-1, 12)) {
    const QString path = folderPath + QLatin1Char('/') + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();  // a later flush would set the time again
    EXPECT_TRUE(f.setFileTime(mtime, QFileDevice::FileModificationTime));
    f.close();
    return path;
  }
  qv::TCamera& camera(const QString& title, const QString& folderPath) {
    qv::TCamera& c = m_cameras.append();
    c.CustomTitle = title;
    c.recording_OutputFolderForVideosAndSnapshots = folderPath;
    return c;
  }
  static QStringList names(const MediaFileList& files) {
    QStringList out;
    for (const TMediaFile& f : files) out << QFileInfo(f.FileName).fileName();
    return out;
  }
  static QSet<QString> nameSet(const MediaFileList& files) {
    const QStringList n = names(files);
    return QSet<QString>(n.begin(), n.end());
  }

  QTemporaryDir m_dir;
  qv::CameraList m_cameras;
  QStringList m_log;
};

TEST_F(MediaLibraryTest, ListsEveryRecordingOnceAndNothingOfTheUsersOwn) {
  const QString shared = folder("shared");
  const QString yard = folder("yard");
  camera("Garage", shared);
  camera("Porch", shared + "/");  // the same folder, spelt differently
  camera("Yard", yard);
  const QString a = file(shared, "Garage_alert_000001.jpg", at(-2, 8, 30, 15, 250));
  const QString b = file(shared, "Porch_rec_000002.avi");
  const QString c = file(yard, "Yard_rec_1234567.AVI");
  const QString d = file(shared, "Gone_alert_000004.avi");  // a removed camera's file
  for (const char* own : {"notes.txt", "holiday_photo.jpg", "Garage_alert_01.jpg",
                          "Garage_alert_000003.avi.bak", "Garage_snap_000001.jpg",
                          "Garage_alert_000005.mp4"})
    file(shared, own);
  QDir(shared).mkdir("Garage_rec_000009.avi");  // a folder, not a file
  file(folder("shared/sub"), "Garage_rec_000010.avi");

  const MediaFileList loaded = qv::LoadAllMediaFiles(m_cameras);

  QStringList paths;
  for (const TMediaFile& f : loaded) paths << QDir::cleanPath(f.FileName);
  paths.sort();
  QStringList expected{a, b, c, d};
  expected.sort();
  EXPECT_EQ(paths, expected);
  for (const TMediaFile& f : loaded)
    if (f.FileName.endsWith("Garage_alert_000001.jpg")) {
      EXPECT_EQ(f.DateTimeOfCreation, at(-2, 8, 30, 15, 250));
    }
  EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
}

TEST_F(MediaLibraryTest, AnUnreadableFolderIsLoggedAndSkippedWhileTheOthersStillList) {
  struct Case {
    const char* what;
    std::function<QString()> makeBadFolder;
  };
  const std::vector<Case> cases{
      {"missing", [&] { return m_dir.filePath("missing"); }},
      {"a file", [&] { return file(folder("x"), "Bad_rec_000001.avi"); }},
      {"no permission",
       [&] {
         const QString f = folder("locked");
         file(f, "Bad_rec_000001.avi");
         QFile::setPermissions(f, QFileDevice::Permissions());
         return f;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (QByteArray(c.what) == "no permission" && geteuid() == 0) continue;  // root reads anyway
    m_cameras.clear();
    m_log.clear();
    const QString first = folder(QString("first_") + c.what);
    const QString last = folder(QString("last_") + c.what);
    file(first, "One_alert_000001.jpg");
    file(last, "Two_rec_000001.avi");
    const QString bad = c.makeBadFolder();
    camera("One", first);
    camera("Bad", bad);
    camera("Two", last);

    const MediaFileList loaded = qv::LoadAllMediaFiles(m_cameras);

    EXPECT_EQ(nameSet(loaded), (QSet<QString>{"One_alert_000001.jpg", "Two_rec_000001.avi"}));
    EXPECT_EQ(m_log, QStringList{"ERROR: Could not load the list of available videos and photos in directory " +
                                 bad + "/"});
    QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
}

TEST_F(MediaLibraryTest, TheCountIsBounded) {
  const QString f = folder("many");
  camera("Cam", f);
  camera("Other", folder("more"));
  for (int i = 1; i <= 5; ++i) file(f, QString("Cam_rec_%1.avi").arg(i, 6, 10, QLatin1Char('0')));
  file(m_dir.filePath("more"), "Other_rec_000001.avi");
  EXPECT_EQ(qv::LoadAllMediaFiles(m_cameras, 3).size(), 3u);
  EXPECT_EQ(qv::LoadAllMediaFiles(m_cameras).size(), 6u);
}

TEST_F(MediaLibraryTest, MediaTypeAndKindFilters) {
  const QString f = folder("rec");
  camera("Cam", f);
  file(f, "Cam_alert_000001.jpg");
  file(f, "Cam_alert_000002.avi");
  file(f, "Cam_rec_000003.avi");
  file(f, "Cam_rec_000004.jpg");
  file(f, "Cam_rec_000005.AVI");
  file(f, "Cam_alert_000006.JPG");
  const MediaFileList loaded = qv::LoadAllMediaFiles(m_cameras);
  ASSERT_EQ(loaded.size(), 6u);

  struct Case {
    bool videos, snapshots, common, alerts;
    QSet<QString> shown;
  };
  const std::vector<Case> cases{
      {true, true, true, true,
       {"Cam_alert_000001.jpg", "Cam_alert_000002.avi", "Cam_rec_000003.avi", "Cam_rec_000004.jpg",
        "Cam_rec_000005.AVI", "Cam_alert_000006.JPG"}},
      {true, false, true, true, {"Cam_alert_000002.avi", "Cam_rec_000003.avi", "Cam_rec_000005.AVI"}},
      {false, true, true, true, {"Cam_alert_000001.jpg", "Cam_rec_000004.jpg", "Cam_alert_000006.JPG"}},
      {true, true, true, false, {"Cam_rec_000003.avi", "Cam_rec_000004.jpg", "Cam_rec_000005.AVI"}},
      {true, true, false, true, {"Cam_alert_000001.jpg", "Cam_alert_000002.avi", "Cam_alert_000006.JPG"}},
      {false, true, false, true, {"Cam_alert_000001.jpg", "Cam_alert_000006.JPG"}},
      // Every listed file is one kind or the other, so nothing extra stays.
      {true, true, false, false, {}},
      {false, false, true, true, {}},
  };
  for (const Case& c : cases) {
    qv::MediaFilter filter = qv::MediaFilter::allOf(m_cameras, kToday);
    filter.Videos = c.videos;
    filter.Snapshots = c.snapshots;
    filter.Common = c.common;
    filter.Alerts = c.alerts;
    EXPECT_EQ(nameSet(qv::FilterMediaFiles(loaded, filter)), c.shown)
        << c.videos << c.snapshots << c.common << c.alerts;
  }
}

TEST_F(MediaLibraryTest, DateRangesWithInclusiveBounds) {
  const QString f = folder("rec");
  camera("Cam", f);
  file(f, "Cam_rec_000001.avi", at(0, 0));                // today 00:00 exactly
  file(f, "Cam_rec_000002.avi", at(0, 0, 0, 0, 1));       // just after
  file(f, "Cam_rec_000003.avi", at(-1, 0));               // yesterday 00:00
  file(f, "Cam_rec_000004.avi", at(-2, 23, 59, 59, 999)); // just before yesterday
  file(f, "Cam_rec_000005.avi", at(0, 23, 59, 59));
  file(f, "Cam_rec_000006.avi", at(1, 0));                // tomorrow 00:00: the last instant shown
  file(f, "Cam_rec_000007.avi", at(1, 0, 0, 1));          // after every range
  file(f, "Cam_rec_000008.avi", at(-7, 0));
  file(f, "Cam_rec_000009.avi", at(-8, 12));
  file(f, "Cam_rec_000010.avi", at(-30, 0));
  file(f, "Cam_rec_000011.avi", at(-31, 12));
  file(f, "Cam_rec_000012.avi", at(-365, 0));
  file(f, "Cam_rec_000013.avi", at(-366, 12));
  file(f, "Cam_rec_000014.avi", at(-5000, 12));
  const MediaFileList loaded = qv::LoadAllMediaFiles(m_cameras);
  ASSERT_EQ(loaded.size(), 14u);

  auto shown = [&](qv::DateBounds b) {
    qv::MediaFilter filter = qv::MediaFilter::allOf(m_cameras, kToday);
    filter.Start = b.Start;
    filter.End = b.End;
    QSet<int> numbers;
    for (const QString& n : names(qv::FilterMediaFiles(loaded, filter))) numbers << n.mid(8, 6).toInt();
    return numbers;
  };
  const QSet<int> today{1, 2, 5, 6};
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::Today, kToday)), today);
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::Yesterday, kToday)), (QSet<int>{1, 3}));
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::LastWeek, kToday)), (today + QSet<int>{3, 4, 8}));
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::LastMonth, kToday)),
            (today + QSet<int>{3, 4, 8, 9, 10}));
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::LastYear, kToday)),
            (today + QSet<int>{3, 4, 8, 9, 10, 11, 12}));
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::AllTime, kToday)),
            (today + QSet<int>{3, 4, 8, 9, 10, 11, 12, 13, 14}));
  EXPECT_EQ(shown(qv::dateRangeBounds(99, kToday)), shown(qv::dateRangeBounds(0, kToday)));
  // Custom: "From" at midnight to "to" at midnight plus one day.
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::CustomRange, kToday, kToday.addDays(-2),
                                      kToday.addDays(-1))),
            (QSet<int>{1, 3, 4}));
  EXPECT_EQ(shown(qv::dateRangeBounds(DateRange::CustomRange, kToday, kToday, kToday)), today);

  const qv::DateBounds y = qv::dateRangeBounds(DateRange::Yesterday, kToday);
  EXPECT_EQ(y.Start, at(-1, 0));
  EXPECT_EQ(y.End, at(0, 0));
}

TEST_F(MediaLibraryTest, ACameraTakesEveryPathWithItsTitleAndUnderscore) {
  const QString f = folder("rec");
  camera("Cam", f);
  camera("MyCam", f);
  camera("Yard", f);
  file(f, "Cam_rec_000001.avi");
  file(f, "MyCam_alert_000001.jpg");
  file(f, "Yard_rec_000001.avi");
  const MediaFileList loaded = qv::LoadAllMediaFiles(m_cameras);
  qv::MediaFilter filter = qv::MediaFilter::allOf(m_cameras, kToday);

  filter.TickedTitles = {"Cam"};
  EXPECT_EQ(nameSet(qv::FilterMediaFiles(loaded, filter)),
            (QSet<QString>{"Cam_rec_000001.avi", "MyCam_alert_000001.jpg"}));
  filter.TickedTitles = {"MyCam"};
  EXPECT_EQ(nameSet(qv::FilterMediaFiles(loaded, filter)), (QSet<QString>{"MyCam_alert_000001.jpg"}));
  filter.TickedTitles = {};
  EXPECT_TRUE(qv::FilterMediaFiles(loaded, filter).empty());
}

TEST_F(MediaLibraryTest, SortedOldestFirstAndEqualTimesKeepTheirOrder) {
  // Newer first, then two of one time before an older one: an exchange sort swaps the first of
  // the equal pair behind the second.
  MediaFileList files{{"/r/A_rec_000001.avi", at(-1, 2)}, {"/r/A_rec_000002.avi", at(-1, 2)},
                      {"/r/A_rec_000003.avi", at(-1, 1)}, {"/r/A_rec_000004.avi", at(-1, 2)},
                      {"/r/A_rec_000005.avi", at(-1, 3)}, {"/r/A_rec_000006.avi", at(-1, 1)}};
  qv::MediaFilter filter;
  filter.Start = at(-2);
  filter.End = at(1);
  filter.TickedTitles = {"A"};
  EXPECT_EQ(names(qv::FilterMediaFiles(files, filter)),
            (QStringList{"A_rec_000003.avi", "A_rec_000006.avi", "A_rec_000001.avi",
                         "A_rec_000002.avi", "A_rec_000004.avi", "A_rec_000005.avi"}));
}

TEST(MediaStepTest, StepPositionsInMilliseconds) {
  struct Case {
    qint64 pos, duration, back, forward;
  };
  const std::vector<Case> cases{
      {30000, 60000, 27000, 33000},  // step: 60 s / 20 = 3 s
      {2000, 60000, 0, 5000},        // first twentieth: back to the start
      {3000, 60000, 0, 6000},        // exactly one step: not positive, so 0
      {58000, 60000, 55000, 59900},  // last twentieth: 100 ms before the end
      {57000, 60000, 54000, 59900},  // exactly at the end counts as past it
      {10, 30, 8, 12},               // 30 / 20 = 1.5 rounds to 2
      {10, 29, 9, 11},               // 1.45 rounds to 1
      {0, 0, 0, 0},                  // nothing loaded
      {0, 50, 0, 3},                 // shorter than the end margin
      {40, 50, 37, 43},
      {48, 50, 45, 0},
      {std::numeric_limits<qint64>::max(), 60000, std::numeric_limits<qint64>::max() - 3000, 59900},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(qv::stepBackPosition(c.pos, c.duration), c.back) << c.pos << " of " << c.duration;
    EXPECT_EQ(qv::stepForwardPosition(c.pos, c.duration), c.forward) << c.pos << " of " << c.duration;
  }
}

}  // namespace
