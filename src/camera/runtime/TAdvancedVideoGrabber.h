#pragma once
// The program's engine per camera: the video engine with the AVI recorder, the motion detector
// and the snapshot writer attached, offering the calls the camera runtime makes and relaying the
// engine's, recorder's and detector's events on the owner thread.
#include "camera/runtime/CameraEngine.h"
#include "engine/TVideoGrabber.h"
#include "engine/recording/AviRecorder.h"
#include "engine/recording/SnapshotWriter.h"
#include "motion/MotionDetectorComponent.h"

namespace qv {

class TAdvancedVideoGrabber final : public CameraEngine {
  Q_OBJECT
public:
  explicit TAdvancedVideoGrabber(QObject* parent = nullptr);
  ~TAdvancedVideoGrabber() override;

  void setNetworkSource(const IPCamConnection& connection) override;
  bool setCaptureDevice(const QString& name, int sizeIndex) override;
  void setNoSource() override;

  void setVideoProcessing(const VideoProcessingSettings& settings) override;
  void setOverlays(const OverlaySet& overlays) override;
  OverlaySet overlays() const override;
  MaskOverlayVisibility applyDetectorSettings(const DetectorMaskSettings& settings,
                                              QImage& detectionOverlay,
                                              QImage& privacyOverlay) override;
  void setJpegQuality(int quality) override;
  void setSnapshotStoragePath(const QString& folder) override;
  void setCompression(bool mpeg4) override;
  bool compressorAvailable() const override;

  bool StartPreview() override;
  void Stop() override;
  State CurrentState() const override;
  void StartRecording(const RecordingRequest& request) override;
  void RecordToNewFileNow(const RecordingRequest& request) override;
  void StopRecording() override;
  bool IsRecording() const override;
  bool RecordingRequested() const override;
  void RestartRecording() override;
  bool waitForRecordingFinished(int timeoutMs) override;
  QString CaptureFrameTo(const QString& prefix) override;
  QImage LastFrame() const override;

  void setMotionDetectorEnabled(bool on) override;
  bool MotionDetectorEnabled() const override;

  void setImageOverlayVisible(int slot, bool visible) override;
  void setTextOverlayVisible(int slot, bool visible) override;
  void setTextOverlayString(int slot, const QString& text) override;
  void setImageOverlayPicture(int slot, const QImage& picture) override;

  void setAudioRendering(bool on) override;
  bool AudioRendering() const override { return m_grabber.AudioRendering(); }

  // For views (composeDisplay) and tests.
  TVideoGrabber& videoGrabber() { return m_grabber; }
  AviRecorder& recorder() { return m_recorder; }

private:
  void applyRequest(const RecordingRequest& request);
  void ensurePreview();
  void setRecorderHearsSound(bool on);

  // Declared before the grabber: the grabber (and its frame thread) goes first.
  MotionDetectorComponent m_detector;
  AviRecorder m_recorder;
  SnapshotWriter m_snapshots;
  TVideoGrabber m_grabber;
  bool m_compress = true;
  // The recorder takes the camera's sound while a recording with sound is wanted.
  bool m_recorderHearsSound = false;
};

}  // namespace qv
