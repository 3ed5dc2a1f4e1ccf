#include "camera/alerts/RuntimeSmsCameraControl.h"

#include "camera/alerts/CameraEmailJob.h"
#include "camera/alerts/RuntimeCameraAccess.h"
#include "camera/runtime/CameraRuntime.h"
#include "core/CameraList.h"
#include "platform/Log.h"

namespace qv {

namespace {
// A camera open in the camera dialog is left alone by commands; STATUS still reports it.
bool beingEdited(CameraList& cameras, int index) {
  if (!cameras.isValidIndex(index)) return false;
  const CameraRuntime* r = CameraRuntime::of(cameras.at(index));
  return r && r->isEditing();
}
}  // namespace

RuntimeSmsCameraControl::RuntimeSmsCameraControl(CameraList& cameras, std::function<QString()> appTitle)
    : m_cameras(cameras), m_appTitle(std::move(appTitle)) {}

int RuntimeSmsCameraControl::cameraCount() { return cameraCountOf(m_cameras); }

QString RuntimeSmsCameraControl::cameraTitle(int index) {
  const auto c = cameraValuesAt(m_cameras, index);
  return c ? c->CustomTitle : QString();
}

bool RuntimeSmsCameraControl::cameraWorking(int index) { return cameraEngineRunningAt(m_cameras, index); }

bool RuntimeSmsCameraControl::monitoringEnabled(int index) { return cameraMonitoringAt(m_cameras, index); }

bool RuntimeSmsCameraControl::sendsEmail(int index) {
  // SHOT skips the camera: no frame can be taken while its engine is stopped for editing.
  if (beingEdited(m_cameras, index)) return false;
  const auto c = cameraValuesAt(m_cameras, index);
  return c && c->notification_SendToEmail;
}

QString RuntimeSmsCameraControl::alertPhoneNumber(int index) {
  const auto c = cameraValuesAt(m_cameras, index);
  return c ? c->notification_SMSMobilePhoneNumber : QString();
}

void RuntimeSmsCameraControl::setMonitoring(int index, bool on) {
  if (beingEdited(m_cameras, index)) return;
  switchMonitoringAt(m_cameras, index, on);
}

void RuntimeSmsCameraControl::refreshInitialSnapshots(int index) {
  if (beingEdited(m_cameras, index)) return;
  refreshInitialSnapshotsAt(m_cameras, index);
}

void RuntimeSmsCameraControl::captureSnapshot(int index) {
  if (beingEdited(m_cameras, index)) return;
  captureSnapshotAt(m_cameras, index);
}

EmailJob RuntimeSmsCameraControl::snapshotEmailJob(int index) {
  const auto c = cameraValuesAt(m_cameras, index);
  if (!c) return {};
  return cameraEmailJob(*c, TEmailType::etSnapshot, m_appTitle ? m_appTitle() : QString());
}

void RuntimeSmsCameraControl::log(const QString& line) { logLine(line); }

void RuntimeSmsCameraControl::logAt(LogLevel level, const QString& line) { logLine(level, line); }

}  // namespace qv
