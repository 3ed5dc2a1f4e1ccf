#pragma once
// An engine without a stream: it keeps the state the runtime sets, records the calls that
// matter (recordings and their files, snapshots) and lets a test raise the engine's events.
//
// By default previews and recordings start at once and no event is raised by itself. With a
// simulated stream (simulateStream()), every start is a connection attempt in simulated time,
// like the real engine: "connecting" for connectDelayMs, then either the first picture
// (OnDeviceReconnected after a failure, OnPreviewStarted, and OnRecordingStarted with a new file
// when a recording waits for pictures) or, while the stream is cut or failures are still due,
// OnDeviceLost and down.
#include "camera/runtime/CameraEngine.h"
#include "camera/runtime/CameraTimer.h"

#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace qvtest {

class FakeEngine final : public qv::CameraEngine {
  Q_OBJECT
public:
  // Journal of recording requests: "start <prefix>", "new <prefix>", "stop".
  QStringList recordings;
  QStringList snapshots;  // prefixes of captured frames
  bool captureFails = false;
  State state = State::Down;
  bool recording = false;  // a recording is requested (it records once pictures flow)
  bool detector = false;
  bool audio = false;
  bool hasDevice = true;
  qv::IPCamConnection connection;
  qv::OverlaySet overlaySet = qv::defaultCameraOverlays();
  qv::RecordingRequest lastRequest;
  int jpegQuality = 0;

  // --- webcams: device names and the node each is plugged in at now ---
  QMap<QString, QString> devices;  // name -> "/dev/videoN"; empty: any name is present
  QString chosenNode;              // the node setCaptureDevice resolved last

  // --- the simulated stream ---
  bool streamUp = true;
  int connectDelayMs = 1;  // a start's first picture (or its failure) this long after the call
  int failNext = 0;        // attempts that fail although the stream is up
  int dropAfterStart = 0;  // starts whose stream drops again at once (the recorder's start
                           // report then arrives after the loss, as it can from its thread)
  bool recorderReportsFirst = false;  // the recorder's start report comes before the engine's
                                      // first-picture report (both are queued from two threads)
  int attempts = 0;        // connection attempts begun
  QStringList files;       // files opened, "<prefix>N", in order
  std::vector<qint64> fileOpenedAtMs;   // simulated instant of each opened file
  std::vector<qint64> pictureAtMs;      // simulated instant of every first picture
  std::vector<qint64> stoppedAtMs;      // simulated instant of every recording stop

  void simulateStream(qv::TimerScheduler& timers, std::function<qint64()> nowMs) {
    m_nowMs = std::move(nowMs);
    m_attempt = timers.makeTicker([this] { finishAttempt(); });
    m_simulated = true;
  }
  void cutStream() {
    streamUp = false;
    if (state == State::Previewing) dropStream();
  }
  void restoreStream() { streamUp = true; }

  void setNetworkSource(const qv::IPCamConnection& c) override { connection = c; }
  bool setCaptureDevice(const QString& name, int) override {
    if (devices.isEmpty()) return hasDevice;
    chosenNode = devices.value(name);
    return !chosenNode.isEmpty();
  }
  void setNoSource() override {}
  void setVideoProcessing(const qv::VideoProcessingSettings&) override {}
  void setOverlays(const qv::OverlaySet& o) override { overlaySet = o; }
  qv::OverlaySet overlays() const override { return overlaySet; }
  qv::MaskOverlayVisibility applyDetectorSettings(const qv::DetectorMaskSettings& s, QImage&,
                                                  QImage&) override {
    return {s.detector_MaskDetectionEnabled && s.detector_ShowMaskArea, s.detector_MaskPrivacyEnabled};
  }
  void setJpegQuality(int q) override { jpegQuality = q; }
  void setSnapshotStoragePath(const QString&) override {}
  void setCompression(bool) override {}
  bool compressorAvailable() const override { return true; }

  bool StartPreview() override {
    if (state != State::Down) return true;  // a running or connecting session is kept
    // As the engine does: a device node that has gone cannot be opened; nothing is reported.
    if (!devices.isEmpty() && (chosenNode.isEmpty() || !devices.values().contains(chosenNode)))
      return false;
    if (m_simulated) {
      state = State::Connecting;
      ++attempts;
      m_attempt->start(connectDelayMs);
    } else {
      state = State::Previewing;
    }
    return true;
  }
  void Stop() override {
    noteStop();
    recording = false;
    state = State::Down;
    if (m_attempt) m_attempt->stop();
  }
  State CurrentState() const override {
    if (state == State::Down || state == State::Connecting) return state;
    return recording ? State::Recording : State::Previewing;
  }
  void StartRecording(const qv::RecordingRequest& r) override {
    lastRequest = r;
    recording = true;
    recordings << QStringLiteral("start ") + r.filePrefix;
    beginRecording();
  }
  void RecordToNewFileNow(const qv::RecordingRequest& r) override {
    lastRequest = r;
    if (recording) recordings << QStringLiteral("new ") + r.filePrefix;
  }
  void StopRecording() override {
    noteStop();
    recording = false;
  }
  bool IsRecording() const override { return recording && state == State::Previewing; }
  bool RecordingRequested() const override { return recording; }
  void RestartRecording() override {
    recording = true;
    recordings << QStringLiteral("start ") + lastRequest.filePrefix;
    beginRecording();
  }
  QString CaptureFrameTo(const QString& prefix) override {
    if (captureFails) return {};
    snapshots << prefix;
    return QStringLiteral("/nowhere/") + prefix + QStringLiteral("000001.jpg");
  }
  QImage LastFrame() const override { return {}; }
  void setMotionDetectorEnabled(bool on) override { detector = on; }
  bool MotionDetectorEnabled() const override { return detector; }
  void setImageOverlayVisible(int slot, bool v) override { overlaySet.images[size_t(slot)].visible = v; }
  void setTextOverlayVisible(int slot, bool v) override { overlaySet.texts[size_t(slot)].visible = v; }
  void setTextOverlayString(int slot, const QString& t) override { overlaySet.texts[size_t(slot)].text = t; }
  void setImageOverlayPicture(int slot, const QImage& p) override { overlaySet.images[size_t(slot)].image = p; }
  void setAudioRendering(bool on) override { audio = on; }
  bool AudioRendering() const override { return audio; }

  // The stream drops as the real engine reports it (no automatic reconnection).
  void dropStream() {
    state = State::Down;
    m_failedBefore = true;
    emit OnDeviceLost();
  }
  bool imageShown(int slot) const { return overlaySet.images[size_t(slot)].visible; }
  bool textShown(int slot) const { return overlaySet.texts[size_t(slot)].visible; }

private:
  void noteStop() {
    if (!recording) return;
    recordings << QStringLiteral("stop");
    if (m_simulated) stoppedAtMs.push_back(m_nowMs());
  }
  void beginRecording() {
    if (!m_simulated) {
      if (state == State::Down) state = State::Previewing;
      return;
    }
    if (state == State::Previewing)
      openFile();  // the next picture opens it
    else
      StartPreview();
  }
  void openFile() {
    files << lastRequest.filePrefix + QString::number(files.size() + 1);
    fileOpenedAtMs.push_back(m_nowMs());
    emit OnRecordingStarted(QStringLiteral("/rec/") + files.last() + QStringLiteral(".avi"));
  }
  void finishAttempt() {
    m_attempt->stop();
    if (state != State::Connecting) return;
    if (!streamUp || failNext > 0) {
      if (streamUp) --failNext;
      dropStream();
      return;
    }
    const bool waiting = recording;  // a recording started by the handlers opens its own file
    const bool reported = waiting && recorderReportsFirst;
    if (reported) openFile();  // still "connecting" as far as the owner thread knows
    if (state != State::Connecting) return;
    state = State::Previewing;
    pictureAtMs.push_back(m_nowMs());
    if (m_failedBefore) emit OnDeviceReconnected();
    m_failedBefore = false;
    emit OnPreviewStarted();
    if (dropAfterStart > 0) {
      --dropAfterStart;
      const bool wasRecording = recording;
      dropStream();
      if (wasRecording && !reported) openFile();  // late report of the file the picture opened
      return;
    }
    if (waiting && !reported && recording && state == State::Previewing) openFile();
  }

  bool m_simulated = false;
  bool m_failedBefore = false;
  std::unique_ptr<qv::TimerTicker> m_attempt;
  std::function<qint64()> m_nowMs;
};

}  // namespace qvtest
