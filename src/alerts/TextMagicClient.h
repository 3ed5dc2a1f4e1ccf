#pragma once
// A small client of the TextMagic REST API v2: send a message, list inbound messages, delete one.
// Responses are bounded, requests time out, and the account's key only travels in its header.
#include <QDateTime>
#include <QString>
#include <QVector>

namespace qv {

struct InboundSms {
  qint64 id = 0;
  QString text;
  QString sender;
  QDateTime receivedAt;  // local time; invalid when the service sent no readable time
};

struct TextMagicResult {
  bool ok = false;
  QString diagnostic;  // short reason on failure
};

struct TextMagicLimits {
  long connectMs = 10000;
  long totalMs = 30000;
  qsizetype maxResponseBytes = 1024 * 1024;
  int pageSize = 100;  // the service's largest page
  int maxParts = 6;    // the service's largest multi-part message
};

class TextMagicClient {
public:
  // `baseUrl` is the service origin, e.g. "https://rest.textmagic.com" (http or https only).
  explicit TextMagicClient(QString baseUrl, TextMagicLimits limits = {});

  TextMagicResult sendMessage(const QString& user, const QString& key, const QString& phoneDigits,
                              const QString& text);
  // The oldest inbound messages first, at most one page.
  TextMagicResult fetchInbound(const QString& user, const QString& key, QVector<InboundSms>& out);
  TextMagicResult deleteInbound(const QString& user, const QString& key, qint64 id);

private:
  struct Response {
    long status = 0;
    QByteArray body;
    QString error;  // transport failure; empty when an HTTP answer came back
  };
  Response request(const char* method, const QString& path, const QString& user, const QString& key,
                   const QByteArray& formBody);
  static QString diagnose(const Response& r);

  QString m_baseUrl;
  TextMagicLimits m_limits;
};

// The longest start of `text` that `maxParts` SMS parts carry: 160 GSM 7-bit characters in one
// part and 153 per part in several (the extension characters take two), or 70 and 67 UTF-16
// units once any character needs UCS-2. A surrogate pair is never split.
QString fitSmsText(const QString& text, int maxParts);

// Parses a /replies page; entries without an id are skipped, at most `maxEntries` are read.
QVector<InboundSms> parseInboundPage(const QByteArray& json, int maxEntries, bool* ok);

// The service's time forms ("2012-11-28T18:38:28+0000" and "...+00:00") as local time.
QDateTime parseServiceTime(const QString& text);

}  // namespace qv
