// The alert e-mail and SMS leave the GUI thread: a mail server that accepts and then says
// nothing must not stop the other cameras, the window or the event loop, nor the shutdown.
#include "AlertFixtures.h"
#include "RuntimeHarness.h"

#include "alerts/BackgroundSends.h"
#include "alerts/SharedMailer.h"
#include "alerts/SmsRelay.h"
#include "program/alerts/AlertSendsService.h"
#include "camera/alerts/ProgramAlerts.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>
#include <iostream>

using qv::CameraRuntime;
using qv::TCamera;

namespace {

// The longest time between two turns of the event loop, seen by a 10 ms timer.
class LoopGapMeter {
public:
  LoopGapMeter() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_longest = std::max(m_longest, m_sinceLast.restart());
    });
    m_sinceLast.start();
    m_timer.start();
  }
  qint64 longestMs() const { return m_longest; }

private:
  QTimer m_timer;
  QElapsedTimer m_sinceLast;
  qint64 m_longest = 0;
};

void runEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// An SMS gateway that answers at once and notes what it was asked to send.
struct QuickGateway {
  QMutex mutex;
  QStringList texts;
  qv::SmsGatewayCalls calls() {
    qv::SmsGatewayCalls g;
    g.sendSms = [this](const char16_t*, const char16_t*, const char16_t*, const char16_t* text, char16_t* result,
                       int length) -> unsigned char {
      QMutexLocker lock(&mutex);
      texts << qv::readNulTerminated(text);
      qv::writeToBuffer(QString(), result, length);
      return 1;
    };
    return g;
  }
  QStringList sent() {
    QMutexLocker lock(&mutex);
    return texts;
  }
};

TEST(AlertSendsOffGuiThread, StalledMailServerStopsNoCamera) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  qvtest::FixtureProcess smtp;
  ASSERT_TRUE(smtp.startScript(QStringLiteral("smtp_server.py"),
                               {QStringLiteral("--mode"), QStringLiteral("stall"), QStringLiteral("--stall"),
                                QStringLiteral("25"), QStringLiteral("--outdir"), tmp.path()}))
      << smtp.output().toStdString();

  qvtest::RuntimeHarness h;
  qv::SharedMailer mailer;
  qv::BackgroundSends sends;
  QuickGateway gateway;
  qv::ProgramAlerts alerts(mailer, sends, [] { return QStringLiteral("Quorvex"); }, gateway.calls());
  h.ctx.alerts = &alerts;

  CameraRuntime& yard = h.addCamera(QStringLiteral("Yard"), [&](TCamera& c) {
    c.notification_SendToEmail = true;  // no attachments: sent straight from the motion handler
    c.notification_SMTPFrom = QStringLiteral("camera@example.test");
    c.notification_SMTPRecipient = QStringLiteral("owner@example.test");
    c.notification_SMTPHost = QStringLiteral("127.0.0.1");
    c.notification_SMTPPort = smtp.port();
    c.notification_SendSMS = true;
    c.notification_SMSUsername = QStringLiteral("tm_user");
    c.notification_SMSAPIKey = QStringLiteral("tm_key");
    c.notification_SMSMobilePhoneNumber = QStringLiteral("447700900123");
  });
  CameraRuntime& porch = h.addCamera(QStringLiteral("Porch"), [](TCamera& c) { c.recording_RecordVideo = true; });

  bool mailInFlightWhenPorchMoved = false;
  QStringList porchRecordings;
  LoopGapMeter meter;
  QTimer::singleShot(50, [&] { h.motion(yard); });
  QTimer::singleShot(150, [&] {
    mailInFlightWhenPorchMoved = mailer.isBusy();
    h.motion(porch);
    porchRecordings = h.engine(porch).recordings;
  });
  runEventLoopFor(1500);
  const qint64 longest = meter.longestMs();
  std::cout << "longest GUI-thread block during a stalled SMTP send: " << longest << " ms" << std::endl;
  RecordProperty("longest_gui_block_ms", int(longest));

  EXPECT_TRUE(mailInFlightWhenPorchMoved);
  EXPECT_EQ(porchRecordings, QStringList{QStringLiteral("start Porch_alert_")});
  EXPECT_LT(longest, 200);
  // The SMS did not wait for the e-mail; the e-mail is still waiting for its server.
  EXPECT_EQ(gateway.sent(), QStringList{QStringLiteral("A movement has been detected by camera Yard")});
  EXPECT_TRUE(mailer.isBusy());
  EXPECT_EQ(h.logCount(QStringLiteral("ERROR:")), 0);

  // Shutdown stops the stalled send instead of waiting out its server: the mailer is free, the
  // failure is logged, nothing is left running.
  qv::AlertSendsService service(sends);
  service.stop();
  EXPECT_FALSE(mailer.isBusy());
  EXPECT_EQ(sends.running(), 0);
  EXPECT_EQ(h.logCount(QStringLiteral("ERROR: Could not send email to owner@example.test")), 1) << h.log.join('\n').toStdString();
  // After shutdown nothing new goes out.
  yard.camera().Email_NextMinTimeToSend = qv::TDateTime();
  yard.camera().SMS_NextMinTimeToSend = qv::TDateTime();
  h.motion(yard);
  EXPECT_FALSE(mailer.isBusy());
  EXPECT_EQ(gateway.sent().size(), 1);
}

}  // namespace
