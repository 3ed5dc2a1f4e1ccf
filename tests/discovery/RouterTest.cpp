// Port mapping through miniupnpc against a fake gateway, and the machine's addresses. The
// gateway is named by its description address; the multicast router search is not used here.
#include "FixtureServers.h"
#include "platform/upnp/NetworkAddresses.h"
#include "platform/upnp/PortMapping.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace qv;

namespace {

class FakeGateway : public qvtest::FixtureProcess {
public:
  bool start(const QStringList& args = {}) {
    return FixtureProcess::start(QStringLiteral("onvif/fake_igd.py"), args);
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  RouterOptions router() const { return {url(QStringLiteral("/rootDesc.xml")), 1000}; }
  // The SOAP actions sent to the WAN IP connection service.
  QJsonArray actions() const {
    QJsonArray out;
    for (const QJsonValue& v :
         QJsonDocument::fromJson(qvtest::httpGet(url(QStringLiteral("/records")))).array())
      if (v[QStringLiteral("path")].toString() == QLatin1String("/ctl/IPConn")) out.append(v);
    return out;
  }
};

}  // namespace

TEST(Router, AddAndRemoveATcpMappingNamedQuorvex) {
  FakeGateway gateway;
  ASSERT_TRUE(gateway.start()) << gateway.errorText().toStdString();
  ASSERT_TRUE(addPortMapping(8099, QStringLiteral("192.168.1.20"), gateway.router()));
  ASSERT_TRUE(removePortMapping(8099, gateway.router()));
  const QJsonArray actions = gateway.actions();
  ASSERT_EQ(actions.size(), 2);
  const QJsonObject add = actions[0][QStringLiteral("args")].toObject();
  EXPECT_EQ(actions[0][QStringLiteral("action")].toString(), QStringLiteral("AddPortMapping"));
  EXPECT_EQ(add[QStringLiteral("NewExternalPort")].toString(), QStringLiteral("8099"));
  EXPECT_EQ(add[QStringLiteral("NewInternalPort")].toString(), QStringLiteral("8099"));
  EXPECT_EQ(add[QStringLiteral("NewProtocol")].toString(), QStringLiteral("TCP"));
  EXPECT_EQ(add[QStringLiteral("NewInternalClient")].toString(), QStringLiteral("192.168.1.20"));
  EXPECT_EQ(add[QStringLiteral("NewPortMappingDescription")].toString(), QStringLiteral("quorvex"));
  EXPECT_EQ(add[QStringLiteral("NewEnabled")].toString(), QStringLiteral("1"));
  EXPECT_EQ(add[QStringLiteral("NewLeaseDuration")].toString(), QStringLiteral("3600"));
  const QJsonObject remove = actions[1][QStringLiteral("args")].toObject();
  EXPECT_EQ(actions[1][QStringLiteral("action")].toString(), QStringLiteral("DeletePortMapping"));
  EXPECT_EQ(remove[QStringLiteral("NewExternalPort")].toString(), QStringLiteral("8099"));
  EXPECT_EQ(remove[QStringLiteral("NewProtocol")].toString(), QStringLiteral("TCP"));
}

TEST(Router, FailuresAreReportedAndLoopbackIsASilentSuccess) {
  FakeGateway refusing;
  ASSERT_TRUE(refusing.start({QStringLiteral("--refuse")}));
  EXPECT_FALSE(addPortMapping(8099, QStringLiteral("192.168.1.20"), refusing.router()));
  EXPECT_FALSE(removePortMapping(8099, refusing.router()));
  EXPECT_EQ(refusing.actions().size(), 2);

  FakeGateway gateway;
  ASSERT_TRUE(gateway.start());
  // Nothing to forward to: success without a word to the router.
  EXPECT_TRUE(addPortMapping(8099, QStringLiteral("127.0.0.1"), gateway.router()));
  // Refused before anything is sent: no port, or a "local address" that is not one.
  EXPECT_FALSE(addPortMapping(0, QStringLiteral("192.168.1.20"), gateway.router()));
  EXPECT_FALSE(addPortMapping(70000, QStringLiteral("192.168.1.20"), gateway.router()));
  EXPECT_FALSE(addPortMapping(8099, QString(), gateway.router()));
  EXPECT_FALSE(addPortMapping(8099, QStringLiteral("1.2.3.4</NewInternalClient><x>"),
                              gateway.router()));
  EXPECT_TRUE(gateway.actions().isEmpty());

  // No gateway at that address.
  const RouterOptions nowhere{gateway.url(QStringLiteral("/no-such-description.xml")), 1000};
  EXPECT_FALSE(addPortMapping(8099, QStringLiteral("192.168.1.20"), nowhere));
  EXPECT_FALSE(removePortMapping(8099, nowhere));
}

TEST(Router, MappingsAreLeasedUnlessTheRouterTakesOnlyPermanentOnes) {
  struct Case {
    const char* name;
    QStringList gatewayArgs;
    int leaseSeconds;
    bool added;
    bool permanent;
    QStringList leasesSent;  // NewLeaseDuration of each AddPortMapping, in order
  };
  const QString refuse = QStringLiteral("--refuse"),
                permanentOnly = QStringLiteral("--permanent-only");
  const Case cases[] = {
      {"an hour's lease", {}, 3600, true, false, {"3600"}},
      {"725: a permanent mapping instead", {permanentOnly}, 3600, true, true, {"3600", "0"}},
      {"other refusals are not retried", {refuse}, 3600, false, false, {"3600"}},
      {"permanent asked for", {permanentOnly}, 0, true, true, {"0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGateway gateway;
    ASSERT_TRUE(gateway.start(c.gatewayArgs)) << gateway.errorText().toStdString();
    RouterOptions options = gateway.router();
    options.leaseSeconds = c.leaseSeconds;
    bool permanent = !c.permanent;
    EXPECT_EQ(addPortMapping(8099, QStringLiteral("192.168.1.20"), options, &permanent), c.added);
    EXPECT_EQ(permanent, c.permanent);
    QStringList leases;
    for (const QJsonValue& action : gateway.actions()) {
      EXPECT_EQ(action[QStringLiteral("action")].toString(), QStringLiteral("AddPortMapping"));
      leases << action[QStringLiteral("args")][QStringLiteral("NewLeaseDuration")].toString();
    }
    EXPECT_EQ(leases, c.leasesSent);
  }
}

TEST(Router, ExternalAddressFromAPlainTextService) {
  struct Case {
    const char* answer;
    const char* expected;
  };
  const Case cases[] = {
      {"203.0.113.5", "203.0.113.5"},
      {" 198.51.100.7\n", "198.51.100.7"},
      {"2001:db8::5", "2001:db8::5"},
      {"<html>blocked</html>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    FakeGateway service;
    ASSERT_TRUE(service.start({QStringLiteral("--external-ip"), QString::fromLatin1(c.answer)}));
    EXPECT_EQ(fetchExternalIPAddress(service.url(QStringLiteral("/myip"))),
              QString::fromLatin1(c.expected))
        << c.answer;
    EXPECT_TRUE(fetchExternalIPAddress(service.url(QStringLiteral("/missing"))).isEmpty());
  }
  EXPECT_TRUE(fetchExternalIPAddress(QStringLiteral("http://127.0.0.1:1/myip")).isEmpty());
  EXPECT_TRUE(fetchExternalIPAddress(QStringLiteral("file:///etc/hostname")).isEmpty());
}

TEST(Router, LocalAddressIsAnIPv4Address) {
  const QString local = localIPv4Address();
  QHostAddress address;
  ASSERT_TRUE(address.setAddress(local)) << local.toStdString();  // at least the loopback
  EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
  const RoutingAddresses both = refreshAddresses(QStringLiteral("http://127.0.0.1:1/"));
  EXPECT_EQ(both.LocalIPAddress, local);
  EXPECT_TRUE(both.ExternalIPAddress.isEmpty());
}
