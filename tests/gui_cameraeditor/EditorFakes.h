#pragma once
// Fakes around the camera dialog's tabbed editor: an engine that records what the previews ask
// of it, a prompt that remembers every box, an alarm player that remembers what it was told,
// and a harness holding one editor wired to them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QStringList>
#include <QTabWidget>
#include <memory>
#include <vector>

#include "camera/runtime/CameraEngine.h"
#include "camera/runtime/SharedAlarmSound.h"
#include "core/Camera.h"
#include "core/startup/Prompt.h"
#include "motion/MaskText.h"
#include "ui/cameraeditor/CameraEditor.h"
#include "ui/preview/PreviewGroup.h"

namespace edtest {

class PreviewEngine final : public qv::CameraEngine {
public:
  std::vector<qv::VideoProcessingSettings> processing;  // every setVideoProcessing, in order
  int starts = 0;
  int stops = 0;
  State state = State::Down;
  bool refuse = false;  // StartPreview fails (nothing to open)
  QImage picture;       // the camera's frame; shown with the current effects while previewing

  void setNetworkSource(const qv::IPCamConnection&) override {}
  bool setCaptureDevice(const QString&, int) override { return true; }
  void setNoSource() override {}
  void setVideoProcessing(const qv::VideoProcessingSettings& s) override {
    processing.push_back(s);
    if (state != State::Down) emit frameAvailable();  // the next frame carries the new effects
  }
  void setOverlays(const qv::OverlaySet& o) override { m_overlays = o; }
  qv::OverlaySet overlays() const override { return m_overlays; }
  qv::MaskOverlayVisibility applyDetectorSettings(const qv::DetectorMaskSettings&, QImage&,
                                                  QImage&) override {
    return {};
  }
  void setJpegQuality(int) override {}
  void setSnapshotStoragePath(const QString&) override {}
  void setCompression(bool) override {}
  bool compressorAvailable() const override { return true; }
  bool StartPreview() override {
    ++starts;
    if (refuse) return false;
    state = State::Previewing;
    emit frameAvailable();
    return true;
  }
  void Stop() override {
    ++stops;
    state = State::Down;
  }
  State CurrentState() const override { return state; }
  void StartRecording(const qv::RecordingRequest&) override {}
  void RecordToNewFileNow(const qv::RecordingRequest&) override {}
  void StopRecording() override {}
  bool IsRecording() const override { return false; }
  void RestartRecording() override {}
  QString CaptureFrameTo(const QString&) override { return {}; }
  QImage LastFrame() const override {
    if (state == State::Down || picture.isNull()) return {};
    return processing.empty() ? picture : qv::applyVideoProcessing(picture, processing.back());
  }
  void setMotionDetectorEnabled(bool) override {}
  bool MotionDetectorEnabled() const override { return false; }
  void setImageOverlayVisible(int, bool) override {}
  void setTextOverlayVisible(int, bool) override {}
  void setTextOverlayString(int, const QString&) override {}
  void setImageOverlayPicture(int, const QImage&) override {}
  void setAudioRendering(bool) override {}
  bool AudioRendering() const override { return false; }

private:
  qv::OverlaySet m_overlays;
};

class RecordingPrompt final : public qv::Prompt {
public:
  QStringList errors, warnings, infos;
  void showError(const QString& t) override { errors << t; }
  void warn(const QString& t) override { warnings << t; }
  void inform(const QString& t) override { infos << t; }
  bool askYesNo(const QString&, bool d) override { return d; }
  bool askErrorYesNo(const QString&, bool d) override { return d; }
  void trayBalloon(const QString&, const QString&) override {}
  int boxes() const { return int(errors.size() + warnings.size() + infos.size()); }
};

class FakeSound final : public qv::AlarmSoundOutput {
public:
  QStringList opened;
  std::vector<int> volumes;
  bool playing = false;
  bool open(const QString& path) override {
    opened << path;
    playing = true;
    return true;
  }
  void setVolume(int v) override { volumes.push_back(v); }
  void replay() override {}
  void stop() override { playing = false; }
  bool isPlaying() const override { return playing; }
};

// The settings a new camera gets, with both mask texts as the editor writes them back for an
// empty mask (the editor always writes full texts).
inline qv::TCameraSettings editorDefaults(const QString& folder = QStringLiteral("/rec/default")) {
  qv::TCameraSettings s = qv::newCameraDefaults(folder);
  s.detector_MaskDetectionGrid =
      qv::detectionBitmapToText(s.detector_Sensitivity, qv::newMaskBitmap());
  s.detector_MaskPrivacyGrid = qv::privacyBitmapToText(qv::newMaskBitmap());
  return s;
}

struct Harness {
  RecordingPrompt prompt;
  FakeSound sound;
  QStringList urls;
  QStringList openedFolders;
  QStringList folderTitles;
  QString folderAnswer;
  std::vector<PreviewEngine*> engines;  // owned by the group
  std::unique_ptr<qv::PreviewGroup> group;
  std::unique_ptr<qv::CameraEditor> editor;

  explicit Harness(qv::BackgroundSends* sends = nullptr,
                   std::function<void(qv::CameraEditorContext&)> adjust = {}) {
    group = std::make_unique<qv::PreviewGroup>([this] {
      auto e = std::make_unique<PreviewEngine>();
      engines.push_back(e.get());
      return std::unique_ptr<qv::CameraEngine>(std::move(e));
    });
    qv::CameraEditorContext ctx;
    ctx.previews = group.get();
    ctx.currentSource = [] {
      qv::PreviewSource s;
      s.kind = qv::PreviewSource::Kind::Network;
      s.connection.url = QStringLiteral("http://127.0.0.1:9/video.mjpg");
      s.connection.displayUrl = s.connection.url;
      return s;
    };
    ctx.programFolder = QStringLiteral("/opt/qv");
    ctx.helpAddress = QStringLiteral("https://help.example/manual");
    ctx.sends = sends;
    ctx.appTitle = QStringLiteral("Quorvex");
    ctx.openUrl = [this](const QString& u) { urls << u; };
    ctx.prompt = &prompt;
    ctx.soundTest = &sound;
    ctx.chooseFolder = [this](const QString& title, const QString&) {
      folderTitles << title;
      return folderAnswer;
    };
    ctx.openFolder = [this](const QString& f) { openedFolders << f; };
    if (adjust) adjust(ctx);
    editor = std::make_unique<qv::CameraEditor>(std::move(ctx));
    editor->resize(900, 700);
  }
  ~Harness() {
    editor.reset();  // before the group it uses
    group.reset();
  }

  template <typename W>
  W* find(const char* name) const {
    W* w = editor->findChild<W*>(QLatin1String(name));
    if (!w) ADD_FAILURE() << "no control " << name;
    return w;
  }

  PreviewEngine* engineOf(qv::PreviewView* view) const {
    return static_cast<PreviewEngine*>(group->engineOf(view));
  }
};

}  // namespace edtest
