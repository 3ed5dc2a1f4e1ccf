/*
 * Runs one blocking GET through libcurl's easy interface. The body builds up in a Transfer through
 * the write callback, which enforces the size limit, while the progress callback polls the cancel
 * flag. Either callback stopping the transfer makes curl_easy_perform fail, and only a completed
 * 2xx answer returns its body.
 */
#include "platform/upnp/HttpProbe.h"

#include <curl/curl.h>

#include <memory>

namespace qv {

namespace {

struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};

struct Transfer {
  QByteArray body;
  qsizetype maxBody = 0;
  const std::atomic<bool>* cancel = nullptr;
};

size_t collect(char* data, size_t size, size_t count, void* out) {
  auto* t = static_cast<Transfer*>(out);
  const qsizetype n = qsizetype(size * count);
  // Returning fewer bytes than offered makes curl abort with a write error. With maxBody 256,
  // chunks of 200 and then 100 stop at the second.
  if (t->body.size() + n > t->maxBody) return 0;
  t->body.append(data, n);
  return size * count;
}

int progress(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(p);
  // A non-zero return aborts the transfer.
  return t->cancel && t->cancel->load() ? 1 : 0;
}

}  // namespace

std::optional<QByteArray> httpProbe(const QString& url, const HttpProbeOptions& options) {
  // Function-local static: the global initialisation runs once, on the first call, even with
  // several threads; if it failed, every later call returns nullopt.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised || url.isEmpty()) return std::nullopt;
  if (options.cancel && options.cancel->load()) return std::nullopt;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::nullopt;
  Transfer t;
  // A negative limit becomes 0, which refuses any non-empty body.
  t.maxBody = qMax<qsizetype>(0, options.maxBody);
  t.cancel = options.cancel;
  const QByteArray address = url.toUtf8();
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, address.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(qMax(0, options.maxRedirects)));
  curl_easy_setopt(h, CURLOPT_USERAGENT, kProbeUserAgent);
  // Keeps curl from using signals for its time-outs, which matters when it is called from worker
  // threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Clamped to at least 1 ms, because 0 would mean no time-out at all in curl.
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(1, options.timeoutMs)));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
  if (options.acceptAnyCertificate) {
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 0L);
  }
  if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // No fail-on-error option is set, so curl_easy_perform also succeeds on a 404 or a 500; the
  // status code is checked here instead.
  if (status < 200 || status >= 300) return std::nullopt;
  return t.body;
}

}  // namespace qv
