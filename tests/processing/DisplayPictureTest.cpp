#include "FrameHelpers.h"
#include "engine/processing/Overlays.h"

#include <gtest/gtest.h>

using qvtest::changedArea;
using qvtest::makeFrame;
using qvtest::solidFrame;

namespace {

const QDateTime kNow(QDate(2026, 12, 13), QTime(14, 5, 9));
const QColor kBackground(34, 34, 34);

QImage compose(const QImage& frame, const qv::OverlaySet& set, QSize target, int zoom = 1000) {
  return qv::composeDisplayPicture(frame, set, target, zoom, kBackground, kNow);
}

bool allPixels(const QImage& img, QRgb colour) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xffffff) != (colour & 0xffffff)) return false;
  return true;
}

}  // namespace

TEST(DisplayPicture, WithoutAFrameShowsTheBackground) {
  const QImage out = compose(QImage(), qv::defaultCameraOverlays(), QSize(160, 90));
  ASSERT_EQ(out.size(), QSize(160, 90));
  EXPECT_TRUE(allPixels(out, kBackground.rgb()));
  EXPECT_TRUE(compose(QImage(), qv::defaultCameraOverlays(), QSize(0, 90)).isNull());
  EXPECT_TRUE(compose(solidFrame(QImage::Format_RGB32, 4, 4, 0), qv::defaultCameraOverlays(), QSize()).isNull());
}

TEST(DisplayPicture, ZoomCropsTheCentre) {
  // Red outside the centre half, green inside, a blue dot in the middle.
  const QImage frame = makeFrame(QImage::Format_BGR888, 400, 300, [](int x, int y) {
    if (x >= 198 && x < 202 && y >= 148 && y < 152) return qRgb(0, 0, 255);
    return (x >= 100 && x < 300 && y >= 75 && y < 225) ? qRgb(0, 255, 0) : qRgb(255, 0, 0);
  });
  struct Case {
    int zoom;
    bool cornersGreen;
  };
  const Case cases[] = {{1000, false}, {500, false}, {-7, false}, {1500, false}, {2000, true}, {3000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    const QImage out = compose(frame, qv::defaultCameraOverlays(), QSize(400, 300), c.zoom);
    ASSERT_EQ(out.size(), QSize(400, 300));
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    for (QPoint corner : {QPoint(0, 0), QPoint(399, 0), QPoint(0, 299), QPoint(399, 299)})
      EXPECT_EQ(out.pixel(corner) & 0xffffff, (c.cornersGreen ? qRgb(0, 255, 0) : qRgb(255, 0, 0)) & 0xffffff);
    EXPECT_GT(qBlue(out.pixel(200, 150)), 200);
  }
  // The centre half fills the view: its own size doubled, nothing from outside it.
  const QImage half = compose(frame, qv::defaultCameraOverlays(), QSize(400, 300), 2000);
  const QRect blue = [&] {
    QRect box;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x)
        if (qBlue(half.pixel(x, y)) > 128) box |= QRect(x, y, 1, 1);
    return box;
  }();
  EXPECT_NEAR(blue.width(), 8, 1);
  EXPECT_NEAR(blue.height(), 8, 1);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) ASSERT_LT(qRed(half.pixel(x, y)), 8) << x << "," << y;
  // Unzoomed at the video's own size, the picture is the frame itself.
  EXPECT_EQ(compose(frame, qv::defaultCameraOverlays(), QSize(400, 300)),
            frame.convertToFormat(QImage::Format_RGB32));
}

TEST(DisplayPicture, StatusPictureShowsOnlyWhenVisibleAndScalesWithTheView) {
  QImage radar(64, 64, QImage::Format_RGB32);
  radar.fill(Qt::white);
  const QImage frame = solidFrame(QImage::Format_RGB32, 320, 240, qRgb(0, 0, 0));
  qv::OverlaySet set = qv::defaultCameraOverlays();
  set.images[0].image = radar;
  EXPECT_TRUE(allPixels(compose(frame, set, QSize(640, 480)), qRgb(0, 0, 0)));

  set.images[0].visible = true;
  for (int zoom : {1000, 2500}) {  // the picture keeps its size and corner while zooming
    const QImage out = compose(frame, set, QSize(640, 480), zoom);
    EXPECT_EQ(changedArea(out, solidFrame(QImage::Format_RGB32, 640, 480, 0)), QRect(0, 352, 128, 128)) << zoom;
    EXPECT_NEAR(qRed(out.pixel(60, 420)), 170, 2);
  }
  // A picture burnt into the video is not drawn again on screen.
  set.images[0].targetDisplay = -1;
  EXPECT_TRUE(allPixels(compose(frame, set, QSize(640, 480)), qRgb(0, 0, 0)));
}

TEST(DisplayPicture, DetectionMaskIsTintedAndFollowsTheZoom) {
  QImage mask(320, 240, QImage::Format_RGB32);
  mask.fill(Qt::black);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 40; ++x) mask.setPixel(x, y, qRgb(255, 255, 255));  // the left eighth
  qv::OverlaySet set = qv::defaultCameraOverlays();
  set.images[3].image = mask;
  set.images[3].visible = true;
  const QImage frame = solidFrame(QImage::Format_BGR888, 640, 480, qRgb(0, 0, 0));

  const QImage whole = compose(frame, set, QSize(320, 240));
  EXPECT_EQ(changedArea(whole, solidFrame(QImage::Format_RGB32, 320, 240, 0)), QRect(0, 0, 40, 240));
  EXPECT_NEAR(qRed(whole.pixel(10, 100)), 170, 2);

  // Zoomed on the centre, the masked strip is out of the picture.
  EXPECT_TRUE(allPixels(compose(frame, set, QSize(320, 240), 2000), qRgb(0, 0, 0)));
}

TEST(DisplayPicture, TextsShowWhereTheyBelongOnlyWhenVisible) {
  const QImage frame = solidFrame(QImage::Format_RGB32, 320, 240, qRgb(60, 60, 60));
  const QImage plain = compose(frame, qv::defaultCameraOverlays(), QSize(640, 480));
  qv::OverlaySet set = qv::defaultCameraOverlays();
  set.texts[3].text = QStringLiteral("Alert! Motion is detected!");
  set.texts[1].text = QStringLiteral("Garden");
  set.texts[2].text = qv::timeStampPlaceholder();
  set.texts[2].visible = true;  // burnt into the video, not drawn on screen
  EXPECT_EQ(compose(frame, set, QSize(640, 480)), plain);

  set.texts[3].visible = true;
  const QRect alert = changedArea(plain, compose(frame, set, QSize(640, 480)));
  ASSERT_FALSE(alert.isEmpty());
  EXPECT_NEAR(alert.center().x(), 320, 12);
  EXPECT_NEAR(alert.center().y(), 240, 12);
  const QImage withAlert = compose(frame, set, QSize(640, 480));
  bool red = false;
  for (int y = alert.top(); y <= alert.bottom() && !red; ++y)
    for (int x = alert.left(); x <= alert.right() && !red; ++x) {
      const QRgb p = withAlert.pixel(x, y);
      red = qRed(p) > 200 && qGreen(p) < 40;
    }
  EXPECT_TRUE(red);

  // The title, top centre 5 video pixels down, grows with the view.
  set.texts[3].visible = false;
  set.texts[1].visible = true;
  const QRect small = changedArea(compose(frame, qv::defaultCameraOverlays(), QSize(320, 240)),
                                  compose(frame, set, QSize(320, 240)));
  const QRect large = changedArea(plain, compose(frame, set, QSize(640, 480)));
  ASSERT_FALSE(small.isEmpty());
  ASSERT_FALSE(large.isEmpty());
  EXPECT_NEAR(small.center().x(), 160, 6);
  EXPECT_GE(small.top(), 5);
  EXPECT_LT(small.bottom(), 40);
  EXPECT_NEAR(double(large.width()) / small.width(), 2.0, 0.3);
  EXPECT_NEAR(double(large.height()) / small.height(), 2.0, 0.3);
}

// The frame thread's picture of the frame at the view's size stands in for scaling here only
// when the whole picture is shown at exactly that size; display overlays still go on top.
TEST(DisplayPicture, PrescaledPictureIsUsedOnlyUnzoomedAtItsOwnSize) {
  const QImage frame = solidFrame(QImage::Format_BGR888, 400, 300, qRgb(0, 200, 0));
  // Not what scaling the frame gives, so its use shows in every pixel.
  const QImage prescaled = solidFrame(QImage::Format_RGB32, 200, 150, qRgb(200, 0, 200));
  const qv::OverlaySet plain = qv::defaultCameraOverlays();
  struct Case {
    QSize target;
    int zoom;
    QImage given;
    bool used;
  };
  const Case cases[] = {
      {{200, 150}, 1000, prescaled, true},
      {{200, 150}, 500, prescaled, true},     // below 1000 counts as 1000
      {{200, 150}, 2000, prescaled, false},   // zoomed: the frame is cropped, then scaled
      {{201, 150}, 1000, prescaled, false},   // the view's size just changed
      {{200, 150}, 1000, prescaled.convertToFormat(QImage::Format_ARGB32), false},
      {{200, 150}, 1000, QImage(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.target.width() << " zoom " << c.zoom);
    const QImage out = qv::composeDisplayPicture(frame, plain, c.target, c.zoom, kBackground, kNow, c.given);
    ASSERT_EQ(out.size(), c.target);
    EXPECT_EQ(out.format(), QImage::Format_RGB32);
    if (c.used) {
      EXPECT_TRUE(allPixels(out, qRgb(200, 0, 200)));
    } else {  // the frame scaled here (smooth scaling may shade the edges a little)
      int prescaledPixels = 0;
      for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
          if (qRed(out.pixel(x, y)) > 100 || qGreen(out.pixel(x, y)) < 150) ++prescaledPixels;
      EXPECT_EQ(prescaledPixels, 0);
    }
  }
  // Without a frame the background shows, whatever was scaled before.
  EXPECT_TRUE(allPixels(qv::composeDisplayPicture(QImage(), plain, {200, 150}, 1000, kBackground, kNow, prescaled),
                        kBackground.rgb()));

  // A status picture is drawn over the prescaled picture as over the scaled one, and the
  // prescaled picture itself (shared with other views) is left as it was.
  QImage radar(64, 64, QImage::Format_RGB32);
  radar.fill(Qt::white);
  qv::OverlaySet set = plain;
  set.images[0].image = radar;
  set.images[0].visible = true;
  const QImage black = solidFrame(QImage::Format_RGB32, 200, 150, qRgb(0, 0, 0));
  const QImage overPrescaled =
      qv::composeDisplayPicture(frame, set, {200, 150}, 1000, kBackground, kNow, black);
  const QImage overScaled = compose(solidFrame(QImage::Format_BGR888, 400, 300, 0), set, {200, 150});
  EXPECT_EQ(overPrescaled, overScaled);
  EXPECT_FALSE(changedArea(overPrescaled, black).isEmpty());
  EXPECT_TRUE(allPixels(black, qRgb(0, 0, 0)));
}
