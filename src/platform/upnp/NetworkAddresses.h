#pragma once
// The machine's addresses as the web routing needs them: the local IPv4 address, and the public
// one as a plain-text "what is my IP" service answers it. The service's address is a setting.
#include <QString>
#include <atomic>

namespace qv {

inline constexpr const char* kDefaultExternalAddressService = "https://api.ipify.org";

// The first IPv4 address of an interface that is up and not the loopback; "127.0.0.1" when the
// machine has no other; empty when it has none at all.
QString localIPv4Address();

// One GET of `serviceUrl`; the trimmed answer when it is an IP address, empty on any failure
// (including an answer that is not an address).
// `cancel`, when given and set, ends the request early (empty answer).
QString fetchExternalIPAddress(const QString& serviceUrl, int timeoutMs = 10000,
                               const std::atomic<bool>* cancel = nullptr);

struct RoutingAddresses {
  QString LocalIPAddress;
  QString ExternalIPAddress;
};
// Both addresses at once, as "refresh addresses" does.
RoutingAddresses refreshAddresses(const QString& externalAddressService);

}  // namespace qv
