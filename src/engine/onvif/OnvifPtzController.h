#pragma once
// Pan, tilt and zoom of one ONVIF camera without blocking the caller: the calls only queue a
// request, and a worker thread of this object sends them in order. The camera's PTZ service and
// first profile are found on first use (or given by setPtzTarget from a stream resolution); a
// camera without PTZ makes every call a no-op. The queue is bounded: when a held key floods it,
// the oldest pending moves go first, never a stop. A move equal to one still waiting is not
// queued again, and a stop drops the waiting moves it would end, so the camera halts when the
// key is released instead of working through a backlog of auto-repeats.
#include "engine/onvif/OnvifSoapClient.h"
#include "engine/onvif/OnvifStreamResolver.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qv {

class OnvifPtzController {
public:
  OnvifPtzController(OnvifDeviceAddress device, QString userName, QString password,
                     OnvifLimits limits = {});
  ~OnvifPtzController();  // drops pending requests, aborts the one being sent, joins
  OnvifPtzController(const OnvifPtzController&) = delete;
  OnvifPtzController& operator=(const OnvifPtzController&) = delete;

  // Skips the discovery of the PTZ service (an empty URL means the camera has none).
  void setPtzTarget(const QString& ptzServiceUrl, const QString& profileToken,
                    qint64 clockOffsetMs = 0);

  // PTZType: "Pan", "Tilt" or "Zoom"; anything else is ignored.
  void ONVIFPTZStartMove(const QString& PTZType, bool OppositeDirection, double SpeedRatio,
                         int DurationMs);
  void ONVIFPTZStopMove(const QString& PTZType);

  // Called on the worker thread after each request with its error (empty on success, also
  // empty when the camera has no PTZ). For the owner's log and for tests.
  void setResultHandler(std::function<void(const QString& error)> handler);

  static constexpr std::size_t kMaxPending = 16;

  struct Request {
    bool stop = false;
    QString axis;
    bool opposite = false;
    double speed = 0;
    int durationMs = 0;
  };
  // The queue's rule, on its own for tests: adds `request` to `pending` (or not); false when it
  // was left out.
  static bool queueRequest(std::deque<Request>& pending, Request request);

private:
  void enqueue(Request request);
  void run();
  QString send(const Request& request);
  bool ensureTarget();

  const OnvifDeviceAddress device_;
  const QString userName_;
  const QString password_;
  const OnvifLimits limits_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Request> pending_;
  bool quit_ = false;
  std::function<void(const QString&)> resultHandler_;
  // Worker-side state (set by setPtzTarget under the mutex before the worker reads it).
  bool targetKnown_ = false;
  QString ptzUrl_;
  QString profileToken_;
  qint64 clockOffsetMs_ = 0;
  std::atomic<bool> abort_{false};
  std::thread worker_;
};

}  // namespace qv
