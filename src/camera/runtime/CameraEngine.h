#pragma once
// What the camera runtime needs of "an engine": a source, preview, one recording at a time,
// JPEG snapshots, the motion detector, overlay slots and its events. TAdvancedVideoGrabber is
// the real one; tests drive the alarm pipeline and the schedules with a fake in simulated time.
// Every call and every signal belongs to the owner (GUI) thread.
#include <QImage>
#include <QObject>
#include <QString>

#include "engine/processing/Overlays.h"
#include "engine/processing/VideoProcessing.h"
#include "motion/MaskSettings.h"
#include "setup/IPCamAddress.h"

namespace qv {

// How the next recording is made (prefix, split, sound, storage path).
struct RecordingRequest {
  QString filePrefix;         // CustomTitle + "_alert_" or "_rec_"
  qint64 splitIntervalMs = 0; // VideoSplit_min x 60 s
  bool recordSound = false;   // the camera's sound goes into the file (not the speakers)
  QString storagePath;        // recording_OutputFolderForVideosAndSnapshots
};

class CameraEngine : public QObject {
  Q_OBJECT
public:
  enum class State { Down, Connecting, Previewing, Recording };

  using QObject::QObject;
  ~CameraEngine() override = default;

  // --- source (GrabberConnect) ---
  virtual void setNetworkSource(const IPCamConnection& connection) = 0;
  // Webcam: refreshes the device list and picks the device called `name`; false when absent.
  virtual bool setCaptureDevice(const QString& name, int sizeIndex) = 0;
  virtual void setNoSource() = 0;

  // --- settings (GrabberUpdateSettings) ---
  virtual void setVideoProcessing(const VideoProcessingSettings& settings) = 0;
  virtual void setOverlays(const OverlaySet& overlays) = 0;
  virtual OverlaySet overlays() const = 0;
  // Applies sensitivity and masks to the detector and redraws the camera's two mask pictures;
  // returns which mask slots are to be shown.
  virtual MaskOverlayVisibility applyDetectorSettings(const DetectorMaskSettings& settings,
                                                      QImage& detectionOverlay,
                                                      QImage& privacyOverlay) = 0;
  virtual void setJpegQuality(int quality) = 0;      // 1..100
  virtual void setSnapshotStoragePath(const QString& folder) = 0;
  virtual void setCompression(bool mpeg4) = 0;       // false: raw video
  virtual bool compressorAvailable() const = 0;

  // --- preview and recording ---
  virtual bool StartPreview() = 0;  // keeps a running preview; false when nothing to open
  virtual void Stop() = 0;          // ends recording and preview
  virtual State CurrentState() const = 0;
  virtual void StartRecording(const RecordingRequest& request) = 0;
  // Continues the running recording in a new file made with `request`.
  virtual void RecordToNewFileNow(const RecordingRequest& request) = 0;
  virtual void StopRecording() = 0;
  // A recording is really running: it is on and the stream delivers the pictures it writes.
  virtual bool IsRecording() const = 0;
  // A recording was started and not stopped, whether or not pictures reach it yet (it may be
  // waiting for a lost stream to come back).
  virtual bool RecordingRequested() const { return IsRecording(); }
  // Starts a recording again with the settings of the last one (after a reconnection).
  virtual void RestartRecording() = 0;
  // After Stop: waits until the recording's file is complete and OnRecordingCompleted is queued
  // for this object; false when that took longer than `timeoutMs`.
  virtual bool waitForRecordingFinished(int timeoutMs) {
    (void)timeoutMs;
    return true;
  }
  // Captures the current frame to <snapshot folder>/<prefix>NNNNNN.jpg; the path or empty.
  virtual QString CaptureFrameTo(const QString& prefix) = 0;
  virtual QImage LastFrame() const = 0;

  // --- motion detector ---
  virtual void setMotionDetectorEnabled(bool on) = 0;
  virtual bool MotionDetectorEnabled() const = 0;

  // --- overlay slots ---
  virtual void setImageOverlayVisible(int slot, bool visible) = 0;
  virtual void setTextOverlayVisible(int slot, bool visible) = 0;
  virtual void setTextOverlayString(int slot, const QString& text) = 0;
  virtual void setImageOverlayPicture(int slot, const QImage& picture) = 0;

  // --- camera sound on the speakers: the user's switch, which recordings leave alone ---
  virtual void setAudioRendering(bool on) = 0;
  virtual bool AudioRendering() const = 0;

  bool isStopped() const { return CurrentState() == State::Down; }
  bool isPreviewing() const {
    return CurrentState() == State::Previewing || CurrentState() == State::Recording;
  }

signals:
  void OnMotionDetected(double globalMotionRatio);
  void OnMotionNotDetected();
  void OnRecordingStarted(const QString& path);
  void OnRecordingCompleted(const QString& path);
  void OnAuthenticationNeeded();
  void OnDeviceLost();
  void OnDeviceReconnecting();
  void OnDeviceReconnected();
  void OnPreviewStarted();
  void frameAvailable();
};

}  // namespace qv
