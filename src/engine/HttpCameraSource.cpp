#include "engine/HttpCameraSource.h"

#include <curl/curl.h>

#include <algorithm>

namespace qv {

namespace {

constexpr qint64 kMs = 1000000;             // nanoseconds per millisecond
constexpr qsizetype kMaxIgnoredBody = 1 << 20;  // error pages we read past
constexpr qsizetype kMaxHeaderValue = 1024;

bool isJpegType(const QByteArray& type) {
  const QByteArray t = type.trimmed().toLower();
  return t.isEmpty() || t.startsWith("image/jpeg") || t.startsWith("image/jpg") ||
         t.startsWith("image/pjpeg");
}

void curlGlobalInitOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

// Takes "user:password@" out of the address. The parts come percent-encoded where they would
// break the address; they are decoded here, once, because curl gets them as plain values.
struct AddressLogin {
  QByteArray url;
  QByteArray user;
  QByteArray password;
};

AddressLogin takeLoginFromAddress(const QByteArray& url) {
  AddressLogin out;
  out.url = url;
  const qsizetype scheme = url.indexOf("://");
  if (scheme < 0) return out;
  const qsizetype start = scheme + 3;
  qsizetype end = url.size();
  for (const char c : {'/', '?', '#'}) {
    const qsizetype at = url.indexOf(c, start);
    if (at >= 0) end = std::min(end, at);
  }
  const qsizetype at = url.lastIndexOf('@', end - 1);
  if (at < start) return out;
  const QByteArray login = url.mid(start, at - start);
  const qsizetype colon = login.indexOf(':');
  out.user = QByteArray::fromPercentEncoding(colon < 0 ? login : login.left(colon));
  out.password = colon < 0 ? QByteArray() : QByteArray::fromPercentEncoding(login.mid(colon + 1));
  out.url = url.left(start) + url.mid(at + 1);
  return out;
}

}  // namespace

struct HttpCameraSource::Curl {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  bool added = false;
  ~Curl() {
    if (multi && easy && added) curl_multi_remove_handle(multi, easy);
    if (easy) curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }
  void remove() {
    if (added) curl_multi_remove_handle(multi, easy);
    added = false;
  }
};

HttpCameraSource::HttpCameraSource(SourceSettings settings)
    : settings_(std::move(settings)), curl_(std::make_unique<Curl>()) {
  curlGlobalInitOnce();
  curl_->multi = curl_multi_init();
  curl_->easy = curl_easy_init();
}

HttpCameraSource::~HttpCameraSource() = default;

void HttpCameraSource::abort() {
  abort_ = true;
  if (curl_->multi) curl_multi_wakeup(curl_->multi);
}

QString HttpCameraSource::lastError() const {
  std::lock_guard lock(errorMutex_);
  return error_;
}

void HttpCameraSource::setError(const QString& text) {
  std::lock_guard lock(errorMutex_);
  error_ = text;
}

size_t HttpCameraSource::onHeader(char* data, size_t size, size_t count, void* self) {
  auto* me = static_cast<HttpCameraSource*>(self);
  const size_t n = size * count;
  const QByteArray line = QByteArray(data, qsizetype(std::min<size_t>(n, kMaxHeaderValue))).trimmed();
  if (line.startsWith("HTTP/")) {
    me->contentType_.clear();  // a new response (after a redirect or an authentication round)
  } else if (line.toLower().startsWith("content-type:")) {
    me->contentType_ = line.mid(13).trimmed();
  }
  return n;
}

size_t HttpCameraSource::onBody(char* data, size_t size, size_t count, void* self) {
  return static_cast<HttpCameraSource*>(self)->body(data, size * count);
}

size_t HttpCameraSource::body(const char* data, size_t size) {
  if (abort_) return 0;
  if (mode_ == Mode::Undecided) {
    long code = 0;
    curl_easy_getinfo(curl_->easy, CURLINFO_RESPONSE_CODE, &code);
    const QByteArray type = contentType_.toLower();
    if (code < 200 || code >= 300) {
      mode_ = Mode::Ignore;
    } else if (type.startsWith("multipart/") ||
               (type.isEmpty() && size >= 2 && data[0] == '-' && data[1] == '-')) {
      mode_ = Mode::Multipart;
      parser_ = std::make_unique<MjpegMultipartParser>(
          MjpegMultipartParser::boundaryFromContentType(contentType_));
    } else if ((type.isEmpty() && size >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xD8) ||
               (!type.isEmpty() && isJpegType(type))) {
      mode_ = Mode::Snapshot;
    } else {
      mode_ = Mode::Other;
      return 0;  // ends the transfer; FFmpeg takes over
    }
  }
  switch (mode_) {
    case Mode::Ignore:
      ignoredBytes_ += qsizetype(size);
      return ignoredBytes_ > kMaxIgnoredBody ? 0 : size;
    case Mode::Multipart:
      parser_->feed(data, qsizetype(size), [this](const QByteArray& type, const QByteArray& part) {
        if (isJpegType(type)) {
          decodeAndDeliver(part);
        } else {
          ++rejected_;
        }
      });
      return abort_ ? 0 : size;
    case Mode::Snapshot:
      if (snapshot_.size() + qsizetype(size) > MjpegMultipartParser::kMaxPartSize) {
        bodyTooLarge_ = true;
        return 0;
      }
      snapshot_.append(data, qsizetype(size));
      return size;
    default:
      return 0;
  }
}

void HttpCameraSource::decodeAndDeliver(const QByteArray& jpeg) {
  const qint64 arrival = steadyNowNs();  // the picture's last byte is here
  const QImage frame = decoder_.decode(jpeg);
  if (frame.isNull()) {
    ++rejected_;
    setError(decoder_.lastError());
    return;
  }
  ++frames_;
  lastDataNs_ = arrival;
  if (callbacks_ && callbacks_->videoFrame) callbacks_->videoFrame(frame, arrival, {});
}

bool HttpCameraSource::performOne(SourceEnd& end) {
  CURL* easy = curl_->easy;
  mode_ = Mode::Undecided;
  contentType_.clear();
  snapshot_.clear();
  parser_.reset();
  bodyTooLarge_ = false;
  ignoredBytes_ = 0;

  if (curl_multi_add_handle(curl_->multi, easy) != CURLM_OK) {
    setError(QStringLiteral("cannot start the HTTP request"));
    end = frames_ > 0 ? SourceEnd::Lost : SourceEnd::ConnectFailed;
    return false;
  }
  curl_->added = true;

  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    curl_multi_perform(curl_->multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(curl_->multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        result = msg->data.result;
        done = true;
      }
    }
    if (abort_) {
      curl_->remove();
      end = SourceEnd::Aborted;
      return false;
    }
    if (mode_ == Mode::Other) {
      curl_->remove();
      end = SourceEnd::NotMjpeg;
      return false;
    }
    if (done) break;
    // Before the first picture the connection time-out applies, afterwards the receive one.
    const qint64 now = steadyNowNs();
    const qint64 limit = frames_ == 0 ? qint64(settings_.connectionTimeoutMs) * kMs
                                      : qint64(settings_.receiveTimeoutMs) * kMs;
    if (now - lastDataNs_ > limit) {
      curl_->remove();
      setError(frames_ == 0 ? QStringLiteral("connection timed out")
                            : QStringLiteral("no picture received in time"));
      end = frames_ == 0 ? SourceEnd::ConnectFailed : SourceEnd::Lost;
      return false;
    }
    curl_multi_poll(curl_->multi, nullptr, 0, 100, nullptr);
  }
  curl_->remove();

  long code = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
  if (code == 401 || code == 407) {
    setError(QStringLiteral("authentication needed"));
    end = SourceEnd::AuthenticationNeeded;
    return false;
  }
  if (mode_ == Mode::Snapshot && result == CURLE_OK && !bodyTooLarge_) {
    decodeAndDeliver(snapshot_);
    snapshot_.clear();
    return true;  // poll again
  }
  if (result != CURLE_OK) {
    setError(QString::fromLatin1(curl_easy_strerror(result)));
  } else if (code >= 300) {
    setError(QStringLiteral("HTTP status %1").arg(code));
  } else {
    setError(QStringLiteral("the stream ended"));
  }
  end = frames_ > 0 ? SourceEnd::Lost : SourceEnd::ConnectFailed;
  return false;
}

SourceEnd HttpCameraSource::run(const SourceCallbacks& callbacks) {
  if (!curl_->multi || !curl_->easy) {
    setError(QStringLiteral("libcurl unavailable"));
    return SourceEnd::ConnectFailed;
  }
  callbacks_ = &callbacks;
  CURL* easy = curl_->easy;
  // A login written into the address is used like one given beside it (which wins): curl then
  // answers Digest as well as Basic, and never sends the password before it is asked.
  const AddressLogin fromAddress = takeLoginFromAddress(settings_.address.url.toUtf8());
  const QByteArray url = fromAddress.url;
  curl_easy_setopt(easy, CURLOPT_URL, url.constData());
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Only HTTP(S), also after a redirect: a camera's answer must not point us at local files.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(1, settings_.connectionTimeoutMs)));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quorvex");
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpCameraSource::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpCameraSource::onBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  const bool given = !settings_.userName.isEmpty();
  const QByteArray user = given ? settings_.userName.toUtf8() : fromAddress.user;
  const QByteArray pass = given ? settings_.password.toUtf8() : fromAddress.password;
  if (!user.isEmpty()) {
    // No pre-emptive Basic: the password only leaves in the clear if the camera asks for Basic.
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, pass.constData());
  }

  const double rate = std::clamp(settings_.snapshotPollRate, 0.1, 100.0);
  const qint64 interval = qint64(1e9 / rate);
  lastDataNs_ = steadyNowNs();
  SourceEnd end = SourceEnd::Aborted;
  qint64 requestStart = steadyNowNs();
  while (performOne(end)) {
    // A snapshot address: fetch the next picture one interval after the previous request began.
    const qint64 next = requestStart + interval;
    for (;;) {
      if (abort_) return SourceEnd::Aborted;
      const qint64 now = steadyNowNs();
      if (now >= next) break;
      curl_multi_poll(curl_->multi, nullptr, 0, int((next - now) / kMs) + 1, nullptr);
    }
    const qint64 now = steadyNowNs();
    if (now - lastDataNs_ > qint64(settings_.receiveTimeoutMs) * kMs ||
        (frames_ == 0 && now - lastDataNs_ > qint64(settings_.connectionTimeoutMs) * kMs)) {
      setError(QStringLiteral("no picture received in time"));
      return frames_ > 0 ? SourceEnd::Lost : SourceEnd::ConnectFailed;
    }
    requestStart = std::max(next, now - interval);
  }
  return end;
}

}  // namespace qv
