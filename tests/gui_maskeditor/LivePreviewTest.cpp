// The dialog's previews over the real engine, fed by the MJPEG fixture server
// (tests/fixtures/stream_server.py): one preview at a time, a camera that never answers does not
// hold up the dialog, and a mask drawn with the mouse shows over the live picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "motion/MaskText.h"
#include "setup/IPCamAddress.h"
#include "ui/maskeditor/MaskEditor.h"
#include "ui/preview/PreviewGroup.h"
#include "ui/preview/PreviewView.h"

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
  // The source the camera dialog hands over for this server's stream.
  PreviewSource source() const {
    IPCamAddressParts parts{QStringLiteral("http://"),
                            QStringLiteral("127.0.0.1"),
                            QString::number(m_port),
                            QStringLiteral("/video.mjpg"),
                            QString(),
                            QString()};
    PreviewSource s;
    s.kind = PreviewSource::Kind::Network;
    s.connection = ipCamConnection(parts, false, IPCamSuffixRule::Dialog);
    return s;
  }
  bool control(const QByteArray& query) const {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
    if (!socket.waitForConnected(5000)) return false;
    socket.write("GET /control?" + query + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray reply;
    while (socket.waitForReadyRead(5000)) reply += socket.readAll();
    return reply.contains("ok");
  }

private:
  QProcess m_process;
  int m_port = 0;
};

std::unique_ptr<PreviewGroup> realGroup() {
  return std::make_unique<PreviewGroup>(
      [] { return std::unique_ptr<CameraEngine>(std::make_unique<TAdvancedVideoGrabber>()); });
}

TEST(LivePreview, OnePreviewAtATimeOverTheRealEngine) {
  StreamServer server;
  ASSERT_TRUE(server.start());
  auto group = realGroup();
  PreviewView a, b;
  for (PreviewView* v : {&a, &b}) {
    v->resize(400, 300);
    v->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
  }

  ASSERT_TRUE(group->start(&a, server.source()));
  QTRY_COMPARE_WITH_TIMEOUT(a.pictureSize(), QSize(320, 240), 20000);
  EXPECT_TRUE(group->isRunning(&a));
  // The fixture's ochre block (10-25 % of the width, 50-90 % of the height) in the picture.
  const QRect area = a.pictureRect();
  const QColor block = a.grab().toImage().pixelColor(area.left() + area.width() * 17 / 100,
                                                     area.top() + area.height() * 7 / 10);
  EXPECT_NEAR(block.red(), 150, 35);
  EXPECT_NEAR(block.blue(), 60, 35);

  ASSERT_TRUE(group->start(&b, server.source()));
  EXPECT_FALSE(group->isRunning(&a));
  EXPECT_TRUE(group->engineOf(&a)->isStopped());
  QTRY_COMPARE_WITH_TIMEOUT(b.pictureSize(), QSize(320, 240), 20000);
  EXPECT_TRUE(group->isRunning(&b));
}

TEST(LivePreview, ACameraThatNeverAnswersLeavesTheDialogFree) {
  StreamServer server;
  ASSERT_TRUE(server.start());
  ASSERT_TRUE(server.control("fault=stall"));
  auto group = realGroup();
  PreviewView view;
  // Opening happens on the engine's own thread: the call comes back while still connecting.
  ASSERT_TRUE(group->start(&view, server.source()));
  EXPECT_TRUE(group->isRunning(&view));
  EXPECT_FALSE(group->engineOf(&view)->isPreviewing());
  QTest::qWait(300);
  EXPECT_TRUE(view.pictureSize().isEmpty());
  // Closing the dialog with the camera still silent ends the preview.
  group->stopAll();
  EXPECT_FALSE(group->isRunning(&view));
  group.reset();
  EXPECT_EQ(view.engine(), nullptr);
}

TEST(LivePreview, MaskDrawnWithTheMouseShowsOverTheLivePicture) {
  StreamServer server;
  ASSERT_TRUE(server.start());
  auto group = realGroup();
  MaskEditor editor(MaskEditor::Kind::Privacy);
  editor.resize(700, 400);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  PreviewView* view = editor.view();
  ASSERT_TRUE(group->start(view, server.source()));
  QTRY_COMPARE_WITH_TIMEOUT(view->pictureSize(), QSize(320, 240), 20000);

  // Drag over the right half of the picture, ending beyond the widget's bottom-right corner.
  const QRect area = view->pictureRect();
  QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, {area.center().x(), area.top() + 1});
  QMouseEvent move(QEvent::MouseMove, QPointF(view->width() + 50, view->height() + 50),
                   view->mapToGlobal(QPointF(view->width() + 50, view->height() + 50)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view, &move);
  QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier,
                      {view->width() - 1, view->height() - 1});

  const QImage mask = editor.maskBitmap();
  EXPECT_EQ(mask.pixel(319, 239), PrivacyMaskColour);
  EXPECT_EQ(mask.pixel(170, 1), PrivacyMaskColour);
  EXPECT_EQ(mask.pixel(150, 120) & 0x00FFFFFF, 0u);
  const QImage shot = view->grab().toImage();
  EXPECT_EQ(shot.pixelColor(area.right() - 5, area.bottom() - 5), QColor(17, 17, 17));
  EXPECT_NE(shot.pixelColor(area.left() + area.width() / 4, area.center().y()), QColor(17, 17, 17));
}

}  // namespace
