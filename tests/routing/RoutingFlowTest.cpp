// The routing routine end to end on loopback: real HTTP requests to a what-is-my-IP service and
// the publisher's test page (both pointed here through the environment), real UPnP calls to the
// fake gateway, and the visibility test against a /test route that answers or not.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <iostream>

#include "FixtureServers.h"
#include "RoutingHarness.h"
#include "SimulatedTimers.h"
#include "program/routing/MappingRenewal.h"

using qv::WebRouting;
using qvtest::RoutingHarness;

namespace {

class OutsideWorld : public qvtest::FixtureProcess {
public:
  bool start(const QStringList& args = {}) {
    return FixtureProcess::start(QStringLiteral("routing/whatismyip.py"), args);
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  int hits(const QString& path) const {
    return QJsonDocument::fromJson(qvtest::httpGet(url(QStringLiteral("/hits"))))
        .object()[path]
        .toInt();
  }
};

class FakeGateway : public qvtest::FixtureProcess {
public:
  bool start(const QStringList& args = {}) {
    return FixtureProcess::start(QStringLiteral("onvif/fake_igd.py"), args);
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  // "AddPortMapping 8099", "DeletePortMapping 8099", in order; with `lease`, an addition
  // also names its lease: "AddPortMapping 8099 3600".
  QStringList actions(bool lease = false) const {
    QStringList out;
    for (const QJsonValue& v :
         QJsonDocument::fromJson(qvtest::httpGet(url(QStringLiteral("/records")))).array()) {
      if (v[QStringLiteral("path")].toString() != QLatin1String("/ctl/IPConn")) continue;
      const QString action = v[QStringLiteral("action")].toString();
      QString line =
          action + u' ' + v[QStringLiteral("args")][QStringLiteral("NewExternalPort")].toString();
      if (lease && action == QLatin1String("AddPortMapping"))
        line += u' ' + v[QStringLiteral("args")][QStringLiteral("NewLeaseDuration")].toString();
      out << line;
    }
    return out;
  }
};

// Points the service addresses at the fixture for one test.
class ServiceAddresses {
public:
  ServiceAddresses(const QString& whatIsMyIp, const QString& internetCheck) {
    qputenv("QV_WHATISMYIP_URL", whatIsMyIp.toUtf8());
    qputenv("QV_INTERNET_CHECK_URL", internetCheck.toUtf8());
  }
  ~ServiceAddresses() {
    qunsetenv("QV_WHATISMYIP_URL");
    qunsetenv("QV_INTERNET_CHECK_URL");
  }
};

qv::WebRoutingCalls callsWithLocal(const FakeGateway& gateway, const QString& local) {
  qv::WebRoutingCalls calls = qv::WebRoutingCalls::real(gateway.url(QStringLiteral("/rootDesc.xml")));
  calls.localAddress = [local] { return local; };
  return calls;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < timeoutMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

}  // namespace

TEST(RoutingFlow, EachOutcomeWithItsTextsLinksAndRouterActions) {
  struct Case {
    const char* name;
    QString local;
    QStringList worldArgs;
    bool badServiceAddress;  // nothing listens at the what-is-my-IP address
    bool gatewayRefuses;
    bool showing;
    int state;
    QString resultContains;  // the window's text, or the log line of a background run
    QString link;            // "%site" = the address of the site
    QStringList routerActions;
    bool mappingMade;
    int visibilityRequests;
  };
  const QString lan = QStringLiteral("192.168.1.20");
  const Case cases[] = {
      {"same local and public address: no test, no mapping", QStringLiteral("127.0.0.1"), {},
       false, false, true, WebRouting::Configured,
       QStringLiteral("you will need it to connect Quorvex remotely."), QStringLiteral("%site"),
       {}, false, 0},
      {"visible at once: no mapping", lan, {QStringLiteral("--visible")}, false, false, true,
       WebRouting::Configured, QStringLiteral("Congratulations!"), QStringLiteral("%site"), {},
       false, 1},
      {"router refuses: manual forwarding text", lan, {}, false, true, true,
       WebRouting::UpnpDisabled,
       QStringLiteral("add TCP/IP port forwarding from public port %port to 192.168.1.20 port "
                      "%port or enable uPNP"),
       QStringLiteral("Learn how to apply port forwarding"), {QStringLiteral("AddPortMapping %port")},
       false, 1},
      {"router refuses, background run logs it", lan, {}, false, true, false,
       WebRouting::UpnpDisabled,
       QStringLiteral("Web access configuration failed: Router uPNP disabled."), QString(),
       {QStringLiteral("AddPortMapping %port")}, false, 1},
      {"mapped but not reachable", lan, {}, false, false, true, WebRouting::NotVisible,
       QStringLiteral("Ports are forwarded correctly but are NOT visible on the Internet."),
       QStringLiteral("Learn how to correct this"), {QStringLiteral("AddPortMapping %port")},
       true, 2},
      {"local address unknown: only a passed test is a success", QString(), {}, false, false,
       true, WebRouting::UpnpDisabled,
       QStringLiteral("from public port %port to  port %port"),
       QStringLiteral("Learn how to apply port forwarding"), {}, false, 1},
      {"loopback only: the router is not asked and nothing counts as mapped",
       QStringLiteral("127.0.0.1"), {QStringLiteral("--ip"), QStringLiteral("127.0.0.2")}, false,
       false, true, WebRouting::NotVisible, QStringLiteral("NOT visible on the Internet"),
       QStringLiteral("Learn how to correct this"), {}, false, 0},
      {"what-is-my-IP answers a page, not an address", lan,
       {QStringLiteral("--mode"), QStringLiteral("wrong-body")}, false, false, true,
       WebRouting::NoInternet, QStringLiteral("Wizard was unable to connect to websites"),
       QStringLiteral("Learn how to resolve Internet connection problems"), {}, false, 0},
      {"what-is-my-IP fails", lan, {QStringLiteral("--mode"), QStringLiteral("error")}, false,
       false, false, WebRouting::NoInternet,
       QStringLiteral("Web access configuration failed: No Internet access."), QString(), {},
       false, 0},
      {"what-is-my-IP refuses the connection", lan, {}, true, false, true,
       WebRouting::NoInternet, QStringLiteral("Please check your basic Internet connection"),
       QStringLiteral("Learn how to resolve Internet connection problems"), {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutsideWorld world;
    ASSERT_TRUE(world.start(c.worldArgs)) << world.errorText().toStdString();
    FakeGateway gateway;
    ASSERT_TRUE(gateway.start(c.gatewayRefuses ? QStringList{QStringLiteral("--refuse")}
                                               : QStringList{}));
    ServiceAddresses env(c.badServiceAddress ? QStringLiteral("http://127.0.0.1:1/myip")
                                             : world.url(QStringLiteral("/myip")),
                         world.url(QStringLiteral("/go/licenses/test.htm")));
    RoutingHarness h(callsWithLocal(gateway, c.local));
    // The web port is where the outside world's /test route listens.
    h.port = world.port();
    const QString port = QString::number(h.port);
    const QString site = QStringLiteral("http://127.0.0.1:") + port;

    ASSERT_TRUE(h.routing->run(c.showing));
    EXPECT_FALSE(h.routing->run(c.showing)) << "a second run while one is going";
    ASSERT_TRUE(h.waitFinished());

    EXPECT_EQ(h.routing->state(), c.state);
    EXPECT_EQ(h.record.finished, QList<int>{c.state});
    EXPECT_EQ(h.record.states, QList<int>{c.state});
    EXPECT_FALSE(h.routing->busy());
    EXPECT_EQ(h.routing->portMappingMade(), c.mappingMade);
    QString expectedText = c.resultContains;
    expectedText.replace(QStringLiteral("%port"), port);
    if (c.showing) {
      EXPECT_TRUE(h.record.resultText.contains(expectedText)) << h.record.resultText.toStdString();
      EXPECT_EQ(h.record.resultGood, c.state == WebRouting::Configured);
      EXPECT_EQ(h.record.linkText, c.link == QLatin1String("%site") ? site : c.link);
      EXPECT_EQ(h.record.steps.value(0),
                QStringLiteral("Current step:\nChecking Internet connection..."));
      EXPECT_TRUE(h.logLines().isEmpty()) << h.logLines().join('\n').toStdString();
    } else {
      EXPECT_TRUE(h.record.steps.isEmpty());
      EXPECT_TRUE(h.record.resultText.isEmpty());
      EXPECT_EQ(h.logLines(), QStringList{expectedText});
    }
    QStringList actions = c.routerActions;
    actions.replaceInStrings(QStringLiteral("%port"), port);
    EXPECT_EQ(gateway.actions(), actions);
    EXPECT_EQ(world.hits(QStringLiteral("/test")), c.visibilityRequests);
    if (c.state != WebRouting::NoInternet) {
      EXPECT_EQ(h.routing->externalAddress(), c.worldArgs.value(0) == QLatin1String("--ip")
                                                  ? c.worldArgs.value(1)
                                                  : QStringLiteral("127.0.0.1"));
      // The server is started on the GUI thread before the port is tested.
      EXPECT_EQ(h.server.calls, QStringList{QStringLiteral("start ") + port});
      EXPECT_FALSE(h.server.calledOffGuiThread);
    } else {
      EXPECT_TRUE(h.routing->externalAddress().isEmpty());
      EXPECT_TRUE(h.server.calls.isEmpty());
    }
    EXPECT_EQ(qv::routingStatusIsGood(h.routing->state()), c.state == WebRouting::Configured);
  }
}

TEST(RoutingFlow, SuccessInTheBackgroundLogsTheAddressAsALink) {
  OutsideWorld world;
  ASSERT_TRUE(world.start({QStringLiteral("--visible")}));
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  ServiceAddresses env(world.url(QStringLiteral("/myip")),
                       world.url(QStringLiteral("/go/licenses/test.htm")));
  RoutingHarness h(callsWithLocal(gateway, QStringLiteral("192.168.1.20")));
  h.port = world.port();
  QStringList links;
  qv::setLogSink([&links](const QString& text, const QString& link) { links << text + u'|' + link; });
  ASSERT_TRUE(h.routing->run(false));
  ASSERT_TRUE(h.waitFinished());
  EXPECT_EQ(links, QStringList{QStringLiteral("Web access configured successfully: |http://127.0.0.1:") +
                               QString::number(h.port)});
  EXPECT_EQ(qv::routingStatusText(h.routing->state()),
            QStringLiteral("Status: Network configured correctly"));
}

TEST(RoutingFlow, AbortDuringTheFirstVisibilityStepEndsAfterTheCurrentWait) {
  OutsideWorld world;
  ASSERT_TRUE(world.start());
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  ServiceAddresses env(world.url(QStringLiteral("/myip")),
                       world.url(QStringLiteral("/go/licenses/test.htm")));
  RoutingHarness h(callsWithLocal(gateway, QStringLiteral("192.168.1.20")), 100);
  h.port = world.port();
  const QMetaObject::Connection pressAbort =
      QObject::connect(h.routing.get(), &WebRouting::step, [&](const QString&, int progress) {
        if (progress == 20) h.routing->abort();
      });
  ASSERT_TRUE(h.routing->run(true));
  ASSERT_TRUE(h.waitFinished());
  EXPECT_EQ(h.record.finished, QList<int>{WebRouting::kAborted});
  EXPECT_EQ(h.record.resultText, QStringLiteral("Aborted."));
  EXPECT_FALSE(h.record.resultGood);
  EXPECT_TRUE(h.record.linkText.isEmpty());
  // Abort is looked at only after the port forwarding step, so the run went that far.
  EXPECT_EQ(h.record.progress, (QList<int>{0, 20, 40}));
  EXPECT_EQ(gateway.actions(), QStringList{QStringLiteral("AddPortMapping ") + QString::number(h.port)});
  EXPECT_EQ(world.hits(QStringLiteral("/test")), 1);
  EXPECT_EQ(h.routing->state(), WebRouting::NotConfigured);
  EXPECT_FALSE(h.routing->busy());
  // A new run after the abort goes to its end.
  QObject::disconnect(pressAbort);
  h.record = {};
  ASSERT_TRUE(h.routing->run(true));
  ASSERT_TRUE(h.waitFinished());
  EXPECT_EQ(h.record.finished, QList<int>{WebRouting::NotVisible});
}

TEST(RoutingFlow, PortChangeRemovesTheOldMappingMovesTheServerAndRunsTheWizardAgain) {
  OutsideWorld world;
  ASSERT_TRUE(world.start());
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  ServiceAddresses env(world.url(QStringLiteral("/myip")),
                       world.url(QStringLiteral("/go/licenses/test.htm")));
  qv::WebRoutingCalls calls = callsWithLocal(gateway, QStringLiteral("192.168.1.20"));
  // Nothing of ours listens on 8099/8100 here: the port is never reachable from "outside".
  calls.visibilityTest = [](const QString&, const QString&, int, const QString&,
                            const std::atomic<bool>&) { return false; };
  RoutingHarness h(calls);
  ASSERT_TRUE(h.routing->run(false));
  ASSERT_TRUE(h.waitFinished());
  ASSERT_TRUE(h.routing->portMappingMade());
  ASSERT_TRUE(h.server.running);
  h.server.calls.clear();

  int launched = 0;
  h.routing->setWizardLauncher([&] {
    ++launched;
    h.routing->run(true);
  });
  EXPECT_TRUE(h.routing->changePort(8100, true));
  EXPECT_EQ(h.storedPorts, QList<int>{8100});
  EXPECT_EQ(h.server.calls, (QStringList{QStringLiteral("stop"), QStringLiteral("start 8100")}));
  EXPECT_EQ(launched, 1);
  ASSERT_TRUE(h.waitFinished(2));
  EXPECT_EQ(gateway.actions(),
            (QStringList{QStringLiteral("AddPortMapping 8099"), QStringLiteral("DeletePortMapping 8099"),
                         QStringLiteral("AddPortMapping 8100")}));
  EXPECT_TRUE(h.routing->portMappingMade());

  // Same port again: nothing happens. Internet access off: no wizard.
  EXPECT_TRUE(h.routing->changePort(8100, true));
  EXPECT_EQ(launched, 1);

  // The server cannot take the new port: the caller hears of it, the port stays saved, and the
  // mapping of 8100 is still taken back.
  h.server.refusedPorts = {8101};
  EXPECT_FALSE(h.routing->changePort(8101, false));
  EXPECT_EQ(h.storedPorts, (QList<int>{8100, 8101}));
  EXPECT_EQ(h.port, 8101);
  EXPECT_FALSE(h.server.running);
  EXPECT_EQ(launched, 1);
  EXPECT_TRUE(waitFor([&] { return gateway.actions().size() == 4; }));
  EXPECT_EQ(gateway.actions().value(3), QStringLiteral("DeletePortMapping 8100"));
  EXPECT_FALSE(h.routing->portMappingMade());
  EXPECT_FALSE(h.routing->changePort(0, false));
  EXPECT_FALSE(h.routing->changePort(65536, false));
  EXPECT_EQ(h.port, 8101);
}

TEST(RoutingFlow, MappingMadeThisRunIsRemovedWhenAccessIsSwitchedOffAndAtTheEnd) {
  OutsideWorld world;
  ASSERT_TRUE(world.start());
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  ServiceAddresses env(world.url(QStringLiteral("/myip")),
                       world.url(QStringLiteral("/go/licenses/test.htm")));
  {
    RoutingHarness h(callsWithLocal(gateway, QStringLiteral("192.168.1.20")));
    h.port = world.port();
    // Nothing mapped yet: nothing to remove.
    h.routing->removeMappingIfMade();
    ASSERT_TRUE(h.routing->run(false));
    // Asked while the run is still going: the removal waits for the run's mapping.
    h.routing->removeMappingIfMade();
    ASSERT_TRUE(h.waitFinished());
    EXPECT_TRUE(waitFor([&] { return gateway.actions().size() == 2; }));
    EXPECT_FALSE(h.routing->portMappingMade());
    // A second run maps again; the program's end takes it back without being asked.
    ASSERT_TRUE(h.routing->run(false));
    ASSERT_TRUE(h.waitFinished(2));
    ASSERT_TRUE(h.routing->portMappingMade());
    h.routing->removeMappingIfMade();
  }
  const QString p = QString::number(world.port());
  EXPECT_EQ(gateway.actions(),
            (QStringList{QStringLiteral("AddPortMapping ") + p, QStringLiteral("DeletePortMapping ") + p,
                         QStringLiteral("AddPortMapping ") + p, QStringLiteral("DeletePortMapping ") + p}));
}

TEST(RoutingFlow, GuiThreadKeepsTurningWhileTheAddressServiceStallsAndTheEndCancelsIt) {
  OutsideWorld world;
  ASSERT_TRUE(world.start({QStringLiteral("--mode"), QStringLiteral("stall"),
                           QStringLiteral("--stall-ms"), QStringLiteral("1500")}));
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  ServiceAddresses env(world.url(QStringLiteral("/myip")),
                       world.url(QStringLiteral("/go/licenses/test.htm")));
  auto h = std::make_unique<RoutingHarness>(callsWithLocal(gateway, QStringLiteral("127.0.0.1")), 200);
  h->port = world.port();

  qint64 longest = 0;
  QElapsedTimer sinceLast;
  QTimer meter;
  meter.setInterval(10);
  QObject::connect(&meter, &QTimer::timeout, [&] { longest = std::max(longest, sinceLast.restart()); });
  sinceLast.start();
  meter.start();
  ASSERT_TRUE(h->routing->run(true));
  ASSERT_TRUE(h->waitFinished());
  meter.stop();
  std::cout << "longest GUI-thread block during a routing run with a stalled service: " << longest
            << " ms" << std::endl;
  RecordProperty("longest_gui_block_ms", int(longest));
  EXPECT_EQ(h->record.finished, QList<int>{WebRouting::Configured});
  EXPECT_LT(longest, 200);

  // The program ends while the service stalls for far longer than its time-out: the end does
  // not wait the request out.
  ASSERT_TRUE(world.start({QStringLiteral("--mode"), QStringLiteral("stall")}));
  ServiceAddresses env2(world.url(QStringLiteral("/myip")),
                        world.url(QStringLiteral("/go/licenses/test.htm")));
  ASSERT_TRUE(h->routing->run(false));
  ASSERT_TRUE(waitFor([&] { return world.hits(QStringLiteral("/myip")) == 1; }));
  QElapsedTimer ending;
  ending.start();
  h.reset();
  EXPECT_LT(ending.elapsed(), 9000) << "the 10 s request was waited out instead of cancelled";
}

TEST(RoutingFlow, TheMappingIsLeasedForAnHourAndRenewedEveryHalfHourUntilItIsRemoved) {
  struct Case {
    const char* name;
    QStringList gatewayArgs;
    QString firstAdd;    // the run's SOAP additions, leases included
    QString renewal;     // each renewal's
    int permanentNotes;  // log lines about a router without leases
  };
  const Case cases[] = {
      {"router with leases",
       {},
       QStringLiteral("AddPortMapping %1 3600"),
       QStringLiteral("AddPortMapping %1 3600"),
       0},
      {"router with permanent mappings only",
       {QStringLiteral("--permanent-only")},
       QStringLiteral("AddPortMapping %1 3600|AddPortMapping %1 0"),
       QStringLiteral("AddPortMapping %1 0"),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutsideWorld world;
    ASSERT_TRUE(world.start());
    FakeGateway gateway;
    ASSERT_TRUE(gateway.start(c.gatewayArgs));
    ServiceAddresses env(world.url(QStringLiteral("/myip")),
                         world.url(QStringLiteral("/go/licenses/test.htm")));
    RoutingHarness h(callsWithLocal(gateway, QStringLiteral("192.168.1.20")));
    h.port = world.port();
    const QString p = QString::number(h.port);
    qv::ManualClock clock;
    qvtest::SimulatedTimers timers(clock);
    qv::MappingRenewal renewal(timers, *h.routing, [] { return false; });
    renewal.start();
    // The worker runs router calls in order: once an address refresh has answered, every call
    // asked for before it is done.
    auto drain = [&] {
      QSignalSpy refreshed(h.routing.get(), &WebRouting::addressesChanged);
      h.routing->refreshAddresses();
      return refreshed.wait(20000);
    };

    // Nothing mapped yet: a renewal asks the router nothing.
    timers.advanceMSecs(qv::MappingRenewal::kInterval_ms);
    ASSERT_TRUE(drain());
    EXPECT_TRUE(gateway.actions().isEmpty());

    ASSERT_TRUE(h.routing->run(false));
    ASSERT_TRUE(h.waitFinished());
    ASSERT_TRUE(h.routing->portMappingMade());
    QStringList expected = c.firstAdd.arg(p).split(u'|');
    EXPECT_EQ(gateway.actions(true), expected);

    timers.advanceMSecs(qv::MappingRenewal::kInterval_ms - 1);
    timers.advanceMSecs(1);
    ASSERT_TRUE(drain());
    expected << c.renewal.arg(p);
    EXPECT_EQ(gateway.actions(true), expected);
    timers.advanceMSecs(qv::MappingRenewal::kInterval_ms);
    ASSERT_TRUE(drain());
    expected << c.renewal.arg(p);
    EXPECT_EQ(gateway.actions(true), expected);

    // Removed: nothing left to renew.
    h.routing->removeMappingIfMade();
    timers.advanceMSecs(2 * qv::MappingRenewal::kInterval_ms);
    ASSERT_TRUE(drain());
    expected << QStringLiteral("DeletePortMapping ") + p;
    EXPECT_EQ(gateway.actions(true), expected);

    const QStringList notes =
        h.logLines().filter(QStringLiteral("accepts only permanent port forwarding"));
    EXPECT_EQ(notes.size(), c.permanentNotes) << h.logLines().join(u'\n').toStdString();
    if (c.permanentNotes) {
      EXPECT_EQ(notes.value(0),
                QStringLiteral("The router accepts only permanent port forwarding: if the program "
                               "ends unexpectedly, port %1 stays open on the router.")
                    .arg(p));
    }
  }
}
