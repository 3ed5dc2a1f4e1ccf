#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "GridTestSupport.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/Camera.h"
#include "ui/grid/CameraView.h"

using namespace qv;
using qvtest::PictureEngine;

namespace {

// Left half red, right half blue: shows that the picture is scaled to the whole view.
QImage twoHalves(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  p.fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
  p.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
  return img;
}

bool near(QColor a, QColor b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

class CameraViewTest : public ::testing::Test {
protected:
  TCamera camera;
  PictureEngine engine;
};

TEST_F(CameraViewTest, PaintsTheEnginePictureScaledToTheView) {
  CameraView view(camera);
  view.resize(320, 180);
  view.setEngine(&engine);
  engine.publish(twoHalves({64, 48}));
  const QImage shot = view.grab().toImage();
  ASSERT_EQ(shot.size(), QSize(320, 180));
  EXPECT_TRUE(near(shot.pixel(2, 2), Qt::red));
  EXPECT_TRUE(near(shot.pixel(150, 170), Qt::red));
  EXPECT_TRUE(near(shot.pixel(170, 10), Qt::blue));
  EXPECT_TRUE(near(shot.pixel(317, 177), Qt::blue));

  // Hidden during a drag: black; shown again: the picture.
  view.setLiveVisible(false);
  EXPECT_FALSE(view.liveVisible());
  EXPECT_EQ(QColor(view.grab().toImage().pixel(10, 10)), QColor(Qt::black));
  view.setLiveVisible(true);
  EXPECT_TRUE(near(view.grab().toImage().pixel(10, 10), Qt::red));
}

TEST_F(CameraViewTest, BlackWithoutEngineOrFrame) {
  CameraView view(camera);
  view.resize(100, 80);
  EXPECT_EQ(view.engine(), nullptr);  // no runtime yet
  EXPECT_EQ(QColor(view.grab().toImage().pixel(50, 40)), QColor(Qt::black));
  view.setEngine(&engine);
  EXPECT_EQ(QColor(view.grab().toImage().pixel(50, 40)), QColor(Qt::black));
  engine.publish(twoHalves({10, 10}));
  EXPECT_TRUE(near(view.grab().toImage().pixel(5, 40), Qt::red));
  {
    // An engine that goes away leaves a black view, not a dangling one.
    PictureEngine shortLived;
    shortLived.frame = twoHalves({10, 10});
    view.setEngine(&shortLived);
    EXPECT_TRUE(near(view.grab().toImage().pixel(90, 40), Qt::blue));
  }
  EXPECT_EQ(QColor(view.grab().toImage().pixel(90, 40)), QColor(Qt::black));
}

// Counts paints to show that frames between two paints ask for one repaint, not one each.
class CountingView : public CameraView {
public:
  using CameraView::CameraView;
  int paints = 0;

protected:
  void paintEvent(QPaintEvent* e) override {
    ++paints;
    CameraView::paintEvent(e);
  }
};

TEST_F(CameraViewTest, FrameSignalsRepaintTheVisibleView) {
  CountingView view(camera);
  view.resize(120, 90);
  view.setEngine(&engine);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  const int before = view.paints;
  for (int i = 0; i < 50; ++i) engine.publish(twoHalves({8, 8}));
  QTRY_VERIFY_WITH_TIMEOUT(view.paints > before, 2000);
  QCoreApplication::processEvents();
  EXPECT_LE(view.paints - before, 2);
  const int after = view.paints;
  engine.publish(twoHalves({8, 8}));  // the next frame after a paint repaints again
  QTRY_VERIFY_WITH_TIMEOUT(view.paints > after, 2000);
}

TEST_F(CameraViewTest, RealEngineWithoutPictureShowsItsBackground) {
  TAdvancedVideoGrabber real;
  real.videoGrabber().setBackgroundColor(QColor(10, 200, 30));
  CameraView view(camera);
  view.resize(64, 48);
  view.setEngine(&real);
  EXPECT_EQ(QColor(view.grab().toImage().pixel(32, 24)), QColor(10, 200, 30));
}

// A shown view asks its engine for pictures at its size, follows its size, and lets go when it
// is hidden, dragged, moved to another engine or destroyed (else the engine would scale
// frames for nobody, or a size that no longer exists).
TEST_F(CameraViewTest, ShownViewAsksTheEngineForItsSizeAndReleasesIt) {
  TAdvancedVideoGrabber real;
  TVideoGrabber& grabber = real.videoGrabber();
  const auto pixels = [](QWidget& w) { return (QSizeF(w.size()) * w.devicePixelRatioF()).toSize(); };
  {
    CameraView view(camera);
    view.resize(160, 120);
    view.setEngine(&real);
    EXPECT_FALSE(grabber.displaySizeRequested(pixels(view)));  // not shown yet
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QSize first = pixels(view);
    EXPECT_TRUE(grabber.displaySizeRequested(first));

    view.resize(300, 200);
    const QSize second = pixels(view);
    EXPECT_TRUE(grabber.displaySizeRequested(second));
    EXPECT_FALSE(grabber.displaySizeRequested(first));

    view.setLiveVisible(false);
    EXPECT_FALSE(grabber.displaySizeRequested(second));
    view.setLiveVisible(true);
    EXPECT_TRUE(grabber.displaySizeRequested(second));

    view.hide();
    EXPECT_FALSE(grabber.displaySizeRequested(second));
    view.show();
    EXPECT_TRUE(grabber.displaySizeRequested(second));

    // Two views of one size share the request; one going leaves the other's.
    {
      CameraView twin(camera);
      twin.resize(300, 200);
      twin.setEngine(&real);
      twin.show();
      EXPECT_TRUE(grabber.displaySizeRequested(pixels(twin)));
    }
    EXPECT_TRUE(grabber.displaySizeRequested(second));

    view.setEngine(&engine);  // an engine without frame-thread scaling
    EXPECT_FALSE(grabber.displaySizeRequested(second));
    view.setEngine(&real);
    EXPECT_TRUE(grabber.displaySizeRequested(second));
  }
  EXPECT_FALSE(grabber.displaySizeRequested(QSize(300, 200)));
  // An engine deleted before its view needs no release.
  auto shortLived = std::make_unique<TAdvancedVideoGrabber>();
  CameraView view(camera);
  view.resize(50, 40);
  view.setEngine(shortLived.get());
  view.show();
  EXPECT_TRUE(shortLived->videoGrabber().displaySizeRequested(pixels(view)));
  shortLived.reset();
  view.resize(60, 40);
  EXPECT_EQ(QColor(view.grab().toImage().pixel(5, 5)), QColor(Qt::black));
}

TEST_F(CameraViewTest, FullScreenWindowOnAMonitorClosesOnEscape) {
  CameraView view(camera);
  view.setEngine(&engine);
  engine.frame = twoHalves({16, 16});
  QSignalSpy left(&view, &CameraView::fullScreenLeft);

  view.showFullScreenOn(7);  // no such monitor: monitor 0
  ASSERT_TRUE(view.isFullScreenDisplay());
  EXPECT_EQ(view.displayMonitor(), 0);
  QWidget* window = view.fullScreenWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isWindow());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->screen(), QGuiApplication::screens().at(0));
  const QImage shot = window->grab().toImage();
  EXPECT_TRUE(near(shot.pixel(2, shot.height() / 2), Qt::red));
  EXPECT_TRUE(near(shot.pixel(shot.width() - 3, shot.height() / 2), Qt::blue));

  QSignalSpy escape(&view, &CameraView::fullScreenEscape);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  // A release whose press went elsewhere (a message box answered with ESC) is no ESC here.
  QCoreApplication::sendEvent(window, &release);
  EXPECT_TRUE(view.isFullScreenDisplay());
  EXPECT_EQ(escape.count(), 0);
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
  EXPECT_FALSE(view.isFullScreenDisplay());
  EXPECT_EQ(left.count(), 1);
  // The main window heard of it (it stamps the camera and restores its frame).
  EXPECT_EQ(escape.count(), 1);

  // Leaving by command, and the view going away while full screen.
  view.showFullScreenOn(0);
  ASSERT_TRUE(view.isFullScreenDisplay());
  view.leaveFullScreen();
  EXPECT_FALSE(view.isFullScreenDisplay());
  EXPECT_EQ(left.count(), 2);
  {
    CameraView temporary(camera);
    temporary.showFullScreenOn(0);
    EXPECT_TRUE(temporary.isFullScreenDisplay());
  }
  QCoreApplication::processEvents();
  view.setDisplayMonitor(3);
  EXPECT_EQ(view.displayMonitor(), 3);
}

}  // namespace

namespace {

// Runs with two offscreen screens (see CMakeLists.txt); skipped on a single screen.
TEST(TwoScreens, FullScreenOnTheSecondMonitorLeavesEscapeToTheMainWindow) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  if (screens.size() < 2) GTEST_SKIP() << "one screen only";
  TCamera camera;
  PictureEngine engine;
  engine.frame = QImage(8, 8, QImage::Format_RGB32);
  engine.frame.fill(Qt::green);
  CameraView view(camera);
  view.setEngine(&engine);
  QSignalSpy left(&view, &CameraView::fullScreenLeft);
  QSignalSpy escape(&view, &CameraView::fullScreenEscape);

  view.showFullScreenOn(1);
  ASSERT_TRUE(view.isFullScreenDisplay());
  EXPECT_EQ(view.displayMonitor(), 1);
  QWidget* window = view.fullScreenWindow();
  EXPECT_EQ(window->screen(), screens[1]);
  EXPECT_EQ(window->geometry(), screens[1]->geometry());
  EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(near(window->grab().toImage().pixel(500, 300), Qt::green));

  QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &press);
  QCoreApplication::sendEvent(window, &release);
  EXPECT_TRUE(view.isFullScreenDisplay());  // not closed by itself on monitor 1
  ASSERT_EQ(escape.count(), 1);
  EXPECT_EQ(escape[0][0].value<CameraView*>(), &view);

  // The main window's ESC, or a move to monitor 0, ends this display.
  view.showFullScreenOn(0);
  ASSERT_TRUE(view.isFullScreenDisplay());
  EXPECT_EQ(view.fullScreenWindow()->screen(), screens[0]);
  EXPECT_EQ(view.displayMonitor(), 0);
  view.leaveFullScreen();
  EXPECT_FALSE(view.isFullScreenDisplay());
  EXPECT_EQ(left.count(), 1);
}

}  // namespace
