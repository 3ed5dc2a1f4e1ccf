#include "engine/GrabberSession.h"

#include "engine/FfmpegSource.h"
#include "engine/HttpCameraSource.h"
#include "engine/onvif/OnvifStreamResolver.h"

#include <chrono>

namespace qv {

qint64 steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

GrabberSession::GrabberSession(SourceSettings settings, SessionOptions options, FramePath& path,
                               Report report)
    : settings_(std::move(settings)), options_(options), path_(path), report_(std::move(report)) {}

GrabberSession::~GrabberSession() {
  abort();
  if (thread_.joinable()) thread_.join();
}

void GrabberSession::start() {
  origin_ = steadyNowNs();
  thread_ = std::thread([this] { run(); });
}

void GrabberSession::abort() {
  abort_ = true;
  std::lock_guard lock(mutex_);
  if (current_) current_->abort();
  wake_.notify_all();
}

std::unique_ptr<FrameSource> GrabberSession::makeSource(bool httpClient) const {
  if (httpClient) return std::make_unique<HttpCameraSource>(settings_);
  return std::make_unique<FfmpegSource>(settings_);
}

SourceEnd GrabberSession::runSource(bool http, const SourceCallbacks& callbacks, QString& error) {
  SourceEnd end = SourceEnd::Aborted;
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::unique_ptr<FrameSource> source = makeSource(http);
    {
      std::lock_guard lock(mutex_);
      current_ = source.get();
    }
    if (abort_) source->abort();
    end = source->run(callbacks);
    error = source->lastError();
    {
      std::lock_guard lock(mutex_);
      current_ = nullptr;
    }
    if (end != SourceEnd::NotMjpeg) break;
    http = false;  // the HTTP answer is some other stream: FFmpeg reads it
  }
  return end;
}

bool GrabberSession::resolveOnvif(const SourceSettings& configured, SourceEnd& end, QString& error) {
  // Ask the camera's device service for the RTSP address of its first profile, then play that
  // like any RTSP address, with the same options and credentials.
  OnvifDeviceAddress device;
  if (!parseOnvifAddress(configured.address.url, &device)) {
    error = QStringLiteral("invalid ONVIF address");
    end = SourceEnd::ConnectFailed;
    return false;
  }
  const OnvifStreamInfo info = resolveOnvifStream(device, configured.userName, configured.password,
                                                  [this] { return abort_.load(); });
  if (abort_) {
    end = SourceEnd::Aborted;
    return false;
  }
  const QString rtsp = info.ok() ? pinStreamAddress(info.rtspUrl, device) : QString();
  if (rtsp.isEmpty()) {
    error = info.error.isEmpty() ? QStringLiteral("the camera offers no stream") : info.error;
    end = info.authenticationFailed ? SourceEnd::AuthenticationNeeded : SourceEnd::ConnectFailed;
    return false;
  }
  settings_ = configured;
  settings_.address.url = rtsp;
  settings_.useHttpCameraClient = false;
  return true;
}

void GrabberSession::run() {
  bool firstInAttempt = true;
  SourceCallbacks callbacks;
  callbacks.videoFrame = [&](const QImage& frame, qint64 arrivalNs, const SourcePicture& source) {
    path_.process(frame, (arrivalNs - origin_) / 100, source);
    if (firstInAttempt) {
      firstInAttempt = false;
      report_(SessionReport::FirstFrame, {});
    }
  };
  callbacks.audio = [&](const qint16* samples, int count, int channels, int rate, qint64 arrivalNs) {
    path_.audio(samples, count, channels, rate, (arrivalNs - origin_) / 100);
  };
  callbacks.wantsAudio = [&] { return path_.wantsAudio(); };

  const SourceSettings configured = settings_;
  const bool onvif =
      configured.kind == VideoSourceKind::IPCamera &&
      configured.address.url.startsWith(QLatin1String("onvif://"), Qt::CaseInsensitive);
  for (;;) {
    firstInAttempt = true;
    SourceEnd end = SourceEnd::Aborted;
    QString error;
    // An ONVIF camera is asked for its stream address again on every attempt: it may have changed.
    if (!onvif || resolveOnvif(configured, end, error))
      end = runSource(settings_.useHttpCameraClient, callbacks, error);
    if (abort_ || end == SourceEnd::Aborted) return;
    // Before anyone hears of the loss: from now on there is no current picture, so a snapshot
    // fails instead of saving the last one from before the loss.
    path_.clearLatestFrame();
    switch (end) {
      case SourceEnd::AuthenticationNeeded:
        report_(SessionReport::AuthenticationNeeded, error);
        report_(SessionReport::ConnectFailed, error);
        break;
      case SourceEnd::Lost:
        report_(SessionReport::Lost, error);
        break;
      default:
        report_(SessionReport::ConnectFailed, error);
        break;
    }
    if (!options_.autoReconnect) break;
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(std::max(0, options_.reconnectIntervalMs)),
                   [this] { return abort_.load(); });
    if (abort_) return;
  }
  report_(SessionReport::Ended, {});
}

}  // namespace qv
