#include "camera/runtime/TAdvancedVideoGrabber.h"

namespace qv {

TAdvancedVideoGrabber::TAdvancedVideoGrabber(QObject* parent) : CameraEngine(parent) {
  setupCameraDetector(m_detector);
  m_detector.setMotionDetector_Enabled(false);
  m_grabber.setMotionAnalyzer(&m_detector);
  m_grabber.addPublishedFrameSink(&m_recorder);
  m_grabber.addPublishedFrameSink(&m_snapshots);

  connect(&m_grabber, &TVideoGrabber::OnAuthenticationNeeded, this,
          &CameraEngine::OnAuthenticationNeeded);
  connect(&m_grabber, &TVideoGrabber::OnDeviceLost, this, &CameraEngine::OnDeviceLost);
  connect(&m_grabber, &TVideoGrabber::OnDeviceReconnecting, this,
          &CameraEngine::OnDeviceReconnecting);
  connect(&m_grabber, &TVideoGrabber::OnDeviceReconnected, this,
          &CameraEngine::OnDeviceReconnected);
  connect(&m_grabber, &TVideoGrabber::OnPreviewStarted, this, &CameraEngine::OnPreviewStarted);
  connect(&m_grabber, &TVideoGrabber::frameAvailable, this, &CameraEngine::frameAvailable);
  connect(&m_detector, &MotionDetectorComponent::motionDetected, this,
          [this](double ratio, int, int, quint32, qint64) {
            // A report queued before the detector was switched off is dropped.
            if (m_detector.MotionDetector_Enabled()) emit OnMotionDetected(ratio);
          });
  connect(&m_detector, &MotionDetectorComponent::motionNotDetected, this,
          [this](quint32, qint64) { emit OnMotionNotDetected(); });
  // The recorder signals from its encoder thread; these arrive queued on the owner thread.
  connect(&m_recorder, &AviRecorder::recordingStarted, this, &CameraEngine::OnRecordingStarted);
  connect(&m_recorder, &AviRecorder::recordingCompleted, this,
          &CameraEngine::OnRecordingCompleted);
  connect(&m_recorder, &AviRecorder::recordingFailed, this, [this](const QString&) {
    m_grabber.markRecording(m_recorder.isRecording());
  });
}

TAdvancedVideoGrabber::~TAdvancedVideoGrabber() {
  m_recorder.stopRecording();
  m_grabber.Stop();  // joins the frame thread: no sink or analyzer is used after this
  m_grabber.removePublishedFrameSink(&m_snapshots);
  m_grabber.removePublishedFrameSink(&m_recorder);
  setRecorderHearsSound(false);
  m_grabber.setMotionAnalyzer(nullptr);
}

void TAdvancedVideoGrabber::setNetworkSource(const IPCamConnection& c) {
  m_grabber.setVideoSource(VideoSourceKind::IPCamera);
  m_grabber.setIPCameraURL(c.url);
  m_grabber.setPlayerForcedCodec(c.forcedCodec);
  m_grabber.setOpenURLAsync(c.openAsync);
  m_grabber.setIPCameraConnectionTimeout(c.connectTimeoutMs);
  m_grabber.setIPCameraReceiveTimeout(c.receiveTimeoutMs);
  if (c.hasCredentials)
    m_grabber.SetIPCameraCredentials(c.userName, c.password);
  else
    m_grabber.SetIPCameraCredentials(QString(), QString());
}

bool TAdvancedVideoGrabber::setCaptureDevice(const QString& name, int sizeIndex) {
  m_grabber.RefreshDevicesAndCompressorsLists();
  m_grabber.setVideoSource(VideoSourceKind::CaptureDevice);
  const int index = m_grabber.deviceIndexOf(name);
  m_grabber.setVideoDevice(index);
  m_grabber.setVideoSize(sizeIndex);
  return index >= 0;
}

void TAdvancedVideoGrabber::setNoSource() { m_grabber.setVideoSource(VideoSourceKind::None); }

void TAdvancedVideoGrabber::setVideoProcessing(const VideoProcessingSettings& s) {
  m_grabber.setVideoProcessing(s);
}

void TAdvancedVideoGrabber::setOverlays(const OverlaySet& o) { m_grabber.setOverlays(o); }
OverlaySet TAdvancedVideoGrabber::overlays() const { return m_grabber.overlays(); }

MaskOverlayVisibility TAdvancedVideoGrabber::applyDetectorSettings(
    const DetectorMaskSettings& settings, QImage& detectionOverlay, QImage& privacyOverlay) {
  return applyMaskSettings(m_detector, settings, detectionOverlay, privacyOverlay);
}

void TAdvancedVideoGrabber::setJpegQuality(int quality) {
  m_snapshots.setJpegQuality(qBound(1, quality, 100));
}

void TAdvancedVideoGrabber::setSnapshotStoragePath(const QString& folder) {
  m_snapshots.setStoragePath(folder);
}

void TAdvancedVideoGrabber::setCompression(bool mpeg4) { m_compress = mpeg4; }
bool TAdvancedVideoGrabber::compressorAvailable() const {
  return AviRecorder::mpeg4EncoderAvailable();
}

bool TAdvancedVideoGrabber::StartPreview() {
  // A running or connecting session is kept: restarting it would cut a recording short.
  if (m_grabber.CurrentState() != TVideoGrabber::State::Down) return true;
  return m_grabber.StartPreview();
}

void TAdvancedVideoGrabber::ensurePreview() {
  if (m_grabber.CurrentState() == TVideoGrabber::State::Down) m_grabber.StartPreview();
}

void TAdvancedVideoGrabber::Stop() {
  m_recorder.stopRecording();
  m_grabber.Stop();
}

CameraEngine::State TAdvancedVideoGrabber::CurrentState() const {
  switch (m_grabber.CurrentState()) {
    case TVideoGrabber::State::Down: return State::Down;
    case TVideoGrabber::State::Connecting: return State::Connecting;
    case TVideoGrabber::State::Recording: return State::Recording;
    case TVideoGrabber::State::Previewing:
    case TVideoGrabber::State::Playing: break;
  }
  return m_recorder.isRecording() ? State::Recording : State::Previewing;
}

void TAdvancedVideoGrabber::applyRequest(const RecordingRequest& request) {
  RecordingSettings s = m_recorder.settings();
  s.storagePath = request.storagePath;
  s.filePrefix = request.filePrefix;
  s.splitIntervalMs = request.splitIntervalMs;
  s.recordSound = request.recordSound;
  s.compress = m_compress && AviRecorder::mpeg4EncoderAvailable();
  m_recorder.setSettings(s);
  setRecorderHearsSound(request.recordSound);
}

void TAdvancedVideoGrabber::StartRecording(const RecordingRequest& request) {
  applyRequest(request);
  m_recorder.startRecording();
  m_grabber.markRecording(true);
  ensurePreview();
}

void TAdvancedVideoGrabber::RecordToNewFileNow(const RecordingRequest& request) {
  applyRequest(request);
  m_recorder.continueInNewFile();
}

void TAdvancedVideoGrabber::StopRecording() {
  m_recorder.stopRecording();
  m_grabber.markRecording(false);
}

bool TAdvancedVideoGrabber::IsRecording() const {
  // The recorder stays on while the stream is gone or still connecting; only pictures that
  // reach it make a recording.
  return m_recorder.isRecording() && m_grabber.CurrentState() == TVideoGrabber::State::Recording;
}

bool TAdvancedVideoGrabber::RecordingRequested() const { return m_recorder.isRecording(); }

bool TAdvancedVideoGrabber::waitForRecordingFinished(int timeoutMs) {
  return m_recorder.waitForIdle(timeoutMs);
}

void TAdvancedVideoGrabber::RestartRecording() {
  m_recorder.startRecording();
  m_grabber.markRecording(true);
  ensurePreview();
}

QString TAdvancedVideoGrabber::CaptureFrameTo(const QString& prefix) {
  m_snapshots.setFilePrefix(prefix);
  return m_snapshots.captureToFile();
}

QImage TAdvancedVideoGrabber::LastFrame() const { return m_grabber.LastFrame(); }

void TAdvancedVideoGrabber::setMotionDetectorEnabled(bool on) {
  m_detector.setMotionDetector_Enabled(on);
}

bool TAdvancedVideoGrabber::MotionDetectorEnabled() const {
  return m_detector.MotionDetector_Enabled();
}

void TAdvancedVideoGrabber::setImageOverlayVisible(int slot, bool visible) {
  m_grabber.setImageOverlayVisible(slot, visible);
}
void TAdvancedVideoGrabber::setTextOverlayVisible(int slot, bool visible) {
  m_grabber.setTextOverlayVisible(slot, visible);
}
void TAdvancedVideoGrabber::setTextOverlayString(int slot, const QString& text) {
  m_grabber.setTextOverlayString(slot, text);
}
void TAdvancedVideoGrabber::setImageOverlayPicture(int slot, const QImage& picture) {
  if (slot < 0 || slot >= int(OverlaySet().images.size())) return;
  ImageOverlay o = m_grabber.overlays().images[size_t(slot)];
  o.image = picture;
  m_grabber.setImageOverlay(slot, o);
}

// The user's speaker switch; recordings take the camera's sound on their own, whatever it says.
void TAdvancedVideoGrabber::setAudioRendering(bool on) { m_grabber.setAudioRendering(on); }

void TAdvancedVideoGrabber::setRecorderHearsSound(bool on) {
  if (on == m_recorderHearsSound) return;
  if (on)
    m_grabber.addAudioSink(&m_recorder);
  else
    m_grabber.removeAudioSink(&m_recorder);
  m_recorderHearsSound = on;
}

}  // namespace qv
