#include "motion/MotionDetector.h"

#include "motion/WorkingFrames.h"

#include "core/startup/Translation.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace qv {

namespace {
constexpr int MaxPendingTriggers = 1 << 20;

void logFailure(const char* what, const std::exception& e) {
  logLine(LogLevel::Error, tr("ERROR: ") + QString::fromLatin1(what) + QStringLiteral(": ") +
          QString::fromLocal8Bit(e.what()));
}

ScanFrame scanFrameOf(const QImage& image) {
  ScanFrame f;
  f.bits = image.constBits();
  f.bytesPerLine = image.bytesPerLine();
  f.width = image.width();
  f.height = image.height();
  f.bytesPerPixel = motionFrameBytesPerPixel(image);
  return f;
}
}  // namespace

TImplMotionDetector::TImplMotionDetector() {
  FInternalGrid.SetGridSize(FMotionDetectorXGridCount, FMotionDetectorYGridCount, FCurrentLevel);
}

void TImplMotionDetector::setEnabled(bool enabled) {
  if (enabled == FEnabled) return;
  FReset = true;
  FEnabled = enabled;
}

void TImplMotionDetector::requestGridSize(int x, int y) {
  FGridSizeRequest = QPoint(x, y);
  FGridSizeRequested = true;
}

void TImplMotionDetector::SetGridSize(int x, int y) { applyGridSize(x, y); }

void TImplMotionDetector::applyGridSize(int x, int y) {
  if (x == FMotionDetectorXGridCount && y == FMotionDetectorYGridCount) return;
  try {
    FMotionDetectorXGridCount = x;
    FMotionDetectorYGridCount = y;
    FInternalGrid.SetGridSize(x, y, FCurrentLevel);
    FReset = true;
    if (qint64(FInternalGrid.gridXSize()) * FInternalGrid.gridYSize() > ExcessiveCellCount)
      logLine(LogLevel::Warning, tr("excessive grid size"));
  } catch (const std::exception& e) {
    logFailure("motion detector grid size", e);
  }
}

void TImplMotionDetector::setGrid(const QString& text) {
  try {
    FInternalGrid.SetGridText(text);
  } catch (const std::exception& e) {
    logFailure("motion detector grid", e);
  }
}

bool TImplMotionDetector::SetCellSensitivity(int x, int y, int value) {
  if (!FInternalGrid.SetCellLevel(x, y, value)) return false;
  FInternalGrid.BuildGridText();
  return true;
}

bool TImplMotionDetector::GetCellSensitivity(int x, int y, int& value) const {
  if (!FInternalGrid.contains(x, y)) return false;
  value = FInternalGrid.level(x, y);
  return true;
}

void TImplMotionDetector::ResetGlobalSensitivity(int value) {
  if (value > 9) return;
  for (int y = 0; y < FInternalGrid.gridYSize(); ++y)
    for (int x = 0; x < FInternalGrid.gridXSize(); ++x) FInternalGrid.SetCellLevel(x, y, value);
  FInternalGrid.BuildGridText();
}

void TImplMotionDetector::GloballyIncOrDecSensitivity(int value) {
  for (int y = 0; y < FInternalGrid.gridYSize(); ++y) {
    for (int x = 0; x < FInternalGrid.gridXSize(); ++x) {
      const int level = FInternalGrid.level(x, y);
      if (level <= 0) continue;
      if (!((value < 0 && level > 1) || (value > 0 && level < 9))) continue;
      const qint64 next = std::clamp<qint64>(qint64(level) + value, 0, 9);
      FInternalGrid.SetCellLevel(x, y, int(next));
    }
  }
  FInternalGrid.BuildGridText();
}

double TImplMotionDetector::CellMotionRatio(int x, int y) const {
  if (!FInternalGrid.contains(x, y)) return -1;
  const TMotionCellInfo c = FInternalGrid.cell(x, y);
  if (c.Fci_TotalMotionPixels <= 0 || c.Fci_MotionPixelDetected <= 0) return 0;
  const double r = double(c.Fci_MotionPixelDetected) / double(c.Fci_TotalMotionPixels);
  return std::floor(r * 10000.0 + 0.5) / 10000.0;
}

bool TImplMotionDetector::GetCellLocation(int x, int y, int& xLocation, int& yLocation) const {
  if (!FInternalGrid.stepsFound() || !FInternalGrid.contains(x, y)) return false;
  xLocation = FInternalGrid.xtSteps()[size_t(x)] - FInternalGrid.xtCount();
  yLocation = FInternalGrid.ytSteps()[size_t(y)] - FInternalGrid.ytCount();
  return true;
}

bool TImplMotionDetector::GetCellSize(int& xSize, int& ySize) const {
  if (!FInternalGrid.stepsFound()) return false;
  xSize = FInternalGrid.xtCount();
  ySize = FInternalGrid.ytCount();
  return true;
}

QString TImplMotionDetector::Get2DTextGrid() const {
  try {
    const QString& text = FInternalGrid.gridString();
    const int columns = FInternalGrid.gridXSize();
    QString result;
    for (int r = 0; r < FInternalGrid.gridYSize(); ++r) {
      const QString cells = text.mid(qsizetype(r) * (columns + 1), columns);
      QString line;
      line.reserve(cells.size() * 2);
      for (QChar c : cells) {
        line += c == u'0' ? QChar(u'.') : c;
        line += u' ';
      }
      result += line.trimmed();
      result += QStringLiteral("\r\n");
    }
    return result;
  } catch (const std::exception& e) {
    logFailure("motion detector text", e);
    return QString();
  }
}

QString TImplMotionDetector::Get2DTextMotion() const {
  try {
    QString result;
    for (int y = 0; y < FInternalGrid.gridYSize(); ++y) {
      for (int x = 0; x < FInternalGrid.gridXSize(); ++x) {
        const double r = CellMotionRatio(x, y);
        if (r > 0) {
          const int digit = qMin(9, int(std::floor(r * 10.0 + 0.5)));
          result += QChar(u'0' + digit);
        } else {
          result += u'.';
        }
        result += u' ';
      }
      result += QStringLiteral("\r\n");
    }
    return result;
  } catch (const std::exception& e) {
    logFailure("motion detector text", e);
    return QString();
  }
}

void TImplMotionDetector::setGreyScale(bool on) {
  if (on == FGreyScale) return;
  FGreyScale = on;
  FReset = true;
}

void TImplMotionDetector::setReduceVideoNoise(bool on) {
  if (on == FReduceVideoNoise) return;
  FReduceVideoNoise = on;
  FReset = true;
}

void TImplMotionDetector::setReduceCPULoad(qint64 stride) {
  if (stride < 1) return;
  // A stride beyond any frame side examines one pixel; keep the value in range.
  FReduceCPULoad = quint32(qMin<qint64>(stride, MotionScanner::MaxFrameSide));
  FReset = true;
}

void TImplMotionDetector::setMaxDetectionsPerSecond(double perSecond) {
  if (std::isnan(perSecond) || perSecond < 0) return;
  FMaxDetectionsPerSecond = perSecond;
  if (perSecond == 0) {
    FMaxFrameTimeInterval100ns = 0;
    return;
  }
  const double interval = std::floor(10000000.0 / perSecond + 0.5);
  // A tiny rate would overflow the 64-bit interval: it means "practically never again".
  FMaxFrameTimeInterval100ns = interval >= 9.2e18 ? std::numeric_limits<qint64>::max()
                                                  : qint64(interval);
}

void TImplMotionDetector::setTriggered(bool on) {
  if (on == m_triggered) return;
  m_triggered = on;
  m_pendingTriggers = 0;
  FReset = true;
}

void TImplMotionDetector::TriggerNow() {
  if (m_pendingTriggers < MaxPendingTriggers) ++m_pendingTriggers;
}

bool TImplMotionDetector::acceptFrame(qint64 frameTime) {
  if (m_triggered) {
    if (m_pendingTriggers <= 0) return false;
    --m_pendingTriggers;
    return true;
  }
  if (FMaxFrameTimeInterval100ns <= 0 || FLatestFrameTime == -1 || FReset) return true;
  // A clock that went backwards (a restarted stream) must not silence the detector until it
  // catches up with the old time: such a frame is examined.
  if (frameTime < FLatestFrameTime) return true;
  qint64 elapsed = 0;
  if (__builtin_sub_overflow(frameTime, FLatestFrameTime, &elapsed)) return true;
  return elapsed >= FMaxFrameTimeInterval100ns;
}

void TImplMotionDetector::prepareWorkingFrame(const QImage& frame, QImage& out) const {
  if (FReduceVideoNoise) qv::reduceVideoNoise(frame, out);
  else copyFramePixels(frame, out);
  if (FGreyScale) convertToGreyScale(out);
}

void TImplMotionDetector::resetStep(const QImage& frame) {
  FLatestFrameTime = -1;
  FReset = false;
  FModifiedOldBitmap = QImage();
  FModifiedNewBitmap = QImage();
  FModifiedBitmapNeeded = FReduceVideoNoise || FGreyScale;
  if (FModifiedBitmapNeeded) {
    FModifiedOldBitmap = frame.copy();
    FModifiedNewBitmap = frame.copy();
    if (FModifiedOldBitmap.isNull() || FModifiedNewBitmap.isNull()) {
      FModifiedOldBitmap = QImage();
      FModifiedNewBitmap = QImage();
      FReset = true;  // without working frames no comparison is possible: retry next frame
      return;
    }
    // The reference is prepared like every later frame, so that the first comparison after a
    // reset compares like with like instead of reporting the preparation itself as motion.
    prepareWorkingFrame(frame, FModifiedOldBitmap);
  }
  FReduceCPULoadValue = FReduceCPULoad;
  FInternalGrid.ComputeSteps(frame.width(), frame.height());
  if (!m_scanner.prepare(FInternalGrid, frame.width(), frame.height(),
                         motionFrameBytesPerPixel(frame), int(FReduceCPULoadValue)))
    FReset = true;  // too large or out of memory: this frame size is never compared
}

bool TImplMotionDetector::ProcessFrame(const QImage* reference, const QImage& frame,
                                       qint64 frameTime) {
  m_lastStep = MotionFrameStep::NotExamined;
  try {
    if (FGridSizeRequested) {
      FGridSizeRequested = false;
      applyGridSize(FGridSizeRequest.x(), FGridSizeRequest.y());
    }
    if (!FEnabled) return false;
    const int bpp = motionFrameBytesPerPixel(frame);
    if (bpp == 0) return false;
    // A reference of another depth would be read with the wrong pixel size: treat it like a
    // reference of another size.
    if (!reference || reference->size() != frame.size() ||
        motionFrameBytesPerPixel(*reference) != bpp)
      FReset = true;
    if (!FReset && !m_scanner.isPreparedFor(FInternalGrid, frame.width(), frame.height(), bpp,
                                            int(FReduceCPULoadValue)))
      FReset = true;
    if (FReset) {
      resetStep(frame);
      m_lastStep = FReset ? MotionFrameStep::NotExamined : MotionFrameStep::Reset;
      return false;
    }
    const QImage* ref = reference;
    const QImage* cur = &frame;
    if (FModifiedBitmapNeeded) {
      prepareWorkingFrame(frame, FModifiedNewBitmap);
      ref = &FModifiedOldBitmap;
      cur = &FModifiedNewBitmap;
    }
    FLatestFrameTime = frameTime;
    ColourSwitches colours;
    colours.blue = FCompareBlue;
    colours.green = FCompareGreen;
    colours.red = FCompareRed;
    colours.greyScale = FGreyScale;
    const bool result = m_scanner.compare(FInternalGrid, scanFrameOf(*ref), scanFrameOf(*cur), colours);
    if (FModifiedBitmapNeeded) FModifiedOldBitmap.swap(FModifiedNewBitmap);
    m_lastStep = MotionFrameStep::Compared;
    return result;
  } catch (const std::exception& e) {
    logFailure("motion detector", e);
    return false;
  }
}

}  // namespace qv
