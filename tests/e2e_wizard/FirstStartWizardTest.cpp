// The real windowed `quorvex` on a virtual X display, started with no camera: the add-camera
// wizard opens by itself; a user walks it with the keyboard (direct address of the fixture's
// MJPEG stream, a name); the camera's live picture appears in the grid and the camera is in
// cameras.dat once the program has ended.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>
#include <QtEndian>

#include "FixtureServers.h"
#include "ProgramProcess.h"
#include "VirtualDisplay.h"
#include "XwdImage.h"
#include "core/CamerasFile.h"
#include "support/TestPaths.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

using qvtest::waitUntil;

using qvtest::fromXwd;

// Pixels of the fixture's ochre block.
int ochrePixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c(image.pixel(x, y));
      if (std::abs(c.red() - 150) < 35 && std::abs(c.green() - 120) < 35 && std::abs(c.blue() - 60) < 35)
        ++n;
    }
  return n;
}

class FirstStartWizard : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
        GTEST_SKIP() << tool << " is needed (scripts/install-deps.sh)";
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(screen.start(kWidth, kHeight)) << screen.errorText().toStdString();
    ASSERT_TRUE(server.start({QStringLiteral("--size"), QStringLiteral("320x240")}))
        << server.errorText().toStdString();
    // The wizard's device search goes to a local port that never answers, not to the network.
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
  }

  void TearDown() override {
    if (program.state() != QProcess::NotRunning) {
      program.kill();
      program.waitForFinished(5000);
    }
  }

  QByteArray run(const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), screen.name());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"), args);
    const bool finished = p.waitForFinished(10000);
    if (ok) *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
  }

  QString dialogWindow() {
    bool ok = false;
    const QByteArray ids = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^Add Camera$")}, &ok);
    if (!ok) return {};
    const QList<QByteArray> lines = ids.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromLatin1(lines.last().trimmed());
  }

  QImage capture(const QString& window) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), screen.name());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xwd"), {QStringLiteral("-silent"), QStringLiteral("-id"), window});
    if (!p.waitForFinished(10000)) return {};
    return fromXwd(p.readAllStandardOutput());
  }

  // Keys to the focused widget of the dialog, as typed.
  void keys(const QString& window, const QStringList& names) {
    run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    for (const QString& k : names) {
      run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), k});
      QThread::msleep(150);
    }
  }
  void type(const QString& window, const QString& text) {
    run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    run({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text});
    QThread::msleep(150);
  }

  QString output() {
    log += QString::fromUtf8(program.readAll());
    return log;
  }

  QTemporaryDir tmp;
  qvtest::VirtualDisplay screen;
  qvtest::MjpegServer server;
  QUdpSocket silent;
  QProcess program;
  QString log;
};

}  // namespace

TEST_F(FirstStartWizard, WalkedWithTheKeyboardToALiveCamera) {
  const QString shot = tmp.filePath(QStringLiteral("shot.png"));
  QProcessEnvironment env;
  ASSERT_TRUE(qvtest::prepareWindowedProgram(tmp.path(), screen.name(), kWidth, kHeight, 300, shot, &env));
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  const QString target = QStringLiteral("127.0.0.1:%1").arg(silent.localPort());
  env.insert(QStringLiteral("QUORVEX_ONVIF_PROBE_TARGET"), target);
  env.insert(QStringLiteral("QUORVEX_SSDP_TARGET"), target);
  program.setProcessEnvironment(env);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(qvtest::binaryDir() + QStringLiteral("/quorvex"), {});
  ASSERT_TRUE(program.waitForStarted(10000));

  // The first start without cameras opens the wizard.
  QString dialog;
  ASSERT_TRUE(waitUntil([&] { return !(dialog = dialogWindow()).isEmpty(); }, 30000))
      << output().toStdString();
  keys(dialog, {QStringLiteral("Return")});  // network camera -> setup options
  keys(dialog, {QStringLiteral("Return")});  // already working -> the device search
  // The search runs for seconds with a moving busy indicator; it has ended when the page stops
  // changing. The first change is awaited so that a page not yet redrawn does not count.
  QImage before = capture(dialog);
  waitUntil([&] { return capture(dialog) != before; }, 5000);
  int equal = 0;
  ASSERT_TRUE(waitUntil([&] {
    const QImage now = capture(dialog);
    equal = (!now.isNull() && now == before) ? equal + 1 : 0;
    before = now;
    return equal >= 3;
  }, 30000));
  // "Manually specify the address of IP camera.", then direct mode with the fixture's address.
  keys(dialog, {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
  keys(dialog, {QStringLiteral("Down"), QStringLiteral("Tab"), QStringLiteral("Tab")});
  type(dialog, QStringLiteral("127.0.0.1"));
  keys(dialog, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
  type(dialog, QString::number(server.port()));
  keys(dialog, {QStringLiteral("Tab")});
  type(dialog, QStringLiteral("/video.mjpg"));
  // The page as the user sees it (docs/screenshots/camera-wizard.png is taken from it).
  const QImage page = capture(dialog);
  ASSERT_FALSE(page.isNull());
  page.save(qvtest::binaryDir() + QStringLiteral("/e2e_wizard_address_page.png"));
  keys(dialog, {QStringLiteral("Return")});  // -> user name and password
  keys(dialog, {QStringLiteral("Return")});  // -> the connection test
  keys(dialog, {QStringLiteral("Return")});  // -> the name
  type(dialog, QStringLiteral("Front door"));
  keys(dialog, {QStringLiteral("Return")});  // -> the editor
  keys(dialog, {QStringLiteral("Return")});  // "OK"
  ASSERT_TRUE(waitUntil([&] { return dialogWindow().isEmpty(); }, 10000)) << output().toStdString();

  // The grid shows the new camera's picture.
  ASSERT_TRUE(waitUntil([&] {
    const QImage window(shot);
    return !window.isNull() && ochrePixels(window) > 200;
  }, 30000)) << "no live picture in the grid\n" << output().toStdString();
  QImage(shot).save(qvtest::binaryDir() + QStringLiteral("/e2e_wizard_grid.png"));

  // SIGTERM: the shutdown writes the camera file.
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(30000));
  EXPECT_EQ(program.exitCode(), 0) << output().toStdString();
  QFile cams(tmp.filePath(QStringLiteral("data/Quorvex/cameras.dat")));
  ASSERT_TRUE(cams.open(QIODevice::ReadOnly));
  const qv::CamerasDecodeResult saved = qv::decodeCamerasFile(cams.readAll(), QString());
  ASSERT_EQ(saved.cameras.size(), 1u);
  const qv::TCameraSettings& c = saved.cameras[0].settings;
  EXPECT_EQ(c.CustomTitle, QStringLiteral("Front door"));
  EXPECT_EQ(c.ipcam_prefix, QStringLiteral("http://"));
  EXPECT_EQ(c.ipcam_IP, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(c.ipcam_Port, QString::number(server.port()));
  EXPECT_EQ(c.ipcam_StreamURL, QStringLiteral("/video.mjpg"));
  EXPECT_TRUE(c.ipcam_StreamURLisSetManually);
}
