/*
 * Every 30 minutes asks WebRouting to add its mapping again, unless the program is closing.
 */
#include "program/routing/MappingRenewal.h"

#include "camera/runtime/CameraTimer.h"
#include "program/routing/WebRouting.h"

namespace qv {

MappingRenewal::MappingRenewal(TimerScheduler& timers, WebRouting& routing,
                               std::function<bool()> closing)
    : m_routing(routing),
      m_closing(std::move(closing)),
      m_timer(timers.makeTicker([this] { tick(); })) {}

MappingRenewal::~MappingRenewal() { stop(); }

void MappingRenewal::start() { m_timer->start(kInterval_ms); }

void MappingRenewal::stop() { m_timer->stop(); }

void MappingRenewal::tick() {
  // An empty closing function counts as not closing.
  if (m_closing && m_closing()) return;
  m_routing.renewMappingIfMade();
}

}  // namespace qv
