// The detector fed with frames: thresholds, the pixel-to-cell walk at its edges, resets, rate
// limit, triggered mode, colour switches and working frames.
#include "MotionFrames.h"
#include "motion/MotionSampleExaminer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace qv;
using namespace qvtest;

namespace {

constexpr auto BGR = QImage::Format_BGR888;
constexpr auto RGB32 = QImage::Format_RGB32;

// An enabled detector that has already taken `base` as its reference.
struct Primed {
  MotionSampleExaminer ex;
  MotionSampleResult r;
  Primed(int columns, int rows, const QImage& base, int level = 5) {
    ex.detector().SetGridSize(columns, rows);
    ex.detector().ResetGlobalSensitivity(level);
    ex.detector().setEnabled(true);
    feed(base);
    EXPECT_EQ(r.step, MotionFrameStep::Reset);
  }
  MotionSampleResult& feed(const QImage& frame, qint64 time = 0) {
    ex.ExamineSample(frame, time, r);
    return r;
  }
  TImplMotionDetector& d() { return ex.detector(); }
};

}  // namespace

TEST(MotionDetector, ThresholdIsStrictPerLevel) {
  // One pixel of one active cell changes by `delta`: motion exactly when delta > threshold.
  struct Case { int level, delta; bool motion; } cases[] = {
      {9, 5, true}, {9, 4, false}, {5, 117, true}, {5, 116, false}, {1, 229, true}, {1, 228, false}};
  for (const Case& c : cases) {
    for (auto format : {BGR, RGB32}) {
      const QImage base = solidFrame(64, 48, format, 10, 10, 10);
      Primed p(8, 6, base, c.level);
      const auto& r = p.feed(withChange(base, 20, 20, 1, c.delta));
      EXPECT_EQ(r.step, MotionFrameStep::Compared);
      EXPECT_EQ(r.state == TTriState::ts_True, c.motion) << c.level << " " << c.delta;
      if (c.motion) {
        EXPECT_DOUBLE_EQ(r.globalMotionRatio, 1.0 / (63.0 * 47.0));
      }
    }
  }
}

TEST(MotionDetector, WalkAtTheEdgesOfA640x480FrameOnTheCameraGrid) {
  // Column 0 holds x 0..3, column k >= 1 holds 2k+2 and 2k+3; row 0 holds y 0..2, row k >= 1
  // holds 2k+1 and 2k+2; column 319 and row 239 get no pixel, nor do x 639 and y 479.
  struct Case { int x, y; bool seen; int cx, cy; } cases[] = {
      {0, 0, true, 0, 0},     {3, 2, true, 0, 0},     {4, 3, true, 1, 1},
      {5, 4, true, 1, 1},     {6, 5, true, 2, 2},     {637, 477, true, 317, 238},
      {638, 478, true, 318, 238}, {639, 100, false, 0, 0}, {100, 479, false, 0, 0},
  };
  const QImage base = solidFrame(640, 480, BGR);
  Primed p(320, 240, base);
  for (const Case& c : cases) {
    const auto& r = p.feed(withChange(base, c.x, c.y, 0, 150));
    EXPECT_EQ(r.state == TTriState::ts_True, c.seen) << c.x << "," << c.y;
    if (c.seen) {
      EXPECT_EQ(r.maxMotionCellX, c.cx) << c.x << "," << c.y;
      EXPECT_EQ(r.maxMotionCellY, c.cy) << c.x << "," << c.y;
    }
    p.feed(base);  // back to the still picture
  }
  EXPECT_EQ(p.d().internalGrid().cell(319, 10).Fci_TotalMotionPixels, 0);
  EXPECT_EQ(p.d().internalGrid().cell(10, 239).Fci_TotalMotionPixels, 0);
  EXPECT_EQ(p.d().internalGrid().cell(0, 0).Fci_TotalMotionPixels, 12);
  EXPECT_EQ(p.d().internalGrid().cell(1, 1).Fci_TotalMotionPixels, 4);
  int x = 0, y = 0;
  ASSERT_TRUE(p.d().GetCellLocation(319, 239, x, y));
  EXPECT_EQ(x, 638);
  EXPECT_EQ(y, 478);
  ASSERT_TRUE(p.d().GetCellSize(x, y));
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 2);
}

TEST(MotionDetector, ResetCausesMakeTheNextFrameOnlyAReference) {
  struct Case { const char* name; void (*cause)(TImplMotionDetector&); bool resets; } cases[] = {
      {"Reset", [](TImplMotionDetector& d) { d.Reset(); }, true},
      {"new grid size", [](TImplMotionDetector& d) { d.SetGridSize(5, 5); }, true},
      {"same grid size", [](TImplMotionDetector& d) { d.SetGridSize(8, 6); }, false},
      {"enable off and on", [](TImplMotionDetector& d) { d.setEnabled(false); d.setEnabled(true); }, true},
      {"grey scale", [](TImplMotionDetector& d) { d.setGreyScale(true); }, true},
      {"noise reduction", [](TImplMotionDetector& d) { d.setReduceVideoNoise(true); }, true},
      {"stride", [](TImplMotionDetector& d) { d.setReduceCPULoad(2); }, true},
      {"stride 0 ignored", [](TImplMotionDetector& d) { d.setReduceCPULoad(0); }, false},
      {"triggered", [](TImplMotionDetector& d) { d.setTriggered(true); d.TriggerNow(); }, true},
      {"colour switch", [](TImplMotionDetector& d) { d.setCompareRed(false); }, false},
      {"levels", [](TImplMotionDetector& d) { d.ResetGlobalSensitivity(9); }, false},
      {"grid text", [](TImplMotionDetector& d) { d.setGrid(QString(8, u'7').append(u' ').repeated(6).chopped(1)); }, false},
  };
  const QImage base = solidFrame(64, 48, BGR);
  const QImage moved = withChange(base, 30, 30, 0, 200);
  for (const Case& c : cases) {
    Primed p(8, 6, base);
    c.cause(p.d());
    const auto& r = p.feed(moved);
    EXPECT_EQ(r.step == MotionFrameStep::Reset, c.resets) << c.name;
    EXPECT_EQ(r.state == TTriState::ts_True, !c.resets) << c.name;
  }
  // A frame of another size or depth than the reference.
  for (const QImage& other : {solidFrame(64, 40, BGR), solidFrame(64, 48, RGB32)}) {
    Primed p(8, 6, base);
    EXPECT_EQ(p.feed(other).step, MotionFrameStep::Reset);
    EXPECT_EQ(p.feed(other).step, MotionFrameStep::Compared);
  }
}

TEST(MotionDetector, LevelChangesApplyFromTheNextFrame) {
  const QImage base = solidFrame(64, 48, BGR);
  const QImage moved = withChange(base, 30, 30, 2, 10);  // seen at level 9 only
  Primed p(8, 6, base, 5);
  EXPECT_EQ(p.feed(moved).state, TTriState::ts_False);
  p.d().ResetGlobalSensitivity(9);
  EXPECT_EQ(p.feed(base).state, TTriState::ts_True);
  p.d().ResetGlobalSensitivity(0);  // every cell off: nothing examined, never motion
  EXPECT_EQ(p.feed(moved).state, TTriState::ts_False);
  EXPECT_EQ(p.d().internalGrid().cell(3, 3).Fci_TotalMotionPixels, 0);
  EXPECT_EQ(p.d().GlobalMotionRatio(), 0);
}

TEST(MotionDetector, ColourSwitchesAndGreyScale) {
  struct Case { bool blue, green, red, grey; int channel, delta; bool motion; } cases[] = {
      {true, true, true, false, 0, 150, true},  {false, true, true, false, 0, 150, false},
      {true, false, true, false, 1, 150, false}, {true, true, false, false, 2, 150, false},
      {false, false, true, false, 2, 150, true},
      // Grey values: (b + g + r) / 3 moves by 150 / 3 = 50 (threshold 116 at level 5: no),
      // or by 120 at a change of 360 spread over two channels.
      {true, true, true, true, 2, 150, false},
  };
  for (const Case& c : cases) {
    const QImage base = solidFrame(32, 32, BGR, 50, 50, 50);
    Primed p(4, 4, base);
    p.d().setCompareBlue(c.blue);
    p.d().setCompareGreen(c.green);
    p.d().setCompareRed(c.red);
    if (c.grey) {
      p.d().setGreyScale(true);
      p.feed(base);  // the reset that grey scale causes
    }
    EXPECT_EQ(p.feed(withChange(base, 10, 10, c.channel, c.delta)).state == TTriState::ts_True,
              c.motion)
        << c.blue << c.green << c.red << c.grey << " ch" << c.channel;
  }
  const QImage base = solidFrame(32, 32, BGR, 50, 50, 50);
  Primed p(4, 4, base);
  p.d().setGreyScale(true);
  p.feed(base);
  QImage both = withChange(withChange(base, 10, 10, 1, 180), 10, 10, 2, 180);  // grey +120
  EXPECT_EQ(p.feed(both).state, TTriState::ts_True);
}

TEST(MotionDetector, FirstComparisonAfterResetWithWorkingFramesSeesNoPreparation) {
  // A colourful still picture: grey values and smoothing differ from the raw frame, so comparing
  // a prepared frame with an unprepared one would report motion.
  QRandomGenerator rng(7);
  const QImage still = randomFrame(48, 40, BGR, rng);
  for (int option = 0; option < 3; ++option) {
    Primed p(6, 5, still, 9);
    if (option != 1) p.d().setGreyScale(true);
    if (option != 0) p.d().setReduceVideoNoise(true);
    EXPECT_EQ(p.feed(still).step, MotionFrameStep::Reset);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(p.feed(still).state, TTriState::ts_False) << option;
  }
}

TEST(MotionDetector, NoiseReductionBorderNeverShowsMotion) {
  // Level 5 (threshold 116): a raw change of 150 is seen, the same change averaged over 9 is not.
  const QImage base = solidFrame(40, 40, BGR, 100, 100, 100);
  Primed p(4, 4, base, 5);
  const QImage edge = withChange(withChange(base, 0, 20, 0, 150), 20, 0, 0, 150);
  EXPECT_EQ(p.feed(edge).state, TTriState::ts_True) << "without noise reduction";
  p.feed(base);
  p.d().setReduceVideoNoise(true);
  p.feed(base);
  // The outermost rows and columns are never written into the working frame.
  EXPECT_EQ(p.feed(edge).state, TTriState::ts_False);
  // A 3 x 3 block inside keeps its full change at its centre.
  QImage block = base;
  for (int y = 19; y <= 21; ++y)
    for (int x = 19; x <= 21; ++x) block = withChange(block, x, y, 0, 150);
  EXPECT_EQ(p.feed(block).state, TTriState::ts_True);
}

TEST(MotionDetector, RateLimitSkipsCloseFrames) {
  const QImage base = solidFrame(32, 32, BGR);
  const QImage moved = withChange(base, 10, 10, 0, 200);
  Primed p(4, 4, base);
  p.d().setMaxDetectionsPerSecond(10);  // at most one frame per 1 000 000 x 100 ns
  EXPECT_EQ(p.d().maxFrameTimeInterval100ns(), 1000000);
  struct Step { qint64 time; bool examined; } steps[] = {
      {1000000, true}, {1500000, false}, {1999999, false}, {2000000, true},
      {500, true},  // the clock went backwards (stream restarted): examined, not skipped
      {600, false},
  };
  bool odd = false;
  for (const Step& s : steps) {
    const auto& r = p.feed(odd ? base : moved, s.time);
    odd = !odd;
    EXPECT_EQ(r.step == MotionFrameStep::Compared, s.examined) << s.time;
    const TTriState expected = s.examined ? TTriState::ts_True : TTriState::ts_Undefined;
    EXPECT_EQ(r.state, expected) << "the reference is the frame just before, examined or not";
  }
  struct Rate { double v; qint64 interval; } rates[] = {{3, 3333333}, {0, 0}, {-1, 0}, {1e-300, 0}};
  TImplMotionDetector d;
  for (const Rate& r : rates) {
    d.setMaxDetectionsPerSecond(r.v);
    const qint64 expected = r.v == 1e-300 ? std::numeric_limits<qint64>::max() : r.interval;
    EXPECT_EQ(d.maxFrameTimeInterval100ns(), expected) << r.v;
  }
  d.setMaxDetectionsPerSecond(std::nan(""));
  EXPECT_EQ(d.maxDetectionsPerSecond(), 1e-300);
}

TEST(MotionDetector, TriggeredModeExaminesOneFramePerTrigger) {
  const QImage base = solidFrame(32, 32, BGR);
  const QImage moved = withChange(base, 10, 10, 0, 200);
  Primed p(4, 4, base);
  p.d().setMaxDetectionsPerSecond(1);  // not applied in triggered mode
  p.d().setTriggered(true);
  EXPECT_NE(p.feed(moved, 1).step, MotionFrameStep::Compared);
  p.d().TriggerNow();
  EXPECT_EQ(p.feed(base, 2).step, MotionFrameStep::Reset);  // the change of mode resets
  EXPECT_NE(p.feed(moved, 3).step, MotionFrameStep::Compared);
  p.d().TriggerNow();
  p.d().TriggerNow();
  EXPECT_EQ(p.feed(moved, 4).state, TTriState::ts_False);  // same picture as before
  EXPECT_EQ(p.feed(base, 5).state, TTriState::ts_True);
  EXPECT_NE(p.feed(moved, 6).step, MotionFrameStep::Compared);
}

TEST(MotionDetector, UnsupportedFramesAndDisabledDetector) {
  const QImage base = solidFrame(32, 32, BGR);
  Primed p(4, 4, base);
  QImage grey8(32, 32, QImage::Format_Grayscale8);
  grey8.fill(0);
  EXPECT_FALSE(p.d().ProcessFrame(&base, grey8, 0));
  EXPECT_EQ(p.d().lastStep(), MotionFrameStep::NotExamined);
  EXPECT_FALSE(p.d().ProcessFrame(&base, QImage(), 0));
  p.d().setEnabled(false);
  MotionSampleResult r;
  EXPECT_FALSE(p.ex.ExamineSample(withChange(base, 1, 1, 0, 200), 0, r)) << "no report while off";
}

TEST(MotionDetector, MostActiveCellTiesAndCellRatios) {
  const QImage base = solidFrame(40, 40, BGR);  // 4 x 4 cells of 10 pixels
  Primed p(4, 4, base);
  // Two changed pixels in cell (3, 0) and in cell (0, 2): the upper one wins the tie.
  QImage moved = base;
  for (auto [x, y] : {std::pair{32, 2}, {33, 2}, {2, 22}, {3, 22}}) moved = withChange(moved, x, y, 0, 200);
  const auto& r = p.feed(moved);
  EXPECT_EQ(r.maxMotionCellX, 3);
  EXPECT_EQ(r.maxMotionCellY, 0);
  // Cell (3, 0) examines x 32..38 (7 columns) and y 0..10 (11 rows): 2 of 77.
  EXPECT_DOUBLE_EQ(p.d().CellMotionRatio(3, 0), 0.026);
  EXPECT_EQ(p.d().CellMotionRatio(1, 1), 0);
  EXPECT_EQ(p.d().CellMotionRatio(4, 0), -1);
  const QString text = p.d().Get2DTextMotion();
  EXPECT_EQ(text.count(QStringLiteral("\r\n")), 4);
  EXPECT_TRUE(text.startsWith(QStringLiteral(". . . 0 \r\n"))) << qPrintable(text);
}

TEST(MotionDetector, CellRatioRoundsToFourDecimalsAndMotionTextDigits) {
  // A 4 x 2 frame on 3 x 1 cells of 1 pixel: cell 0 takes all three examined pixels (x 0..2).
  const QImage base = solidFrame(4, 2, BGR);
  Primed p(3, 1, base, 9);
  const auto& r = p.feed(withChange(base, 1, 0, 0, 100));
  ASSERT_EQ(r.state, TTriState::ts_True);
  EXPECT_DOUBLE_EQ(p.d().CellMotionRatio(0, 0), 0.3333);
  EXPECT_EQ(p.d().CellMotionRatio(1, 0), 0);
  EXPECT_EQ(p.d().Get2DTextMotion(), QStringLiteral("3 . . \r\n"));
}

// The reference shares the lent frame's pixels instead of copying them: whoever writes into that
// frame afterwards (an overlay painted on it, a source refilling its buffer) must not change what
// the next frame is compared with.
TEST(MotionDetector, WritingIntoALentFrameDoesNotMoveTheReference) {
  for (const auto format : {BGR, RGB32}) {
    QImage frame = solidFrame(64, 48, format);
    Primed p(8, 6, frame);
    // Refill the same QImage with the next picture, as a pooled decoder would, through every
    // writing access QImage offers.
    frame.fill(QColor(0, 0, 0));
    EXPECT_EQ(p.feed(frame, 1).state, TTriState::ts_True) << "fill";
    std::memset(frame.bits(), 200, size_t(frame.sizeInBytes()));
    EXPECT_EQ(p.feed(frame, 2).state, TTriState::ts_True) << "bits";
    frame.scanLine(10)[0] = 0;  // one byte back: the rest still equals the reference
    EXPECT_EQ(p.feed(frame, 3).state, TTriState::ts_True) << "scanLine";
    EXPECT_EQ(p.d().maxMotionCellY(), 10 / 8) << "scanLine";
    EXPECT_EQ(p.feed(frame, 4).state, TTriState::ts_False) << "same pixels again";
  }
}
