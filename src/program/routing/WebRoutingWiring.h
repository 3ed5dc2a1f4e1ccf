#pragma once
// The web routing as a program service, made once in main and installed into the program core
// after the web access wiring. At start it arms the background timer (5000 ms, then 30000 ms, at
// most six runs, only while Internet access is allowed); at shutdown it stops the timer, ends a
// run and removes the port mapping this program run made.
// Declare it before the core (after WebAccessWiring): it must outlive the core's shutdown.
#include <memory>

#include "program/ProgramServices.h"

namespace qv {

class ProgramCore;
class BackgroundRoutingChecks;
class MappingRenewal;
class WebAccessService;
class WebRouting;
struct WebRoutingCalls;

class WebRoutingWiring final : public ProgramService {
public:
  // Without `calls`: the real network calls.
  explicit WebRoutingWiring(WebAccessService& web);
  WebRoutingWiring(WebAccessService& web, const WebRoutingCalls& calls);
  ~WebRoutingWiring() override;
  WebRoutingWiring(const WebRoutingWiring&) = delete;
  WebRoutingWiring& operator=(const WebRoutingWiring&) = delete;

  // addService: after the web server's service, so the server is up before the first check.
  void installInto(ProgramCore& core);

  void start(ProgramCore& program) override;
  void stop() override;

  // The routing, for the settings dialog and the wizard window; null before start().
  WebRouting* routing() { return m_routing.get(); }
  BackgroundRoutingChecks* backgroundChecks() { return m_checks.get(); }

private:
  WebAccessService& m_web;
  std::unique_ptr<WebRoutingCalls> m_calls;
  ProgramCore* m_program = nullptr;
  std::unique_ptr<WebRouting> m_routing;
  std::unique_ptr<BackgroundRoutingChecks> m_checks;  // after the routing: goes first
  std::unique_ptr<MappingRenewal> m_renewal;          // likewise
};

}  // namespace qv
