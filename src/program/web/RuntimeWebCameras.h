#pragma once
// The web site's view of the program's cameras: the camera list and each camera's runtime.
#include "web/WebCameras.h"

namespace qv {

class ProgramCore;

class RuntimeWebCameras final : public WebCameras {
public:
  explicit RuntimeWebCameras(ProgramCore& program) : m_program(program) {}

  int count() const override;
  QString title(int index) const override;
  bool monitoring(int index) const override;
  bool recording(int index) const override;
  void toggleMonitoring(int index) override;
  void toggleRecording(int index) override;
  void startMove(int index, const QString& axis, bool opposite) override;
  void stopMove(int index, const QString& axis) override;
  QImage lastFrame(int index) const override;

  // The main window's PTZ speed (fraction of the camera's maximum) and move duration.
  static constexpr double kPtzSpeedRatio = 0.5;
  static constexpr int kPtzMoveDuration_ms = 300;

private:
  ProgramCore& m_program;
};

}  // namespace qv
