// The real windowed `quorvex` on a virtual X display: four fixture cameras show four different
// live pictures in a 2 x 2 grid; dragging the first camera onto the last cell rearranges the
// cells; SIGTERM ends the program cleanly with the new cells in cameras.dat.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <csignal>
#include <functional>

#include "FixtureServers.h"
#include "VirtualDisplay.h"
#include "ScreenCells.h"
#include "core/CamerasFile.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

using qvtest::waitUntil;

class WindowedProgram : public ::testing::Test {
protected:
  void SetUp() override {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
      GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh)";
    ASSERT_TRUE(tmp.isValid());
    startDisplay();
    // Four different pictures: two scenes, each camera with its own picture effects.
    const std::array<QStringList, 4> scenes = {
        QStringList{QStringLiteral("--scene"), QStringLiteral("static")},
        QStringList{QStringLiteral("--scene"), QStringLiteral("static")},
        QStringList{QStringLiteral("--scene"), QStringLiteral("box")},
        QStringList{QStringLiteral("--scene"), QStringLiteral("static")}};
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(servers[size_t(i)].start(scenes[size_t(i)] + QStringList{
          QStringLiteral("--fps"), QStringLiteral("8"), QStringLiteral("--size"), QStringLiteral("320x240")}))
          << servers[size_t(i)].errorText().toStdString();
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  void startDisplay() {
    ASSERT_TRUE(screen.start(kWidth, kHeight)) << screen.errorText().toStdString();
    display = screen.name();
  }

  QString dataDir() const { return tmp.filePath(QStringLiteral("data/Quorvex")); }

  void prepareDataFolder() {
    ASSERT_TRUE(QDir().mkpath(dataDir()));
    const QString out = tmp.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    std::vector<qv::CameraRecord> records;
    for (int i = 0; i < 4; ++i) {
      qv::CameraRecord rec;
      qv::TCameraSettings& c = rec.settings;
      c = qv::newCameraDefaults(out);
      c.CustomTitle = QStringLiteral("Cam%1").arg(i);
      c.ipcam_prefix = QStringLiteral("http://");
      c.ipcam_IP = QStringLiteral("127.0.0.1");
      c.ipcam_Port = QString::number(servers[size_t(i)].port());
      c.ipcam_StreamURL = QStringLiteral("/video.mjpg");
      c.ipcam_StreamURLisSetManually = true;
      c.alarm_PlayAudioAlarm = false;
      rec.gridColumn = i % 2;
      rec.gridRow = i / 2;
      records.push_back(rec);
    }
    records[1].settings.effects_Other_Grayscale = true;
    records[2].settings.effects_Other_InvertColors = true;
    records[3].settings.effects_Other_InvertColors = true;
    records[3].settings.effects_Other_Grayscale = true;
    QFile f(dataDir() + QStringLiteral("/cameras.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(qv::encodeCamerasFile(qv::equalGrid(2, 2), records));
  }

  void startProgram() {
    QProcessEnvironment env;
    ASSERT_TRUE(qvtest::prepareWindowedProgram(tmp.path(), display, kWidth, kHeight, 500, shotPath(), &env));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qvtest::binaryDir() + QStringLiteral("/quorvex"), {});
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  QString shotPath() const { return tmp.filePath(QStringLiteral("shot.png")); }

  QImage screenshot() {
    QImage shot(shotPath());
    return shot.convertToFormat(QImage::Format_RGB32);
  }

  QString output() {
    log += QString::fromUtf8(program.readAll());
    return log;
  }

  // Four live pictures: none black or flat, all different from one another.
  static bool fourLivePictures(const QImage& shot, QString* why) {
    const QRect grid = qvtest::findGridArea(shot);
    if (grid.isEmpty()) {
      *why = QStringLiteral("no grid");
      return false;
    }
    for (int i = 0; i < 4; ++i) {
      const qvtest::AreaStats s = qvtest::statsOf(shot, qvtest::cellCenterArea(grid, 2, 2, i % 2, i / 2));
      if (s.mean < 20 || s.stddev < 4) {
        *why = QStringLiteral("cell %1 black or flat (mean %2, spread %3)").arg(i).arg(s.mean).arg(s.stddev);
        return false;
      }
    }
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) {
        const double d = qvtest::pictureDistance(shot, qvtest::cellCenterArea(grid, 2, 2, i % 2, i / 2),
                                                 shot, qvtest::cellCenterArea(grid, 2, 2, j % 2, j / 2));
        if (d < 8) {
          *why = QStringLiteral("cells %1 and %2 alike (%3)").arg(i).arg(j).arg(d);
          return false;
        }
      }
    return true;
  }

  void xdotool(const QStringList& args) {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(tool.waitForFinished(10000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  }

  QTemporaryDir tmp;
  qvtest::VirtualDisplay screen;
  QString display;
  std::array<qvtest::MjpegServer, 4> servers;
  QProcess program;
  QString log;
};

TEST_F(WindowedProgram, FourLiveCamerasDragToAnotherCellAndCleanShutdown) {
  prepareDataFolder();
  startProgram();

  QImage before;
  QString why;
  ASSERT_TRUE(waitUntil([&] {
    before = screenshot();
    return !before.isNull() && fourLivePictures(before, &why);
  }, 60000)) << why.toStdString() << "\n" << output().toStdString();
  before.save(qvtest::binaryDir() + QStringLiteral("/smoke_screenshot.png"));
  const QRect grid = qvtest::findGridArea(before);
  auto cell = [&](int col, int row) { return qvtest::cellCenterArea(grid, 2, 2, col, row); };

  // Cam0 at (0, 0) goes onto Cam3's cell (1, 1): first to column 1 of its row (Cam1 takes
  // (0, 0)), then to row 1 of that column (Cam3 takes (1, 0)).
  const QPoint from = cell(0, 0).center();
  const QPoint to = cell(1, 1).center();
  xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
  QThread::msleep(300);
  xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
  for (int step = 1; step <= 10; ++step) {
    QThread::msleep(80);
    const QPoint p = from + (to - from) * step / 10;
    xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
  }
  QThread::msleep(300);
  xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

  // Where each old picture is expected now: old cell -> new cell.
  const QPoint moves[4][2] = {{{0, 0}, {1, 1}}, {{1, 0}, {0, 0}}, {{0, 1}, {0, 1}}, {{1, 1}, {1, 0}}};
  QImage after;
  ASSERT_TRUE(waitUntil([&] {
    after = screenshot();
    if (after.isNull() || !fourLivePictures(after, &why)) return false;
    for (const auto& m : moves) {
      // The box scene moves, so its own cell is compared loosely; the still ones closely.
      const double d = qvtest::pictureDistance(before, cell(m[0].x(), m[0].y()), after,
                                               cell(m[1].x(), m[1].y()));
      if (d > 12) {
        why = QStringLiteral("picture of (%1,%2) not at (%3,%4): %5")
                  .arg(m[0].x()).arg(m[0].y()).arg(m[1].x()).arg(m[1].y()).arg(d);
        return false;
      }
    }
    return true;
  }, 20000)) << why.toStdString() << "\n" << output().toStdString();

  after.save(qvtest::binaryDir() + QStringLiteral("/smoke_screenshot_after.png"));
  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(40000)) << output().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << output().toStdString();
  // The window's event log stays in the window: log lines carry phone numbers and SMS texts.
  EXPECT_FALSE(output().contains(QStringLiteral("Program is started and configured"))) << output().toStdString();

  QFile f(dataDir() + QStringLiteral("/cameras.dat"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult stored = qv::decodeCamerasFile(f.readAll(), QString());
  ASSERT_EQ(stored.cameras.size(), 4u);
  EXPECT_EQ(stored.grid.columns, 2);
  EXPECT_EQ(stored.grid.rows, 2);
  const QPoint expected[4] = {{1, 1}, {0, 0}, {0, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stored.cameras[size_t(i)].settings.CustomTitle, QStringLiteral("Cam%1").arg(i));
    EXPECT_EQ(QPoint(stored.cameras[size_t(i)].gridColumn, stored.cameras[size_t(i)].gridRow),
              expected[i]) << "camera " << i;
  }
}

}  // namespace
