#include "motion/MotionDetectorComponent.h"

#include "core/startup/Translation.h"
#include "platform/Log.h"

#include <QMetaObject>
#include <exception>

namespace qv {

using D = TImplMotionDetector;

MotionDetectorComponent::MotionDetectorComponent(QObject* parent) : QObject(parent) {}

void MotionDetectorComponent::analyzeFrame(const QImage& frame, qint64 frameTime100ns) {
  MotionSampleResult result;
  const quint32 frameNumber = m_frameNumber++;
  {
    QMutexLocker lock(&m_detectorLock);
    if (!m_examiner.ExamineSample(frame, frameTime100ns, result)) return;  // disabled: no report
  }
  {
    QMutexLocker lock(&m_lastSampleLock);
    m_lastSample.state = result.state;
    m_lastSample.globalMotionRatio = result.globalMotionRatio;
    m_lastSample.maxMotionCellX = result.maxMotionCellX;
    m_lastSample.maxMotionCellY = result.maxMotionCellY;
    m_lastSample.frameNumber = frameNumber;
    m_lastSample.frameTime = frameTime100ns;
    ++m_lastSample.sequence;
  }
  if (!m_notifyPending.exchange(true))
    QMetaObject::invokeMethod(this, [this] { deliverReport(); }, Qt::QueuedConnection);
}

void MotionDetectorComponent::deliverReport() {
  // Cleared before reading, so a frame that arrives meanwhile queues the next delivery.
  m_notifyPending.store(false);
  Report report;
  {
    QMutexLocker lock(&m_lastSampleLock);
    report = m_lastSample;
  }
  if (report.sequence == m_deliveredSequence) return;  // already reported by an earlier delivery
  m_deliveredSequence = report.sequence;
  m_delivering = true;
  try {
    if (report.state == TTriState::ts_True)
      emit motionDetected(report.globalMotionRatio, report.maxMotionCellX, report.maxMotionCellY,
                          report.frameNumber, report.frameTime);
    else
      emit motionNotDetected(report.frameNumber, report.frameTime);
  } catch (const std::exception& e) {
    logLine(LogLevel::Error, tr("ERROR: ") + QString::fromLocal8Bit(e.what()));
  } catch (...) {
  }
  m_delivering = false;
}

bool MotionDetectorComponent::MotionDetector_Enabled() const {
  return read([](const D& d) { return d.enabled(); });
}
void MotionDetectorComponent::setMotionDetector_Enabled(bool enabled) {
  write([&](D& d) { d.setEnabled(enabled); });
}
void MotionDetectorComponent::MotionDetector_SetGridSize(int x, int y) {
  write([&](D& d) {
    if (m_delivering) d.requestGridSize(x, y);
    else d.SetGridSize(x, y);
  });
}
int MotionDetectorComponent::MotionDetector_GridXCount() const {
  return read([](const D& d) { return d.gridXCount(); });
}
int MotionDetectorComponent::MotionDetector_GridYCount() const {
  return read([](const D& d) { return d.gridYCount(); });
}
QString MotionDetectorComponent::MotionDetector_Grid() const {
  return read([](const D& d) { return d.grid(); });
}
void MotionDetectorComponent::setMotionDetector_Grid(const QString& text) {
  write([&](D& d) { d.setGrid(text); });
}
bool MotionDetectorComponent::MotionDetector_IsGridValid() const {
  return read([](const D& d) { return d.isGridValid(); });
}
bool MotionDetectorComponent::MotionDetector_SetCellSensitivity(int x, int y, int value) {
  return write([&](D& d) { return d.SetCellSensitivity(x, y, value); });
}
bool MotionDetectorComponent::MotionDetector_GetCellSensitivity(int x, int y, int& value) const {
  return read([&](const D& d) { return d.GetCellSensitivity(x, y, value); });
}
void MotionDetectorComponent::MotionDetector_ResetGlobalSensitivity(int value) {
  write([&](D& d) { d.ResetGlobalSensitivity(value); });
}
void MotionDetectorComponent::MotionDetector_GloballyIncOrDecSensitivity(int value) {
  write([&](D& d) { d.GloballyIncOrDecSensitivity(value); });
}
double MotionDetectorComponent::MotionDetector_CellMotionRatio(int x, int y) const {
  return read([&](const D& d) { return d.CellMotionRatio(x, y); });
}
double MotionDetectorComponent::MotionDetector_GlobalMotionRatio() const {
  return read([](const D& d) { return d.GlobalMotionRatio(); });
}
bool MotionDetectorComponent::MotionDetector_GetCellLocation(int x, int y, int& xLocation,
                                                             int& yLocation) const {
  return read([&](const D& d) { return d.GetCellLocation(x, y, xLocation, yLocation); });
}
bool MotionDetectorComponent::MotionDetector_GetCellSize(int& xSize, int& ySize) const {
  return read([&](const D& d) { return d.GetCellSize(xSize, ySize); });
}
QString MotionDetectorComponent::MotionDetector_Get2DTextGrid() const {
  return read([](const D& d) { return d.Get2DTextGrid(); });
}
QString MotionDetectorComponent::MotionDetector_Get2DTextMotion() const {
  return read([](const D& d) { return d.Get2DTextMotion(); });
}
void MotionDetectorComponent::MotionDetector_Reset() {
  write([](D& d) { d.Reset(); });
}
bool MotionDetectorComponent::MotionDetector_CompareBlue() const {
  return read([](const D& d) { return d.compareBlue(); });
}
void MotionDetectorComponent::setMotionDetector_CompareBlue(bool on) {
  write([&](D& d) { d.setCompareBlue(on); });
}
bool MotionDetectorComponent::MotionDetector_CompareGreen() const {
  return read([](const D& d) { return d.compareGreen(); });
}
void MotionDetectorComponent::setMotionDetector_CompareGreen(bool on) {
  write([&](D& d) { d.setCompareGreen(on); });
}
bool MotionDetectorComponent::MotionDetector_CompareRed() const {
  return read([](const D& d) { return d.compareRed(); });
}
void MotionDetectorComponent::setMotionDetector_CompareRed(bool on) {
  write([&](D& d) { d.setCompareRed(on); });
}
bool MotionDetectorComponent::MotionDetector_GreyScale() const {
  return read([](const D& d) { return d.greyScale(); });
}
void MotionDetectorComponent::setMotionDetector_GreyScale(bool on) {
  write([&](D& d) { d.setGreyScale(on); });
}
bool MotionDetectorComponent::MotionDetector_ReduceVideoNoise() const {
  return read([](const D& d) { return d.reduceVideoNoise(); });
}
void MotionDetectorComponent::setMotionDetector_ReduceVideoNoise(bool on) {
  write([&](D& d) { d.setReduceVideoNoise(on); });
}
int MotionDetectorComponent::MotionDetector_ReduceCPULoad() const {
  return read([](const D& d) { return int(d.reduceCPULoad()); });
}
void MotionDetectorComponent::setMotionDetector_ReduceCPULoad(int stride) {
  write([&](D& d) { d.setReduceCPULoad(stride); });
}
double MotionDetectorComponent::MotionDetector_MaxDetectionsPerSecond() const {
  return read([](const D& d) { return d.maxDetectionsPerSecond(); });
}
void MotionDetectorComponent::setMotionDetector_MaxDetectionsPerSecond(double perSecond) {
  write([&](D& d) { d.setMaxDetectionsPerSecond(perSecond); });
}
bool MotionDetectorComponent::MotionDetector_Triggered() const {
  return read([](const D& d) { return d.triggered(); });
}
void MotionDetectorComponent::setMotionDetector_Triggered(bool on) {
  write([&](D& d) { d.setTriggered(on); });
}
void MotionDetectorComponent::MotionDetector_TriggerNow() {
  write([](D& d) { d.TriggerNow(); });
}
void MotionDetectorComponent::withDetector(const std::function<void(TImplMotionDetector&)>& change) {
  write([&](D& d) { change(d); });
}

}  // namespace qv
