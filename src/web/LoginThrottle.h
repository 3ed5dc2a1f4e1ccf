#pragma once
// Slows password guessing per client address: after kMaxFailures failed logins within
// kWindow_ms, that address is refused (without its password being checked) for a delay that
// doubles with each further lock-out, up to kMaxDelay_s. Other addresses are never affected. The
// table is bounded: the address seen longest ago is dropped first. Safe from any thread.
#include <QtGlobal>
#include <array>
#include <mutex>
#include <string>
#include <unordered_map>

namespace qv {

class LoginThrottle {
public:
  // Seconds `address` is still refused at `nowMs` (rounded up), 0 when it may try.
  int refusedFor(const std::string& address, qint64 nowMs);
  // Counts a failed login. Returns the length in seconds of the refusal it starts, 0 when it
  // starts none.
  int failed(const std::string& address, qint64 nowMs);
  // A correct login: the address starts afresh.
  void succeeded(const std::string& address);
  int size() const;

  static constexpr int kMaxFailures = 5;
  static constexpr qint64 kWindow_ms = 10 * 60 * 1000;
  static constexpr int kFirstDelay_s = 60;
  static constexpr int kMaxDelay_s = 15 * 60;
  static constexpr int kMaxAddresses = 4096;
  static constexpr qint64 kForgetAfter_ms = 60 * 60 * 1000;

private:
  struct Entry {
    std::array<qint64, kMaxFailures> failures{};  // ring of the latest failure times
    int count = 0;                                // failures stored, at most kMaxFailures
    int next = 0;                                 // ring position of the next failure
    qint64 refusedUntil = 0;
    int lockouts = 0;  // refusals so far: the next one lasts kFirstDelay_s << lockouts
    qint64 lastSeen = 0;
  };
  Entry& entry(const std::string& address, qint64 nowMs);

  mutable std::mutex m_mutex;
  std::unordered_map<std::string, Entry> m_entries;
};

}  // namespace qv
