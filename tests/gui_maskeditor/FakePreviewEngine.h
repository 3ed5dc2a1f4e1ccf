#pragma once
// An engine for the dialog's previews: shows a fixed picture, records the calls a preview makes
// into a journal shared by every engine of a test, and can refuse, stall or lose its source.
#include <QImage>
#include <QStringList>
#include <memory>

#include "camera/runtime/CameraEngine.h"

namespace qvtest {

class FakePreviewEngine final : public qv::CameraEngine {
  Q_OBJECT
public:
  enum class Start { Picture, Stall, Refuse };

  FakePreviewEngine(QString name, std::shared_ptr<QStringList> journal)
      : m_name(std::move(name)), m_journal(std::move(journal)) {}
  ~FakePreviewEngine() override { log("destroyed"); }

  QImage picture;  // the frame shown once the preview runs
  Start startBehaviour = Start::Picture;
  QStringList presentDevices{QStringLiteral("cam0")};
  qv::IPCamConnection connection;
  QString device;
  int sizeIndex = -1;
  qv::VideoProcessingSettings processing;
  State state = State::Down;

  // The source drops: the engine goes down as the real one does after a failed connection.
  void loseSource() {
    state = State::Down;
    emit OnDeviceLost();
  }

  void setNetworkSource(const qv::IPCamConnection& c) override {
    connection = c;
    log("network " + c.url);
  }
  bool setCaptureDevice(const QString& name, int size) override {
    device = name;
    sizeIndex = size;
    log("device " + name);
    return presentDevices.contains(name);
  }
  void setNoSource() override { log("no source"); }
  void setVideoProcessing(const qv::VideoProcessingSettings& s) override {
    processing = s;
    log("processing");
  }
  void setOverlays(const qv::OverlaySet&) override {}
  qv::OverlaySet overlays() const override { return {}; }
  qv::MaskOverlayVisibility applyDetectorSettings(const qv::DetectorMaskSettings&, QImage&,
                                                  QImage&) override {
    return {};
  }
  void setJpegQuality(int) override {}
  void setSnapshotStoragePath(const QString&) override {}
  void setCompression(bool) override {}
  bool compressorAvailable() const override { return false; }

  bool StartPreview() override {
    log("start");
    switch (startBehaviour) {
      case Start::Refuse:
        return false;
      case Start::Stall:
        state = State::Connecting;
        return true;
      case Start::Picture:
        state = State::Previewing;
        emit frameAvailable();
        return true;
    }
    return false;
  }
  void Stop() override {
    log("stop");
    state = State::Down;
  }
  State CurrentState() const override { return state; }
  void StartRecording(const qv::RecordingRequest&) override {}
  void RecordToNewFileNow(const qv::RecordingRequest&) override {}
  void StopRecording() override {}
  bool IsRecording() const override { return false; }
  void RestartRecording() override {}
  QString CaptureFrameTo(const QString&) override { return {}; }
  // Like the real engine: the last picture only while a session delivers one.
  QImage LastFrame() const override { return state == State::Previewing ? picture : QImage(); }
  void setMotionDetectorEnabled(bool) override {}
  bool MotionDetectorEnabled() const override { return false; }
  void setImageOverlayVisible(int, bool) override {}
  void setTextOverlayVisible(int, bool) override {}
  void setTextOverlayString(int, const QString&) override {}
  void setImageOverlayPicture(int, const QImage&) override {}
  void setAudioRendering(bool) override {}
  bool AudioRendering() const override { return false; }

private:
  void log(const QString& what) {
    if (m_journal) m_journal->append(m_name + ": " + what);
  }
  QString m_name;
  std::shared_ptr<QStringList> m_journal;
};

}  // namespace qvtest
