// The fast comparison against the literal walk on random frames, grids, masks, strides, sizes
// and depths: the counters of every cell, the ratio and the most active cell must be identical.
#include "LiteralWalk.h"
#include "MotionFrames.h"
#include "motion/MotionDetector.h"
#include "motion/WorkingFrames.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qvtest;

namespace {

// A copy of `base` with a random share of its bytes moved by random amounts, so that every
// threshold is crossed somewhere and missed elsewhere.
QImage perturbed(const QImage& base, QRandomGenerator& rng, int percent) {
  QImage image = base.copy();
  const int rowBytes = image.width() * image.depth() / 8;
  for (int y = 0; y < image.height(); ++y) {
    uchar* p = image.scanLine(y);
    for (int i = 0; i < rowBytes; ++i)
      if (int(rng.bounded(100)) < percent) p[i] = uchar(p[i] + rng.bounded(256));
  }
  return image;
}

struct Config {
  int w, h, columns, rows, stride;
  QImage::Format format;
};

void checkSame(const TImplMotionDetector& d, const LiteralWalkResult& expected, bool motion,
               const QString& what) {
  const TMotionGrid& g = d.internalGrid();
  ASSERT_EQ(motion, expected.motion) << qPrintable(what);
  EXPECT_EQ(d.GlobalMotionRatio(), expected.ratio) << qPrintable(what);
  EXPECT_EQ(d.maxMotionCellX(), expected.maxX) << qPrintable(what);
  EXPECT_EQ(d.maxMotionCellY(), expected.maxY) << qPrintable(what);
  int mismatches = 0;
  for (int y = 0; y < g.gridYSize(); ++y) {
    for (int x = 0; x < g.gridXSize(); ++x) {
      const TMotionCellInfo c = g.cell(x, y);
      const size_t i = size_t(y) * g.gridXSize() + x;
      if (c.Fci_MotionPixelDetected != expected.changed[i] ||
          c.Fci_TotalMotionPixels != expected.examined[i]) {
        if (++mismatches <= 3)
          ADD_FAILURE() << qPrintable(what) << " cell " << x << "," << y << ": changed "
                        << c.Fci_MotionPixelDetected << " vs " << expected.changed[i]
                        << ", examined " << c.Fci_TotalMotionPixels << " vs " << expected.examined[i];
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << qPrintable(what);
}

}  // namespace

TEST(MotionDifferential, FastComparisonMatchesTheLiteralWalk) {
  QRandomGenerator rng(20240611);
  std::vector<Config> configs = {
      {640, 480, 320, 240, 1, QImage::Format_BGR888},
      {640, 480, 320, 240, 1, QImage::Format_RGB32},
      {352, 288, 320, 240, 1, QImage::Format_BGR888},  // 1-pixel cells, last column wider
      {333, 251, 320, 240, 1, QImage::Format_RGB32},
      {101, 77, 10, 10, 1, QImage::Format_BGR888},
      {101, 77, 10, 10, 3, QImage::Format_RGB32},
      {640, 480, 320, 240, 2, QImage::Format_BGR888},  // stride as large as a cell
      {200, 600, 3, 1, 1, QImage::Format_BGR888},      // 599 rows in one row of cells
      {50, 40, 80, 70, 1, QImage::Format_RGB32},       // more cells than pixels
      {2, 2, 1, 1, 1, QImage::Format_BGR888},
      {1, 9, 2, 2, 1, QImage::Format_BGR888},          // nothing to examine
      // Cells of 3, 5, 6 and 7 pixels (the short-cell sums), widths that end mid-vector.
      {1920, 1080, 320, 240, 1, QImage::Format_BGR888},
      {1920, 1080, 320, 240, 1, QImage::Format_RGB32},
      {963, 64, 321, 16, 1, QImage::Format_BGR888},
      {1001, 120, 200, 30, 1, QImage::Format_RGB32},
      {567, 90, 81, 30, 1, QImage::Format_BGR888},
  };
  // Random ones: widths that the grid does not divide, any stride, either depth.
  for (int i = 0; i < 14; ++i) {
    configs.push_back({int(rng.bounded(3, 400)), int(rng.bounded(3, 300)), int(rng.bounded(1, 60)),
                       int(rng.bounded(1, 50)), int(rng.bounded(1, 5)),
                       rng.bounded(2) ? QImage::Format_BGR888 : QImage::Format_RGB32});
  }
  for (const Config& c : configs) {
    for (int mode = 0; mode < 3; ++mode) {  // 0 all cells one level, 1 random mask, 2 grey scale
      TImplMotionDetector d;
      d.SetGridSize(c.columns, c.rows);
      d.setReduceCPULoad(c.stride);
      d.setGreyScale(mode == 2);
      d.setEnabled(true);
      const int columns = d.gridXCount(), rows = d.gridYCount();
      LiteralWalkInput in;
      in.columns = columns;
      in.rows = rows;
      in.stride = c.stride;
      in.greyScale = mode == 2;
      QImage previous = randomFrame(c.w, c.h, c.format, rng);
      ASSERT_FALSE(d.ProcessFrame(nullptr, previous, 0));
      QImage previousPrepared = previous.copy();
      if (mode == 2) convertToGreyScale(previousPrepared);
      for (int frame = 1; frame <= 3; ++frame) {
        // New levels (and colour switches) before every comparison: no reset, next frame.
        in.levels.assign(size_t(columns) * rows, 0);
        QString text;
        for (int y = 0; y < rows; ++y) {
          if (y > 0) text += u' ';
          for (int x = 0; x < columns; ++x) {
            const int level = mode == 1 ? int(rng.bounded(10)) : 1 + (frame * 3 + c.stride) % 9;
            in.levels[size_t(y) * columns + x] = level;
            text += QChar(u'0' + level);
          }
        }
        d.setGrid(text);
        ASSERT_TRUE(d.isGridValid());
        in.blue = mode != 1 || rng.bounded(4) != 0;
        in.green = mode != 1 || rng.bounded(4) != 0;
        in.red = mode != 1 || rng.bounded(4) != 0;
        d.setCompareBlue(in.blue);
        d.setCompareGreen(in.green);
        d.setCompareRed(in.red);
        const QImage next = perturbed(previous, rng, int(rng.bounded(1, 30)));
        QImage nextPrepared = next.copy();
        if (mode == 2) convertToGreyScale(nextPrepared);
        const bool motion = d.ProcessFrame(&previous, next, frame);
        ASSERT_EQ(d.lastStep(), MotionFrameStep::Compared);
        const QString what = QStringLiteral("%1x%2 %3x%4 s%5 %6bit mode %7 frame %8")
                                 .arg(c.w).arg(c.h).arg(columns).arg(rows).arg(c.stride)
                                 .arg(next.depth()).arg(mode).arg(frame);
        checkSame(d, literalWalk(in, previousPrepared, nextPrepared), motion, what);
        previous = next;
        previousPrepared = nextPrepared;
      }
    }
  }
}
