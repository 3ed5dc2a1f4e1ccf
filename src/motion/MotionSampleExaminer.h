#pragma once
// The engine's per-frame step (ExamineSample): choose the reference, apply the rate limit or the
// trigger, run the comparison and keep the frame as the next reference. Owns the detector and
// the previous frame; callers serialise access (the component does it with its lock).
#include "motion/MotionDetector.h"

#include <QImage>

namespace qv {

struct MotionSampleResult {
  TTriState state = TTriState::ts_Undefined;
  MotionFrameStep step = MotionFrameStep::NotExamined;
  double globalMotionRatio = 0;
  int maxMotionCellX = 0;
  int maxMotionCellY = 0;
};

class MotionSampleExaminer {
public:
  TImplMotionDetector& detector() { return m_detector; }
  const TImplMotionDetector& detector() const { return m_detector; }

  // Examines one frame. Returns false (and reports nothing) while the detector is disabled.
  // Every other frame, examined or not, becomes the reference of the next one.
  bool ExamineSample(const QImage& frame, qint64 frameTime, MotionSampleResult& result);

private:
  void keepAsReference(const QImage& frame);

  TImplMotionDetector m_detector;
  QImage m_reference;  // shares the previous frame's pixels (copy on write)
};

}  // namespace qv
