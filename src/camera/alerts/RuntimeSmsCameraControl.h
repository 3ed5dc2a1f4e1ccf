#pragma once
// The SMS commands' view of the running cameras. GUI thread only: the SMS worker reaches it
// through GuiThreadCameraControl. Every index is checked against the current list, which may
// have changed since the worker counted the cameras.
#include "alerts/SmsCameraControl.h"

#include <functional>

namespace qv {

class CameraList;

class RuntimeSmsCameraControl final : public SmsCameraControl {
public:
  RuntimeSmsCameraControl(CameraList& cameras, std::function<QString()> appTitle);

  int cameraCount() override;
  QString cameraTitle(int index) override;
  bool cameraWorking(int index) override;
  bool monitoringEnabled(int index) override;
  bool sendsEmail(int index) override;
  QString alertPhoneNumber(int index) override;
  void setMonitoring(int index, bool on) override;
  void refreshInitialSnapshots(int index) override;
  void captureSnapshot(int index) override;
  EmailJob snapshotEmailJob(int index) override;
  void log(const QString& line) override;
  void logAt(LogLevel level, const QString& line) override;

private:
  CameraList& m_cameras;
  std::function<QString()> m_appTitle;
};

}  // namespace qv
