#include "motion/MotionSampleExaminer.h"

#include "motion/WorkingFrames.h"

namespace qv {

bool MotionSampleExaminer::ExamineSample(const QImage& frame, qint64 frameTime,
                                         MotionSampleResult& result) {
  result = MotionSampleResult();
  if (!m_detector.enabled()) return false;
  if (!frame.isNull()) {
    const bool hasReference = !m_reference.isNull();
    if (m_detector.acceptFrame(frameTime)) {
      const bool motion = m_detector.ProcessFrame(hasReference ? &m_reference : nullptr, frame, frameTime);
      result.step = m_detector.lastStep();
      if (hasReference) result.state = motion ? TTriState::ts_True : TTriState::ts_False;
      if (motion) {
        result.globalMotionRatio = m_detector.GlobalMotionRatio();
        result.maxMotionCellX = m_detector.maxMotionCellX();
        result.maxMotionCellY = m_detector.maxMotionCellY();
      }
    }
  }
  keepAsReference(frame);
  return true;
}

void MotionSampleExaminer::keepAsReference(const QImage& frame) {
  // A shared copy, not a pixel copy: QImage copies on write, so whoever writes into this frame
  // later (an overlay painted on it, a decoder reusing its buffer) detaches from the reference,
  // and the engine's sources reuse a buffer only once nobody else holds it.
  m_reference = frame;
}

}  // namespace qv
