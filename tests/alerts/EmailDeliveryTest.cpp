// Alert, snapshot and test e-mails delivered to a real SMTP server on 127.0.0.1 in plain,
// STARTTLS and implicit-TLS modes, with AUTH, a test CA, and through a SOCKS 5 proxy. The
// server's own e-mail parser checks what arrived.
#include "AlertFixtures.h"
#include "LogCapture.h"

#include "alerts/BackgroundSends.h"
#include "alerts/SharedMailer.h"
#include "alerts/TestEmail.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <thread>

using namespace qv;
using namespace qvtest;

namespace {

const char* kUser = "mailuser";
const char* kPassword = "s3cret-Pa55";

class EmailDelivery : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    certs = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(makeTestCertificates(certs->path()));
    qputenv("SSL_CERT_FILE", (certs->path() + "/ca.pem").toUtf8());
  }
  static void TearDownTestSuite() {
    qunsetenv("SSL_CERT_FILE");
    certs.reset();
  }

  // Starts the SMTP fixture; `port` 0 lets it choose.
  bool startServer(FixtureProcess& server, const QString& mode, int port = 0, double delay = 0) {
    QStringList args{"--mode", mode, "--outdir", outbox.path(), "--user", kUser, "--password", kPassword,
                     "--cert", certs->path() + "/server.pem", "--key", certs->path() + "/server.key"};
    if (port) args << "--port" << QString::number(port);
    if (delay > 0) args << "--delay" << QString::number(delay);
    return server.startScript("smtp_server.py", args);
  }

  EmailSettings settingsFor(int port, int security) {
    EmailSettings s;
    s.notification_SMTPFrom = "camera@quorvex.test";
    s.notification_SMTPRecipient = "owner@quorvex.test, second@quorvex.test";
    s.notification_SMTPHost = "127.0.0.1";
    s.notification_SMTPPort = port;
    s.notification_SMTPSecurity = security;
    s.notification_SMTPAuthentication = true;
    s.notification_SMTPUsername = kUser;
    s.notification_SMTPPassword = kPassword;
    return s;
  }

  QString snapshot(const QString& name, const QByteArray& bytes) {
    const QString path = snapshots.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }

  EmailJob job(TEmailType type, const EmailSettings& s, QStringList listing, QStringList initial = {}) {
    EmailJob j;
    j.type = type;
    j.appTitle = QStringLiteral("Quorvex Überwachung");
    j.cameraTitle = "Garden";
    j.settings = s;
    j.attachSnapshots = true;
    j.initialSnapshots = initial;
    j.listSnapshots = [listing] { return listing; };
    return j;
  }

  static QStringList attachmentNames(const QJsonObject& m) {
    QStringList names;
    for (const QJsonValue& p : m["parts"].toArray())
      if (!p["filename"].toString().isEmpty()) names.append(p["filename"].toString());
    return names;
  }
  static QJsonObject textPart(const QJsonObject& m) {
    const QJsonArray parts = m["parts"].toArray();
    return parts.isEmpty() ? QJsonObject() : parts.last().toObject();
  }

  static inline std::unique_ptr<QTemporaryDir> certs;
  QTemporaryDir outbox;
  QTemporaryDir snapshots;
};

}  // namespace

TEST_F(EmailDelivery, AlertWithNewSnapshotsOverEachTransport) {
  const bool can587 = canBindLocalPort(587);
  struct Case {
    const char* mode;
    int security;
    bool use587;
  } cases[] = {{"plain", 0, false}, {"tls", 1, false}, {"tls", 2, false}, {"starttls", 2, true}, {"starttls", 1, true}};
  const QByteArray oldBytes("old"), firstBytes = QByteArray(70000, '\xd8') + "first", secondBytes("\xff\xd8second", 8);
  const QString old = snapshot("Garden_alert_1.jpg", oldBytes);
  const QString first = snapshot("Garden_alert_2.jpg", firstBytes);
  const QString second = snapshot("Garden_alert_3.jpg", secondBytes);
  int delivered = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " security " + std::to_string(c.security));
    if (c.use587 && !can587) {
      ADD_FAILURE() << "port 587 cannot be bound here; STARTTLS is chosen by that port";
      continue;
    }
    FixtureProcess server;
    ASSERT_TRUE(startServer(server, c.mode, c.use587 ? 587 : 0)) << server.output().toStdString();
    LogCapture log;
    SharedMailer mailer;
    EXPECT_EQ(mailer.sendEmail(job(TEmailType::etAlert, settingsFor(server.port(), c.security),
                                   {old, first, second}, {old})),
              SendOutcome::Sent)
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().isEmpty());  // a sent alert is not logged
    ++delivered;
    const auto messages = waitForMessages(outbox.path(), delivered);
    ASSERT_EQ(messages.size(), delivered);
    const QJsonObject m = messages.last().object();
    EXPECT_EQ(m["tls"].toBool(), c.security != 0);
    EXPECT_EQ(m["auth_user"].toString(), kUser);
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("ALERT from Quorvex Überwachung"));
    EXPECT_EQ(m["from_name"].toString(), QStringLiteral("Quorvex Überwachung"));
    EXPECT_EQ(m["from_addr"].toString(), "camera@quorvex.test");
    EXPECT_EQ(m["rcpt_tos"].toArray().size(), 2);
    EXPECT_EQ(m["content_type"].toString(), "multipart/mixed");
    EXPECT_EQ(attachmentNames(m), (QStringList{"Garden_alert_3.jpg", "Garden_alert_2.jpg"}));
    const QJsonArray parts = m["parts"].toArray();
    EXPECT_EQ(QByteArray::fromBase64(parts[0]["data_b64"].toString().toLatin1()), secondBytes);
    EXPECT_EQ(QByteArray::fromBase64(parts[1]["data_b64"].toString().toLatin1()), firstBytes);
    EXPECT_EQ(parts[0]["content_type"].toString(), "image/jpeg");
    const QJsonObject text = textPart(m);
    EXPECT_EQ(text["content_type"].toString(), "text/html");
    EXPECT_EQ(text["charset"].toString().toLower(), "utf-8");
    EXPECT_EQ(text["cte"].toString(), "base64");
    EXPECT_TRUE(text["text"].toString().endsWith(" - A movement has been detected by camera Garden"));
    QFile eml(outbox.filePath(QStringLiteral("%1.eml").arg(delivered, 3, 10, QLatin1Char('0'))));
    ASSERT_TRUE(eml.open(QIODevice::ReadOnly));
    EXPECT_FALSE(eml.readAll().contains(kPassword));
  }
}

TEST_F(EmailDelivery, SnapshotEmailSaysWhetherASnapshotWasMade) {
  FixtureProcess server;
  ASSERT_TRUE(startServer(server, "plain"));
  const EmailSettings s = settingsFor(server.port(), 0);
  const QString before = snapshot("Garden_rec_1.jpg", "before");
  SharedMailer mailer;
  LogCapture log;
  // The capture wrote nothing new.
  EXPECT_EQ(mailer.sendEmail(job(TEmailType::etSnapshot, s, {before}, {before})), SendOutcome::Sent);
  const QString fresh = snapshot("Garden_rec_2.jpg", "fresh");
  EXPECT_EQ(mailer.sendEmail(job(TEmailType::etSnapshot, s, {before, fresh}, {before})), SendOutcome::Sent);
  EXPECT_EQ(log.lines(), (QStringList{
                             QStringLiteral("Quorvex Überwachung was not able to make a snapshot with camera Garden"),
                             "Email with snapshot has been sent to owner@quorvex.test, second@quorvex.test"}));
  const auto messages = waitForMessages(outbox.path(), 2);
  ASSERT_EQ(messages.size(), 2);
  EXPECT_EQ(messages[0]["subject"].toString(), QStringLiteral("Snapshot from Quorvex Überwachung"));
  EXPECT_TRUE(attachmentNames(messages[0].object()).isEmpty());
  EXPECT_TRUE(textPart(messages[0].object())["text"].toString().endsWith(
      QStringLiteral(" - Quorvex Überwachung was not able to make a snapshot with camera Garden")));
  EXPECT_EQ(attachmentNames(messages[1].object()), QStringList{"Garden_rec_2.jpg"});
  EXPECT_TRUE(textPart(messages[1].object())["text"].toString().endsWith(" - Here is snapshot made with camera Garden"));
}

TEST_F(EmailDelivery, FailuresAreLoggedWithTheirReasonAndNothingIsDelivered) {
  FixtureProcess tlsServer, plainServer;
  ASSERT_TRUE(startServer(tlsServer, "tls"));
  struct Case {
    const char* name;
    QString caFile;
    bool plainServerOn587;
    QString password;
  } cases[] = {
      {"certificate from an untrusted CA", certs->path() + "/other-ca.pem", false, kPassword},
      {"wrong password", certs->path() + "/ca.pem", false, "wrong-Pa55"},
      {"server without STARTTLS on 587", certs->path() + "/ca.pem", true, kPassword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int port = tlsServer.port();
    if (c.plainServerOn587) {
      if (!canBindLocalPort(587)) {
        ADD_FAILURE() << "port 587 cannot be bound here";
        continue;
      }
      ASSERT_TRUE(startServer(plainServer, "plain", 587));
      port = 587;
    }
    qputenv("SSL_CERT_FILE", c.caFile.toUtf8());
    EmailSettings s = settingsFor(port, 1);
    s.notification_SMTPPassword = c.password;
    LogCapture log;
    SharedMailer mailer;
    EXPECT_EQ(mailer.sendEmail(job(TEmailType::etAlert, s, {})), SendOutcome::Failed);
    ASSERT_EQ(log.lines().size(), 1);
    const QString line = log.lines().first();
    EXPECT_TRUE(line.startsWith("ERROR: Could not send email to owner@quorvex.test, second@quorvex.test. "))
        << line.toStdString();
    EXPECT_GT(line.size(), 75) << "the reason is missing";
    EXPECT_FALSE(line.contains(c.password)) << line.toStdString();
    EXPECT_FALSE(mailer.isBusy());
  }
  qputenv("SSL_CERT_FILE", (certs->path() + "/ca.pem").toUtf8());
  EXPECT_TRUE(waitForMessages(outbox.path(), 1, 500).isEmpty());
}

TEST_F(EmailDelivery, ThroughSocks5ProxyWithLogin) {
  FixtureProcess plain, tls, proxy;
  ASSERT_TRUE(startServer(plain, "plain"));
  ASSERT_TRUE(startServer(tls, "tls"));
  const int proxyPort = freeLocalPort();
  ASSERT_TRUE(proxy.startListening("/usr/bin/microsocks",
                                   {"-i", "127.0.0.1", "-p", QString::number(proxyPort), "-u", "proxyuser", "-P",
                                    "proxypass"},
                                   proxyPort));
  struct Case {
    int server;  // 0 plain, 1 tls
    const char* proxyPassword;
    bool delivered;
  } cases[] = {{0, "proxypass", true}, {1, "proxypass", true}, {0, "nope", false}, {1, "nope", false}};
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.server) + c.proxyPassword);
    EmailSettings s = settingsFor(c.server ? tls.port() : plain.port(), c.server ? 1 : 0);
    s.notification_PROXYType = 2;
    s.notification_PROXYHost = "127.0.0.1";
    s.notification_PROXYPort = proxyPort;
    s.notification_PROXYAuthentication = true;
    s.notification_PROXYUsername = "proxyuser";
    s.notification_PROXYPassword = c.proxyPassword;
    LogCapture log;
    SharedMailer mailer;
    EXPECT_EQ(mailer.sendEmail(job(TEmailType::etAlert, s, {})), c.delivered ? SendOutcome::Sent : SendOutcome::Failed);
    if (!c.delivered) {
      ASSERT_EQ(log.lines().size(), 1);
      EXPECT_FALSE(log.lines().first().contains(c.proxyPassword));
    }
    expected += c.delivered;
  }
  EXPECT_EQ(waitForMessages(outbox.path(), expected).size(), expected);
  EXPECT_EQ(waitForMessages(outbox.path(), expected + 1, 500).size(), expected);
}

TEST_F(EmailDelivery, TwoCamerasAlarmingTogetherSendOneEmail) {
  FixtureProcess server;
  ASSERT_TRUE(startServer(server, "plain", 0, 1.5));
  SharedMailer mailer;
  const EmailSettings s = settingsFor(server.port(), 0);
  SendOutcome first = SendOutcome::Failed;
  std::thread camera1([&] { first = mailer.sendEmail(job(TEmailType::etAlert, s, {})); });
  while (!mailer.isBusy()) std::this_thread::yield();
  EmailJob other = job(TEmailType::etAlert, s, {});
  other.cameraTitle = "Porch";
  EXPECT_EQ(mailer.sendEmail(other), SendOutcome::SkippedBusy);
  camera1.join();
  EXPECT_EQ(first, SendOutcome::Sent);
  const auto messages = waitForMessages(outbox.path(), 2, 1500);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(textPart(messages[0].object())["text"].toString().endsWith("camera Garden"));
}

TEST_F(EmailDelivery, AttachmentsStopAtTwentyMegabytesAndTheRestIsNamed) {
  FixtureProcess server;
  ASSERT_TRUE(startServer(server, "plain"));
  EmailSettings s = settingsFor(server.port(), 0);
  // Listed oldest first; 3 x 8 MiB: the two newest fit in 20 MiB, the oldest does not.
  const QByteArray eight(8 * 1024 * 1024, 'j');
  const QStringList listing{snapshot("Garden_alert_1.jpg", eight), snapshot("Garden_alert_2.jpg", eight),
                            snapshot("Garden_alert_3.jpg", eight)};
  SharedMailer mailer;
  EXPECT_EQ(mailer.sendEmail(job(TEmailType::etAlert, s, listing)), SendOutcome::Sent);
  const auto messages = waitForMessages(outbox.path(), 1, 60000);
  ASSERT_EQ(messages.size(), 1);
  const QJsonObject m = messages[0].object();
  EXPECT_EQ(attachmentNames(m), (QStringList{"Garden_alert_3.jpg", "Garden_alert_2.jpg"}));
  EXPECT_TRUE(textPart(m)["text"].toString().endsWith(
      "Not attached, the e-mail would have been too large: Garden_alert_1.jpg"))
      << textPart(m)["text"].toString().toStdString();
}

TEST_F(EmailDelivery, TestEmailAndTheOncePerRunGmailHint) {
  FixtureProcess server;
  ASSERT_TRUE(startServer(server, "starttls", canBindLocalPort(587) ? 587 : 0));
  EmailSettings s = settingsFor(server.port(), server.port() == 587 ? 2 : 0);
  if (server.port() != 587) ADD_FAILURE() << "port 587 cannot be bound here";
  std::atomic<bool> hintShown{false};
  // As the dialog sends it: on a worker, the result handed back to this (GUI) thread.
  BackgroundSends sends;
  TestEmailResult ok;
  QThread* shownOn = nullptr;
  ASSERT_TRUE(startTestEmail(
      sends, s, "Quorvex",
      [&](const TestEmailResult& r) {
        ok = r;
        shownOn = QThread::currentThread();
      },
      hintShown));
  ASSERT_TRUE(sends.waitForAll(std::chrono::seconds(60)));
  EXPECT_EQ(shownOn, QThread::currentThread());
  EXPECT_TRUE(ok.ok) << ok.reason.toStdString();
  EXPECT_EQ(ok.message, "Email has been sent successfully!");
  const auto messages = waitForMessages(outbox.path(), 1);
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0]["subject"].toString(), "Test Alert from Quorvex");
  EXPECT_EQ(messages[0]["content_type"].toString(), "text/plain");
  EXPECT_EQ(messages[0]["from_name"].toString(), "Quorvex");
  EXPECT_EQ(textPart(messages[0].object())["text"].toString(), "This is a test message sent from Quorvex.");

  // A Gmail host that cannot be reached: the proxy that would resolve it is not listening, so no
  // name is ever looked up outside this machine.
  s.notification_SMTPHost = "smtp.gmail.com";
  s.notification_PROXYType = 2;
  s.notification_PROXYHost = "127.0.0.1";
  s.notification_PROXYPort = freeLocalPort();
  const TestEmailResult firstFailure = sendTestEmail(s, "Quorvex", hintShown);
  EXPECT_FALSE(firstFailure.ok);
  EXPECT_EQ(firstFailure.message,
            "Quorvex failed to send email to owner@quorvex.test, second@quorvex.test\nVerify the SMTP settings.");
  EXPECT_TRUE(firstFailure.showGmailHint);
  EXPECT_TRUE(firstFailure.gmailHint.startsWith("It looks like Google is your email provider."));
  EXPECT_TRUE(firstFailure.gmailHint.endsWith("\n\nYou have to login to your account, and \"Turn on\" access for "
                                              "\"less secure apps\"."));
  EXPECT_FALSE(firstFailure.gmailHintUrl.isEmpty());
  const TestEmailResult secondFailure = sendTestEmail(s, "Quorvex", hintShown);
  EXPECT_FALSE(secondFailure.ok);
  EXPECT_FALSE(secondFailure.showGmailHint);
}
