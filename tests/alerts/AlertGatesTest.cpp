// When the one-shot alert handlers send and when they do not, the shared mailer's busy flag,
// the test SMS texts and the SMTP address rules.
#include "LogCapture.h"

#include "alerts/EmailOnTimer.h"
#include "alerts/SharedMailer.h"
#include "alerts/SmsAlert.h"
#include "alerts/SmtpTransport.h"
#include "alerts/SmsRelay.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <thread>

using namespace qv;

namespace {

// Holds a send inside the mailer (its snapshot listing waits) until released.
struct HeldSend {
  SharedMailer& mailer;
  QSemaphore entered, release;
  std::thread thread;
  SendOutcome outcome = SendOutcome::Failed;

  explicit HeldSend(SharedMailer& m) : mailer(m) {
    EmailJob job;
    job.type = TEmailType::etSnapshot;
    job.settings.notification_SMTPHost = "127.0.0.1";
    job.settings.notification_SMTPPort = 0;  // fails at once once released
    job.listSnapshots = [this] {
      entered.release();
      release.acquire();
      return QStringList();
    };
    thread = std::thread([this, job] { outcome = mailer.sendEmail(job); });
    entered.acquire();
  }
  ~HeldSend() {
    release.release();
    thread.join();
  }
};

}  // namespace

TEST(AlertGates, SharedMailerTakesOneSendAtATime) {
  qvtest::LogCapture log;
  SharedMailer mailer;
  {
    HeldSend first(mailer);
    EXPECT_TRUE(mailer.isBusy());
    EmailJob second;
    second.settings.notification_SMTPRecipient = "b@example.org";
    EXPECT_EQ(mailer.sendEmail(second), SendOutcome::SkippedBusy);
  }
  EXPECT_FALSE(mailer.isBusy());  // cleared after a failed send too
  // The skipped send logged nothing; the held one logged its failure.
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines().first().startsWith("ERROR: Could not send email to ")) << log.lines().first().toStdString();
}

TEST(AlertGates, EmailOnTimerSendsOnlyWhenAllowed) {
  // The shared mailer is not asked: an alert that finds it busy waits behind the send in
  // progress instead of being lost (ProgramAlertsMailQueue tests).
  struct Case {
    bool sendToEmail, closing, tagSet, sends;
  } cases[] = {
      {true, false, false, true},
      {false, false, false, false},
      {true, true, false, false},
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    std::atomic<bool> tag{c.tagSet};
    bool tagDuringSend = false;
    int sends = 0;
    const bool ran = EmailOnTimer({c.sendToEmail, c.closing, &tag}, [&] {
      ++sends;
      tagDuringSend = tag.load();
    });
    EXPECT_EQ(ran, c.sends);
    EXPECT_EQ(sends, c.sends ? 1 : 0);
    if (c.sends) {
      EXPECT_TRUE(tagDuringSend);
      EXPECT_FALSE(tag.load());
    }
  }
}

TEST(AlertGates, AlertEmailDelay) {
  EXPECT_EQ(alertEmailDelayMs(1), 2300);
  EXPECT_EQ(alertEmailDelayMs(2), 4300);
  EXPECT_EQ(alertEmailDelayMs(3), 3300);  // 6300 would exceed 5000
  EXPECT_EQ(alertEmailDelayMs(10), 10300);
}

TEST(AlertGates, SmsOnTimer) {
  struct Case {
    bool enabled, closing, tagSet;
    unsigned char gatewayResult;
    bool calls;
    const char* logLine;
  } cases[] = {
      {true, false, false, 1, true, nullptr},
      {true, false, false, 0, true, "ERROR: Could not send sms to +44 7700 900123. Quota exceeded"},
      {false, false, false, 1, false, nullptr},
      {true, true, false, 1, false, nullptr},
      {true, false, true, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    qvtest::LogCapture log;
    std::atomic<bool> tag{c.tagSet};
    QString sentText, sentPhone;
    SmsGatewayCalls gateway;
    gateway.sendSms = [&](const char16_t*, const char16_t*, const char16_t* phone, const char16_t* text,
                          char16_t* result, int length) -> unsigned char {
      sentPhone = readNulTerminated(phone);
      sentText = readNulTerminated(text);
      EXPECT_EQ(length, 50);
      writeToBuffer("Quota exceeded", result, length);
      return c.gatewayResult;
    };
    SmsAlertState s{c.enabled, c.closing, "user", "key", "+44 7700 900123", "Garden", &tag};
    EXPECT_EQ(SMSOnTimer(s, gateway), c.calls);
    if (c.calls) {
      EXPECT_EQ(sentText, "A movement has been detected by camera Garden");
      EXPECT_EQ(sentPhone, "+44 7700 900123");
      EXPECT_FALSE(tag.load());
    }
    EXPECT_EQ(log.lines(), c.logLine ? QStringList{c.logLine} : QStringList{});
  }
}

TEST(AlertGates, TestSmsTexts) {
  SmsGatewayCalls gateway;
  QString text;
  unsigned char result = 1;
  gateway.sendSms = [&](const char16_t*, const char16_t*, const char16_t*, const char16_t* t, char16_t* r,
                        int n) -> unsigned char {
    text = readNulTerminated(t);
    writeToBuffer("HTTP 401: Wrong username", r, n);
    return result;
  };
  TestSmsResult ok = sendTestSms("u", "k", "123", "Quorvex", gateway);
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.message, "SMS has been sent successfully!");
  EXPECT_EQ(text, "This is a test message sent from Quorvex.");
  result = 0;
  TestSmsResult failed = sendTestSms("u", "k", "123", "Quorvex", gateway);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.message, "Quorvex failed to send sms to 123. HTTP 401: Wrong username");
}

TEST(AlertGates, SmtpEndpointBySecurityPortAndProxy) {
  struct Case {
    const char* host;
    qint64 port;
    int security, proxyType;
    const char* proxyHost;
    qint64 proxyPort;
    const char* url;
    bool startTls;
    const char* proxy;
  } cases[] = {
      {"mail.example.org", 25, 0, 0, "", 0, "smtp://mail.example.org:25", false, ""},
      {"mail.example.org", 587, 1, 0, "", 0, "smtp://mail.example.org:587", true, ""},
      {"mail.example.org", 587, 2, 0, "", 0, "smtp://mail.example.org:587", true, ""},
      {"mail.example.org", 465, 2, 0, "", 0, "smtps://mail.example.org:465", false, ""},
      {"127.0.0.1", 2525, 1, 1, "10.0.0.1", 1080, "smtps://127.0.0.1:2525", false, "socks4://10.0.0.1:1080"},
      {"::1", 25, 0, 2, "proxy.lan", 9050, "smtp://[::1]:25", false, "socks5h://proxy.lan:9050"},
      {"mail.example.org", 65536, 0, 0, "", 0, "", false, ""},
      {"mail.example.org", 25, 0, 2, "proxy.lan", 70000, "", false, ""},
      {"evil.org/x?y", 25, 0, 0, "", 0, "", false, ""},
      {"user@host", 25, 0, 0, "", 0, "", false, ""},
      {"", 25, 0, 0, "", 0, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EmailSettings s;
    s.notification_SMTPHost = c.host;
    s.notification_SMTPPort = c.port;
    s.notification_SMTPSecurity = c.security;
    s.notification_PROXYType = c.proxyType;
    s.notification_PROXYHost = c.proxyHost;
    s.notification_PROXYPort = c.proxyPort;
    const SmtpEndpoint e = smtpEndpoint(s);
    EXPECT_EQ(e.url, QByteArray(c.url));
    EXPECT_EQ(e.error.isEmpty(), !QByteArray(c.url).isEmpty());
    if (!e.url.isEmpty()) {
      EXPECT_EQ(e.requireStartTls, c.startTls);
      EXPECT_EQ(e.proxy, QByteArray(c.proxy));
    }
  }
}
