#include "camera/runtime/CameraRuntime.h"

#include <QCoreApplication>
#include <climits>

#include "camera/RecordingsOnDisk.h"
#include "camera/runtime/CameraAlerts.h"
#include "camera/runtime/CameraUi.h"
#include "camera/runtime/RuntimeText.h"
#include "camera/runtime/Schedule.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "camera/runtime/StatusPictures.h"
#include "core/CameraList.h"
#include "core/Clock.h"
#include "core/GlobalSettings.h"
#include "core/MainWindowState.h"
#include "core/startup/ErrorReport.h"
#include "core/startup/Prompt.h"
#include "engine/recording/SequentialFileNames.h"
#include "motion/MaskText.h"
#include "platform/Log.h"

namespace qv {

namespace {
constexpr double kMinimumMotionRatio = 0.001;
constexpr qint64 kFalseAlertQuiet_sec = 5;
// How long deleting an engine waits for its recording's file to be completed.
constexpr int kRecordingFinishWait_ms = 30000;

QString alertKind() { return QStringLiteral("_alert_"); }
QString recKind() { return QStringLiteral("_rec_"); }

int addSaturating(int v) { return v == INT_MAX ? v : v + 1; }
}  // namespace

int alertEmailDelay_ms(int seconds) {
  const qint64 twice = qint64(seconds) * 2000 + 300;
  const qint64 once = qint64(seconds) * 1000 + 300;
  const qint64 delay = twice > 5000 ? once : twice;
  // A value from a file beyond any dialog's range must not wrap the timer's interval.
  return int(qBound<qint64>(0, delay, 24LL * 3600 * 1000));
}

CameraRuntime::CameraRuntime(TCamera& camera, RuntimeContext& ctx,
                             std::unique_ptr<CameraEngine> engine)
    : Snapshot_Timer(*ctx.timers, 1000, [this] { SnapshotOnTimer(); }),
      Video_Timer(*ctx.timers, 1000, [this] { VideoOnTimer(); }),
      TimerReconnect(*ctx.timers, 10000, [this] { TimerReconnectOnTimer(); }),
      MonitoringAndRecordingTriggerTimer(*ctx.timers, 1000, [this] { MonitoringTriggerOnTimer(); }),
      Email_Timer(*ctx.timers, 1000, [this] { EmailOnTimer(); }),
      SMS_Timer(*ctx.timers, 1000, [this] { SMSOnTimer(); }),
      MonitoringStarter(*ctx.timers, 1000, [this] { MonitoringOnTimer(); }),
      ZoomTimer(*ctx.timers, 200, [this] { ZoomOnTimer(); }),
      m_camera(camera),
      m_ctx(ctx),
      m_engine(std::move(engine)) {
  detector_MaskDetectionBitmapOverlay = newMaskBitmap();
  detector_MaskPrivacyBitmapOverlay = newMaskBitmap();
  if (!m_engine) return;

  CameraEngine* e = m_engine.get();
  connect(e, &CameraEngine::OnMotionDetected, this, &CameraRuntime::onMotionDetected);
  connect(e, &CameraEngine::OnMotionNotDetected, this, &CameraRuntime::onMotionNotDetected);
  connect(e, &CameraEngine::OnRecordingStarted, this, &CameraRuntime::onRecordingStarted);
  connect(e, &CameraEngine::OnRecordingCompleted, this, &CameraRuntime::onRecordingCompleted);
  connect(e, &CameraEngine::OnAuthenticationNeeded, this, &CameraRuntime::onAuthenticationNeeded);
  connect(e, &CameraEngine::OnDeviceLost, this, &CameraRuntime::onDeviceLost);
  connect(e, &CameraEngine::OnDeviceReconnecting, this, &CameraRuntime::onDeviceReconnecting);
  connect(e, &CameraEngine::OnDeviceReconnected, this, &CameraRuntime::onDeviceReconnected);
  connect(e, &CameraEngine::OnPreviewStarted, this, &CameraRuntime::onPreviewStarted);

  OverlaySet overlays = defaultCameraOverlays();
  overlays.images[slot::ImageRadar].image = loadStatusPicture(ctx.programFolder, StatusPicture::Radar);
  overlays.images[slot::ImageTimer].image = loadStatusPicture(ctx.programFolder, StatusPicture::Timer);
  overlays.images[slot::ImageRec].image = loadStatusPicture(ctx.programFolder, StatusPicture::Rec);
  overlays.images[slot::ImageDetectionMask].image = detector_MaskDetectionBitmapOverlay;
  overlays.images[slot::ImagePrivacyMask].image = detector_MaskPrivacyBitmapOverlay;
  e->setOverlays(overlays);

  m_camera.PTZCommandIsSendingNow = false;
  m_camera.PossibleFalseAlertDateTime = TDateTime();
  m_camera.StartRecordingAfterReconnection = false;
  SwitchMotionDetector(false);
  MonitoringAndRecordingTriggerTimer.setEnabled(true);
  m_camera.IsMonitoringScheduledNow = false;
  m_camera.Email_InitialListOfSnapshots.clear();
  m_camera.RecordingStartDateTime = TDateTime();
}

CameraRuntime::~CameraRuntime() {
  disableTimers();
  m_engine.reset();
}

CameraRuntime* CameraRuntime::of(TCamera& camera) {
  return dynamic_cast<CameraRuntime*>(camera.Runtime.get());
}

const CameraRuntime* CameraRuntime::of(const TCamera& camera) {
  return dynamic_cast<const CameraRuntime*>(camera.Runtime.get());
}

bool CameraRuntime::closing() const { return m_ctx.state && m_ctx.state->IsClosing.load(); }
TDateTime CameraRuntime::now() const { return m_ctx.clock->now(); }

bool CameraRuntime::isSelected() const {
  return m_ctx.cameras && m_ctx.state &&
         m_ctx.cameras->indexOf(&m_camera) == m_ctx.state->SelCamIndex &&
         m_ctx.state->SelCamIndex >= 0;
}

void CameraRuntime::alarmNotice(const QString& line, LogLevel level) {
  logLine(level, line);
  if (m_ctx.ui && m_ctx.prompt && !m_ctx.ui->mainWindowShowing() && m_ctx.ui->trayIconVisible())
    m_ctx.prompt->trayBalloon(qv::tr(QStringLiteral("ALARM!!!")), line);
}

// ---------------------------------------------------------------- connection lifecycle

CameraRuntime* GrabberCreate(TCamera& camera, RuntimeContext& ctx, int column, int row) {
  camera.Runtime.reset();
  try {
    auto runtime = std::make_unique<CameraRuntime>(camera, ctx, ctx.makeEngine ? ctx.makeEngine() : nullptr);
    if (!runtime->Grabber()) throw std::runtime_error("no engine");
    camera.Runtime = std::move(runtime);
    if (ctx.ui) ctx.ui->placeView(camera, column, row);
  } catch (...) {
    reportError(trFilled(QStringLiteral("Could not create the Capture component of camera %s"),
                         {camera.CustomTitle}),
                true);
    // The camera keeps its timers (without an engine), so that nothing later finds it half made.
    if (!camera.Runtime) camera.Runtime = std::make_unique<CameraRuntime>(camera, ctx, nullptr);
  }
  CameraRuntime* runtime = CameraRuntime::of(camera);
  runtime->GrabberUpdateSettings();
  return runtime;
}

void CameraRuntime::GrabberUpdateSettings() {
  try {
    const TCamera& c = m_camera;
    m_camera.Email_NextMinTimeToSend = now();
    m_camera.SMS_NextMinTimeToSend = now();
    m_camera.Recording_NextMinTimeToStartRecording = now();
    if (!m_engine) throw std::runtime_error("no engine");
    CameraEngine& e = *m_engine;

    VideoProcessingSettings vp;
    vp.brightness = c.effects_Brightness;
    vp.contrast = c.effects_Contrast;
    vp.deinterlacing = c.effects_Deinterlacing;
    vp.flipHorizontal = c.effects_Other_FlipHorizontal;
    vp.flipVertical = c.effects_Other_FlipVertical;
    vp.hue = c.effects_Hue;
    vp.invertColors = c.effects_Other_InvertColors;
    vp.pixellization = c.effects_Pixellization;
    vp.saturation = c.effects_Saturation;
    vp.rotation = c.effects_Rotation;
    vp.grayScale = c.effects_Other_Grayscale;
    e.setVideoProcessing(vp);

    OverlaySet o = e.overlays();
    o.texts[slot::TextTitle].text = c.CustomTitle;
    TextOverlay& stamp = o.texts[slot::TextTimeStamp];
    // Sizes from a file beyond the dialog's range would only cost memory in the renderer.
    stamp.fontSize = qBound(5, c.recording_DisplayTimeSize, 500);
    stamp.text = timeStampPlaceholder();
    stamp.visible = c.recording_DisplayTime;
    stamp.align = timeStampAlignment(c.recording_DisplayTimeLocation);
    e.setOverlays(o);

    DetectorMaskSettings mask;
    mask.detector_Sensitivity = c.detector_Sensitivity;
    mask.detector_MaskDetectionEnabled = c.detector_MaskDetectionEnabled;
    mask.detector_MaskDetectionGrid = c.detector_MaskDetectionGrid;
    mask.detector_ShowMaskArea = c.detector_ShowMaskArea;
    mask.detector_MaskPrivacyEnabled = c.detector_MaskPrivacyEnabled;
    mask.detector_MaskPrivacyGrid = c.detector_MaskPrivacyGrid;
    const MaskOverlayVisibility shown = e.applyDetectorSettings(
        mask, detector_MaskDetectionBitmapOverlay, detector_MaskPrivacyBitmapOverlay);
    e.setImageOverlayPicture(slot::ImageDetectionMask, detector_MaskDetectionBitmapOverlay);
    e.setImageOverlayVisible(slot::ImageDetectionMask, shown.detection);
    e.setImageOverlayPicture(slot::ImagePrivacyMask, detector_MaskPrivacyBitmapOverlay);
    e.setImageOverlayVisible(slot::ImagePrivacyMask, shown.privacy);

    e.setCompression(e.compressorAvailable());
    e.setSnapshotStoragePath(c.recording_OutputFolderForVideosAndSnapshots);
    e.setJpegQuality(qBound(1, c.recording_SnapshotQuality, 10) * 10);
  } catch (...) {
    reportError(trFilled(QStringLiteral("Could not update the settings of camera %s"),
                         {m_camera.CustomTitle}),
                false);
  }
}

bool CameraRuntime::GrabberConnect() {
  bool result = true;
  try {
    if (!m_engine) throw std::runtime_error("no engine");
    const TCamera& c = m_camera;
    if (c.Kind == 1) {
      result = m_engine->setCaptureDevice(c.ActualName, c.webcam_resolutionindex);
    } else if (c.Kind == 0) {
      IPCamAddressParts parts{c.ipcam_prefix, c.ipcam_IP, c.ipcam_Port, c.ipcam_StreamURL,
                              c.ipcam_Username, c.ipcam_Password};
      m_engine->setNetworkSource(ipCamConnection(parts, c.ipcam_Authentication));
    }
    m_camera.RecordingStartDateTime = TDateTime();
  } catch (...) {
    reportError(trFilled(QStringLiteral("Could not connect to camera %s"), {m_camera.CustomTitle}),
                false);
    return false;
  }
  return result;
}

void CameraRuntime::GrabberPlay() {
  if (!m_engine) return;
  hideAlertText();
  m_engine->StartPreview();
}

void CameraRuntime::GrabberDelete() {
  if (!m_engine) return;
  CameraEngine* engine = m_engine.get();
  // Nothing the engine still has queued may start alarm work on a camera that is going away;
  // only the end of its recording is still reported.
  disconnect(engine, nullptr, this, nullptr);
  connect(engine, &CameraEngine::OnRecordingCompleted, this, &CameraRuntime::onRecordingCompleted);
  engine->Stop();
  // The file is completed on the encoder thread, whose report would otherwise arrive after the
  // engine is gone: the log would never list a recording closed here (e.g. at shutdown).
  if (engine->waitForRecordingFinished(kRecordingFinishWait_ms))
    QCoreApplication::sendPostedEvents(engine, QEvent::MetaCall);
  if (m_ctx.ui) m_ctx.ui->removeView(m_camera);
  m_engine.reset();
}

void CameraRuntime::setTitleOverlayVisible(bool visible) {
  if (m_engine) m_engine->setTextOverlayVisible(slot::TextTitle, visible);
}

void CameraRuntime::hideAlertText() {
  if (!m_engine || !m_alertTextShown) return;
  m_engine->setTextOverlayVisible(slot::TextAlert, false);
  m_alertTextShown = false;
}

// ---------------------------------------------------------------- engine events

void CameraRuntime::onMotionNotDetected() { hideAlertText(); }

void CameraRuntime::onRecordingStarted(const QString&) {
  logLine(trFilled(QStringLiteral("Video recording is started on camera %s"), {m_camera.CustomTitle}));
  // The recorder reports from its own thread, before or after the engine's first-picture report:
  // only a start that arrives after the stream was lost again (engine down, recording stopped by
  // the loss) must not end the reconnection attempts.
  if (m_engine && !m_engine->isStopped() && m_engine->RecordingRequested()) {
    TimerReconnect.setEnabled(false);
    m_camera.StartRecordingAfterReconnection = false;
    // A resumed alert recording counts its continuation only while it really records.
    if (m_resumeAlertCountdown) Video_Timer.setEnabled(true);
    m_resumeAlertCountdown = false;
  }
  if (isSelected() && m_ctx.ui)
    m_ctx.ui->setRecordButton(qv::tr(QStringLiteral("Stop Recording")), picture::StopRecording);
  if (m_engine) m_engine->setImageOverlayVisible(slot::ImageRec, true);
}

void CameraRuntime::onRecordingCompleted(const QString& path) {
  // The file name travels as the line's link, beside the text, so the log can open it.
  logLineWithLink(trFilled(QStringLiteral("Video recording is complete on camera %s"), {m_camera.CustomTitle}) +
                      QStringLiteral(". ") + qv::tr(QStringLiteral("Output file:")) + u' ',
                  path);
  if (isSelected() && m_ctx.ui)
    m_ctx.ui->setRecordButton(qv::tr(QStringLiteral("Start Recording")), picture::StartRecording);
  if (m_engine) m_engine->setImageOverlayVisible(slot::ImageRec, false);
}

void CameraRuntime::onAuthenticationNeeded() {
  logLine(LogLevel::Warning, trFilled(QStringLiteral("Authentication needed for camera %s"), {m_camera.CustomTitle}));
}

void CameraRuntime::onDeviceLost() {
  logLine(LogLevel::Error, qv::tr(QStringLiteral("CONNECTION ERROR: Device is lost: ")) + m_camera.CustomTitle + u'!');
  lossReaction();
}

void CameraRuntime::onDeviceReconnecting() {
  logLine(LogLevel::Error, qv::tr(QStringLiteral("CONNECTION ERROR: Device is lost: ")) + m_camera.CustomTitle);
  lossReaction();
}

void CameraRuntime::onDeviceReconnected() {
  logLine(qv::tr(QStringLiteral("Connected successfully!")) + u' ' + m_camera.CustomTitle);
}

void CameraRuntime::onPreviewStarted() {
  TimerReconnect.setEnabled(false);
  // The picture came back through another start (e.g. the window reconnecting every camera):
  // the recording the loss interrupted still resumes.
  if (m_engine && m_camera.StartRecordingAfterReconnection && !m_engine->RecordingRequested()) {
    m_engine->RestartRecording();
    m_camera.RecordingStartDateTime = now();
  }
}

void CameraRuntime::lossReaction() {
  m_camera.RecordingStartDateTime = TDateTime();
  if (TimerReconnect.Enabled() || !m_engine) return;
  // By the time the loss is reported no picture flows, so what counts is whether a recording
  // was wanted. The speakers are the user's switch and stay as they are.
  if (m_engine->RecordingRequested()) {
    // Kept when the stream dropped again before a resumed alert recording really started.
    m_resumeAlertCountdown = m_resumeAlertCountdown || Video_Timer.Enabled();
    Video_Timer.setEnabled(false);
    m_engine->StopRecording();
    m_camera.StartRecordingAfterReconnection = true;
  } else {
    m_engine->Stop();
    m_resumeAlertCountdown = false;
    m_camera.StartRecordingAfterReconnection = false;
  }
  TimerReconnect.setEnabled(true);
}

bool CameraRuntime::resolveSourceAgain() {
  // A webcam plugged in again may come back under another device node: find it by its name.
  if (m_camera.Kind != 1) return true;
  return m_engine->setCaptureDevice(m_camera.ActualName, m_camera.webcam_resolutionindex);
}

void CameraRuntime::TimerReconnectOnTimer() {
  runMarked(TimerReconnect, closing(), [this] {
    // The dialog stopped the engine on purpose; it reconnects the camera itself when done.
    if (!m_engine || m_editing) return;
    // An attempt under way ends either in a start (which ends this timer) or in another loss;
    // starting over would cut short a camera that is slow to answer.
    if (m_engine->CurrentState() == CameraEngine::State::Connecting) return;
    if (m_camera.StartRecordingAfterReconnection && !m_engine->IsRecording()) {
      if (!resolveSourceAgain()) return;
      m_engine->Stop();
      m_engine->RestartRecording();
      m_camera.RecordingStartDateTime = now();
    } else if (!m_camera.StartRecordingAfterReconnection && m_engine->isStopped()) {
      if (!resolveSourceAgain()) return;
      m_engine->Stop();
      m_engine->StartPreview();
    }
  });
}

// ---------------------------------------------------------------- motion alarm pipeline

RecordingRequest CameraRuntime::recordingRequest(const QString& kind) const {
  RecordingRequest r;
  r.filePrefix = m_camera.CustomTitle + kind;
  const qint64 split_min = m_ctx.settings ? qMax(0, m_ctx.settings->VideoSplit_min) : 0;
  r.splitIntervalMs = split_min * 60 * 1000;
  r.recordSound = m_camera.recording_RecordSound;
  r.storagePath = m_camera.recording_OutputFolderForVideosAndSnapshots;
  return r;
}

void CameraRuntime::startRecordingWith(const RecordingRequest& request) {
  m_camera.RecordingStartDateTime = now();
  if (m_engine->IsRecording())
    m_engine->RecordToNewFileNow(request);
  else
    m_engine->StartRecording(request);
}

void CameraRuntime::onMotionDetected(double ratio) {
  if (!m_engine) return;
  TCamera& c = m_camera;
  // Step 1: noise and camera moves in progress.
  if (ratio < kMinimumMotionRatio || c.PTZCommandIsSendingNow) {
    hideAlertText();
    return;
  }
  const TDateTime t = now();
  // Step 2: the quiet time after a camera move or view change, in whole seconds.
  const auto nowMs = t.toMsecs();
  const auto moveMs = c.PossibleFalseAlertDateTime.toMsecs();
  if (nowMs && moveMs && (*nowMs - *moveMs) / 1000 <= kFalseAlertQuiet_sec) {
    hideAlertText();
    return;
  }
  // Step 3.
  m_engine->setTextOverlayString(slot::TextAlert, m_ctx.alertText);
  m_engine->setTextOverlayVisible(slot::TextAlert, true);
  m_alertTextShown = true;
  // Step 4.
  if (m_ctx.settings && m_ctx.settings->MaximizeAppOnDetection && m_ctx.ui &&
      !m_ctx.ui->mainWindowShowing() && m_ctx.ui->trayIconVisible())
    m_ctx.ui->restoreMainWindow();
  // Step 5.
  if (c.alarm_PlayAudioAlarm && m_ctx.sound) {
    const AlarmSoundStart sound =
        m_ctx.sound->raise(c.alarm_SoundIndex, c.alarm_Volume, c.alarm_DelayBetweenSoundAlarms_min,
                           c.alarm_DurationOfAlarm_sec);
    switch (sound.outcome) {
      case AlarmSoundStart::Outcome::NotDue: break;
      case AlarmSoundStart::Outcome::Playing:
        alarmNotice(alarmLine(c.CustomTitle, qv::tr(QStringLiteral("Sirene is enabled"))));
        break;
      case AlarmSoundStart::Outcome::Missing:
        alarmNotice(alarmLine(
            c.CustomTitle,
            trFilled(QStringLiteral("Sirene is not available: %s was not found in %s"),
                     {sound.file, sound.folders})),
            LogLevel::Warning);
        break;
      case AlarmSoundStart::Outcome::Unplayable:
        alarmNotice(alarmLine(c.CustomTitle,
                              trFilled(QStringLiteral("Sirene is not available: %s could not be played"),
                                       {sound.file})),
                    LogLevel::Warning);
        break;
    }
  }
  // Step 6.
  c.Video_SecondsSinceLastDetection = 0;
  const qint64 minDelay_min =
      m_ctx.settings ? qMax(1, m_ctx.settings->MinimumDelayBetweenEmailSMSAndRecording_min) : 1;
  // Step 7.
  if (c.recording_RecordVideo && t > c.Recording_NextMinTimeToStartRecording &&
      !Video_Timer.Enabled()) {
    c.Recording_NextMinTimeToStartRecording = t.addMinutes(minDelay_min);
    Video_Timer.setEnabled(true);
    alarmNotice(alarmLine(c.CustomTitle, qv::tr(QStringLiteral("Recording video"))));
    startRecordingWith(recordingRequest(alertKind()));
  }
  // Step 8.
  if (c.notification_SendToEmail && t > c.Email_NextMinTimeToSend) {
    c.Email_NextMinTimeToSend = t.addMinutes(minDelay_min);
    alarmNotice(alarmLine(c.CustomTitle, trFilled(QStringLiteral("Sending email to %s"),
                                                  {c.notification_SMTPRecipient})));
    if (c.notification_AttachSnapshotsToEmail && c.recording_TakeSnapshots) {
      UpdateListOfAvailableSnaphots(c.Email_InitialListOfSnapshots);
      Email_Timer.setInterval(alertEmailDelay_ms(c.recording_TakeSnapshotsInterval_sec));
      Email_Timer.setEnabled(true);
    } else {
      EmailOnTimer();
    }
  }
  // Step 9.
  c.Snapshot_SecondsSinceLastDetection = 0;
  // Step 10.
  if (c.recording_TakeSnapshots && !Snapshot_Timer.Enabled()) {
    Snapshot_Timer.setEnabled(true);
    c.Snapshot_Counter = INT_MAX;
    alarmNotice(alarmLine(c.CustomTitle, qv::tr(QStringLiteral("Capturing snapshots"))));
    SnapshotOnTimer();
  }
  // Step 11.
  if (c.notification_SendSMS && t > c.SMS_NextMinTimeToSend) {
    c.SMS_NextMinTimeToSend = t.addMinutes(minDelay_min);
    alarmNotice(alarmLine(c.CustomTitle, trFilled(QStringLiteral("Sending sms to %s"),
                                                  {c.notification_SMSMobilePhoneNumber})));
    SMSOnTimer();
  }
}

void CameraRuntime::VideoOnTimer() {
  runMarked(Video_Timer, closing(), [this] {
    TCamera& c = m_camera;
    if (c.Video_SecondsSinceLastDetection >= c.recording_ContinueVideoRecordingAfterLastMotion_sec) {
      Video_Timer.setEnabled(false);
      m_resumeAlertCountdown = false;
      if (!m_engine) return;
      if (m_continuousWanted) {
        // The alert interrupted a continuous recording: it goes on in a new "_rec_" file.
        startRecordingWith(recordingRequest(recKind()));
      } else {
        m_engine->StopRecording();
        m_engine->StartPreview();
      }
    } else {
      c.Video_SecondsSinceLastDetection = addSaturating(c.Video_SecondsSinceLastDetection);
    }
  });
}

void CameraRuntime::SnapshotOnTimer() {
  runMarked(Snapshot_Timer, closing(), [this] {
    TCamera& c = m_camera;
    if (!c.recording_TakeSnapshots) {
      Snapshot_Timer.setEnabled(false);
      return;
    }
    if (c.Snapshot_Counter >= c.recording_TakeSnapshotsInterval_sec) {
      c.Snapshot_Counter = 0;
      const QString path = m_engine ? m_engine->CaptureFrameTo(c.CustomTitle + alertKind()) : QString();
      if (path.isEmpty())
        logLine(LogLevel::Error, trFilled(QStringLiteral("ERROR: could not capture snapshot from camera %s"),
                         {c.CustomTitle}));
    }
    if (c.Snapshot_SecondsSinceLastDetection >= c.recording_DurationOfCapture_sec)
      Snapshot_Timer.setEnabled(false);
    c.Snapshot_SecondsSinceLastDetection = addSaturating(c.Snapshot_SecondsSinceLastDetection);
    c.Snapshot_Counter = addSaturating(c.Snapshot_Counter);
  });
}

void CameraRuntime::EmailOnTimer() {
  Email_Timer.setEnabled(false);
  if (m_ctx.alerts) m_ctx.alerts->EmailOnTimer(m_camera, Email_Timer.Tag, closing());
}

void CameraRuntime::SMSOnTimer() {
  SMS_Timer.setEnabled(false);
  if (m_ctx.alerts) m_ctx.alerts->SMSOnTimer(m_camera, SMS_Timer.Tag, closing());
}

void CameraRuntime::ZoomOnTimer() {
  // The continuous zoom belongs to the PTZ controls, which drive the engine's zoom themselves;
  // the tick only keeps the busy-mark discipline every camera timer follows.
  runMarked(ZoomTimer, closing(), [] {});
}

void CameraRuntime::UpdateListOfAvailableSnaphots(QStringList& list) const {
  // Snapshot files carry the title's file-name form (see safeFilePrefix).
  qv::UpdateListOfAvailableSnaphots(list, m_camera.recording_OutputFolderForVideosAndSnapshots,
                                    safeFilePrefix(m_camera.CustomTitle));
}

// ---------------------------------------------------------------- monitoring and recording

bool CameraRuntime::MonitoringScheduledNow() const {
  return isScheduledNow(m_camera.scheduler_MonitoringEnabled, m_camera.scheduler_MonitoringTasks, now());
}

bool CameraRuntime::RecordingScheduledNow() const {
  return isScheduledNow(m_camera.scheduler_RecordingEnabled, m_camera.scheduler_RecordingTasks, now());
}

void CameraRuntime::SwitchMotionDetector(bool enable) {
  if (m_engine) m_engine->setMotionDetectorEnabled(enable);
}

bool CameraRuntime::MotionDetectorEnabled() const {
  return m_engine && m_engine->MotionDetectorEnabled();
}

bool CameraRuntime::IsRecording() const { return m_engine && m_engine->IsRecording(); }

void CameraRuntime::UpdateDetectionButtonAndPostMessage(bool PostMessage) {
  const bool selected = isSelected();
  CameraUi* ui = m_ctx.ui;
  if (MotionDetectorEnabled()) {
    if (selected && ui) ui->setMonitoringButton(qv::tr(QStringLiteral("Stop Monitoring")), picture::StopMonitoring);
    if (PostMessage)
      logLine(trFilled(QStringLiteral("Monitoring is started on camera %s"), {m_camera.CustomTitle}));
    if (m_engine) m_engine->setImageOverlayVisible(slot::ImageRadar, true);
  } else {
    if (selected && ui) ui->setMonitoringButton(qv::tr(QStringLiteral("Start Monitoring")), picture::StartMonitoring);
    if (PostMessage)
      logLine(trFilled(QStringLiteral("Monitoring is stopped on camera %s"), {m_camera.CustomTitle}));
    if (m_engine) {
      m_engine->setTextOverlayVisible(slot::TextAlert, false);
      m_alertTextShown = false;
      m_engine->setImageOverlayVisible(slot::ImageRadar, false);
    }
  }
  if (m_engine) m_engine->setImageOverlayVisible(slot::ImageTimer, MonitoringStarter.Enabled());
  if (selected && ui) {
    const bool recording = IsRecording();
    if (recording)
      ui->setRecordButton(qv::tr(QStringLiteral("Stop Recording")), picture::StopRecording);
    else
      ui->setRecordButton(qv::tr(QStringLiteral("Start Recording")), picture::StartRecording);
    if (m_engine) m_engine->setImageOverlayVisible(slot::ImageRec, recording);
    ui->setConnectItem(m_engine && m_engine->isPreviewing() ? qv::tr(QStringLiteral("Disconnect"))
                                                            : qv::tr(QStringLiteral("Connect")));
    ui->setSoundItem(m_engine && m_engine->AudioRendering() ? qv::tr(QStringLiteral("Turn off sound"))
                                                            : qv::tr(QStringLiteral("Turn on sound")));
  }
}

void CameraRuntime::armMonitoringStart(int delay_sec) {
  if (MotionDetectorEnabled()) {
    SwitchMotionDetector(false);
    UpdateDetectionButtonAndPostMessage(true);
  }
  MonitoringStarter.setEnabled(false);
  MonitoringStarter.setInterval(int(qBound(qint64(0), qint64(delay_sec) * 1000, qint64(INT_MAX))));
  MonitoringStarter.setEnabled(true);
}

void CameraRuntime::MonitoringOnTimer() {
  MonitoringStarter.setEnabled(false);
  runMarked(MonitoringStarter, closing(), [this] {
    SwitchMotionDetector(true);
    if (m_ctx.state) m_ctx.state->MinTimeOfNextSoundAlarm = now();
    UpdateDetectionButtonAndPostMessage(true);
  });
}

void CameraRuntime::startContinuousRecording() {
  if (!m_engine) return;
  // As the schedule starts one: no alert countdown and no pending reconnection step may end
  // it. A start while the stream is down connects; a failure comes back as a loss, which
  // retries the recording.
  Video_Timer.setEnabled(false);
  TimerReconnect.setEnabled(false);
  m_resumeAlertCountdown = false;
  m_engine->StopRecording();
  m_continuousWanted = true;
  startRecordingWith(recordingRequest(recKind()));
}

void CameraRuntime::stopManualRecording() {
  m_continuousWanted = false;
  m_resumeAlertCountdown = false;
  m_camera.StartRecordingAfterReconnection = false;
  Video_Timer.setEnabled(false);
  TimerReconnect.setEnabled(false);
  if (!m_engine) return;
  m_engine->StopRecording();
  m_engine->StartPreview();
}

void CameraRuntime::MonitoringTriggerOnTimer() {
  runMarked(MonitoringAndRecordingTriggerTimer, closing(), [this] {
    // A camera that is not delivering pictures does not follow its schedule until it does;
    // one being edited neither: the change is applied on the first tick after the dialog.
    if (!m_engine || !m_engine->isPreviewing() || m_editing) return;
    TCamera& c = m_camera;
    const bool m = MonitoringScheduledNow();
    if (m != c.IsMonitoringScheduledNow) {
      c.IsMonitoringScheduledNow = m;
      SwitchMotionDetector(m);
      MonitoringStarter.setEnabled(false);
      UpdateDetectionButtonAndPostMessage(true);
    }
    const bool r = RecordingScheduledNow();
    if (r != c.IsRecordingScheduledNow) {
      c.IsRecordingScheduledNow = r;
      Video_Timer.setEnabled(false);
      TimerReconnect.setEnabled(false);
      m_resumeAlertCountdown = false;
      m_engine->StopRecording();
      if (r) {
        startContinuousRecording();
      } else {
        m_continuousWanted = false;
        m_engine->StartPreview();
      }
    }
  });
}

// ---------------------------------------------------------------- shutdown

void CameraRuntime::disableTimers() {
  for (CameraTimer* t : {&Snapshot_Timer, &Video_Timer, &TimerReconnect,
                         &MonitoringAndRecordingTriggerTimer, &Email_Timer, &SMS_Timer,
                         &MonitoringStarter, &ZoomTimer})
    t->setEnabled(false);
}

bool CameraRuntime::timersBusy() const {
  for (const CameraTimer* t : {&Snapshot_Timer, &Video_Timer, &MonitoringAndRecordingTriggerTimer,
                               &Email_Timer, &SMS_Timer, &MonitoringStarter})
    if (t->Tag.load()) return true;
  return false;
}

}  // namespace qv
