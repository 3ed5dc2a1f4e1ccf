#pragma once
// The web state, kept per browser session: which camera its pages show, whether it is watching
// the live picture, and whether its next protected request must be challenged (after its
// log-off). A session is named by a random cookie and carries a second random value, the token
// every command link of its pages holds: a command without it (a forged request from another
// site, which cannot read our pages) changes nothing. The table is bounded, the least recently
// used session is dropped first, and idle sessions expire. GUI thread only (the site and the
// picture timer both run there).
#include <QByteArray>
#include <QtGlobal>
#include <set>
#include <string>
#include <unordered_map>

namespace qv {

struct WebSession {
  QByteArray id;     // the cookie's value
  QByteArray token;  // in every command link of this session's pages
  int WebCameraIndex = -1;
  bool WebFramesWanted = false;
  // Milliseconds of the program's monotonic clock: the latest authenticated request.
  qint64 LastWebRequestTime = 0;
  bool ForceReLogin = false;
  qint64 lastUsed = 0;  // any request naming it, for expiry and eviction
};

class WebState {
public:
  // The session `id` names, or null when unknown or expired (an expired one is dropped). A
  // found session counts as used at `nowMs`.
  WebSession* find(const std::string& id, qint64 nowMs);
  // A new session with fresh random values, showing no camera; the least recently used one is
  // dropped when the table is full.
  WebSession& create(qint64 nowMs);
  int size() const { return int(m_sessions.size()); }

  // The cameras some watching session shows (indexes as stored; the caller checks the range).
  std::set<int> watchedCameras() const;
  // Sessions without an authenticated request for longer than `idleMs` stop watching.
  void stopIdleWatchers(qint64 nowMs, qint64 idleMs);

  static constexpr int kMaxSessions = 256;
  static constexpr qint64 kExpireAfter_ms = 30 * 60 * 1000;
  static constexpr const char* kCookieName = "qvsession";
  // Both random values: 16 bytes from the system's secure generator, as 32 hex digits.
  static constexpr int kRandomHexLength = 32;

private:
  std::unordered_map<std::string, WebSession> m_sessions;
};

// 16 bytes of the system's cryptographic generator as lower-case hex.
QByteArray randomHex16();

}  // namespace qv
