/*
 * Asks a UPnP gateway through miniupnpc to add or delete one TCP port mapping. Each call builds a
 * Gateway, which either loads the description from a given address or searches the network for
 * one. The Gateway keeps the control address and service type that the commands need, and its
 * destructor frees what miniupnpc allocated. addPortMapping retries once with a permanent lease
 * when the router refuses leases.
 */
#include "platform/upnp/PortMapping.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>

#include <QByteArray>
#include <QHostAddress>
#include <cstring>
#include <memory>

namespace qv {

namespace {

struct DevListDeleter {
  void operator()(UPNPDev* list) const { freeUPNPDevlist(list); }
};

// The gateway's control address and service type, found once per call.
class Gateway {
public:
  // The structs are zeroed so that any field miniupnpc does not fill reads as null or empty in the
  // found_ checks below.
  explicit Gateway(const RouterOptions& options) {
    std::memset(&urls_, 0, sizeof urls_);
    std::memset(&data_, 0, sizeof data_);
    char lanAddress[64] = {};
    if (!options.igdDescriptionUrl.isEmpty()) {
      const QByteArray url = options.igdDescriptionUrl.toUtf8();
      found_ = UPNP_GetIGDFromUrl(url.constData(), &urls_, &data_, lanAddress,
                                  sizeof lanAddress) == 1;
    } else {
      int error = 0;
      std::unique_ptr<UPNPDev, DevListDeleter> devices(
          upnpDiscover(qMax(1000, options.searchDelayMs), nullptr, nullptr, UPNP_LOCAL_PORT_ANY,
                       0, 2, &error));
      if (devices) {
        // 1: a connected gateway; 2: a gateway that says it is not connected, which can still
        // map ports. 3 is some other UPnP device.
        const int kind = UPNP_GetValidIGD(devices.get(), &urls_, &data_, lanAddress,
                                          sizeof lanAddress);
        found_ = kind == 1 || kind == 2;
        // Any non-zero result means the URL structures were filled and must be freed, even for a
        // device that is not used.
        urlsSet_ = kind != 0;
      }
    }
    urlsSet_ = urlsSet_ || found_;
    // A gateway counts as found only with a non-empty control address and service type, since both
    // go into every command.
    found_ = found_ && urls_.controlURL && urls_.controlURL[0] && data_.first.servicetype[0];
  }
  ~Gateway() {
    if (urlsSet_) FreeUPNPUrls(&urls_);
  }
  Gateway(const Gateway&) = delete;
  Gateway& operator=(const Gateway&) = delete;

  bool found() const { return found_; }
  const char* controlUrl() const { return urls_.controlURL; }
  const char* serviceType() const { return data_.first.servicetype; }

private:
  UPNPUrls urls_;
  IGDdatas data_;
  bool found_ = false;
  bool urlsSet_ = false;
};

// UPnP error of routers that refuse any mapping with a lease.
constexpr int kOnlyPermanentLeasesSupported = 725;

bool validPort(int port) { return port >= 1 && port <= 65535; }

}  // namespace

bool addPortMapping(int port, const QString& localAddress, const RouterOptions& options,
                    bool* permanent) {
  if (permanent) *permanent = false;
  // This is checked before the address is parsed, so this success asks no router and leaves
  // permanent false.
  if (localAddress == QLatin1String("127.0.0.1")) return true;
  // The address goes into a SOAP request: only a real IPv4 address is sent.
  QHostAddress client;
  // QHostAddress also parses IPv6 addresses, so the protocol is checked too. clientText is the
  // parsed address written back out, not the caller's text.
  if (!validPort(port) || !client.setAddress(localAddress) ||
      client.protocol() != QAbstractSocket::IPv4Protocol)
    return false;
  Gateway gateway(options);
  if (!gateway.found()) return false;
  const QByteArray portText = QByteArray::number(port);
  const QByteArray clientText = client.toString().toLatin1();
  auto add = [&](int leaseSeconds) {
    // A negative lease is sent as 0, which is a permanent request.
    const QByteArray lease = QByteArray::number(qMax(0, leaseSeconds));
    return UPNP_AddPortMapping(gateway.controlUrl(), gateway.serviceType(), portText.constData(),
                               portText.constData(), clientText.constData(), "quorvex", "TCP",
                               nullptr, lease.constData());
  };
  // For example, leaseSeconds 3600 answered with 725 is retried with 0, and permanent is true only
  // if that retry succeeds. A leaseSeconds of 0 that succeeds reports permanent at once. A 725 on
  // a request that was already permanent is not retried.
  int result = add(options.leaseSeconds);
  if (result == kOnlyPermanentLeasesSupported && options.leaseSeconds > 0) {
    result = add(0);
    if (permanent) *permanent = result == UPNPCOMMAND_SUCCESS;
  } else if (permanent) {
    *permanent = result == UPNPCOMMAND_SUCCESS && options.leaseSeconds <= 0;
  }
  return result == UPNPCOMMAND_SUCCESS;
}

bool removePortMapping(int port, const RouterOptions& options) {
  if (!validPort(port)) return false;
  Gateway gateway(options);
  if (!gateway.found()) return false;
  const QByteArray portText = QByteArray::number(port);
  return UPNP_DeletePortMapping(gateway.controlUrl(), gateway.serviceType(), portText.constData(),
                                "TCP", nullptr) == UPNPCOMMAND_SUCCESS;
}

}  // namespace qv
