#include "alerts/NetworkAbort.h"

namespace qv {

namespace {
thread_local const std::atomic<bool>* tAbort = nullptr;

int checkAbort(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* f = static_cast<const std::atomic<bool>*>(flag);
  return f && f->load() ? 1 : 0;
}
}  // namespace

NetworkAbortScope::NetworkAbortScope(const std::atomic<bool>* flag) : m_previous(tAbort) { tAbort = flag; }

NetworkAbortScope::~NetworkAbortScope() { tAbort = m_previous; }

bool networkAbortRequested() { return tAbort && tAbort->load(); }

void abortTransferOnRequest(CURL* handle) {
  if (!tAbort) return;
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &checkAbort);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(tAbort));
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

}  // namespace qv
