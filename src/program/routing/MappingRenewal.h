#pragma once
// Keeps the router's port mapping alive while the program runs. The mapping is made with a lease
// of one hour, so that a program that crashed does not leave the port open on the router for
// good; every 30 minutes the mapping made in this run is added again, well before the lease ends.
#include <functional>
#include <memory>

namespace qv {

class TimerScheduler;
class TimerTicker;
class WebRouting;

class MappingRenewal {
public:
  static constexpr int kInterval_ms = 30 * 60 * 1000;

  MappingRenewal(TimerScheduler& timers, WebRouting& routing, std::function<bool()> closing);
  ~MappingRenewal();
  MappingRenewal(const MappingRenewal&) = delete;
  MappingRenewal& operator=(const MappingRenewal&) = delete;

  void start();
  void stop();
  void tick();  // what a tick does

private:
  WebRouting& m_routing;
  std::function<bool()> m_closing;
  std::unique_ptr<TimerTicker> m_timer;
};

}  // namespace qv
