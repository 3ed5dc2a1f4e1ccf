#pragma once
// Lets a closing program stop a send that runs on a worker thread. The worker installs the flag
// for its thread; every transfer it makes checks it from libcurl's progress callback, which
// libcurl calls about once a second even while a peer says nothing.
#include <curl/curl.h>

#include <atomic>

namespace qv {

class NetworkAbortScope {
public:
  explicit NetworkAbortScope(const std::atomic<bool>* flag);
  ~NetworkAbortScope();
  NetworkAbortScope(const NetworkAbortScope&) = delete;
  NetworkAbortScope& operator=(const NetworkAbortScope&) = delete;

private:
  const std::atomic<bool>* m_previous;
};

// Whether the current thread's send was asked to stop.
bool networkAbortRequested();

// Makes the transfer on `handle` end with CURLE_ABORTED_BY_CALLBACK once the current thread's
// flag is set. Call on the thread that performs the transfer.
void abortTransferOnRequest(CURL* handle);

}  // namespace qv
