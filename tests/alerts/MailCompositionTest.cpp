// Composition of the alert and snapshot e-mails: attachment choice, texts, MIME structure and
// header encoding (what a mail reader sees depends on these bytes).
#include "QtPrinters.h"
#include "alerts/MailComposer.h"
#include "alerts/MimeMessage.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qv;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Body of the first part whose headers contain `marker`, base64-decoded.
QByteArray decodedPart(const QByteArray& message, const QByteArray& marker) {
  const qsizetype at = message.indexOf(marker);
  if (at < 0) return {};
  const qsizetype start = message.indexOf("\r\n\r\n", at) + 4;
  const qsizetype end = message.indexOf("\r\n--", start);
  return QByteArray::fromBase64(message.mid(start, end - start).replace("\r\n", ""));
}

}  // namespace

TEST(MailComposition, AttachesOnlyNewExistingSnapshotsNewestFirst) {
  QTemporaryDir dir;
  const QString a = dir.filePath("Garden_alert_1.jpg"), b = dir.filePath("Garden_alert_2.jpg"),
                c = dir.filePath("Garden_alert_3.jpg"), gone = dir.filePath("Garden_alert_4.jpg");
  for (const QString& p : {a, b, c}) writeFile(p, "jpeg");
  // b existed when the alarm began (listed with other letter case); `gone` was deleted since.
  const QStringList picked = newSnapshotsNewestFirst({a, b, c, gone}, {b.toUpper()});
  EXPECT_EQ(picked, (QStringList{c, a}));
  EXPECT_TRUE(newSnapshotsNewestFirst({a, b}, {a, b}).isEmpty());
}

TEST(MailComposition, SubjectsAndBodiesByKind) {
  EmailSettings s;
  s.notification_SMTPFrom = "cam@example.org";
  s.notification_SMTPRecipient = "a@example.org, ,b@example.org";
  const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
  struct Case {
    TEmailType type;
    bool withFile;
    const char* subject;
    const char* body;
  } cases[] = {
      {TEmailType::etAlert, false, "ALERT from Quorvex", "A movement has been detected by camera Garden"},
      {TEmailType::etSnapshot, true, "Snapshot from Quorvex", "Here is snapshot made with camera Garden"},
      {TEmailType::etSnapshot, false, "Snapshot from Quorvex",
       "Quorvex was not able to make a snapshot with camera Garden"},
  };
  for (const Case& c : cases) {
    QVector<MailAttachment> files;
    if (c.withFile) files.append(MailAttachment{"Garden_1.jpg", "x"});
    const MimeMessage m = composeCameraEmail(c.type, "Quorvex", "Garden", s, files, now);
    EXPECT_EQ(m.subject, c.subject);
    EXPECT_TRUE(m.bodyText.endsWith(QStringLiteral(" - ") + c.body)) << m.bodyText.toStdString();
    EXPECT_EQ(m.fromName, "Quorvex");
    EXPECT_EQ(m.recipients, (QStringList{"a@example.org", "b@example.org"}));
    EXPECT_EQ(m.bodyContentType, "text/html");
    EXPECT_TRUE(m.multipart);
  }
}

TEST(MailComposition, BodyShowsTitlesAsTypedInItsHtml) {
  const QDateTime now(QDate(2024, 3, 5), QTime(7, 8, 9));
  const MimeMessage m = composeCameraEmail(TEmailType::etAlert, "Quorvex", "<img src=x onerror=alert(1)> & \"Gate\"",
                                           EmailSettings(), {}, now);
  EXPECT_EQ(m.bodyContentType, "text/html");
  EXPECT_FALSE(m.bodyText.contains("<img")) << m.bodyText.toStdString();
  EXPECT_TRUE(m.bodyText.endsWith(
      "A movement has been detected by camera &lt;img src=x onerror=alert(1)&gt; &amp; &quot;Gate&quot;"))
      << m.bodyText.toStdString();
}

TEST(MailComposition, AttachmentsStayWithinTheSizeLimitNewestFirst) {
  EXPECT_EQ(kMaxAttachedBytes, 20 * 1024 * 1024);
  QTemporaryDir dir;
  // Newest first, as the snapshot choice hands them over.
  const QString n1 = dir.filePath("Gate_4.jpg"), n2 = dir.filePath("Gate_3.jpg"), n3 = dir.filePath("Gate_2.jpg"),
                n4 = dir.filePath("Gate_1.jpg");
  writeFile(n1, QByteArray(60, '1'));
  writeFile(n2, QByteArray(50, '2'));
  writeFile(n3, QByteArray(30, '3'));
  writeFile(n4, QByteArray(11, '4'));
  struct Case {
    qint64 limit;
    QStringList attached, leftOut;
  } cases[] = {
      {1000, {"Gate_4.jpg", "Gate_3.jpg", "Gate_2.jpg", "Gate_1.jpg"}, {}},
      {100, {"Gate_4.jpg", "Gate_2.jpg"}, {"Gate_3.jpg", "Gate_1.jpg"}},  // a smaller older one still fits
      {101, {"Gate_4.jpg", "Gate_2.jpg", "Gate_1.jpg"}, {"Gate_3.jpg"}},
      {0, {}, {"Gate_4.jpg", "Gate_3.jpg", "Gate_2.jpg", "Gate_1.jpg"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const AttachmentSet set = readAttachments({n1, n2, n3, dir.filePath("gone.jpg"), n4}, c.limit);
    QStringList names;
    qint64 total = 0;
    for (const MailAttachment& a : set.files) {
      names << a.fileName;
      total += a.content.size();
    }
    EXPECT_EQ(names, c.attached);
    EXPECT_EQ(set.leftOut, c.leftOut);
    EXPECT_LE(total, c.limit);
  }
  // What was left out is named in the body.
  const MimeMessage m = composeCameraEmail(TEmailType::etAlert, "Quorvex", "Gate", EmailSettings(), {},
                                           QDateTime::currentDateTime(), {"Gate_3.jpg", "Gate_1.jpg"});
  EXPECT_TRUE(m.bodyText.endsWith("<br>\r\nNot attached, the e-mail would have been too large: Gate_3.jpg, Gate_1.jpg"))
      << m.bodyText.toStdString();
}

TEST(MailComposition, RenderedMessageKeepsPartsAndBytes) {
  MimeMessage m;
  m.fromAddress = "cam@example.org";
  m.fromName = "Quorvex \"Home\"";
  m.recipients = {"a@example.org"};
  m.subject = "ALERT from Quorvex";
  m.bodyText = QStringLiteral("07.03.24 - Kamera Küche");
  QByteArray binary;
  for (int i = 0; i < 300; ++i) binary.append(char(i));
  m.attachments = {{"new.jpg", binary}, {"old.jpg", "second"}};
  const QByteArray raw = renderMessage(m);

  EXPECT_TRUE(raw.contains("From: \"Quorvex \\\"Home\\\"\" <cam@example.org>\r\n"));
  EXPECT_TRUE(raw.contains("Content-Type: multipart/mixed;\r\n boundary="));
  // Attachments first, in the given order, then the text part.
  const qsizetype first = raw.indexOf("filename=\"new.jpg\""), second = raw.indexOf("filename=\"old.jpg\""),
                  text = raw.indexOf("Content-Type: text/html; charset=UTF-8");
  ASSERT_GT(first, 0);
  EXPECT_LT(first, second);
  EXPECT_LT(second, text);
  EXPECT_EQ(decodedPart(raw, "filename=\"new.jpg\""), binary);
  EXPECT_EQ(QString::fromUtf8(decodedPart(raw, "Content-Type: text/html")), m.bodyText);
  for (const QByteArray& line : raw.split('\n')) EXPECT_LE(line.size(), 78);
}

TEST(MailComposition, HeaderValuesCannotAddHeaderLines) {
  MimeMessage m;
  m.fromAddress = "cam@example.org\r\nBcc: x@evil.example";
  m.recipients = {"a@example.org\r\nBcc: y@evil.example"};
  m.subject = "ALERT from Cam\r\nBcc: z@evil.example";
  m.fromName = QStringLiteral("Überwachung\nBcc: w@evil.example");
  m.multipart = false;
  const QByteArray raw = renderMessage(m);
  const QByteArray headers = raw.left(raw.indexOf("\r\n\r\n"));
  static const QRegularExpression bcc(QStringLiteral("(^|\\n)Bcc:"), QRegularExpression::CaseInsensitiveOption);
  EXPECT_FALSE(QString::fromLatin1(headers).contains(bcc)) << headers.toStdString();
  EXPECT_TRUE(headers.contains("Subject: ALERT from Cam  Bcc: z@evil.example"));
}

TEST(MailComposition, NonAsciiHeadersAreEncodedWordsThatDecodeBack) {
  const QString title = QStringLiteral("Überwachung – Küche 監視カメラ ") + QString(40, u'é');
  const QByteArray encoded = encodeHeaderWord(title);
  QString decoded;
  static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
  QByteArray utf8;
  for (const auto& match : word.globalMatch(QString::fromLatin1(encoded)))
    utf8 += QByteArray::fromBase64(match.captured(1).toLatin1());
  EXPECT_EQ(QString::fromUtf8(utf8), title);
  for (const QByteArray& line : encoded.split('\n')) EXPECT_LE(line.size(), 76);
  EXPECT_EQ(encodeHeaderWord("Plain title"), "Plain title");
}

TEST(MailComposition, RecipientEntries) {
  EXPECT_EQ(splitRecipients(" a@x.org , Bob <b@y.org>,,"), (QStringList{"a@x.org", "Bob <b@y.org>"}));
  EXPECT_EQ(envelopeAddress("Bob <b@y.org>"), "b@y.org");
  EXPECT_EQ(envelopeAddress("a@x.org"), "a@x.org");
}
