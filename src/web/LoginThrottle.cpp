#include "web/LoginThrottle.h"

#include <algorithm>

namespace qv {

LoginThrottle::Entry& LoginThrottle::entry(const std::string& address, qint64 nowMs) {
  auto it = m_entries.find(address);
  if (it == m_entries.end()) {
    if (m_entries.size() >= std::size_t(kMaxAddresses)) {
      auto oldest = m_entries.begin();
      for (auto i = m_entries.begin(); i != m_entries.end(); ++i)
        if (i->second.lastSeen < oldest->second.lastSeen) oldest = i;
      m_entries.erase(oldest);
    }
    it = m_entries.emplace(address, Entry{}).first;
  } else if (nowMs - it->second.lastSeen > kForgetAfter_ms) {
    it->second = Entry{};  // quiet for long: earlier lock-outs no longer lengthen the next
  }
  it->second.lastSeen = nowMs;
  return it->second;
}

int LoginThrottle::refusedFor(const std::string& address, qint64 nowMs) {
  std::lock_guard lock(m_mutex);
  const auto it = m_entries.find(address);
  if (it == m_entries.end() || it->second.refusedUntil <= nowMs) return 0;
  return int((it->second.refusedUntil - nowMs + 999) / 1000);
}

int LoginThrottle::failed(const std::string& address, qint64 nowMs) {
  std::lock_guard lock(m_mutex);
  Entry& e = entry(address, nowMs);
  e.failures[std::size_t(e.next)] = nowMs;
  e.next = (e.next + 1) % kMaxFailures;
  e.count = std::min(e.count + 1, kMaxFailures);
  // The ring is full and its oldest failure is within the window: kMaxFailures in the window.
  const qint64 oldest = e.failures[std::size_t(e.next)];
  if (e.count < kMaxFailures || nowMs - oldest > kWindow_ms) return 0;
  const int delay = std::min(kMaxDelay_s, kFirstDelay_s << std::min(e.lockouts, 10));
  ++e.lockouts;
  e.refusedUntil = nowMs + qint64(delay) * 1000;
  return delay;
}

void LoginThrottle::succeeded(const std::string& address) {
  std::lock_guard lock(m_mutex);
  m_entries.erase(address);
}

int LoginThrottle::size() const {
  std::lock_guard lock(m_mutex);
  return int(m_entries.size());
}

}  // namespace qv
