// The real windowed `quorvex` on a virtual X display records an alert from the fixture's moving
// box; a click on the recording's link in the event log opens the media player, which plays
// that file at once: its picture changes between two captures of the player window.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <csignal>
#include <functional>
#include <optional>

#include "FixtureServers.h"
#include "VirtualDisplay.h"
#include "XwdImage.h"
#include "ProgramProcess.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

using qvtest::waitUntil;

using qvtest::fromXwd;

bool isLinkBlue(QRgb c) { return qBlue(c) > 180 && qRed(c) < 80 && qGreen(c) < 80; }

// Where to click on a log row's link in a picture of the main window. The link is drawn in blue
// unless its row is selected; a selected row is a band of the selection colour with light text,
// and the link is the end of that text.
std::optional<QPoint> findLink(const QImage& shot) {
  // The log lies below the camera grid, whose black frame runs down the window's left margin.
  int top = shot.height() / 2;
  for (int y = shot.height() - 1; y > 0; --y)
    if (qGray(shot.pixel(3, y)) < 30) {
      top = y + 1;
      break;
    }
  int lowest = -1, left = shot.width(), right = -1;
  for (int y = top; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (isLinkBlue(shot.pixel(x, y))) {
        if (y > lowest + 25) left = shot.width(), right = -1;  // a later row: start again
        lowest = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  if (lowest >= 0 && right - left > 20) return QPoint((left + right) / 2, lowest - 4);

  // Selected row: a band of one saturated colour across the log.
  for (int y = shot.height() - 1; y >= top; --y) {
    const QRgb band = shot.pixel(shot.width() / 2, y);
    const QColor c(band);
    if (c.hsvSaturation() < 80 || c.value() < 80) continue;
    int bandLeft = shot.width() / 2, bandRight = shot.width() / 2;
    while (bandRight + 1 < shot.width() && shot.pixel(bandRight + 1, y) == band) ++bandRight;
    while (bandLeft > 0 && shot.pixel(bandLeft - 1, y) == band) --bandLeft;
    if (bandRight - bandLeft < shot.width() / 4) continue;
    int bandTop = y;
    while (bandTop > top && shot.pixel(bandRight, bandTop - 1) == band) --bandTop;
    // The light text on the band: the link is its end.
    int textRight = -1;
    for (int row = bandTop; row <= y; ++row)
      for (int x = 0; x <= bandRight; ++x)
        if (qGray(shot.pixel(x, row)) > 200) textRight = std::max(textRight, x);
    if (textRight < 0) return std::nullopt;
    return QPoint(textRight - 4, (bandTop + y) / 2);
  }
  return std::nullopt;
}

class PlayerFromLog : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is needed (scripts/install-deps.sh)";
    ASSERT_TRUE(tmp.isValid());
    startDisplay();
    ASSERT_TRUE(server.start({QStringLiteral("--scene"), QStringLiteral("box"), QStringLiteral("--fps"),
                              QStringLiteral("10"), QStringLiteral("--size"), QStringLiteral("320x240")}))
        << server.errorText().toStdString();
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

  void startProgram() {
    const QString out = outFolder();
    ASSERT_TRUE(QDir().mkpath(out));
    qv::CameraRecord camera = qvtest::fixtureStreamCamera(out, server.port());
    camera.settings.recording_RecordVideo = true;
    camera.settings.recording_ContinueVideoRecordingAfterLastMotion_sec = 2;
    camera.settings.recording_TakeSnapshots = false;
    const QString cams = tmp.filePath(QStringLiteral("yard.cams"));
    ASSERT_TRUE(qvtest::writeCamerasFile(cams, {camera}));

    QProcessEnvironment env;
    ASSERT_TRUE(qvtest::prepareWindowedProgram(tmp.path(), display, kWidth, kHeight, 300, shotPath(), &env));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));  // no file manager is asked for anything
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(qvtest::binaryDir() + QStringLiteral("/quorvex"), {cams});
    ASSERT_TRUE(program.waitForStarted(10000));
  }

  QString outFolder() const { return tmp.filePath(QStringLiteral("out")); }
  QString shotPath() const { return tmp.filePath(QStringLiteral("shot.png")); }
  QStringList videos() const { return QDir(outFolder()).entryList({QStringLiteral("*.avi")}, QDir::Files); }

  QString output() {
    log += QString::fromUtf8(program.readAll());
    return log;
  }

  QByteArray run(const QString& tool, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(tool, args);
    const bool finished = p.waitForFinished(10000);
    if (ok) *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
  }

  // The shown top-level window called "Media Player", as xwd captures it from the screen.
  QImage playerWindow() {
    bool ok = false;
    const QByteArray ids = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                QStringLiteral("^Media Player$")}, &ok);
    if (!ok) return {};
    QImage best;
    for (const QByteArray& id : ids.split('\n')) {
      if (id.trimmed().isEmpty()) continue;
      const QImage image = fromXwd(run(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"),
                                                                 QString::fromLatin1(id.trimmed())}));
      if (image.width() * image.height() > best.width() * best.height()) best = image;
    }
    return best;
  }

  QTemporaryDir tmp;
  qvtest::VirtualDisplay screen;
  QString display;
  qvtest::MjpegServer server;
  QProcess program;
  QString log;
};

// Mean difference per channel between the same area of two pictures, and how many of its pixels
// changed clearly.
struct AreaChange {
  double mean = 0;
  int changed = 0;
};
AreaChange changeIn(const QImage& a, const QImage& b, const QRect& area) {
  AreaChange c;
  qint64 sum = 0, n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      const int d = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
      sum += d;
      ++n;
      if (d > 90) ++c.changed;
    }
  c.mean = n ? double(sum) / double(n) / 3.0 : 0;
  return c;
}

TEST_F(PlayerFromLog, ClickOnTheRecordingLinkPlaysItInThePlayer) {
  startProgram();

  // The schedule starts monitoring and the moving box raises the alarm: an alert recording.
  ASSERT_TRUE(waitUntil([&] { return !videos().isEmpty(); }, 40000)) << output().toStdString();
  QThread::sleep(3);
  // A still scene: the recording ends after its two seconds of continuation.
  ASSERT_TRUE(server.control(QStringLiteral("scene=static")));
  ASSERT_EQ(videos().size(), 1);
  const QString recording = QDir(outFolder()).filePath(videos().first());
  EXPECT_TRUE(recording.contains(QStringLiteral("Yard_alert_"))) << recording.toStdString();

  // The recording is complete once its file stops growing.
  qint64 lastSize = -1;
  int still = 0;
  ASSERT_TRUE(waitUntil([&] {
    const qint64 size = QFileInfo(recording).size();
    still = size == lastSize && size > 0 ? still + 1 : 0;
    lastSize = size;
    return still >= 15;
  }, 40000)) << output().toStdString();

  // The completion line's link in the event log, clicked as a user does; the player opens
  // (the click is repeated on a fresh picture should the line have come late).
  QImage first;
  std::optional<QPoint> link;
  for (int attempt = 0; attempt < 4 && first.isNull(); ++attempt) {
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
      shot = QImage(shotPath()).convertToFormat(QImage::Format_RGB32);
      if (shot.isNull()) return false;
      link = findLink(shot);
      return link.has_value();
    }, 20000)) << "no link in the event log\n" << output().toStdString();
    shot.save(qvtest::binaryDir() + QStringLiteral("/e2e_player_log.png"));
    bool ok = false;
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(link->x()), QString::number(link->y())}, &ok);
    ASSERT_TRUE(ok);
    QThread::msleep(300);
    run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}, &ok);
    ASSERT_TRUE(ok);
    waitUntil([&] { first = playerWindow(); return !first.isNull(); }, 5000);
  }
  ASSERT_FALSE(first.isNull()) << "the player did not open (clicked at " << link->x() << "," << link->y() << ")\n"
                               << output().toStdString();

  // The player plays the file at once: its picture changes from one capture to the next.
  QImage second;
  // Upper right: the picture only (the path above it, the slider and controls below it).
  auto pictureArea = [](const QImage& w) {
    return QRect(int(w.width() * 0.45), int(w.height() * 0.15), int(w.width() * 0.5), int(w.height() * 0.6));
  };
  AreaChange change;
  ASSERT_TRUE(waitUntil([&] {
    QThread::msleep(600);
    second = playerWindow();
    if (second.isNull() || second.size() != first.size()) return false;
    change = changeIn(first, second, pictureArea(second));
    if (change.changed > 200) return true;
    first = second;
    return false;
  }, 20000)) << "the player's picture did not move (" << change.changed << " pixels)\n" << output().toStdString();
  second.save(qvtest::binaryDir() + QStringLiteral("/e2e_player_window.png"));
  // A real picture, not a black or flat area.
  const QRect area = pictureArea(second);
  qint64 sum = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) sum += qGray(second.pixel(x, y));
  EXPECT_GT(sum / ((area.width() / 2 + 1) * (area.height() / 2 + 1)), 20);

  ::kill(pid_t(program.processId()), SIGTERM);
  ASSERT_TRUE(program.waitForFinished(40000)) << output().toStdString();
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << output().toStdString();
}

}  // namespace
