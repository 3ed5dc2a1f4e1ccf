/*
 * Drives WebRouting's silent runs from a ticker: each tick either skips, stops the checks on
 * success, or counts one run, starts it and rearms the timer with the longer interval.
 */
#include "program/routing/BackgroundRoutingChecks.h"

#include "camera/runtime/CameraTimer.h"
#include "program/routing/WebRouting.h"

namespace qv {

BackgroundRoutingChecks::BackgroundRoutingChecks(TimerScheduler& timers, WebRouting& routing,
                                                 std::function<bool()> allowAccessFromWeb,
                                                 std::function<bool()> closing)
    : m_routing(routing), m_allowed(std::move(allowAccessFromWeb)), m_closing(std::move(closing)),
      m_timer(timers.makeTicker([this] { tick(); })) {}

BackgroundRoutingChecks::~BackgroundRoutingChecks() { stop(); }

void BackgroundRoutingChecks::start() {
  m_active = true;
  m_timer->start(kFirstInterval_ms);
}

void BackgroundRoutingChecks::stop() {
  m_active = false;
  m_timer->stop();
}

void BackgroundRoutingChecks::tick() {
  if (!m_active) return;
  // Once kMaxRuns runs are counted, every later tick returns here without starting one.
  if (!m_allowed() || m_closing() || m_routing.busy() || m_routing.backgroundRuns() >= kMaxRuns)
    return;
  // The state is the one left by the last finished run; the run started below reports only later,
  // so its success is seen at the following tick.
  if (m_routing.state() == WebRouting::Configured) {
    stop();
    return;
  }
  m_routing.countBackgroundRun();
  m_routing.run(false);
  m_timer->start(kInterval_ms);
}

}  // namespace qv
