// The frame thread's pictures at the sizes views asked for (FramePath + DisplayScaler).
#include "engine/FramePath.h"
#include "engine/processing/Overlays.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Quadrants: red top left, green top right, blue bottom left, white bottom right.
QImage quadrants(QImage::Format format, QSize size) {
  QImage img(size, QImage::Format_RGB32);
  QPainter p(&img);
  const int w = size.width() / 2, h = size.height() / 2;
  p.fillRect(0, 0, w, h, QColor(220, 20, 30));
  p.fillRect(w, 0, size.width() - w, h, QColor(10, 200, 40));
  p.fillRect(0, h, w, size.height() - h, QColor(30, 40, 210));
  p.fillRect(w, h, size.width() - w, size.height() - h, QColor(250, 250, 250));
  p.end();
  return img.convertToFormat(format);
}

bool near(QRgb a, QColor b, int tolerance = 6) {
  return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
         std::abs(qBlue(a) - b.blue()) <= tolerance;
}

void publish(qv::FramePath& path, const QImage& frame, int count = 1) {
  for (int i = 0; i < count; ++i) path.process(frame, i);
}

TEST(DisplayFrames, EachRequestedSizeGetsTheFrameScaledWithItsColoursAndProportions) {
  struct Case {
    QImage::Format format;
    QSize frame;
    QSize view;
  };
  const Case cases[] = {
      {QImage::Format_BGR888, {320, 240}, {160, 120}},   // half, aspect kept
      {QImage::Format_RGB32, {320, 240}, {160, 120}},
      {QImage::Format_BGR888, {1280, 720}, {1280, 720}}, // the frame's own size
      {QImage::Format_BGR888, {1280, 720}, {640, 360}},
      {QImage::Format_RGB32, {200, 100}, {333, 77}},     // odd sizes, another aspect: stretched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.format << " " << c.frame.width() << "x" << c.frame.height()
                                    << " -> " << c.view.width() << "x" << c.view.height());
    qv::FramePath path;
    path.requestDisplaySize(c.view);
    const QImage frame = quadrants(c.format, c.frame);
    publish(path, frame);
    const QImage scaled = path.scaledFrame(c.view);
    ASSERT_EQ(scaled.size(), c.view);
    EXPECT_EQ(scaled.format(), QImage::Format_RGB32);
    const int w = c.view.width(), h = c.view.height();
    // Quadrant centres keep their colours; the borders stay at half the view.
    EXPECT_TRUE(near(scaled.pixel(w / 4, h / 4), QColor(220, 20, 30)));
    EXPECT_TRUE(near(scaled.pixel(3 * w / 4, h / 4), QColor(10, 200, 40)));
    EXPECT_TRUE(near(scaled.pixel(w / 4, 3 * h / 4), QColor(30, 40, 210)));
    EXPECT_TRUE(near(scaled.pixel(3 * w / 4, 3 * h / 4), QColor(250, 250, 250)));
    EXPECT_TRUE(near(scaled.pixel(w / 2 - 3, 2), QColor(220, 20, 30)));
    EXPECT_TRUE(near(scaled.pixel(w / 2 + 3, 2), QColor(10, 200, 40)));
    EXPECT_TRUE(near(scaled.pixel(2, h / 2 - 3), QColor(220, 20, 30)));
    EXPECT_TRUE(near(scaled.pixel(2, h / 2 + 3), QColor(30, 40, 210)));
    // Opaque, as Format_RGB32 requires, everywhere.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_EQ(qAlpha(scaled.pixel(x, y)), 255) << x << "," << y;
    // The view's picture is that one, matching today's GUI scaling of the same frame.
    const qv::FramePath::DisplayFrame display = path.displayFrame(c.view);
    EXPECT_EQ(display.frame, path.latestFrame());
    EXPECT_EQ(display.scaled, scaled);
    const QImage gui = qv::composeDisplayPicture(frame, {}, c.view, 1000, Qt::black, {});
    const QImage served = qv::composeDisplayPicture(frame, {}, c.view, 1000, Qt::black, {}, display.scaled);
    EXPECT_EQ(served, scaled);
    EXPECT_TRUE(near(served.pixel(w / 4, h / 4), QColor(gui.pixel(w / 4, h / 4))));
    EXPECT_TRUE(near(served.pixel(3 * w / 4, 3 * h / 4), QColor(gui.pixel(3 * w / 4, 3 * h / 4))));
  }
}

TEST(DisplayFrames, ScaledOnlyForRequestedSizesSharedAndReleased) {
  const QSize a(64, 48), b(32, 24);
  const QImage frame = quadrants(QImage::Format_BGR888, {128, 96});
  qv::FramePath path;
  publish(path, frame);
  EXPECT_TRUE(path.scaledFrame(a).isNull());  // nobody asked: nothing scaled (headless)
  EXPECT_TRUE(path.displayFrame(a).scaled.isNull());
  EXPECT_FALSE(path.displayFrame(a).frame.isNull());

  path.requestDisplaySize(a);
  path.requestDisplaySize(a);  // two views of the same size
  path.requestDisplaySize(b);
  EXPECT_TRUE(path.scaledFrame(a).isNull());  // from the next frame on
  publish(path, frame);
  EXPECT_EQ(path.scaledFrame(a).size(), a);
  EXPECT_EQ(path.scaledFrame(b).size(), b);

  path.releaseDisplaySize(a);  // one view of that size remains
  path.releaseDisplaySize(b);
  path.releaseDisplaySize(QSize(5, 5));  // never asked: ignored
  publish(path, frame);
  EXPECT_EQ(path.scaledFrame(a).size(), a);
  EXPECT_TRUE(path.scaledFrame(b).isNull());
  EXPECT_FALSE(path.displaySizeRequested(b));

  path.releaseDisplaySize(a);
  publish(path, frame);
  EXPECT_TRUE(path.scaledFrame(a).isNull());

  // Sizes no view could paint are not taken.
  for (QSize bad : {QSize(0, 10), QSize(-4, 4), QSize(100000, 10)}) {
    path.requestDisplaySize(bad);
    EXPECT_FALSE(path.displaySizeRequested(bad));
  }
}

TEST(DisplayFrames, ALostOrStoppedSourceEmptiesTheDisplaySlots) {
  const QSize view(64, 48);
  qv::FramePath path;
  path.requestDisplaySize(view);
  publish(path, quadrants(QImage::Format_BGR888, {128, 96}));
  ASSERT_FALSE(path.scaledFrame(view).isNull());
  path.clearLatestFrame();
  EXPECT_TRUE(path.scaledFrame(view).isNull());
  const qv::FramePath::DisplayFrame display = path.displayFrame(view);
  EXPECT_TRUE(display.frame.isNull());
  EXPECT_TRUE(display.scaled.isNull());
  // The request stays: the next picture (after a reconnection) is scaled again.
  publish(path, quadrants(QImage::Format_BGR888, {128, 96}));
  EXPECT_EQ(path.scaledFrame(view).size(), view);
}

TEST(DisplayFrames, AtMostFourSizesAndOnlyWhileViewsPaint) {
  const QImage frame = quadrants(QImage::Format_BGR888, {160, 120});
  qv::FramePath path;
  const QSize sizes[] = {{10, 10}, {20, 20}, {30, 30}, {40, 40}, {50, 50}};
  for (QSize s : sizes) path.requestDisplaySize(s);
  publish(path, frame);
  // The oldest request is left to the view's own scaling; it is still requested.
  EXPECT_TRUE(path.scaledFrame(sizes[0]).isNull());
  EXPECT_TRUE(path.displaySizeRequested(sizes[0]));
  for (int i = 1; i < 5; ++i) EXPECT_EQ(path.scaledFrame(sizes[i]).size(), sizes[i]) << i;
  // When a newer one goes, it is scaled again.
  path.releaseDisplaySize(sizes[4]);
  publish(path, frame);
  EXPECT_EQ(path.scaledFrame(sizes[0]).size(), sizes[0]);

  // A requested size that no view paints for a while is no longer scaled; the next paint at
  // that size brings it back from the following frame on.
  qv::FramePath idle;
  const QSize view(40, 30);
  idle.requestDisplaySize(view);
  publish(idle, frame, int(qv::DisplayScaler::kIdleFrames) + 2);
  EXPECT_TRUE(idle.scaledFrame(view).isNull());
  EXPECT_TRUE(idle.displayFrame(view).scaled.isNull());  // this paint falls back, and marks
  publish(idle, frame);
  EXPECT_EQ(idle.scaledFrame(view).size(), view);
  // A view painting at every frame keeps it.
  for (int i = 0; i < 2 * int(qv::DisplayScaler::kIdleFrames); ++i) {
    publish(idle, frame);
    ASSERT_FALSE(idle.displayFrame(view).scaled.isNull()) << i;
  }
}

}  // namespace
