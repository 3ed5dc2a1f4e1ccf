#include "engine/TVideoGrabber.h"

#include "engine/GrabberSession.h"
#include "engine/onvif/OnvifPtzController.h"
#include "engine/onvif/OnvifStreamResolver.h"

#include <QDateTime>

namespace qv {

TVideoGrabber::TVideoGrabber(QObject* parent)
    : QObject(parent), path_([this] {
        // Frame thread: one queued notification at a time; views then read the slot.
        if (!framePending_.exchange(true)) {
          QMetaObject::invokeMethod(
              this,
              [this] {
                framePending_ = false;
                emit frameAvailable();
              },
              Qt::QueuedConnection);
        }
      }) {}

TVideoGrabber::~TVideoGrabber() {
  session_.reset();  // joins the frame thread before the frame path goes away
  setAudioRendering(false);
}

bool TVideoGrabber::setAudioRendering(bool on) {
  if (on == audioRendering_) return audioRendering_;
  if (on) {
    if (!sound_.start()) return false;
    path_.addAudioSink(&sound_);
  } else {
    path_.removeAudioSink(&sound_);  // waits for a call in progress on the frame thread
    sound_.stop();
  }
  audioRendering_ = on;
  return audioRendering_;
}

void TVideoGrabber::RefreshDevicesAndCompressorsLists() {
  devices_ = listCaptureDevices(deviceDir_);
  devicesListed_ = true;
}

QStringList TVideoGrabber::VideoDevices() const {
  const QList<CaptureDevice> devices = devicesListed_ ? devices_ : listCaptureDevices(deviceDir_);
  QStringList names;
  for (const CaptureDevice& d : devices) names << d.name;
  return names;
}

QStringList TVideoGrabber::VideoSizes() const {
  const QList<CaptureDevice> devices = devicesListed_ ? devices_ : listCaptureDevices(deviceDir_);
  if (videoDevice_ < 0 || videoDevice_ >= devices.size()) return {};
  return captureSizeNames(devices[videoDevice_].sizes);
}

int TVideoGrabber::deviceIndexOf(const QString& name) const {
  return int(VideoDevices().indexOf(name));
}

void TVideoGrabber::SetIPCameraCredentials(const QString& userName, const QString& password) {
  user_ = userName;
  password_ = password;
}

bool TVideoGrabber::buildSourceSettings(SourceSettings& s) {
  s.kind = source_;
  s.connectionTimeoutMs = connectTimeoutMs_;
  s.receiveTimeoutMs = receiveTimeoutMs_;
  if (source_ == VideoSourceKind::IPCamera) {
    s.address = parseStreamAddress(url_);
    if (s.address.url.isEmpty()) return false;
    const bool http = s.address.url.startsWith(QLatin1String("http://")) ||
                      s.address.url.startsWith(QLatin1String("https://"));
    s.useHttpCameraClient = http && forcedCodec_ == QLatin1String("HTTP_TVG");
    s.userName = user_;
    s.password = password_;
    s.snapshotPollRate = pollRate_;
    return true;
  }
  if (source_ == VideoSourceKind::CaptureDevice) {
    if (!devicesListed_) RefreshDevicesAndCompressorsLists();
    if (videoDevice_ < 0 || videoDevice_ >= devices_.size()) return false;
    // The device may have gone since the list was made.
    const QList<CaptureDevice> now = listCaptureDevices(deviceDir_);
    const CaptureDevice& device = devices_[videoDevice_];
    const bool present = std::any_of(now.begin(), now.end(), [&](const CaptureDevice& d) {
      return d.path == device.path && d.name == device.name;
    });
    if (!present) return false;
    s.devicePath = device.path;
    if (videoSize_ >= 0 && videoSize_ < device.sizes.size()) {
      s.deviceSize = device.sizes[videoSize_].size;
      s.deviceSizeHasMjpeg = device.sizes[videoSize_].mjpeg;
    }
    return true;
  }
  return false;
}

bool TVideoGrabber::StartPreview() {
  const bool restart = session_ != nullptr;
  endSession();
  // A restart may open another address: the old session's picture is not this one's.
  if (restart) path_.clearLatestFrame();
  SourceSettings settings;
  if (!buildSourceSettings(settings)) {
    updateState();
    return false;
  }
  const quint64 id = ++sessionId_;
  SessionOptions options{autoReconnect_, reconnectIntervalMs_};
  session_ = std::make_unique<GrabberSession>(
      settings, options, path_, [this, id](SessionReport report, const QString& error) {
        QMetaObject::invokeMethod(
            this, [this, id, report, error] { onSessionReport(id, report, error); },
            Qt::QueuedConnection);
      });
  sessionRunning_ = true;
  streaming_ = false;
  session_->start();
  clockOrigin_ = session_->clockOriginNs();
  updateState();
  return true;
}

void TVideoGrabber::endSession() {
  if (session_) {
    session_->abort();
    session_.reset();
  }
  ++sessionId_;  // reports still queued from the old session are dropped
  sessionRunning_ = false;
  streaming_ = false;
}

void TVideoGrabber::StopPreview() {
  endSession();
  path_.clearLatestFrame();
  updateState();
  emit frameAvailable();  // views repaint the background
}

void TVideoGrabber::Stop() {
  recording_ = false;
  playing_ = false;
  StopPreview();
}

void TVideoGrabber::onSessionReport(quint64 session, SessionReport report, const QString& error) {
  if (session != sessionId_) return;
  if (!error.isEmpty()) lastError_ = error;
  switch (report) {
    case SessionReport::FirstFrame: {
      streaming_ = true;
      const bool reconnected = failedBefore_;
      failedBefore_ = false;
      updateState();
      if (reconnected) emit OnDeviceReconnected();
      emit OnPreviewStarted();
      break;
    }
    case SessionReport::AuthenticationNeeded:
      emit OnAuthenticationNeeded();
      break;
    case SessionReport::ConnectFailed:
    case SessionReport::Lost:
      // The frame thread emptied the frame slot before reporting (a picture of a reconnected
      // session may already be there).
      failedBefore_ = true;
      streaming_ = false;
      if (autoReconnect_) {
        updateState();
        emit OnDeviceReconnecting();
      } else {
        // The frame thread is finishing on its own; it is joined by the next call.
        sessionRunning_ = false;
        updateState();
        emit OnDeviceLost();
      }
      emit frameAvailable();
      break;
    case SessionReport::Ended:
      sessionRunning_ = false;
      updateState();
      break;
  }
}

void TVideoGrabber::updateState() {
  State s = State::Down;
  if (playing_) s = State::Playing;
  else if (sessionRunning_ && !streaming_) s = State::Connecting;
  else if (sessionRunning_ && recording_) s = State::Recording;
  else if (sessionRunning_) s = State::Previewing;
  if (state_.exchange(s) != s) emit stateChanged(s);
}

void TVideoGrabber::markRecording(bool on) {
  recording_ = on;
  updateState();
}

void TVideoGrabber::markPlaying(bool on) {
  playing_ = on;
  updateState();
}

QImage TVideoGrabber::composeDisplay(const QSize& target) const {
  // A zoomed view crops before scaling: the frame thread's whole-picture scaling is of no use.
  const bool whole = zoom_ <= 1000;
  const FramePath::DisplayFrame display = path_.displayFrame(whole ? target : QSize());
  return composeDisplayPicture(display.frame, overlays_, target, zoom_, background_,
                               QDateTime::currentDateTime(), display.scaled);
}

void DisplaySizeRequest::set(TVideoGrabber* grabber, QSize size) {
  if (!grabber || size.isEmpty()) {
    grabber = nullptr;
    size = QSize();
  }
  if (grabber == m_grabber && size == m_size) return;
  if (m_grabber) m_grabber->releaseDisplaySize(m_size);
  m_grabber = grabber;
  m_size = size;
  if (m_grabber) m_grabber->requestDisplaySize(m_size);
}

void TVideoGrabber::pushProcessing() { path_.setProcessing(processing_); }

void TVideoGrabber::setVideoProcessing(const VideoProcessingSettings& settings) {
  processing_ = settings;
  pushProcessing();
}

#define QV_PROCESSING_SETTER(Name, Type, field) \
  void TVideoGrabber::setVideoProcessing_##Name(Type v) { \
    processing_.field = v;                               \
    pushProcessing();                                    \
  }
QV_PROCESSING_SETTER(Brightness, int, brightness)
QV_PROCESSING_SETTER(Contrast, int, contrast)
QV_PROCESSING_SETTER(Saturation, int, saturation)
QV_PROCESSING_SETTER(Hue, int, hue)
QV_PROCESSING_SETTER(Rotation, int, rotation)
QV_PROCESSING_SETTER(Deinterlacing, int, deinterlacing)
QV_PROCESSING_SETTER(Pixellization, int, pixellization)
QV_PROCESSING_SETTER(FlipHorizontal, bool, flipHorizontal)
QV_PROCESSING_SETTER(FlipVertical, bool, flipVertical)
QV_PROCESSING_SETTER(InvertColors, bool, invertColors)
QV_PROCESSING_SETTER(GrayScale, bool, grayScale)
#undef QV_PROCESSING_SETTER

void TVideoGrabber::setOverlays(const OverlaySet& overlays) {
  overlays_ = overlays;
  path_.setOverlays(overlays_);
}

void TVideoGrabber::setImageOverlay(int slot, const ImageOverlay& overlay) {
  if (slot < 0 || slot >= int(overlays_.images.size())) return;
  overlays_.images[size_t(slot)] = overlay;
  path_.setOverlays(overlays_);
}

void TVideoGrabber::setTextOverlay(int slot, const TextOverlay& overlay) {
  if (slot < 0 || slot >= int(overlays_.texts.size())) return;
  overlays_.texts[size_t(slot)] = overlay;
  path_.setOverlays(overlays_);
}

void TVideoGrabber::setImageOverlayVisible(int slot, bool visible) {
  if (slot < 0 || slot >= int(overlays_.images.size())) return;
  overlays_.images[size_t(slot)].visible = visible;
  path_.setOverlays(overlays_);
}

void TVideoGrabber::setTextOverlayVisible(int slot, bool visible) {
  if (slot < 0 || slot >= int(overlays_.texts.size())) return;
  overlays_.texts[size_t(slot)].visible = visible;
  path_.setOverlays(overlays_);
}

void TVideoGrabber::setTextOverlayString(int slot, const QString& text) {
  if (slot < 0 || slot >= int(overlays_.texts.size())) return;
  overlays_.texts[size_t(slot)].text = text;
  path_.setOverlays(overlays_);
}

}  // namespace qv

namespace qv {

OnvifPtzController* TVideoGrabber::ptzController() {
  if (source_ != VideoSourceKind::IPCamera ||
      !url_.startsWith(QLatin1String("onvif://"), Qt::CaseInsensitive)) {
    ptz_.reset();
    return nullptr;
  }
  // The controller talks to one device with one login: a changed address or login gets a new one.
  const QString key = url_ + QChar(0) + user_ + QChar(0) + password_;
  if (!ptz_ || key != ptzKey_) {
    ptz_.reset();
    OnvifDeviceAddress device;
    if (!parseOnvifAddress(url_, &device)) return nullptr;
    ptz_ = std::make_unique<OnvifPtzController>(device, user_, password_);
    ptzKey_ = key;
  }
  return ptz_.get();
}

void TVideoGrabber::ONVIFPTZStartMove(const QString& PTZType, bool OppositeDirection,
                                      double SpeedRatio, int DurationMs) {
  if (OnvifPtzController* ptz = ptzController())
    ptz->ONVIFPTZStartMove(PTZType, OppositeDirection, SpeedRatio, DurationMs);
}

void TVideoGrabber::ONVIFPTZStopMove(const QString& PTZType) {
  if (OnvifPtzController* ptz = ptzController()) ptz->ONVIFPTZStopMove(PTZType);
}

}  // namespace qv
