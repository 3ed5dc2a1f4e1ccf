#pragma once
// The short HTTP GETs of the web routing: is the publisher's site reachable, what is my public
// address, does our own port answer from outside. Blocking; call from a worker thread.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <optional>

namespace qv {

struct HttpProbeOptions {
  int timeoutMs = 10000;
  int maxRedirects = 10;
  qsizetype maxBody = 64 * 1024;  // a longer answer is refused
  // Our own /test route over https answers with the program's own certificate, which no
  // authority signed; only whether it answers with the title is taken from it.
  bool acceptAnyCertificate = false;
  const std::atomic<bool>* cancel = nullptr;  // set = give up at the next transfer callback
};

inline constexpr const char* kProbeUserAgent = "Mozilla/4.0 (compatible; MyApp)";

// The body of a 2xx answer to GET `url` (http or https only); nullopt on any failure, a time-out,
// a body over the limit or cancellation.
std::optional<QByteArray> httpProbe(const QString& url, const HttpProbeOptions& options = {});

}  // namespace qv
