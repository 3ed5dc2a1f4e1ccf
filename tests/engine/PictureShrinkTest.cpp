// Shrinking 32-bit pictures for views smaller than the video.
#include "engine/PictureShrink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Sizes {
  QSize source;
  QSize view;
};

// Halved exactly, halved then averaged, halved twice, averaged only, odd sizes (the SIMD loop's
// leftovers, a dropped last column and row), a single pixel, one row.
const Sizes kSizes[] = {
    {{1280, 720}, {640, 360}}, {{640, 480}, {316, 236}}, {{1920, 1080}, {320, 180}},
    {{640, 480}, {337, 470}},  {{641, 481}, {320, 240}}, {{13, 7}, {6, 3}},
    {{9, 9}, {1, 1}},          {{21, 1}, {5, 1}},        {{100, 100}, {100, 99}},
    {{1280, 720}, {160, 700}},
};

QImage shrink(const QImage& source, QSize view) {
  QImage out(view, QImage::Format_RGB32);
  out.fill(Qt::magenta);
  std::vector<quint32> scratch, rows;
  EXPECT_TRUE(qv::shrinkRgb32(source, out, scratch, rows));
  return out;
}

TEST(PictureShrink, AUniformColourComesOutExactAndOpaqueAtEverySize) {
  for (const Sizes& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.source.width() << "x" << s.source.height() << " -> "
                                    << s.view.width() << "x" << s.view.height());
    QImage source(s.source, QImage::Format_RGB32);
    source.fill(0x00d2147fu);  // alpha byte 0: the view must still be opaque
    const QImage out = shrink(source, s.view);
    for (int y = 0; y < out.height(); ++y)
      for (int x = 0; x < out.width(); ++x)
        ASSERT_EQ(out.pixel(x, y), 0xffd2147fu) << x << "," << y;
  }
}

struct Errors {
  double worst = 0;
  double mean = 0;
};

// Each view pixel of `source` shrunk to `view` against the exact mean of the source area it
// covers (partly covered pixels by their share).
Errors againstAreaMeans(const QImage& source, QSize view) {
  const QImage out = shrink(source, view);
  const int sw = source.width(), sh = source.height(), dw = view.width(), dh = view.height();
  Errors e;
  for (int y = 0; y < dh; ++y)
    for (int x = 0; x < dw; ++x) {
      const double x0 = double(x) * sw / dw, x1 = double(x + 1) * sw / dw;
      const double y0 = double(y) * sh / dh, y1 = double(y + 1) * sh / dh;
      double sum[3] = {0, 0, 0};
      for (int sy = int(y0); sy < std::min(sh, int(std::ceil(y1))); ++sy)
        for (int sx = int(x0); sx < std::min(sw, int(std::ceil(x1))); ++sx) {
          const double w = (std::min(x1, sx + 1.0) - std::max(x0, double(sx))) *
                           (std::min(y1, sy + 1.0) - std::max(y0, double(sy)));
          const QRgb p = source.pixel(sx, sy);
          sum[0] += w * qRed(p);
          sum[1] += w * qGreen(p);
          sum[2] += w * qBlue(p);
        }
      const double area = (x1 - x0) * (y1 - y0);
      const QRgb got = out.pixel(x, y);
      const int channels[3] = {qRed(got), qGreen(got), qBlue(got)};
      for (int c = 0; c < 3; ++c) {
        const double error = std::abs(channels[c] - sum[c] / area);
        e.worst = std::max(e.worst, error);
        e.mean += error / (3.0 * dw * dh);
      }
    }
  return e;
}

// Fine detail: stripes one pixel wide, a checkerboard of 3 x 3 squares, a gradient.
QImage detailed(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, qRgb(x % 2 ? 250 : 10, (x / 3 + y / 3) % 2 ? 200 : 40,
                              (x + 2 * y) * 255 / (size.width() + 2 * size.height())));
  return img;
}

QImage smooth(QSize size) {
  QImage img(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      img.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(),
                              (x + y) * 255 / (size.width() + size.height())));
  return img;
}

// Where the view is more than half the picture (or the picture's size is odd), and where one
// halving lands on the view exactly, each view pixel is the mean of its area within rounding.
TEST(PictureShrink, EachViewPixelIsTheMeanOfTheAreaItCovers) {
  for (const Sizes& s : {Sizes{{1280, 720}, {640, 360}}, Sizes{{640, 480}, {337, 470}},
                         Sizes{{641, 481}, {320, 240}}, Sizes{{13, 7}, {6, 3}}, Sizes{{9, 9}, {1, 1}},
                         Sizes{{21, 1}, {5, 1}}, Sizes{{100, 100}, {100, 99}},
                         Sizes{{1280, 720}, {160, 700}}}) {
    SCOPED_TRACE(testing::Message() << s.source.width() << "x" << s.source.height() << " -> "
                                    << s.view.width() << "x" << s.view.height());
    const Errors e = againstAreaMeans(detailed(s.source), s.view);
    EXPECT_LE(e.worst, 3.0);
    EXPECT_LE(e.mean, 1.0);
  }
}

// Halving first and averaging the rest treats a partly covered 2 x 2 block as a whole, which
// blurs fine detail a little more than the exact mean; smooth pictures come out the same.
TEST(PictureShrink, SmoothPicturesComeOutAsTheAreaMeansAtEverySize) {
  for (const Sizes& s : kSizes) {
    SCOPED_TRACE(testing::Message() << s.source.width() << "x" << s.source.height() << " -> "
                                    << s.view.width() << "x" << s.view.height());
    const Errors e = againstAreaMeans(smooth(s.source), s.view);
    EXPECT_LE(e.worst, 2.0);
    EXPECT_LE(e.mean, 1.0);
  }
}

// A one-pixel line must not fall between samples: its light is spread, not lost.
TEST(PictureShrink, AThinLineKeepsItsLightAtAnySize) {
  for (const Sizes& s : {Sizes{{640, 4}, {337, 4}}, Sizes{{1280, 4}, {640, 4}},
                         Sizes{{1280, 4}, {500, 4}}, Sizes{{1280, 4}, {333, 4}}}) {
    const int sw = s.source.width(), dw = s.view.width();
    for (int line : {101, 102, 639}) {
      SCOPED_TRACE(testing::Message() << sw << " -> " << dw << ", line at " << line);
      QImage source(s.source, QImage::Format_RGB32);
      source.fill(Qt::black);
      for (int y = 0; y < 4; ++y) source.setPixel(line, y, qRgb(255, 255, 255));
      const QImage out = shrink(source, s.view);
      double light = 0;
      for (int x = 0; x < dw; ++x) light += qGreen(out.pixel(x, 1));
      EXPECT_NEAR(light, 255.0 * dw / sw, 3.0);
    }
  }
}

TEST(PictureShrink, RefusesWhatItCannotShrink) {
  std::vector<quint32> scratch, rows;
  QImage small(10, 10, QImage::Format_RGB32), big(20, 20, QImage::Format_RGB32);
  QImage rgb888(20, 20, QImage::Format_BGR888), tall(10, 30, QImage::Format_RGB32);
  small.fill(Qt::red);
  EXPECT_FALSE(qv::shrinkRgb32(small, big, scratch, rows));       // larger
  EXPECT_FALSE(qv::shrinkRgb32(small, tall, scratch, rows));      // larger one way
  EXPECT_FALSE(qv::shrinkRgb32(rgb888, small, scratch, rows));    // not 32-bit
  EXPECT_FALSE(qv::shrinkRgb32(QImage(), small, scratch, rows));  // nothing
  EXPECT_EQ(small.pixel(0, 0), qRgb(255, 0, 0));
}

}  // namespace
