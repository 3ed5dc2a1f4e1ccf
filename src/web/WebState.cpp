#include "web/WebState.h"

#include <QRandomGenerator>

namespace qv {

QByteArray randomHex16() {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  return QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex();
}

WebSession* WebState::find(const std::string& id, qint64 nowMs) {
  if (id.size() != std::size_t(kRandomHexLength)) return nullptr;
  const auto it = m_sessions.find(id);
  if (it == m_sessions.end()) return nullptr;
  if (nowMs - it->second.lastUsed > kExpireAfter_ms) {
    m_sessions.erase(it);
    return nullptr;
  }
  it->second.lastUsed = nowMs;
  return &it->second;
}

WebSession& WebState::create(qint64 nowMs) {
  // Expired sessions go first; then, when still full, the least recently used.
  for (auto it = m_sessions.begin(); it != m_sessions.end();) {
    if (nowMs - it->second.lastUsed > kExpireAfter_ms)
      it = m_sessions.erase(it);
    else
      ++it;
  }
  while (m_sessions.size() >= std::size_t(kMaxSessions)) {
    auto oldest = m_sessions.begin();
    for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it)
      if (it->second.lastUsed < oldest->second.lastUsed) oldest = it;
    m_sessions.erase(oldest);
  }
  WebSession s;
  do {
    s.id = randomHex16();
  } while (m_sessions.count(s.id.toStdString()) != 0);
  s.token = randomHex16();
  s.lastUsed = nowMs;
  const std::string key = s.id.toStdString();
  return m_sessions.emplace(key, std::move(s)).first->second;
}

std::set<int> WebState::watchedCameras() const {
  std::set<int> cameras;
  for (const auto& [id, s] : m_sessions)
    if (s.WebFramesWanted) cameras.insert(s.WebCameraIndex);
  return cameras;
}

void WebState::stopIdleWatchers(qint64 nowMs, qint64 idleMs) {
  for (auto& [id, s] : m_sessions)
    if (s.WebFramesWanted && nowMs - s.LastWebRequestTime > idleMs) s.WebFramesWanted = false;
}

}  // namespace qv
