#pragma once
// The web routing routine and its program-wide state: is the machine online, what is its public
// address, can the web port be reached from outside, and if not, ask the router by UPnP to
// forward it. The same routine serves the wizard window and the silent background runs.
//
// Threads: one worker thread owned by this object runs every routine, so the GUI thread never
// waits on the network. State, signals and the web server belong to the GUI thread; the worker
// hands its steps back by queued calls and waits for the server start without blocking the GUI.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace qv {

// The outside calls of one run. Each is called on the worker thread and must give up soon after
// `cancel` becomes true (the program is ending).
struct WebRoutingCalls {
  std::function<QString()> localAddress;
  // The public address as the what-is-my-IP service answers it; empty on any failure.
  std::function<QString(const std::atomic<bool>& cancel)> externalAddress;
  // The publisher's site answers at all.
  std::function<bool(const std::atomic<bool>& cancel)> internetCheck;
  // GET <scheme>://<address>:<port>/test answers with `expectedBody` (trimmed).
  std::function<bool(const QString& scheme, const QString& address, int port,
                     const QString& expectedBody, const std::atomic<bool>& cancel)>
      visibilityTest;
  // Adds the mapping, or adds it again to renew its lease.
  std::function<bool(int port, const QString& localAddress)> addPortMapping;
  std::function<void(int port)> removePortMapping;

  // libcurl and miniupnpc against the service addresses of the branding values (which the
  // environment may override); `igdDescriptionUrl` empty = search the network for the router.
  static WebRoutingCalls real(const QString& igdDescriptionUrl = {});
};

// The web server as the routine uses it; called on the GUI thread only.
struct RoutingServerControl {
  std::function<bool()> running;
  std::function<bool(int port)> start;  // false when the port cannot be bound
  std::function<void()> stop;
  std::function<QString()> urlScheme;   // "http" or "https"
};

// The program-wide settings the routine reads and the port change writes; GUI thread only.
struct WebRoutingSettings {
  std::function<int()> port;
  std::function<bool()> allowAccessFromWeb;
  std::function<void(int port)> storePort;  // sets WebAccess_Port and writes settings.dat
  std::function<QString()> applicationTitle;
};

class WebRouting : public QObject {
  Q_OBJECT
public:
  enum State { NotConfigured = 0, Configured = 1, NoInternet = 2, UpnpDisabled = 3, NotVisible = 4 };
  // How a run ended, beyond the state: the window shows "Aborted." for it.
  static constexpr int kAborted = -1;

  WebRouting(WebRoutingSettings settings, RoutingServerControl server, WebRoutingCalls calls,
             QObject* parent = nullptr);
  ~WebRouting() override;  // cancels a run and joins the worker

  // The routine's pauses between steps while the window shows it (1000 ms); tests shorten them.
  void setStepWait_ms(int ms) { m_stepWait_ms = ms; }
  // How long the worker waits for the GUI thread to start the server before it goes on.
  void setServerStartTimeout_ms(int ms) { m_serverStartTimeout_ms = ms; }

  int state() const;
  QString localAddress() const;
  QString externalAddress() const;
  bool portMappingMade() const;
  bool busy() const;
  // The address a successful run shows: <scheme>://<external>:<port>.
  QString externalSiteUrl() const;
  // The help page the window's link opens in a failure state; empty in other states.
  static QString helpPageFor(int state);

  void refreshAddresses();        // off the GUI thread; addressesChanged() when done
  bool run(bool showing);         // starts a run on the worker; false when one is running
  void abort();                   // atomic flag, honoured at the routine's two points
  // "Change..." step 2 and 3: removes the old mapping when made, stores the port at once,
  // restarts the server on it if it was running, runs the wizard again when Internet access
  // is ticked. Returns false (and the caller tells the user) when the server cannot start on
  // the new port; the port stays saved.
  bool changePort(int newPort, bool internetTicked);
  // Removes the mapping this run made (Internet access switched off, shutdown).
  void removeMappingIfMade();
  // Adds the mapping this run made again, so that its lease does not run out while we run.
  void renewMappingIfMade();

  // What "runs the wizard again" after a port change does: the GUI opens the wizard window.
  // Without one, the port change starts a background run.
  void setWizardLauncher(std::function<void()> launch) { m_launchWizard = std::move(launch); }

  // The background runs' counter (at most six per program run).
  int backgroundRuns() const { return m_backgroundRuns; }
  void countBackgroundRun() { ++m_backgroundRuns; }

signals:
  void step(const QString& text, int progress);
  // The result of a showing run: the red or green text and the link label's text.
  void result(const QString& text, bool good, const QString& linkText);
  void finished(int state);       // also after Aborted (then kAborted)
  void stateChanged(int state);
  void addressesChanged();

private:
  struct Worker;
  int routineOnWorker(bool showing, int port, const QString& title, const QString& scheme);
  void setState(int state);
  bool startServerFromWorker(int port);
  void waitStep();
  void post(std::function<void()> onGui);

  WebRoutingSettings m_settings;
  RoutingServerControl m_server;
  WebRoutingCalls m_calls;
  std::unique_ptr<Worker> m_worker;
  std::atomic<int> m_state{NotConfigured};
  std::atomic<bool> m_busy{false};
  std::atomic<bool> m_aborted{false};
  std::atomic<bool> m_cancel{false};
  std::atomic<bool> m_portMappingMade{false};
  std::atomic<int> m_mappedPort{0};
  QString m_mappedLocalAddress;  // worker thread only
  std::function<void()> m_launchWizard;
  int m_backgroundRuns = 0;
  int m_stepWait_ms = 1000;
  int m_serverStartTimeout_ms = 10000;
  mutable std::mutex m_addressMutex;
  QString m_localAddress;     // under m_addressMutex
  QString m_externalAddress;  // under m_addressMutex
};

QString routingStatusText(int state);   // "Status: ..." texts
bool routingStatusIsGood(int state);    // green only for Configured

}  // namespace qv
