/*
 * Runs the web access routine on one worker thread: read the local and external addresses, check
 * the Internet, start the web server on the GUI thread, test whether the external port answers,
 * and otherwise ask the router for a port mapping and test again. Progress, results and state
 * changes reach the GUI thread as queued signals; the addresses sit behind their own mutex, and
 * the busy, cancel and mapping flags are atomics. Address refreshes, mapping removals and renewals
 * go through the same queue, so they keep their order with runs. The destructor sets cancel and
 * joins the worker once its queue has drained.
 */
#include "program/routing/WebRouting.h"

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>

#include "camera/runtime/RuntimeText.h"
#include "core/startup/Branding.h"
#include "platform/Log.h"
#include "platform/upnp/HttpProbe.h"
#include "platform/upnp/NetworkAddresses.h"
#include "platform/upnp/PortMapping.h"

namespace qv {

// One thread, one queue: routines, address refreshes and mapping removals run in the order they
// were asked for, so a removal of the old port always comes before a run that maps the new one.
struct WebRouting::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  // Set only by the destructor; the thread still finishes every queued job before it returns.
  bool ending = false;
  // Guarded by mutex: set by refreshAddresses, cleared by the queued refresh as it begins, so a
  // request arriving during a refresh queues another.
  bool refreshQueued = false;
  std::thread thread;

  Worker() {
    thread = std::thread([this] {
      for (;;) {
        std::function<void()> job;
        {
          std::unique_lock lock(mutex);
          // The predicate absorbs spurious wake-ups and wake-ups meant for waitStep.
          wake.wait(lock, [this] { return ending || !jobs.empty(); });
          if (jobs.empty()) return;  // ending, and everything asked for is done
          job = std::move(jobs.front());
          jobs.pop_front();
        }
        // The job runs outside the lock, so other threads can push while it runs, and waitStep
        // inside the job can take the same mutex.
        job();
      }
    });
  }
  ~Worker() {
    {
      std::lock_guard lock(mutex);
      ending = true;
    }
    // Also wakes a job waiting in waitStep, whose predicate sees the cancel flag that WebRouting's
    // destructor sets first.
    wake.notify_all();
    // Joining waits for every queued job, mapping removals included, before the members those jobs
    // use are destroyed.
    thread.join();
  }
  void push(std::function<void()> job) {
    {
      std::lock_guard lock(mutex);
      jobs.push_back(std::move(job));
    }
    wake.notify_all();
  }
};

namespace {

QString siteUrl(const QString& scheme, const QString& address, int port) {
  // An IPv6 public address needs brackets in a URL.
  const QString host = address.contains(u':') ? u'[' + address + u']' : address;
  return scheme + QStringLiteral("://") + host + u':' + QString::number(port);
}

}  // namespace

// Binds each call to the network helpers; the router options with the given description URL are
// copied into both mapping lambdas.
WebRoutingCalls WebRoutingCalls::real(const QString& igdDescriptionUrl) {
  WebRoutingCalls c;
  RouterOptions router;
  router.igdDescriptionUrl = igdDescriptionUrl;
  c.localAddress = [] { return localIPv4Address(); };
  c.externalAddress = [](const std::atomic<bool>& cancel) {
    return fetchExternalIPAddress(branding().whatIsMyIpUrl(), 10000, &cancel);
  };
  c.internetCheck = [](const std::atomic<bool>& cancel) {
    HttpProbeOptions options;
    options.cancel = &cancel;
    // Only whether the site answers counts; the page itself is not kept.
    options.maxBody = 1024 * 1024;
    return httpProbe(branding().internetCheckUrl(), options).has_value();
  };
  c.visibilityTest = [](const QString& scheme, const QString& address, int port,
                        const QString& expectedBody, const std::atomic<bool>& cancel) {
    HttpProbeOptions options;
    options.cancel = &cancel;
    options.maxBody = 4096;
    // Any certificate is accepted; only the returned body decides the test.
    options.acceptAnyCertificate = true;
    const std::optional<QByteArray> body =
        httpProbe(siteUrl(scheme, address, port) + QStringLiteral("/test"), options);
    // Both sides are trimmed, so a trailing newline does not fail the match; a failed probe gives
    // no body and fails.
    return body && QString::fromUtf8(body->trimmed()) == expectedBody.trimmed();
  };
  // Said once per program run: after the first refusal every mapping is made permanent at once.
  auto permanentOnly = std::make_shared<std::atomic<bool>>(false);
  c.addPortMapping = [router, permanentOnly](int port, const QString& local) {
    RouterOptions options = router;
    if (*permanentOnly) options.leaseSeconds = 0;
    bool permanent = false;
    const bool added = qv::addPortMapping(port, local, options, &permanent);
    // exchange returns the old value, so only the first permanent answer in a run is logged, even
    // when two mappings race.
    if (permanent && !permanentOnly->exchange(true))
      logLine(
          trFilled(QStringLiteral("The router accepts only permanent port forwarding: if the "
                                  "program ends unexpectedly, port %s stays open on the router."),
                   {QString::number(port)}));
    return added;
  };
  c.removePortMapping = [router](int port) { qv::removePortMapping(port, router); };
  return c;
}

WebRouting::WebRouting(WebRoutingSettings settings, RoutingServerControl server, WebRoutingCalls calls,
                       QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_server(std::move(server)),
      m_calls(std::move(calls)), m_worker(std::make_unique<Worker>()) {}

// A silent run is never shown, so its cancel checks are its only way to end early.
WebRouting::~WebRouting() {
  // A run in progress ends at its next step; queued mapping removals still run.
  m_cancel = true;
  // Reset while the other members still exist, because the queued jobs use them.
  m_worker.reset();
}

int WebRouting::state() const { return m_state; }

QString WebRouting::localAddress() const {
  std::lock_guard lock(m_addressMutex);
  return m_localAddress;
}

QString WebRouting::externalAddress() const {
  std::lock_guard lock(m_addressMutex);
  return m_externalAddress;
}

bool WebRouting::portMappingMade() const { return m_portMappingMade; }
bool WebRouting::busy() const { return m_busy; }

QString WebRouting::externalSiteUrl() const {
  // Without a scheme callback the URL falls back to http.
  const QString scheme = m_server.urlScheme ? m_server.urlScheme() : QStringLiteral("http");
  return siteUrl(scheme, externalAddress(), m_settings.port());
}

// Only the three failure states have a help page; any other state gives an empty string.
QString WebRouting::helpPageFor(int state) {
  switch (state) {
    case NoInternet: return branding().helpPageUrl(QStringLiteral("?nointernet.html"));
    case UpnpDisabled: return branding().helpPageUrl(QStringLiteral("?upnpfailed.html"));
    case NotVisible: return branding().helpPageUrl(QStringLiteral("?stillnotvisible.html"));
    default: return {};
  }
}

// Every signal goes through here, so its slots run on this object's thread whichever thread asked.
void WebRouting::post(std::function<void()> onGui) {
  // Dropped by Qt when this object is gone before the call is delivered.
  QMetaObject::invokeMethod(this, std::move(onGui), Qt::QueuedConnection);
}

void WebRouting::refreshAddresses() {
  {
    std::lock_guard lock(m_worker->mutex);
    if (m_worker->refreshQueued) return;  // one pending refresh answers every caller
    m_worker->refreshQueued = true;
  }
  m_worker->push([this] {
    {
      std::lock_guard lock(m_worker->mutex);
      // Cleared before the look-ups, so a refresh asked for while this one runs is queued anew and
      // reads later addresses.
      m_worker->refreshQueued = false;
    }
    const QString local = m_calls.localAddress();
    // Once cancelled the external look-up is skipped and an empty external address is stored.
    const QString external = m_cancel ? QString() : m_calls.externalAddress(m_cancel);
    {
      std::lock_guard lock(m_addressMutex);
      m_localAddress = local;
      m_externalAddress = external;
    }
    post([this] { emit addressesChanged(); });
  });
}

// Returns false without queueing anything when a run is already busy; the worker clears the flag
// when the routine ends, whatever its outcome.
bool WebRouting::run(bool showing) {
  bool expected = false;
  if (!m_busy.compare_exchange_strong(expected, true)) return false;
  // Reset for each run, so an abort asked for before this run does not carry over.
  m_aborted = false;
  // What the routine needs from the GUI side is read here, on the GUI thread.
  const int port = m_settings.port();
  const QString title = m_settings.applicationTitle ? m_settings.applicationTitle()
                                                    : branding().applicationTitle;
  const QString scheme = m_server.urlScheme ? m_server.urlScheme() : QStringLiteral("http");
  m_worker->push([this, showing, port, title, scheme] {
    int ended = NotConfigured;
    try {
      ended = routineOnWorker(showing, port, title, scheme);
    } catch (...) {
      // An exception ends the run with whatever state it had reached.
      ended = m_state;
    }
    // Cleared before finished is posted, so a slot for finished can start another run at once.
    m_busy = false;
    post([this, ended] { emit finished(ended); });
  });
  return true;
}

// Only abortedNow reads it, and only in a shown run; a silent run ignores it.
void WebRouting::abort() { m_aborted = true; }

// Pauses between shown steps for m_stepWait_ms, ending early once cancelled; zero or less skips
// the pause.
void WebRouting::waitStep() {
  if (m_stepWait_ms <= 0) return;
  std::unique_lock lock(m_worker->mutex);
  m_worker->wake.wait_for(lock, std::chrono::milliseconds(m_stepWait_ms),
                          [this] { return m_cancel.load(); });
}

// Polls the answer every 20 ms so a cancel or the deadline frees the worker; the promise is
// shared, so an answer arriving after the worker gave up still has an owner.
bool WebRouting::startServerFromWorker(int port) {
  // The server belongs to the GUI thread: ask it there and wait here, never the other way.
  auto done = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = done->get_future();
  post([this, port, done] {
    bool ok = false;
    try {
      // A running server counts as started; otherwise a start on the port is tried, and an
      // exception counts as failure.
      ok = m_server.running() || m_server.start(port);
    } catch (...) {
    }
    done->set_value(ok);
  });
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(m_serverStartTimeout_ms);
  while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
    // Gives up on cancel or after m_serverStartTimeout_ms; the caller carries on either way.
    if (m_cancel || std::chrono::steady_clock::now() > deadline) return false;
  }
  return answer.get();
}

// The state is stored at once on the worker; its signal follows on the GUI thread.
void WebRouting::setState(int state) {
  m_state = state;
  post([this, state] { emit stateChanged(state); });
}

// Each outcome sets the state and either posts a result for the wizard or logs a line when silent;
// each cancel check returns the state reached so far without a new one. Progress goes 0, 20, 40,
// 70; kAborted comes only from a shown run.
int WebRouting::routineOnWorker(bool showing, int port, const QString& title,
                                const QString& scheme) {
  // Progress and results are posted only when showing; a silent run logs only its outcome.
  auto stepTo = [&](const QString& text, int progress) {
    if (showing) post([this, text, progress] { emit step(text, progress); });
  };
  auto showResult = [&](const QString& text, bool good, const QString& link) {
    if (showing) post([this, text, good, link] { emit result(text, good, link); });
  };
  auto abortedNow = [&] {
    if (!m_aborted) return false;
    showResult(qv::tr(QStringLiteral("Aborted.")), false, QString());
    return true;
  };
  const QString visibilityStep = qv::tr(QStringLiteral("Checking the visibility of your external port on the Web..."));

  stepTo(qv::tr(QStringLiteral("Current step:")) + u'\n' +
             qv::tr(QStringLiteral("Checking Internet connection...")),
         0);

  // Stored and announced before any check, so the addresses are shown even when the Internet check
  // fails.
  const QString local = m_calls.localAddress();
  const QString external = m_cancel ? QString() : m_calls.externalAddress(m_cancel);
  {
    std::lock_guard lock(m_addressMutex);
    m_localAddress = local;
    m_externalAddress = external;
  }
  post([this] { emit addressesChanged(); });
  if (m_cancel) return m_state;

  // An empty external address counts as no Internet without trying the check page.
  if (external.isEmpty() || !m_calls.internetCheck(m_cancel)) {
    // A cancel during the check is not reported as no Internet.
    if (m_cancel) return m_state;
    setState(NoInternet);
    if (showing)
      showResult(qv::tr(QStringLiteral("Wizard was unable to connect to websites on the Web. Please "
                                   "check your basic Internet connection, then run Wizard again.")),
                 false, qv::tr(QStringLiteral("Learn how to resolve Internet connection problems")));
    else
      logLine(LogLevel::Error, qv::tr(QStringLiteral("Web access configuration failed: No Internet access.")));
    return NoInternet;
  }

  if (showing) {
    waitStep();
    if (abortedNow()) return kAborted;
  }
  stepTo(visibilityStep, 20);
  // The result is ignored: a server that did not start simply fails the visibility test below.
  startServerFromWorker(port);
  if (showing) waitStep();
  if (m_cancel) return m_state;

  auto visible = [&] {
    return !m_cancel && m_calls.visibilityTest(scheme, external, port, title, m_cancel);
  };
  const QString address = siteUrl(scheme, external, port);
  auto success = [&] {
    setState(Configured);
    if (showing)
      showResult(
          trFilled(QStringLiteral("Congratulations! Your network is configured properly now. You "
                                  "can try to access the program online using the IP address "
                                  "below. Please save this address, you will need it to connect "
                                  "%s remotely."),
                   {title}),
          true, address);
    else
      logLineWithLink(qv::tr(QStringLiteral("Web access configured successfully:")) + u' ', address);
    return int(Configured);
  };

  // A machine without a known local address cannot be reached by a forward either, so only a
  // passed test counts as success then.
  if (local == external || visible()) return success();
  if (m_cancel) return m_state;

  stepTo(qv::tr(QStringLiteral("Port forwarding...")), 40);
  if (showing) waitStep();
  if (m_cancel) return m_state;
  // A failed mapping leaves the recorded mapping as it was.
  if (!m_calls.addPortMapping(port, local)) {
    setState(UpnpDisabled);
    if (showing)
      showResult(trFilled(QStringLiteral("Router uPNP disabled. Please log into your router and "
                                         "add TCP/IP port forwarding from public port %s to %s "
                                         "port %s or enable uPNP and try again."),
                          {QString::number(port), local, QString::number(port)}),
                 false, qv::tr(QStringLiteral("Learn how to apply port forwarding")));
    else
      logLine(LogLevel::Error, qv::tr(QStringLiteral("Web access configuration failed: Router uPNP disabled.")));
    return UpnpDisabled;
  }
  // The loopback "mapping" asks the router nothing; removing it later would delete whatever
  // else forwards that port.
  if (local != QLatin1String("127.0.0.1")) {
    // Kept for renewMappingIfMade and removeMappingIfMade.
    m_mappedPort = port;
    m_mappedLocalAddress = local;
    m_portMappingMade = true;
  }

  if (showing) {
    waitStep();
    if (abortedNow()) return kAborted;
  }
  stepTo(visibilityStep, 70);
  if (showing) waitStep();
  if (m_cancel) return m_state;
  // The mapping made above stays recorded even when the port does not answer, so a later removal
  // still deletes it.
  if (!visible()) {
    if (m_cancel) return m_state;
    setState(NotVisible);
    if (showing)
      showResult(qv::tr(QStringLiteral("Ports are forwarded correctly but are NOT visible on the "
                                   "Internet. Possible cases: your router is forwarding this port "
                                   "to a camera, your router, or another device. You need to "
                                   "correct this.")),
                 false, qv::tr(QStringLiteral("Learn how to correct this")));
    else
      logLine(LogLevel::Error, qv::tr(QStringLiteral(
          "Web access configuration failed: External port is NOT visible on the Internet.")));
    return NotVisible;
  }
  return success();
}

// The flag is swapped off first, so the removal runs at most once per mapping made; a failing
// removal is dropped.
void WebRouting::removeMappingIfMade() {
  // Decided on the worker, after any run queued before it has made its mapping.
  m_worker->push([this] {
    if (!m_portMappingMade.exchange(false)) return;
    try {
      m_calls.removePortMapping(m_mappedPort);
    } catch (...) {
    }
  });
}

void WebRouting::renewMappingIfMade() {
  // On the worker, like every router call: a removal or a new run asked for before it comes first.
  m_worker->push([this] {
    // Skipped once the destructor has set the cancel flag, while removals queued before it still
    // run.
    if (!m_portMappingMade || m_cancel) return;
    try {
      // A failed renewal is tried again at the next one; the lease lasts two renewals.
      m_calls.addPortMapping(m_mappedPort, m_mappedLocalAddress);
    } catch (...) {
    }
  });
}

// Ports outside 1 to 65535 are refused and the current port counts as done. Otherwise the old
// mapping's removal is queued first, so it runs before any run that maps the new port; the server
// is restarted only when it was running, and the result is that restart's success.
bool WebRouting::changePort(int newPort, bool internetTicked) {
  if (newPort < 1 || newPort > 65535) return false;
  if (newPort == m_settings.port()) return true;
  removeMappingIfMade();
  m_settings.storePort(newPort);
  bool ok = true;
  if (m_server.running()) {
    m_server.stop();
    ok = m_server.start(newPort);
  }
  // With Internet access ticked, the wizard is launched when one is set, otherwise a silent run is
  // queued; that run is dropped when another is already busy.
  if (internetTicked) {
    if (m_launchWizard)
      m_launchWizard();
    else
      run(false);
  }
  return ok;
}

// Any other state, kAborted included, reads as not configured.
QString routingStatusText(int state) {
  switch (state) {
    case WebRouting::Configured: return qv::tr(QStringLiteral("Status: Network configured correctly"));
    case WebRouting::NoInternet: return qv::tr(QStringLiteral("Status: No Internet access"));
    case WebRouting::UpnpDisabled: return qv::tr(QStringLiteral("Status: Router uPNP is Disabled"));
    case WebRouting::NotVisible: return qv::tr(QStringLiteral("Status: External port is NOT visible"));
    default: return qv::tr(QStringLiteral("Status: Not configured yet."));
  }
}

bool routingStatusIsGood(int state) { return state == WebRouting::Configured; }

}  // namespace qv
