#pragma once
// The background routing checks after start-up: first after 5000 ms, then every 30000 ms, at
// most six runs, each only while Internet access is allowed, the program is not closing and no
// run is going on; they stop for good after the first success.
#include <functional>
#include <memory>

namespace qv {

class TimerScheduler;
class TimerTicker;
class WebRouting;

class BackgroundRoutingChecks {
public:
  static constexpr int kFirstInterval_ms = 5000;
  static constexpr int kInterval_ms = 30000;
  static constexpr int kMaxRuns = 6;

  BackgroundRoutingChecks(TimerScheduler& timers, WebRouting& routing,
                          std::function<bool()> allowAccessFromWeb, std::function<bool()> closing);
  ~BackgroundRoutingChecks();

  void start();  // the first check in 5000 ms
  void stop();
  bool active() const { return m_active; }
  // What a tick does.
  void tick();

private:
  WebRouting& m_routing;
  std::function<bool()> m_allowed;
  std::function<bool()> m_closing;
  std::unique_ptr<TimerTicker> m_timer;
  bool m_active = false;
};

}  // namespace qv
