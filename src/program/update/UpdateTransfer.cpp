/*
 * Runs the update page fetch and the checked download as blocking libcurl transfers that share one
 * setup. Each public call fills a Sink on its own stack with the cancel flag, a byte limit and
 * either a page buffer or a QSaveFile with a running SHA-256. makeEasy then binds that Sink to
 * both callbacks: write() stores and checks each chunk, and xferinfo() polls cancellation and
 * reports progress. perform() combines curl's result code, the Sink's flags and the HTTP status
 * into one TransferOutcome, so the Sink must outlive curl_easy_perform.
 */
#include "program/update/UpdateTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include "alerts/CurlHandles.h"
#include "program/update/UpdatePage.h"

namespace qv {

namespace {

// State shared by write() and xferinfo() for one transfer; the page fetch sets body, the download
// sets file and hash, and write() hashes only when file is set.
struct Sink {
  const std::atomic<bool>* cancel = nullptr;
  // Largest total body accepted, also handed to curl as its maximum file size so that an announced
  // length over it is refused by curl itself.
  qint64 limit = 0;
  qint64 received = 0;
  bool tooLarge = false;
  QByteArray* body = nullptr;        // page
  QSaveFile* file = nullptr;         // download
  QCryptographicHash* hash = nullptr;
  bool writeFailed = false;
  // A pointer to a std::function that may itself be empty, hence the double test in xferinfo().
  const std::function<void(qint64, qint64)>* progress = nullptr;
};

size_t write(char* data, size_t size, size_t count, void* user) {
  auto* s = static_cast<Sink*>(user);
  const qint64 n = qint64(size * count);
  // Returning anything other than size * count makes curl abort with a write error; perform()
  // reads the cancel flag or tooLarge afterwards to tell why it stopped.
  if (s->cancel->load()) return 0;
  // Tested before anything is kept, so a chunk that would cross the limit is dropped whole: with
  // limit 100 and 90 received, a 20-byte chunk sets tooLarge and none of it is stored.
  if (s->received + n > s->limit) {
    s->tooLarge = true;
    return 0;
  }
  s->received += n;
  if (s->body) s->body->append(data, n);
  if (s->file) {
    // A short write to the temporary file aborts the transfer, and writeFailed tells
    // downloadVerified to report Failed.
    if (s->file->write(data, n) != n) {
      s->writeFailed = true;
      return 0;
    }
    // Only bytes that reached the file are hashed, so the digest describes exactly the file's
    // content.
    s->hash->addData(QByteArrayView(data, n));
  }
  return size * count;
}

// A nonzero return aborts the transfer, which lets cancellation end a connection that has stopped
// delivering data, where write() is never called.
int xferinfo(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* s = static_cast<Sink*>(user);
  // libcurl calls this about once a second even while the peer sends nothing.
  if (s->cancel->load()) return 1;
  // dltotal is 0 while the size is unknown.
  if (s->progress && *s->progress) (*s->progress)(qint64(dltotal), qint64(dlnow));
  return 0;
}

// Returns an empty handle when curl_easy_init fails, which both callers test; timeoutMs is the
// whole-transfer limit, chosen per call.
CurlEasy makeEasy(const QByteArray& url, const QByteArray& caFile, const UpdateTransferOptions& o,
                  int timeoutMs, Sink& sink) {
  ensureCurlGlobalInit();
  CurlEasy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* h = easy.get();
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  // The https restriction covers the first request and every redirection target.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // A negative setting becomes 0, which curl takes as no redirection allowed.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, long(qMax(0, o.maxRedirects)));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
  // Keeps curl from using signals for its timeouts, which matters on a worker thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // Clamped to at least 1 because curl reads 0 as the default or as no limit.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, o.connectTimeoutMs)));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(qMax(1, timeoutMs)));
  // Together with LOW_SPEED_TIME: under 1 byte/s for stallSeconds aborts the transfer.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, o.stallSeconds)));
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(sink.limit));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  // Progress callbacks are off by default; xferinfo() runs only with this set to 0.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &xferinfo);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &sink);
  return easy;
}

// Ok, or why the transfer ended otherwise.
TransferOutcome perform(CURL* h, const Sink& sink) {
  const CURLcode code = curl_easy_perform(h);
  // Cancellation is tested first so that it wins over whatever error code the abort produced.
  if (sink.cancel->load()) return TransferOutcome::Cancelled;
  // tooLarge comes from write(), CURLE_FILESIZE_EXCEEDED from curl's own check of an announced
  // length.
  if (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return TransferOutcome::TooLarge;
  if (code != CURLE_OK) return TransferOutcome::Failed;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // Redirections were followed, so this is the final answer's status; a 404 gives Failed although
  // curl returned CURLE_OK.
  return status >= 200 && status < 300 ? TransferOutcome::Ok : TransferOutcome::Failed;
}

}  // namespace

// An empty URL or a handle that cannot be made leaves the default result: Failed with an empty
// body.
PageResult fetchUpdatePage(const QString& url, const UpdateTransferOptions& options,
                           const std::atomic<bool>& cancel) {
  PageResult result;
  if (url.isEmpty()) return result;
  Sink sink;
  sink.cancel = &cancel;
  sink.limit = kMaxUpdatePageBytes;
  sink.body = &result.body;
  CurlEasy easy = makeEasy(url.toUtf8(), QFile::encodeName(options.caFile), options,
                           options.pageTimeoutMs, sink);
  if (!easy) return result;
  result.outcome = perform(easy.get(), sink);
  // A partial body from an aborted or non-2xx answer is not handed back.
  if (result.outcome != TransferOutcome::Ok) result.body.clear();
  return result;
}

TransferOutcome downloadVerified(const QString& url, const QString& targetPath,
                                 const QString& sha256Hex, const UpdateTransferOptions& options,
                                 const std::atomic<bool>& cancel,
                                 const std::function<void(qint64, qint64)>& progress) {
  // A hex SHA-256 has 64 characters; any other length cannot match, so it fails before any network
  // traffic.
  if (url.isEmpty() || sha256Hex.size() != 64) return TransferOutcome::Failed;
  // The body goes to a temporary file beside the target; the target is only ever the whole,
  // checked download. Dropping the QSaveFile without commit() removes the temporary file.
  QSaveFile file(targetPath);
  if (!file.open(QIODevice::WriteOnly)) return TransferOutcome::Failed;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  Sink sink;
  sink.cancel = &cancel;
  // A negative setting becomes 0, which makes any nonempty body TooLarge.
  sink.limit = qMax<qint64>(0, options.maxDownloadBytes);
  sink.file = &file;
  sink.hash = &hash;
  sink.progress = &progress;
  CurlEasy easy = makeEasy(url.toUtf8(), QFile::encodeName(options.caFile), options,
                           options.downloadTimeoutMs, sink);
  if (!easy) {
    file.cancelWriting();
    return TransferOutcome::Failed;
  }
  const TransferOutcome outcome = perform(easy.get(), sink);
  // A write failure turns even an Ok outcome into Failed; the other outcomes pass through
  // unchanged.
  if (outcome != TransferOutcome::Ok || sink.writeFailed) {
    file.cancelWriting();
    return outcome == TransferOutcome::Ok ? TransferOutcome::Failed : outcome;
  }
  // toHex() yields lower-case digits, so the expected digest is lowered before comparing, and
  // upper-case input is accepted.
  if (QString::fromLatin1(hash.result().toHex()) != sha256Hex.toLower()) {
    file.cancelWriting();
    return TransferOutcome::HashMismatch;
  }
  // commit() moves the checked temporary file onto targetPath; if that fails, the outcome is
  // Failed.
  return file.commit() ? TransferOutcome::Ok : TransferOutcome::Failed;
}

}  // namespace qv
