// quorvex --analyze-motion on short clips made by the ffmpeg program at test time, and the file
// reader underneath it.
#include "engine/filereader/VideoFileReader.h"
#include "motion/AnalyzeMotion.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// 30 frames at 10 per second, 320 x 240 black; frames 10 to 19 show a white 40 x 40 box that
// moves 4 pixels right per frame from (100, 100).
const char* BoxFilter =
    "[0][1]overlay=x='100+4*(n-10)':y=100:enable='between(n,10,19)':shortest=1";

struct Line {
  int frame;
  QString word;
  double ratio;
  int x, y;
};

struct Analysis {
  int exitCode;
  QString out, err;
  std::vector<Line> lines;
};

Analysis analyze(const QStringList& args) {
  Analysis run;
  QTextStream out(&run.out), err(&run.err);
  run.exitCode = runAnalyzeMotion(args, out, err);
  out.flush();
  err.flush();
  for (const QString& l : run.out.split(u'\n', Qt::SkipEmptyParts)) {
    const QStringList f = l.split(u' ');
    if (f.size() != 5) {
      ADD_FAILURE() << "bad line: " << qPrintable(l);
      continue;
    }
    run.lines.push_back({f[0].toInt(), f[1], f[2].toDouble(), f[3].toInt(), f[4].toInt()});
  }
  return run;
}

class AnalyzeMotionTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new QTemporaryDir();
    ASSERT_TRUE(dir->isValid());
    struct Clip { const char* name; QStringList codec; } clips[] = {
        {"clip.avi", {"-c:v", "mjpeg", "-q:v", "3"}},
        {"clip.mp4", {"-c:v", "mpeg4", "-q:v", "2"}},
        {"frame%03d.png", {"-c:v", "png"}},
    };
    for (const Clip& c : clips) {
      QStringList args = {"-hide_banner", "-loglevel", "error", "-y",
                          "-f", "lavfi", "-i", "color=c=black:s=320x240:r=10:d=3",
                          "-f", "lavfi", "-i", "color=c=white:s=40x40:r=10",
                          "-filter_complex", BoxFilter};
      args += c.codec;
      args << dir->filePath(QString::fromLatin1(c.name));
      QProcess ffmpeg;
      ffmpeg.start(QStringLiteral("ffmpeg"), args);
      ASSERT_TRUE(ffmpeg.waitForFinished(60000));
      ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().constData();
    }
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static QString path(const char* name) { return dir->filePath(QString::fromLatin1(name)); }
  static QTemporaryDir* dir;
};
QTemporaryDir* AnalyzeMotionTest::dir = nullptr;

}  // namespace

TEST_F(AnalyzeMotionTest, StillFramesAreQuietAndTheBoxIsFoundWhereItMoves) {
  for (const char* name : {"clip.avi", "clip.mp4", "frame%03d.png"}) {
    const Analysis run = analyze({path(name)});
    ASSERT_EQ(run.exitCode, 0) << name << qPrintable(run.err);
    ASSERT_EQ(run.lines.size(), 30u) << name;
    for (const Line& l : run.lines) {
      const QString where = QStringLiteral("%1 frame %2").arg(QLatin1String(name)).arg(l.frame);
      EXPECT_EQ(l.frame, &l - run.lines.data());
      if (l.frame == 0) {
        EXPECT_EQ(l.word, QStringLiteral("reset")) << qPrintable(where);
      } else if (l.frame >= 10 && l.frame <= 20) {
        // The box appears, moves and disappears: the busiest cell lies on its path.
        EXPECT_EQ(l.word, QStringLiteral("motion")) << qPrintable(where);
        EXPECT_GT(l.ratio, 0.0) << qPrintable(where);
        EXPECT_GE(l.x, 96) << qPrintable(where);
        EXPECT_LE(l.x, 180) << qPrintable(where);
        EXPECT_GE(l.y, 96) << qPrintable(where);
        EXPECT_LE(l.y, 142) << qPrintable(where);
      } else {
        EXPECT_EQ(l.word, QStringLiteral("nomotion")) << qPrintable(where);
        EXPECT_EQ(l.ratio, 0.0) << qPrintable(where);
      }
    }
  }
}

TEST_F(AnalyzeMotionTest, SensitivityGridAndMaskOptions) {
  // Every run must print one line per frame; an empty output must not pass as "no motion".
  auto linesOf = [](const Analysis& run) {
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
    EXPECT_EQ(run.lines.size(), 30u);
    QStringList words;
    for (const Line& l : run.lines) {
      EXPECT_EQ(l.frame, &l - run.lines.data());
      words << l.word;
    }
    return words;
  };
  // Reset on the first frame, motion exactly on the given frames, nothing elsewhere.
  auto expected = [](int firstMotion, int lastMotion) {
    QStringList words{QStringLiteral("reset")};
    for (int f = 1; f < 30; ++f)
      words << (f >= firstMotion && f <= lastMotion ? QStringLiteral("motion") : QStringLiteral("nomotion"));
    return words;
  };
  const Analysis plain = analyze({path("clip.avi")});
  ASSERT_EQ(linesOf(plain), expected(10, 20));

  // Sensitivity 0 switches every cell off.
  Analysis run = analyze({path("clip.avi"), "--sensitivity", "0"});
  EXPECT_EQ(linesOf(run), expected(-1, -1));
  for (const Line& l : run.lines) EXPECT_EQ(l.ratio, 0.0) << l.frame;

  // A coarser grid: 32 x 24 cells of 10 pixels; the busiest cell is counted in cells.
  run = analyze({path("clip.avi"), "--grid", "32x24"});
  ASSERT_EQ(linesOf(run), expected(10, 20));
  EXPECT_GE(run.lines[12].x, 9);
  EXPECT_LE(run.lines[12].x, 18);
  EXPECT_GE(run.lines[12].y, 9);
  EXPECT_LE(run.lines[12].y, 14);
  EXPECT_GE(plain.lines[12].x, 96);  // the default grid counts in pixels
  for (const Line& l : run.lines) {
    EXPECT_LT(l.x, 32) << l.frame;
    EXPECT_LT(l.y, 24) << l.frame;
  }

  // A detection mask: cells switched off over the box's whole path hide it; switched off
  // elsewhere they change nothing.
  auto writeMask = [](const char* name, int x0, int y0, int x1, int y1) {
    QStringList rows;
    for (int y = 0; y < 240; ++y) {
      QString row(320, u'5');
      if (y >= y0 && y <= y1)
        for (int x = x0; x <= x1; ++x) row[x] = u'0';
      rows << row;
    }
    QFile mask(path(name));
    EXPECT_TRUE(mask.open(QIODevice::WriteOnly));
    mask.write(rows.join(u' ').toUtf8() + "\n");
  };
  writeMask("mask.txt", 90, 90, 200, 150);
  writeMask("corner.txt", 0, 0, 60, 60);
  run = analyze({path("clip.avi"), "--mask", path("mask.txt")});
  EXPECT_EQ(linesOf(run), expected(-1, -1));
  run = analyze({path("clip.avi"), "--mask", path("corner.txt")});
  EXPECT_EQ(linesOf(run), expected(10, 20));
}

TEST_F(AnalyzeMotionTest, FailuresExitWithOneAndAMessage) {
  QFile garbage(path("garbage.avi"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  QByteArray junk(20000, '\0');
  for (int i = 0; i < junk.size(); ++i) junk[i] = char((i * 7919) % 251);
  garbage.write(junk);
  garbage.close();
  QFile shortMask(path("short.txt"));
  ASSERT_TRUE(shortMask.open(QIODevice::WriteOnly));
  shortMask.write("555 555");
  shortMask.close();
  const QStringList cases[] = {
      {path("missing.avi")},
      {path("garbage.avi")},
      {},
      {path("clip.avi"), "--sensitivity", "10"},
      {path("clip.avi"), "--grid", "0x5"},
      {path("clip.avi"), "--grid", "wide"},
      {path("clip.avi"), "--mask", path("short.txt")},
      {path("clip.avi"), "--mask", path("nothere.txt")},
      {path("clip.avi"), "--frobnicate", "1"},
      {path("clip.avi"), "--sensitivity"},
  };
  for (const QStringList& args : cases) {
    const Analysis run = analyze(args);
    EXPECT_EQ(run.exitCode, 1) << qPrintable(args.join(u' '));
    EXPECT_FALSE(run.err.trimmed().isEmpty()) << qPrintable(args.join(u' '));
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("quorvex: "))) << qPrintable(run.err);
  }
}

TEST_F(AnalyzeMotionTest, ReaderGivesBgrFramesWithTimes) {
  VideoFileReader reader;
  ASSERT_EQ(reader.open(path("clip.mp4")), QString());
  EXPECT_EQ(reader.frameSize(), QSize(320, 240));
  EXPECT_NEAR(reader.frameRate(), 10.0, 0.01);
  EXPECT_NEAR(double(reader.duration100ns()), 3e7, 2e6);
  QImage frame;
  qint64 time = -1, previous = -1;
  int count = 0;
  while (reader.readFrame(frame, time)) {
    EXPECT_EQ(frame.format(), QImage::Format_BGR888);
    EXPECT_GT(time, previous);
    previous = time;
    if (count == 12) {
      // Inside the box (x 108..147 at frame 12) the picture is white, outside it black.
      EXPECT_GT(qGray(frame.pixel(120, 120)), 200);
      EXPECT_LT(qGray(frame.pixel(20, 20)), 30);
    }
    ++count;
  }
  EXPECT_EQ(count, 30);
  EXPECT_TRUE(reader.lastError().isEmpty());
  EXPECT_NEAR(double(previous), 29 * 1e6, 1e5);
  ASSERT_TRUE(reader.seek(0));
  ASSERT_TRUE(reader.readFrame(frame, time));
  EXPECT_EQ(time, 0);
  // Names that look like addresses stay local file names.
  VideoFileReader other;
  EXPECT_FALSE(other.open(QStringLiteral("http://127.0.0.1:9/x.avi")).isEmpty());
  EXPECT_FALSE(other.isOpen());
}
