#include "platform/upnp/NetworkAddresses.h"

#include <QByteArray>
#include <QHostAddress>
#include <QNetworkInterface>
#include <optional>

#include "platform/upnp/HttpProbe.h"

namespace qv {

QString localIPv4Address() {
  QString loopback;
  const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
  for (const QNetworkInterface& nic : interfaces) {
    const auto flags = nic.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)) continue;
    for (const QNetworkAddressEntry& entry : nic.addressEntries()) {
      const QHostAddress ip = entry.ip();
      if (ip.protocol() != QAbstractSocket::IPv4Protocol) continue;
      if (ip.isLoopback()) {
        if (loopback.isEmpty()) loopback = ip.toString();
        continue;
      }
      return ip.toString();
    }
  }
  return loopback;
}

namespace {
// Far longer than any address; a longer answer is not one.
constexpr qsizetype kMaxAnswer = 256;
}  // namespace

QString fetchExternalIPAddress(const QString& serviceUrl, int timeoutMs,
                               const std::atomic<bool>* cancel) {
  HttpProbeOptions options;
  options.timeoutMs = timeoutMs;
  options.maxBody = kMaxAnswer;
  options.cancel = cancel;
  const std::optional<QByteArray> body = httpProbe(serviceUrl, options);
  if (!body) return {};
  // The answer ends up in log lines and in the address shown to the user: only an address is
  // taken.
  const QString text = QString::fromLatin1(body->trimmed());
  QHostAddress address;
  if (!address.setAddress(text)) return {};
  return text;
}

RoutingAddresses refreshAddresses(const QString& externalAddressService) {
  return {localIPv4Address(), fetchExternalIPAddress(externalAddressService)};
}

}  // namespace qv
