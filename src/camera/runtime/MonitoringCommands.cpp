#include "camera/runtime/MonitoringCommands.h"

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/RuntimeText.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/MainWindowState.h"
#include "core/startup/Prompt.h"
#include "platform/Log.h"

namespace qv {

namespace {
constexpr int kAnnouncedDelay_sec = 2;  // longer delays are logged and shown with the timer symbol
}

CameraRuntime* MonitoringCommands::selectedCamera() {
  MainWindowState& s = *m_ctx.state;
  CameraList& list = *m_ctx.cameras;
  if (!list.isValidIndex(s.SelCamIndex)) {
    if (list.count() == 1) {
      s.SelCamIndex = 0;
    } else {
      s.SelCamIndex = -1;
      if (m_ctx.prompt) m_ctx.prompt->warn(tr(QStringLiteral("Please select camera.")));
      return nullptr;
    }
  }
  CameraRuntime* cam = CameraRuntime::of(list.at(s.SelCamIndex));
  // The camera dialog has this camera; it restarts it with the new settings when it closes.
  return cam && cam->isEditing() ? nullptr : cam;
}

void MonitoringCommands::startMonitoringSelected(int delay_sec) {
  CameraRuntime* cam = selectedCamera();
  if (!cam) return;
  m_ctx.state->StopCurrentSoundAlarm_Time = m_ctx.clock->now();
  cam->armMonitoringStart(delay_sec);
  if (delay_sec > kAnnouncedDelay_sec) {
    logLine(trFilled(QStringLiteral("Monitoring on camera %s will begin in %s seconds."),
                     {cam->camera().CustomTitle, QString::number(delay_sec)}));
    if (cam->Grabber()) cam->Grabber()->setImageOverlayVisible(slot::ImageTimer, true);
  }
}

void MonitoringCommands::startMonitoringAll(int delay_sec) {
  m_ctx.state->StopCurrentSoundAlarm_Time = m_ctx.clock->now();
  for (const auto& camera : *m_ctx.cameras) {
    CameraRuntime* cam = CameraRuntime::of(*camera);
    if (!cam || cam->isEditing()) continue;
    cam->armMonitoringStart(delay_sec);
    if (delay_sec > kAnnouncedDelay_sec && cam->Grabber())
      cam->Grabber()->setImageOverlayVisible(slot::ImageTimer, true);
  }
  if (delay_sec > kAnnouncedDelay_sec)
    logLine(trFilled(QStringLiteral("Monitoring on all cameras will begin in %s seconds."),
                     {QString::number(delay_sec)}));
}

void MonitoringCommands::toggleMonitoringSelected() {
  CameraRuntime* cam = selectedCamera();
  if (!cam) return;
  cam->MonitoringStarter.setEnabled(false);
  const bool on = !cam->MotionDetectorEnabled();
  cam->SwitchMotionDetector(on);
  if (on)
    m_ctx.state->MinTimeOfNextSoundAlarm = m_ctx.clock->now();
  else
    m_ctx.state->StopCurrentSoundAlarm_Time = m_ctx.clock->now();
  cam->UpdateDetectionButtonAndPostMessage(true);
}

void MonitoringCommands::stopMonitoringAll() {
  m_ctx.state->StopCurrentSoundAlarm_Time = m_ctx.clock->now();
  for (const auto& camera : *m_ctx.cameras) {
    CameraRuntime* cam = CameraRuntime::of(*camera);
    if (!cam || cam->isEditing()) continue;
    if (cam->MotionDetectorEnabled()) cam->SwitchMotionDetector(false);
    cam->MonitoringStarter.setEnabled(false);
    cam->UpdateDetectionButtonAndPostMessage(false);
  }
  logLine(tr(QStringLiteral("Monitoring is stopped on all cameras.")));
}

void MonitoringCommands::toggleRecordingSelected() {
  CameraRuntime* cam = selectedCamera();
  if (!cam) return;
  if (cam->IsRecording())
    cam->stopManualRecording();
  else
    cam->startContinuousRecording();
}

}  // namespace qv
