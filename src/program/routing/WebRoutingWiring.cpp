#include "program/routing/WebRoutingWiring.h"

#include "camera/runtime/CameraTimer.h"
#include "core/GlobalSettings.h"
#include "core/MainWindowState.h"
#include "core/SettingsStore.h"
#include "core/startup/Branding.h"
#include "program/ProgramCore.h"
#include "program/routing/BackgroundRoutingChecks.h"
#include "program/routing/MappingRenewal.h"
#include "program/routing/WebRouting.h"
#include "program/web/WebAccessService.h"

namespace qv {

namespace {

// The server's scheme once it offers one; plain HTTP before that.
template <typename Service>
QString schemeOf(const Service& service) {
  if constexpr (requires { service.urlScheme(); })
    return service.urlScheme();
  else
    return QStringLiteral("http");
}

}  // namespace

WebRoutingWiring::WebRoutingWiring(WebAccessService& web)
    // QV_IGD_DESCRIPTION_URL names the router's description instead of searching the network
    // for it (tests, or a network where the search is blocked).
    : m_web(web), m_calls(std::make_unique<WebRoutingCalls>(
                      WebRoutingCalls::real(qEnvironmentVariable("QV_IGD_DESCRIPTION_URL")))) {}

WebRoutingWiring::WebRoutingWiring(WebAccessService& web, const WebRoutingCalls& calls)
    : m_web(web), m_calls(std::make_unique<WebRoutingCalls>(calls)) {}

WebRoutingWiring::~WebRoutingWiring() { stop(); }

void WebRoutingWiring::installInto(ProgramCore& core) { core.addService(this); }

void WebRoutingWiring::start(ProgramCore& program) {
  if (m_routing) return;
  m_program = &program;
  ProgramCore* core = &program;
  WebAccessService* web = &m_web;

  WebRoutingSettings settings;
  settings.port = [core] { return int(core->settings().WebAccess_Port); };
  settings.allowAccessFromWeb = [core] { return core->settings().WebAccess_AllowAccessFromWeb; };
  settings.storePort = [core](int port) {
    core->settings().WebAccess_Port = port;
    if (SettingsStore* store = core->settingsStore()) store->writeSettings(core->settings());
  };
  settings.applicationTitle = [] { return branding().applicationTitle; };

  RoutingServerControl server;
  server.running = [web] { return web->isServerActive(); };
  server.start = [web](int port) { return web->startServer(port); };
  server.stop = [web] { web->stopServer(); };
  server.urlScheme = [web] { return schemeOf(*web); };

  m_routing = std::make_unique<WebRouting>(std::move(settings), std::move(server), *m_calls);

  if (TimerScheduler* timers = program.context().timers) {
    m_checks = std::make_unique<BackgroundRoutingChecks>(
        *timers, *m_routing, [core] { return core->settings().WebAccess_AllowAccessFromWeb; },
        [core] { return bool(core->state().IsClosing); });
    if (program.settings().WebAccess_AllowAccessFromWeb) m_checks->start();
    // Renews only a mapping this run made, whichever run (background or wizard) made it.
    m_renewal = std::make_unique<MappingRenewal>(*timers, *m_routing,
                                                 [core] { return bool(core->state().IsClosing); });
    m_renewal->start();
  }
}

void WebRoutingWiring::stop() {
  m_renewal.reset();
  m_checks.reset();
  if (m_routing) {
    // Queued behind a run in progress, which the routing's end cancels.
    m_routing->removeMappingIfMade();
    m_routing.reset();
  }
  m_program = nullptr;
}

}  // namespace qv
