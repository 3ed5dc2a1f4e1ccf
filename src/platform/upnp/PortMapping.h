#pragma once
// Asks the router by UPnP to forward a TCP port to this machine, or to stop forwarding it. The
// mapping's description is "quorvex". Blocking (a router search takes about two seconds):
// call it from a worker thread.
#include <QString>

namespace qv {

struct RouterOptions {
  // The gateway's description address; empty = search the network for it (SSDP multicast).
  QString igdDescriptionUrl;
  int searchDelayMs = 2000;
  // How long the router keeps the mapping unless it is added again. A lease, not a permanent
  // mapping, so that a program that ended without removing it does not leave the port open.
  // 0 asks for a permanent mapping.
  int leaseSeconds = 3600;
};

// External port = internal port = `port`, internal client `localAddress`. "127.0.0.1" is
// reported as success without asking anything (there is nothing a router could forward to).
// False when no router answered, the port is not 1..65535 or the router refused.
// A router that takes only permanent mappings (UPnP error 725) gets a permanent one instead;
// `permanent` (when given) tells whether that happened.
bool addPortMapping(int port, const QString& localAddress, const RouterOptions& options = {},
                    bool* permanent = nullptr);

// Removes the TCP mapping of `port`; false when it could not be removed.
bool removePortMapping(int port, const RouterOptions& options = {});

}  // namespace qv
