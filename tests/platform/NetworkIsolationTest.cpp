// The suite runs in a network namespace of its own (scripts/offline.sh, as scripts/test.sh does):
// only the loopback interface, so nothing a test sends can leave this machine. These checks
// fail when the suite runs without that guard, so it cannot go away unnoticed. They only look
// routes up (a UDP connect sends nothing), so they send nothing anywhere themselves.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const kHint = " (run the tests through scripts/offline.sh, as scripts/test.sh does)";

std::vector<std::string> interfaceNames() {
  std::vector<std::string> names;
  if (struct if_nameindex* list = if_nameindex()) {
    for (struct if_nameindex* i = list; i->if_index != 0 && i->if_name; ++i)
      names.emplace_back(i->if_name);
    if_freenameindex(list);
  }
  return names;
}

struct Route {
  bool found = false;
  int error = 0;
  std::string source;  // the local address the route would send from
};

// Which way a datagram to `address` would go, without sending one.
Route routeTo(const char* address) {
  Route r;
  sockaddr_storage to{};
  socklen_t length = 0;
  int family = AF_INET;
  auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
  if (inet_pton(AF_INET, address, &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(1900);
    length = sizeof *v4;
  } else if (inet_pton(AF_INET6, address, &v6->sin6_addr) == 1) {
    family = AF_INET6;
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(1900);
    length = sizeof *v6;
  } else {
    ADD_FAILURE() << "not an address: " << address;
    return r;
  }
  const int s = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    r.error = errno;  // no IPv6 at all: nothing goes anywhere either
    return r;
  }
  if (connect(s, reinterpret_cast<sockaddr*>(&to), length) == 0) {
    r.found = true;
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    char text[INET6_ADDRSTRLEN] = {};
    if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
      const void* raw =
          local.ss_family == AF_INET
              ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(&local)->sin_addr)
              : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(&local)->sin6_addr);
      if (inet_ntop(local.ss_family, raw, text, sizeof text)) r.source = text;
    }
  } else {
    r.error = errno;
  }
  close(s);
  return r;
}

}  // namespace

TEST(NetworkIsolation, TheLoopbackIsTheOnlyInterface) {
  EXPECT_EQ(interfaceNames(), std::vector<std::string>{"lo"}) << kHint;
}

TEST(NetworkIsolation, OnlyLoopbackAndMulticastOnItAreRouted) {
  struct Case {
    const char* address;
    bool routed;
    const char* source;  // when given: the local address it goes out from
  } cases[] = {
      {"127.0.0.1", true, "127.0.0.1"},
      {"127.3.4.5", true, "127.0.0.1"},
      // The camera search's multicast stays on the loopback.
      {"239.255.255.250", true, "127.0.0.1"},
      {"224.0.0.251", true, "127.0.0.1"},
      {"192.0.2.1", false, nullptr},
      {"10.1.2.3", false, nullptr},
      {"172.16.0.1", false, nullptr},
      {"192.168.1.1", false, nullptr},
      {"8.8.8.8", false, nullptr},
      {"2001:db8::1", false, nullptr},
      {"2606:4700:4700::1111", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const Route r = routeTo(c.address);
    EXPECT_EQ(r.found, c.routed) << std::strerror(r.error) << kHint;
    if (c.source && r.found) {
      EXPECT_EQ(r.source, c.source) << kHint;
    }
  }
}
