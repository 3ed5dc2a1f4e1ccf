#pragma once
// A camera's runtime parts between GrabberCreate and its removal: the engine instance, the eight
// timers with their busy marks, the two mask bitmaps, and the camera's operations: connection
// lifecycle, the motion alarm pipeline, and the switching of monitoring and recording.
// Lives on the GUI thread; every "now" comes from the context's clock.
#include <QImage>
#include <QObject>
#include <QStringList>
#include <memory>

#include "camera/runtime/CameraEngine.h"
#include "camera/runtime/CameraTimer.h"
#include "camera/runtime/RuntimeContext.h"
#include "core/Camera.h"
#include "platform/Log.h"

namespace qv {

// Overlay slots of a camera's engine.
namespace slot {
constexpr int ImageRadar = 0;
constexpr int ImageTimer = 1;
constexpr int ImageRec = 2;
constexpr int ImageDetectionMask = 3;
constexpr int ImagePrivacyMask = 4;
constexpr int TextTitle = 1;
constexpr int TextTimeStamp = 2;
constexpr int TextAlert = 3;
}  // namespace slot

// Toolbar pictures of the monitoring and record buttons.
namespace picture {
constexpr int StartMonitoring = 3;
constexpr int StopMonitoring = 4;
constexpr int StartRecording = 9;
constexpr int StopRecording = 10;
}  // namespace picture

class CameraRuntime final : public QObject, public TCameraRuntime {
  Q_OBJECT
public:
  CameraRuntime(TCamera& camera, RuntimeContext& context, std::unique_ptr<CameraEngine> engine);
  ~CameraRuntime() override;

  // The runtime of a camera; null before GrabberCreate.
  static CameraRuntime* of(TCamera& camera);
  static const CameraRuntime* of(const TCamera& camera);

  TCamera& camera() { return m_camera; }
  // The engine instance; null after GrabberDelete.
  CameraEngine* Grabber() const { return m_engine.get(); }

  CameraTimer Snapshot_Timer;
  CameraTimer Video_Timer;
  CameraTimer TimerReconnect;
  CameraTimer MonitoringAndRecordingTriggerTimer;
  CameraTimer Email_Timer;
  CameraTimer SMS_Timer;  // never started: its busy mark guards the alert SMS
  CameraTimer MonitoringStarter;
  CameraTimer ZoomTimer;

  QImage detector_MaskDetectionBitmapOverlay;
  QImage detector_MaskPrivacyBitmapOverlay;

  // --- connection lifecycle ---
  bool GrabberConnect();
  void GrabberPlay();
  void GrabberUpdateSettings();
  void GrabberDelete();
  void setTitleOverlayVisible(bool visible);

  // --- monitoring and recording ---
  void UpdateDetectionButtonAndPostMessage(bool PostMessage);
  bool MonitoringScheduledNow() const;
  bool RecordingScheduledNow() const;
  void SwitchMotionDetector(bool enable);
  bool MotionDetectorEnabled() const;
  // Steps 3 and 4 of a start-monitoring command: detector off (logged), delayed start armed.
  void armMonitoringStart(int delay_sec);
  // A continuous ("_rec_") recording, as the schedule and the record button start it.
  void startContinuousRecording();
  // The record button while recording.
  void stopManualRecording();
  // A recording really runs (pictures reach a file); false while one waits for a lost stream.
  bool IsRecording() const;

  // --- timer handlers ---
  void SnapshotOnTimer();
  void VideoOnTimer();
  void TimerReconnectOnTimer();
  void EmailOnTimer();
  void SMSOnTimer();
  void MonitoringOnTimer();
  void ZoomOnTimer();
  void MonitoringTriggerOnTimer();

  // --- engine events ---
  void onMotionDetected(double globalMotionRatio);
  void onMotionNotDetected();
  void onRecordingStarted(const QString& path);
  void onRecordingCompleted(const QString& path);
  void onAuthenticationNeeded();
  void onDeviceLost();
  void onDeviceReconnecting();
  void onDeviceReconnected();
  void onPreviewStarted();

  // The camera's snapshot files (its output folder, its title's file-name form, "_*.jpg").
  void UpdateListOfAvailableSnaphots(QStringList& list) const;

  // Shutdown and removal.
  void disableTimers();
  // True while one of the snapshot, video, schedule, e-mail, SMS or monitoring-start timers
  // carries its busy mark.
  bool timersBusy() const;

  bool isSelected() const;

  // While the camera dialog edits this camera its timers, schedules, SMS and web commands leave
  // it alone, so that nothing half-edited is connected or switched under the user's hands.
  void setEditing(bool on) { m_editing = on; }
  bool isEditing() const { return m_editing; }

private:
  RecordingRequest recordingRequest(const QString& kind) const;
  void startRecordingWith(const RecordingRequest& request);
  void lossReaction();
  // Points the engine at the camera's source again before a reconnection; false when the
  // source is absent (a webcam not plugged in).
  bool resolveSourceAgain();
  void hideAlertText();
  bool closing() const;
  TDateTime now() const;
  // A log line of the alarm pipeline: the event log and, while the window is hidden, a balloon.
  void alarmNotice(const QString& line, LogLevel level = LogLevel::Info);

  TCamera& m_camera;
  RuntimeContext& m_ctx;
  std::unique_ptr<CameraEngine> m_engine;
  bool m_alertTextShown = false;
  // A continuous recording (schedule or record button) is wanted: an alert that interrupted it
  // hands back to it when the alert ends.
  bool m_continuousWanted = false;
  // The recording lost with the connection was an alert recording still counting its
  // continuation: it counts on once the resumed recording really runs.
  bool m_resumeAlertCountdown = false;
  bool m_editing = false;
};

// GrabberCreate(ACol, ARow): the camera's runtime parts, its view in the grid cell, then
// GrabberUpdateSettings. A failure is reported with the offer to restart.
CameraRuntime* GrabberCreate(TCamera& camera, RuntimeContext& context, int column, int row);

// Delay of the alert e-mail when snapshots are attached: interval x 2000 + 300 ms, or
// interval x 1000 + 300 ms when the first exceeds 5 s.
int alertEmailDelay_ms(int snapshotInterval_sec);

}  // namespace qv
