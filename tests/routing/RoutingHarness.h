/*
 * Builds a WebRouting whose settings, web server and signals all live in test-owned objects. The
 * settings callbacks read and write the harness's own port and allowFromWeb fields, and the server
 * callbacks go to a FakeWebServer. Every signal the routing emits is appended to a RoutingRecord.
 * The global log sink is replaced for the harness's lifetime and writes under a shared mutex, so
 * logLines can be read while another thread logs. Tests construct the harness, start runs, then
 * pump the event loop with waitFinished or settle so queued work and its signals reach the record.
 */
#pragma once
// A WebRouting with its outside world under the test's control: a web server stand-in with
// failure modes, settings in memory, and a record of everything the routine said.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QThread>
#include <memory>
#include <mutex>
#include <set>

#include "platform/Log.h"
#include "program/routing/WebRouting.h"

namespace qvtest {

// The web server as the routing drives it. Refuses the ports in `refusedPorts`; notes on which
// thread it was asked.
struct FakeWebServer {
  bool running = false;
  int port = 0;
  std::set<int> refusedPorts;
  QStringList calls;
  // Set by any start or stop made off the application's main thread and never cleared, so it tells
  // whether any call in the whole test left that thread.
  bool calledOffGuiThread = false;

  // Each lambda captures this, so the FakeWebServer must outlive every RoutingServerControl made
  // from it; note is copied into start and stop.
  qv::RoutingServerControl control() {
    qv::RoutingServerControl c;
    auto note = [this](const QString& what) {
      if (QThread::currentThread() != QCoreApplication::instance()->thread())
        calledOffGuiThread = true;
      calls << what;
    };
    c.running = [this] { return running; };
    c.start = [this, note](int p) {
      note(QStringLiteral("start %1").arg(p));
      // A refused start leaves running and port as they were, so an earlier successful port stays
      // recorded.
      if (refusedPorts.count(p)) return false;
      running = true;
      port = p;
      return true;
    };
    c.stop = [this, note] {
      note(QStringLiteral("stop"));
      running = false;
    };
    c.urlScheme = [] { return QStringLiteral("http"); };
    return c;
  }
};

// Each list grows by one entry per signal, in emission order; steps and progress grow together, so
// index i of both belongs to the same step signal, while the result fields keep only the last
// result.
struct RoutingRecord {
  QStringList steps;
  QList<int> progress;
  QString resultText;
  bool resultGood = false;
  QString linkText;
  QList<int> finished;
  QList<int> states;
};

class RoutingHarness {
public:
  // The settings' port callback returns this and storePort overwrites it, so the next read sees a
  // stored port; storedPorts keeps every stored value in order.
  int port = 8099;
  bool allowFromWeb = true;
  QList<int> storedPorts;
  FakeWebServer server;
  RoutingRecord record;
  std::unique_ptr<qv::WebRouting> routing;
  // The sink lambda holds its own copies of both shared pointers, so the list and mutex live as
  // long as the installed sink does.
  std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
  std::shared_ptr<std::mutex> logMutex = std::make_shared<std::mutex>();

  explicit RoutingHarness(qv::WebRoutingCalls calls, int stepWait_ms = 0) {
    qv::WebRoutingSettings s;
    s.port = [this] { return port; };
    s.allowAccessFromWeb = [this] { return allowFromWeb; };
    s.storePort = [this](int p) {
      port = p;
      storedPorts << p;
    };
    s.applicationTitle = [] { return QStringLiteral("Quorvex"); };
    // server.control() binds the fake's lambdas to this harness's server member.
    routing = std::make_unique<qv::WebRouting>(std::move(s), server.control(), std::move(calls));
    routing->setStepWait_ms(stepWait_ms);
    QObject::connect(routing.get(), &qv::WebRouting::step, [this](const QString& t, int p) {
      record.steps << t;
      record.progress << p;
    });
    QObject::connect(routing.get(), &qv::WebRouting::result,
                     [this](const QString& t, bool good, const QString& link) {
                       record.resultText = t;
                       record.resultGood = good;
                       record.linkText = link;
                     });
    QObject::connect(routing.get(), &qv::WebRouting::finished,
                     [this](int s) { record.finished << s; });
    QObject::connect(routing.get(), &qv::WebRouting::stateChanged,
                     [this](int s) { record.states << s; });
    auto lines = log;
    auto mutex = logMutex;
    qv::setLogSink([lines, mutex](const QString& text, const QString& link) {
      std::lock_guard lock(*mutex);
      *lines << text + link;
    });
  }
  // The routing is destroyed while the record and sink it reports to still exist; only then is a
  // default-constructed LogSink installed.
  ~RoutingHarness() {
    routing.reset();
    qv::setLogSink(qv::LogSink());
  }

  QStringList logLines() const {
    // Returns a copy taken under the same lock the sink takes.
    std::lock_guard lock(*logMutex);
    return *log;
  }

  // Runs the event loop until `count` runs have finished; false on time-out.
  bool waitFinished(int count = 1, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    // Pumps in 20 ms slices; count is compared with all finished signals since construction, not
    // just those since this call.
    while (record.finished.size() < count && t.elapsed() < timeoutMs)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return record.finished.size() >= count;
  }
  // Lets the worker's queued jobs and their answers run.
  void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
};

}  // namespace qvtest
