#include <gtest/gtest.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/Camera.h"
#include "ui/grid/CameraView.h"

using namespace qv;

namespace {

// The MJPEG camera stand-in, started for this test and killed with it.
class StreamServer {
public:
  bool start() {
    m_process.setProgram(QStringLiteral("/usr/bin/python3"));
    m_process.setArguments({QStringLiteral(QV_SOURCE_DIR "/tests/fixtures/stream_server.py"),
                            QStringLiteral("--size"), QStringLiteral("320x240")});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(10000)) return false;
    QByteArray out;
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
      m_process.waitForReadyRead(200);
      out += m_process.readAllStandardOutput();
    }
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("PORT ")) return false;
    m_port = line.mid(5).toInt();
    return m_port > 0;
  }
  ~StreamServer() {
    m_process.kill();
    m_process.waitForFinished(5000);
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path));
  }

private:
  QProcess m_process;
  int m_port = 0;
};

bool near(QColor a, QColor b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

// The fixture's static scene: a blue-grey background with an ochre block at 10-25 % of the
// width and 50-90 % of the height.
TEST(LiveView, ShowsTheStreamScaledAndFollowsTheDigitalZoom) {
  StreamServer server;
  ASSERT_TRUE(server.start());

  TAdvancedVideoGrabber engine;
  TVideoGrabber& grabber = engine.videoGrabber();
  grabber.setVideoSource(VideoSourceKind::IPCamera);
  grabber.setIPCameraURL(server.url("/video.mjpg"));
  TCamera camera;
  CameraView view(camera);
  view.resize(640, 480);
  view.setEngine(&engine);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  ASSERT_TRUE(grabber.StartPreview());
  QTRY_VERIFY_WITH_TIMEOUT(!engine.LastFrame().isNull(), 20000);

  const QPoint inBlock(int(640 * 0.17), int(480 * 0.7));
  const QPoint inBackground(int(640 * 0.6), int(480 * 0.2));
  QImage shot = view.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(640, 480));
  EXPECT_TRUE(near(shot.pixel(inBlock), QColor(150, 120, 60), 30))
      << QColor(shot.pixel(inBlock)).name().toStdString();
  EXPECT_FALSE(near(shot.pixel(inBackground), QColor(150, 120, 60), 30));

  // Zoomed twice, the view shows the middle half of the picture: the block is outside it.
  grabber.setZoomCoeff(2000);
  shot = view.grab().toImage();
  EXPECT_FALSE(near(shot.pixel(inBlock), QColor(150, 120, 60), 30))
      << QColor(shot.pixel(inBlock)).name().toStdString();
  grabber.Stop();
}

// After a resize, the frame thread serves the view's new size and the view shows it, block
// where it belongs; a stop empties the view.
TEST(LiveView, AResizedViewIsServedItsNewSize) {
  StreamServer server;
  ASSERT_TRUE(server.start());

  TAdvancedVideoGrabber engine;
  TVideoGrabber& grabber = engine.videoGrabber();
  grabber.setVideoSource(VideoSourceKind::IPCamera);
  grabber.setIPCameraURL(server.url("/video.mjpg"));
  TCamera camera;
  CameraView view(camera);
  view.resize(320, 240);
  view.setEngine(&engine);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  ASSERT_TRUE(grabber.StartPreview());
  QTRY_VERIFY_WITH_TIMEOUT(!engine.LastFrame().isNull(), 20000);

  for (const QSize size : {QSize(500, 200), QSize(200, 300)}) {
    SCOPED_TRACE(size.width());
    view.resize(size);
    const QSize pixels = (QSizeF(size) * view.devicePixelRatioF()).toSize();
    // Served from the frame thread's picture once the next frame came.
    QTRY_VERIFY_WITH_TIMEOUT(grabber.scaledDisplayFrame(pixels).size() == pixels, 10000);
    const QImage served = grabber.scaledDisplayFrame(pixels);
    const QImage shot = view.grab().toImage();
    ASSERT_EQ(shot.size(), pixels);
    const QPoint inBlock(int(size.width() * 0.17), int(size.height() * 0.7));
    const QPoint inBackground(int(size.width() * 0.6), int(size.height() * 0.2));
    EXPECT_TRUE(near(served.pixel(inBlock), QColor(150, 120, 60), 30));
    EXPECT_TRUE(near(shot.pixel(inBlock), QColor(150, 120, 60), 30))
        << QColor(shot.pixel(inBlock)).name().toStdString();
    EXPECT_FALSE(near(shot.pixel(inBackground), QColor(150, 120, 60), 30));
  }
  grabber.Stop();
  EXPECT_TRUE(grabber.scaledDisplayFrame(view.size()).isNull());
  EXPECT_EQ(QColor(view.grab().toImage().pixel(10, 10)), grabber.BackgroundColor());
}

}  // namespace
