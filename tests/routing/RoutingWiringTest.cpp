// The routing installed into the program core: background checks only with Internet access
// allowed, and the mapping this run made taken back by the program's shutdown.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <mutex>

#include "FakeEngine.h"
#include "RoutingHarness.h"
#include "RuntimeHarness.h"
#include "SimulatedTimers.h"
#include "core/SettingsStore.h"
#include "core/startup/ErrorReport.h"
#include "program/ProgramCore.h"
#include "program/routing/WebRouting.h"
#include "program/routing/WebRoutingWiring.h"
#include "program/web/WebAccessWiring.h"

namespace {

// Collects the router calls made by the routing's worker under one mutex; seen returns a copy, so
// the test thread can read while the worker writes.
struct Router {
  std::mutex mutex;
  QStringList actions;
  int lookups = 0;
  bool visibleOnceMapped = false;
  qv::WebRoutingCalls calls() {
    qv::WebRoutingCalls c;
    c.localAddress = [] { return QStringLiteral("192.168.1.20"); };
    c.externalAddress = [this](const std::atomic<bool>&) {
      std::lock_guard lock(mutex);
      ++lookups;
      return QStringLiteral("203.0.113.5");
    };
    // The Internet check always succeeds, so each run goes on to map the port and test visibility.
    c.internetCheck = [](const std::atomic<bool>&) { return true; };
    // Unless `visibleOnceMapped`, never reachable: every run maps the port and ends "not visible".
    c.visibilityTest = [this](const QString&, const QString&, int, const QString&,
                              const std::atomic<bool>&) {
      std::lock_guard lock(mutex);
      // With visibleOnceMapped, the test stays false until the first add is recorded, so the first
      // run must map the port before it can become reachable.
      return visibleOnceMapped && !actions.isEmpty();
    };
    c.addPortMapping = [this](int port, const QString&) {
      std::lock_guard lock(mutex);
      actions << QStringLiteral("add %1").arg(port);
      // Mapping never fails, so a run that tries to map always records an add.
      return true;
    };
    c.removePortMapping = [this](int port) {
      std::lock_guard lock(mutex);
      actions << QStringLiteral("remove %1").arg(port);
    };
    return c;
  }
  QStringList seen() {
    std::lock_guard lock(mutex);
    return actions;
  }
};

// The program core with the web access and the routing installed, in simulated time.
struct ProgramWithRouting {
  QTemporaryDir tmp;
  qvtest::RecordingUi ui;
  qvtest::RecordingPrompt prompt;
  qv::ManualClock clock;
  qvtest::SimulatedTimers timers{clock};
  qv::WebAccessWiring web;
  std::unique_ptr<qv::WebRoutingWiring> routing;
  std::unique_ptr<qv::ProgramCore> core;

  // Destroys the core before the routing wiring that was installed into it, then clears the global
  // error-report prompt that start set.
  ~ProgramWithRouting() {
    core.reset();
    routing.reset();
    qv::setErrorReportPrompt(nullptr);
  }
  // Returns true only if start-up reached Ready and the wiring created a routing; a false return
  // can leave the prompt set, which the destructor clears.
  bool start(Router& router, bool allowed, int port) {
    if (!tmp.isValid()) return false;
    // The XDG paths are set before the settings are written and the core is built, so both the
    // store and the core use the temporary folder.
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    const QString dataDir = tmp.filePath(QStringLiteral("data/Quorvex"));
    QDir().mkpath(dataDir);
    qv::TGlobalSettings s;
    s.WebAccess_AllowAccessFromWeb = allowed;
    s.WebAccess_Port = port;
    if (!qv::SettingsStore(dataDir).writeSettings(s)) return false;
    qv::setErrorReportPrompt(&prompt);
    routing = std::make_unique<qv::WebRoutingWiring>(web.service(), router.calls());
    qv::ProgramParts parts;
    parts.ui = &ui;
    parts.prompt = &prompt;
    parts.clock = &clock;
    parts.timers = &timers;
    parts.makeEngine = [] { return std::make_unique<qvtest::FakeEngine>(); };
    core = std::make_unique<qv::ProgramCore>(parts);
    // The web access is installed before the routing, matching the order used in the first test.
    web.installInto(*core);
    routing->installInto(*core);
    qv::ProgramOptions options;
    options.dataFolders = {tmp.filePath(QStringLiteral("program"))};
    options.programFolder = tmp.filePath(QStringLiteral("program"));
    return core->startUp(options) == qv::ProgramCore::StartResult::Ready && routing->routing();
  }
  // Lets every router call asked for so far run: the routing's worker takes them in order.
  bool drain() {
    // Queues one more job behind every job already asked for and waits up to 20 s for its
    // addressesChanged signal, so earlier router calls have run by the time this returns.
    QSignalSpy refreshed(routing->routing(), &qv::WebRouting::addressesChanged);
    routing->routing()->refreshAddresses();
    return refreshed.wait(20000);
  }
};

}  // namespace

TEST(RoutingWiring, BackgroundChecksFollowTheSettingAndShutdownTakesTheMappingBack) {
  // Each pass builds fresh settings, timers, router and core, so nothing carries over between the
  // two settings.
  for (const bool allowed : {false, true}) {
    SCOPED_TRACE(allowed ? "Internet access allowed" : "Internet access not allowed");
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    qputenv("XDG_DATA_HOME", tmp.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", tmp.filePath(QStringLiteral("config")).toUtf8());
    const QString dataDir = tmp.filePath(QStringLiteral("data/Quorvex"));
    ASSERT_TRUE(QDir().mkpath(dataDir));
    {
      qv::TGlobalSettings s;
      s.WebAccess_AllowAccessFromWeb = allowed;
      s.WebAccess_Port = 8123;
      ASSERT_TRUE(qv::SettingsStore(dataDir).writeSettings(s));
    }
    qvtest::RecordingUi ui;
    qvtest::RecordingPrompt prompt;
    qv::setErrorReportPrompt(&prompt);
    qv::ManualClock clock;
    qvtest::SimulatedTimers timers(clock);
    Router router;
    qv::WebAccessWiring web;
    qv::WebRoutingWiring routing(web.service(), router.calls());
    qv::ProgramParts parts;
    parts.ui = &ui;
    parts.prompt = &prompt;
    parts.clock = &clock;
    parts.timers = &timers;
    parts.makeEngine = [] { return std::make_unique<qvtest::FakeEngine>(); };
    qv::ProgramCore core(parts);
    web.installInto(core);
    routing.installInto(core);
    qv::ProgramOptions options;
    options.dataFolders = {tmp.filePath(QStringLiteral("program"))};
    options.programFolder = tmp.filePath(QStringLiteral("program"));
    ASSERT_EQ(core.startUp(options), qv::ProgramCore::StartResult::Ready);
    ASSERT_NE(routing.routing(), nullptr);

    // The first background check falls due 5000 ms after start-up. At 4999 ms none has run; one
    // more millisecond starts exactly one, but only when access from the web is allowed.
    timers.advanceMSecs(4999);
    EXPECT_EQ(routing.routing()->backgroundRuns(), 0);
    timers.advanceMSecs(1);
    EXPECT_EQ(routing.routing()->backgroundRuns(), allowed ? 1 : 0);
    if (allowed) {
      QSignalSpy finished(routing.routing(), &qv::WebRouting::finished);
      // Waits in real time for the worker to finish. Because the visibility test stays false, the
      // run ends NotVisible after mapping the port.
      ASSERT_TRUE(finished.wait(20000));
      EXPECT_EQ(routing.routing()->state(), qv::WebRouting::NotVisible);
      EXPECT_TRUE(routing.routing()->portMappingMade());
    }
    // Shutdown removes exactly the mapping this run added; when access is not allowed, no router
    // call happens at all.
    core.shutdown();
    EXPECT_EQ(router.seen(), allowed ? (QStringList{QStringLiteral("add 8123"),
                                                    QStringLiteral("remove 8123")})
                                     : QStringList{});
    qv::setErrorReportPrompt(nullptr);
  }
}

TEST(RoutingWiring, TheMappingOfThisRunIsRenewedEveryHalfHourUntilShutdown) {
  Router router;
  router.visibleOnceMapped = true;  // mapped, then reachable: the background checks stop
  ProgramWithRouting p;
  ASSERT_TRUE(p.start(router, true, 8123));
  constexpr int kHalfHour = 30 * 60 * 1000;
  p.timers.advanceMSecs(5000);
  QSignalSpy finished(p.routing->routing(), &qv::WebRouting::finished);
  ASSERT_TRUE(finished.wait(20000));
  // Configured, because the port became reachable once mapped.
  ASSERT_EQ(p.routing->routing()->state(), qv::WebRouting::Configured);
  EXPECT_EQ(router.seen(), QStringList{QStringLiteral("add 8123")});

  // The first run started at 5000 ms, so advancing 1,794,999 ms reaches 1,799,999 ms in all and
  // brings no renewal. The next millisecond, 1,800,000 ms in total, brings a second add.
  p.timers.advanceMSecs(kHalfHour - 5000 - 1);
  ASSERT_TRUE(p.drain());
  EXPECT_EQ(router.seen(), QStringList{QStringLiteral("add 8123")});
  p.timers.advanceMSecs(1);
  ASSERT_TRUE(p.drain());
  EXPECT_EQ(router.seen(), (QStringList{QStringLiteral("add 8123"), QStringLiteral("add 8123")}));
  // Another half hour brings a third add. backgroundRuns stays 1 because renewals are not counted
  // as background runs, and no new check started after the port became reachable.
  p.timers.advanceMSecs(kHalfHour);
  ASSERT_TRUE(p.drain());
  EXPECT_EQ(router.seen().size(), 3);
  EXPECT_EQ(p.routing->routing()->backgroundRuns(), 1);

  // Shutdown appends the remove as the fourth entry; a further half hour adds nothing, so renewals
  // have stopped.
  p.core->shutdown();
  EXPECT_EQ(router.seen().value(3), QStringLiteral("remove 8123"));
  p.timers.advanceMSecs(kHalfHour);
  EXPECT_EQ(router.seen().size(), 4);
}
