/*
 * Implements the web site's camera interface over the program's camera list, looking each camera
 * up by index on every call. Reads accept any camera with a runtime and give an empty title, false
 * or a null image for an invalid index. Commands go through commandableAt and do nothing for a
 * camera the camera dialog is editing.
 */
#include "program/web/RuntimeWebCameras.h"

#include "camera/runtime/CameraRuntime.h"
#include "camera/runtime/TAdvancedVideoGrabber.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/MainWindowState.h"
#include "program/ProgramCore.h"

namespace qv {

namespace {

CameraRuntime* runtimeAt(ProgramCore& program, int index) {
  CameraList& list = program.cameras();
  return list.isValidIndex(index) ? CameraRuntime::of(list.at(index)) : nullptr;
}

// A camera the web site may switch or move: not one the camera dialog is editing.
CameraRuntime* commandableAt(ProgramCore& program, int index) {
  CameraRuntime* cam = runtimeAt(program, index);
  return cam && !cam->isEditing() ? cam : nullptr;
}

// Null when there is no runtime or the grabber is of another kind; PTZ moves then skip the engine
// call.
TVideoGrabber* videoEngine(CameraRuntime* cam) {
  auto* engine = cam ? dynamic_cast<TAdvancedVideoGrabber*>(cam->Grabber()) : nullptr;
  return engine ? &engine->videoGrabber() : nullptr;
}

}  // namespace

int RuntimeWebCameras::count() const { return m_program.cameras().count(); }

QString RuntimeWebCameras::title(int index) const {
  const CameraList& list = m_program.cameras();
  return list.isValidIndex(index) ? list.at(index).CustomTitle : QString();
}

bool RuntimeWebCameras::monitoring(int index) const {
  const CameraRuntime* cam = runtimeAt(m_program, index);
  return cam && cam->MotionDetectorEnabled();
}

bool RuntimeWebCameras::recording(int index) const {
  const CameraRuntime* cam = runtimeAt(m_program, index);
  return cam && cam->IsRecording();
}

void RuntimeWebCameras::toggleMonitoring(int index) {
  CameraRuntime* cam = commandableAt(m_program, index);
  if (!cam) return;
  // Read once, then stored as the earliest next sound alarm when monitoring goes on, or as the
  // stop time of the current sound alarm when it goes off.
  const TDateTime now = m_program.context().clock->now();
  cam->MonitoringStarter.setEnabled(false);
  const bool on = !cam->MotionDetectorEnabled();
  cam->SwitchMotionDetector(on);
  if (on)
    m_program.state().MinTimeOfNextSoundAlarm = now;
  else
    m_program.state().StopCurrentSoundAlarm_Time = now;
  cam->UpdateDetectionButtonAndPostMessage(true);
}

void RuntimeWebCameras::toggleRecording(int index) {
  CameraRuntime* cam = commandableAt(m_program, index);
  if (!cam) return;
  // From the web, recording is only started as continuous recording and stopped as manual
  // recording.
  if (cam->IsRecording())
    cam->stopManualRecording();
  else
    cam->startContinuousRecording();
}

void RuntimeWebCameras::startMove(int index, const QString& axis, bool opposite) {
  CameraRuntime* cam = commandableAt(m_program, index);
  if (!cam) return;
  // Set even when no engine is found; stopMove clears it.
  cam->camera().PTZCommandIsSendingNow = true;
  if (TVideoGrabber* engine = videoEngine(cam))
    engine->ONVIFPTZStartMove(axis, opposite, kPtzSpeedRatio, kPtzMoveDuration_ms);
}

void RuntimeWebCameras::stopMove(int index, const QString& axis) {
  CameraRuntime* cam = commandableAt(m_program, index);
  if (!cam) return;
  if (TVideoGrabber* engine = videoEngine(cam)) engine->ONVIFPTZStopMove(axis);
  cam->camera().PTZCommandIsSendingNow = false;
  // Marks the end of the move as a possible false alert time for this camera.
  cam->camera().PossibleFalseAlertDateTime = m_program.context().clock->now();
}

QImage RuntimeWebCameras::lastFrame(int index) const {
  const CameraRuntime* cam = runtimeAt(m_program, index);
  // A camera whose grabber is null gives a null image.
  return cam && cam->Grabber() ? cam->Grabber()->LastFrame() : QImage();
}

}  // namespace qv
