#include "alerts/TextMagicClient.h"

#include "alerts/CurlHandles.h"
#include "alerts/NetworkAbort.h"

#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace qv {

namespace {

struct Sink {
  QByteArray* body;
  qsizetype limit;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  if (sink->body->size() + qsizetype(n) > sink->limit) return 0;  // aborts the transfer
  sink->body->append(data, qsizetype(n));
  return n;
}

bool headerSafe(const QString& value) {
  for (QChar c : value)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
  return true;
}

}  // namespace

TextMagicClient::TextMagicClient(QString baseUrl, TextMagicLimits limits)
    : m_baseUrl(std::move(baseUrl)), m_limits(limits) {
  while (m_baseUrl.endsWith(u'/')) m_baseUrl.chop(1);
}

TextMagicClient::Response TextMagicClient::request(const char* method, const QString& path,
                                                   const QString& user, const QString& key,
                                                   const QByteArray& formBody) {
  Response r;
  const QUrl base(m_baseUrl);
  if (!base.isValid() || (base.scheme() != QLatin1String("http") && base.scheme() != QLatin1String("https")) ||
      base.host().isEmpty()) {
    r.error = QStringLiteral("Invalid service address");
    return r;
  }
  if (!headerSafe(user) || !headerSafe(key)) {
    r.error = QStringLiteral("Invalid user name or API key");
    return r;
  }
  ensureCurlGlobalInit();
  CurlEasy curl(curl_easy_init());
  if (!curl) {
    r.error = QStringLiteral("Out of memory");
    return r;
  }
  CURL* h = curl.get();
  const QByteArray url = (m_baseUrl + path).toUtf8();
  CurlSlist headers;
  const QByteArray userHeader = "X-TM-Username: " + user.toUtf8();
  const QByteArray keyHeader = "X-TM-Key: " + key.toUtf8();
  appendToSlist(headers, userHeader.constData());
  appendToSlist(headers, keyHeader.constData());
  appendToSlist(headers, "Accept: application/json");
  if (!formBody.isNull()) appendToSlist(headers, "Content-Type: application/x-www-form-urlencoded");
  char errorText[CURL_ERROR_SIZE] = {};
  Sink sink{&r.body, m_limits.maxResponseBytes};

  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method);
  if (!formBody.isNull()) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, formBody.constData());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(formBody.size()));
  }
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectMs);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_limits.totalMs);
  abortTransferOnRequest(h);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  const QByteArray caFile = qgetenv("SSL_CERT_FILE");
  if (!caFile.isEmpty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    r.error = code == CURLE_WRITE_ERROR            ? QStringLiteral("Response too large")
              : code == CURLE_ABORTED_BY_CALLBACK ? QStringLiteral("Stopped, the program is closing")
                                                  : QString::fromUtf8(curl_easy_strerror(code));
    return r;
  }
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &r.status);
  return r;
}

QString TextMagicClient::diagnose(const Response& r) {
  if (!r.error.isEmpty()) return r.error;
  QString text = QStringLiteral("HTTP %1").arg(r.status);
  const QJsonDocument doc = QJsonDocument::fromJson(r.body);
  const QString message = doc.object().value(QLatin1String("message")).toString();
  if (!message.isEmpty()) text += QStringLiteral(": ") + message.left(200);
  return text;
}

TextMagicResult TextMagicClient::sendMessage(const QString& user, const QString& key,
                                             const QString& phoneDigits, const QString& text) {
  // A reply naming many cameras can be longer than one message may be; the service refuses
  // such a text unless told to cut it, so it is cut here and the service may cut by its own count.
  const QByteArray body = "text=" + QUrl::toPercentEncoding(fitSmsText(text, m_limits.maxParts)) +
                          "&phones=" + QUrl::toPercentEncoding(phoneDigits) +
                          "&partsCount=" + QByteArray::number(m_limits.maxParts) + "&cutExtra=1";
  const Response r = request("POST", QStringLiteral("/api/v2/messages"), user, key, body);
  if (r.error.isEmpty() && (r.status == 201 || r.status == 202)) return {true, {}};
  return {false, diagnose(r)};
}

TextMagicResult TextMagicClient::fetchInbound(const QString& user, const QString& key,
                                              QVector<InboundSms>& out) {
  out.clear();
  const QString path = QStringLiteral("/api/v2/replies?page=1&limit=%1&orderBy=id&direction=asc")
                           .arg(m_limits.pageSize);
  const Response r = request("GET", path, user, key, QByteArray());
  if (!r.error.isEmpty() || r.status != 200) return {false, diagnose(r)};
  bool ok = false;
  out = parseInboundPage(r.body, m_limits.pageSize, &ok);
  if (!ok) return {false, QStringLiteral("Unreadable answer from the SMS service")};
  return {true, {}};
}

TextMagicResult TextMagicClient::deleteInbound(const QString& user, const QString& key, qint64 id) {
  const Response r = request("DELETE", QStringLiteral("/api/v2/replies/%1").arg(id), user, key, QByteArray());
  if (r.error.isEmpty() && (r.status == 204 || r.status == 200)) return {true, {}};
  return {false, diagnose(r)};
}

namespace {
// GSM 03.38: the basic set (one septet each) and the extension set (escape plus one).
const QString kGsmBasic = QStringLiteral(
    "@\u00a3$\u00a5\u00e8\u00e9\u00f9\u00ec\u00f2\u00c7\n\u00d8\u00f8\r\u00c5\u00e5"
    "\u0394_\u03a6\u0393\u039b\u03a9\u03a0\u03a8\u03a3\u0398\u039e\u00c6\u00e6\u00df\u00c9"
    " !\"#\u00a4%&'()*+,-./0123456789:;<=>?\u00a1ABCDEFGHIJKLMNOPQRSTUVWXYZ\u00c4\u00d6\u00d1\u00dc\u00a7"
    "\u00bfabcdefghijklmnopqrstuvwxyz\u00e4\u00f6\u00f1\u00fc\u00e0");
const QString kGsmExtension = QStringLiteral("^{}\\[~]|\u20ac\f");
}  // namespace

QString fitSmsText(const QString& text, int maxParts) {
  maxParts = std::max(1, maxParts);
  bool gsm = true;
  for (QChar c : text)
    if (!kGsmBasic.contains(c) && !kGsmExtension.contains(c)) {
      gsm = false;
      break;
    }
  if (gsm) {
    qsizetype septets = 0;
    for (QChar c : text) septets += kGsmExtension.contains(c) ? 2 : 1;
    if (septets <= 160) return text;
    const qsizetype room = qsizetype(153) * maxParts;
    qsizetype used = 0, n = 0;
    for (; n < text.size(); ++n) {
      const int cost = kGsmExtension.contains(text.at(n)) ? 2 : 1;
      if (used + cost > room) break;
      used += cost;
    }
    return text.left(n);
  }
  if (text.size() <= 70) return text;
  qsizetype n = std::min<qsizetype>(text.size(), qsizetype(67) * maxParts);
  if (n < text.size() && n > 0 && text.at(n - 1).isHighSurrogate()) --n;
  return text.left(n);
}

QVector<InboundSms> parseInboundPage(const QByteArray& json, int maxEntries, bool* ok) {
  QVector<InboundSms> out;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
  const QJsonValue resources = doc.object().value(QLatin1String("resources"));
  *ok = error.error == QJsonParseError::NoError && doc.isObject() && resources.isArray();
  if (!*ok) return out;
  for (const QJsonValue& v : resources.toArray()) {
    if (out.size() >= maxEntries) break;
    const QJsonObject o = v.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    InboundSms sms;
    if (id.isDouble()) sms.id = qint64(id.toDouble());
    else if (id.isString()) sms.id = id.toString().toLongLong();
    // Only a positive whole id can be deleted again, and a message that cannot be deleted would
    // come back on every poll.
    if (sms.id <= 0 || sms.id > (qint64(1) << 53)) continue;
    sms.text = o.value(QLatin1String("text")).toString();
    sms.sender = o.value(QLatin1String("sender")).toString();
    sms.receivedAt = parseServiceTime(o.value(QLatin1String("messageTime")).toString());
    out.append(sms);
  }
  return out;
}

QDateTime parseServiceTime(const QString& text) {
  QString t = text.trimmed();
  // "+0000" -> "+00:00", the form Qt's ISO reader takes.
  static const QRegularExpression compactOffset(QStringLiteral("([+-]\\d\\d)(\\d\\d)$"));
  t.replace(compactOffset, QStringLiteral("\\1:\\2"));
  const QDateTime parsed = QDateTime::fromString(t, Qt::ISODate);
  return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

}  // namespace qv
