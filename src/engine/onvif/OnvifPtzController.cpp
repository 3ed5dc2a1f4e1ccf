#include "engine/onvif/OnvifPtzController.h"

#include "engine/onvif/OnvifRequests.h"

#include <algorithm>

namespace qv {

OnvifPtzController::OnvifPtzController(OnvifDeviceAddress device, QString userName,
                                       QString password, OnvifLimits limits)
    : device_(std::move(device)),
      userName_(std::move(userName)),
      password_(std::move(password)),
      limits_(limits) {
  worker_ = std::thread([this] { run(); });
}

OnvifPtzController::~OnvifPtzController() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.clear();
  }
  abort_ = true;
  wake_.notify_all();
  worker_.join();
}

void OnvifPtzController::setPtzTarget(const QString& ptzServiceUrl, const QString& profileToken,
                                      qint64 clockOffsetMs) {
  std::lock_guard lock(mutex_);
  targetKnown_ = true;
  ptzUrl_ = ptzServiceUrl;
  profileToken_ = profileToken;
  clockOffsetMs_ = clockOffsetMs;
}

void OnvifPtzController::setResultHandler(std::function<void(const QString&)> handler) {
  std::lock_guard lock(mutex_);
  resultHandler_ = std::move(handler);
}

void OnvifPtzController::ONVIFPTZStartMove(const QString& PTZType, bool OppositeDirection,
                                           double SpeedRatio, int DurationMs) {
  PtzAxis axis;
  if (!ptzAxisFromName(PTZType, &axis)) return;
  enqueue({false, PTZType, OppositeDirection, SpeedRatio, DurationMs});
}

void OnvifPtzController::ONVIFPTZStopMove(const QString& PTZType) {
  PtzAxis axis;
  if (!ptzAxisFromName(PTZType, &axis)) return;
  enqueue({true, PTZType, false, 0, 0});
}

namespace {
// A stop of "Pan" or "Tilt" halts both (the camera's PanTilt stop); "Zoom" halts the zoom.
bool sameMotor(const QString& a, const QString& b) {
  const bool aZoom = a == QLatin1String("Zoom"), bZoom = b == QLatin1String("Zoom");
  return aZoom == bZoom;
}
}  // namespace

bool OnvifPtzController::queueRequest(std::deque<Request>& pending, Request request) {
  if (request.stop) {
    std::erase_if(pending, [&](const Request& r) { return !r.stop && sameMotor(r.axis, request.axis); });
  } else {
    const bool alreadyWaiting = std::any_of(pending.begin(), pending.end(), [&](const Request& r) {
      return !r.stop && r.axis == request.axis && r.opposite == request.opposite &&
             r.speed == request.speed && r.durationMs == request.durationMs;
    });
    if (alreadyWaiting) return false;
  }
  if (pending.size() >= kMaxPending) {
    auto oldestMove = std::find_if(pending.begin(), pending.end(), [](const Request& r) { return !r.stop; });
    if (oldestMove != pending.end())
      pending.erase(oldestMove);
    else if (!request.stop)
      return false;
    else
      pending.pop_front();
  }
  pending.push_back(std::move(request));
  return true;
}

void OnvifPtzController::enqueue(Request request) {
  {
    std::lock_guard lock(mutex_);
    if (quit_) return;
    if (!queueRequest(pending_, std::move(request))) return;
  }
  wake_.notify_one();
}

void OnvifPtzController::run() {
  OnvifSoapClient client(userName_, password_, [this] { return abort_.load(); }, limits_);
  for (;;) {
    Request request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !pending_.empty(); });
      if (quit_) return;
      request = std::move(pending_.front());
      pending_.pop_front();
    }
    QString error;
    if (ensureTarget()) {
      PtzAxis axis = PtzAxis::Pan;
      ptzAxisFromName(request.axis, &axis);
      QString url, token;
      {
        std::lock_guard lock(mutex_);
        url = ptzUrl_;
        token = profileToken_;
        client.setClockOffsetMs(clockOffsetMs_);
      }
      if (!url.isEmpty()) {
        const OnvifCallResult r =
            request.stop
                ? client.call(url, onvif_action::Stop,
                              [&](const UsernameToken* t) { return envelopeStop(token, axis, t); })
                : client.call(url, onvif_action::ContinuousMove, [&](const UsernameToken* t) {
                    return envelopeContinuousMove(token, axis, request.opposite, request.speed,
                                                  request.durationMs, t);
                  });
        if (!r.ok) error = r.error;
      }
    } else {
      error = QStringLiteral("ONVIF PTZ: the camera could not be reached");
    }
    std::function<void(const QString&)> handler;
    {
      std::lock_guard lock(mutex_);
      handler = resultHandler_;
    }
    if (handler) handler(error);
  }
}

bool OnvifPtzController::ensureTarget() {
  {
    std::lock_guard lock(mutex_);
    if (targetKnown_) return true;
  }
  const OnvifStreamInfo info =
      resolveOnvifStream(device_, userName_, password_, [this] { return abort_.load(); }, limits_);
  // A failed look-up is tried again with the next request; a camera that answered without a
  // PTZ service is remembered as having none.
  if (!info.ok()) return false;
  setPtzTarget(info.ptzServiceUrl, info.profileToken, info.clockOffsetMs);
  return true;
}

}  // namespace qv
