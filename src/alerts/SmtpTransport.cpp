#include "alerts/SmtpTransport.h"

#include "alerts/CurlHandles.h"
#include "alerts/MimeMessage.h"
#include "alerts/NetworkAbort.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <cstring>

namespace qv {

namespace {

constexpr qint64 kMaxPort = 65535;

// A host name (letters, digits, '-', '.', '_') or an IP address; anything else could change
// what the URL means.
bool hostForUrl(const QString& typed, QByteArray& out) {
  const QString host = typed.trimmed();
  if (host.isEmpty() || host.size() > 253) return false;
  QHostAddress address;
  if (address.setAddress(host)) {
    out = address.protocol() == QAbstractSocket::IPv6Protocol ? '[' + host.toLatin1() + ']'
                                                              : host.toLatin1();
    return true;
  }
  static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_.])?$"));
  if (!name.match(host).hasMatch()) return false;
  out = host.toLatin1();
  return true;
}

struct UploadSource {
  const QByteArray* data;
  qsizetype offset = 0;
};

size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
  auto* src = static_cast<UploadSource*>(user);
  const size_t room = size * count;
  const size_t left = size_t(src->data->size() - src->offset);
  const size_t n = std::min(room, left);
  std::memcpy(buffer, src->data->constData() + src->offset, n);
  src->offset += qsizetype(n);
  return n;
}

QByteArray utf8(const QString& s) { return s.toUtf8(); }

}  // namespace

SmtpEndpoint smtpEndpoint(const EmailSettings& s) {
  SmtpEndpoint e;
  QByteArray host;
  if (s.notification_SMTPPort < 1 || s.notification_SMTPPort > kMaxPort) {
    e.error = QStringLiteral("SMTP port out of range");
    return e;
  }
  if (!hostForUrl(s.notification_SMTPHost, host)) {
    e.error = QStringLiteral("invalid SMTP host");
    return e;
  }
  const QByteArray port = QByteArray::number(s.notification_SMTPPort);
  if (s.notification_SMTPSecurity == 0) {
    e.url = "smtp://" + host + ':' + port;
  } else if (s.notification_SMTPPort == 587) {
    e.url = "smtp://" + host + ':' + port;
    e.requireStartTls = true;
  } else {
    e.url = "smtps://" + host + ':' + port;
  }
  if (s.notification_PROXYType >= 1) {
    QByteArray proxyHost;
    if (s.notification_PROXYPort < 1 || s.notification_PROXYPort > kMaxPort) {
      e.url.clear();
      e.error = QStringLiteral("proxy port out of range");
      return e;
    }
    if (!hostForUrl(s.notification_PROXYHost, proxyHost)) {
      e.url.clear();
      e.error = QStringLiteral("invalid proxy host");
      return e;
    }
    // socks5h: the proxy resolves the mail server's name, as a SOCKS 5 client normally asks.
    e.proxy = (s.notification_PROXYType == 1 ? "socks4://" : "socks5h://") + proxyHost + ':' +
              QByteArray::number(s.notification_PROXYPort);
  }
  return e;
}

QByteArray trustedCertificateFile() { return qgetenv("SSL_CERT_FILE"); }

SmtpResult sendSmtp(const EmailSettings& s, const QStringList& envelopeRecipients,
                    const QByteArray& message, const SmtpTimeouts& timeouts) {
  SmtpResult result;
  const SmtpEndpoint endpoint = smtpEndpoint(s);
  if (endpoint.url.isEmpty()) {
    result.reason = endpoint.error;
    return result;
  }
  CurlSlist recipients;
  for (const QString& r : envelopeRecipients) {
    const QString address = envelopeAddress(r);
    if (!address.isEmpty() && !appendToSlist(recipients, utf8(address).constData())) {
      result.reason = QStringLiteral("out of memory");
      return result;
    }
  }
  if (!recipients) {
    result.reason = QStringLiteral("no recipient");
    return result;
  }

  ensureCurlGlobalInit();
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    result.reason = QStringLiteral("could not start the mail client");
    return result;
  }
  CURL* h = curl.get();
  char errorText[CURL_ERROR_SIZE] = {};
  UploadSource source{&message};
  const QByteArray from = '<' + utf8(envelopeAddress(s.notification_SMTPFrom)) + '>';
  const QByteArray user = utf8(s.notification_SMTPUsername);
  const QByteArray password = utf8(s.notification_SMTPPassword);
  const QByteArray proxyUser = utf8(s.notification_PROXYUsername);
  const QByteArray proxyPassword = utf8(s.notification_PROXYPassword);
  const QByteArray caFile = trustedCertificateFile();

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, endpoint.url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(h, CURLOPT_USE_SSL, long(endpoint.requireStartTls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
  curl_easy_setopt(h, CURLOPT_PROXY, endpoint.proxy.constData());
  if (!endpoint.proxy.isEmpty() && s.notification_PROXYAuthentication) {
    curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, proxyUser.constData());
    curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
  }
  if (s.notification_SMTPAuthentication) {
    curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, timeouts.totalMs);
  abortTransferOnRequest(h);
  curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeouts.readSeconds);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeouts.readSeconds);
  curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
  curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
  curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &readMessage);
  curl_easy_setopt(h, CURLOPT_READDATA, &source);
  curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

  const CURLcode code = curl_easy_perform(h);
  if (code == CURLE_OK) {
    result.ok = true;
    return result;
  }
  if (code == CURLE_ABORTED_BY_CALLBACK) {
    result.reason = QStringLiteral("stopped because the program is closing");
    return result;
  }
  result.reason = QString::fromUtf8(curl_easy_strerror(code));
  if (errorText[0]) result.reason += QStringLiteral(": ") + QString::fromUtf8(errorText);
  // The handle's cleanup sends QUIT and closes the connection; its failures do not matter.
  return result;
}

}  // namespace qv
