// Alert e-mails of several cameras share one mailer: an alarm that finds it busy waits and goes
// when the send before it ends, one send at a time, in the order of the alarms. Whatever cannot
// go (queue full, program closing) is logged as a failed send; nothing is dropped in silence.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <functional>
#include <memory>
#include <thread>

#include "../alerts/QtPrinters.h"
#include "RuntimeHarness.h"
#include "alerts/BackgroundSends.h"
#include "alerts/NetworkAbort.h"
#include "alerts/SharedMailer.h"
#include "camera/alerts/ProgramAlerts.h"
#include "program/alerts/AlertSendsService.h"

using qv::CameraRuntime;
using qv::TCamera;

namespace {

// The mail server as the worker sees it: every send stalls until the test lets it end (or the
// shutdown aborts it, unless it is stuck where no abort reaches), and may fail. Shared with the
// sends, since an abandoned one may outlive the test's world.
class FakeMailServer : public std::enable_shared_from_this<FakeMailServer> {
public:
  qv::AlertMailSend send() {
    return [self = shared_from_this()](const qv::EmailJob& job, const qv::SmtpTimeouts&) {
      return self->serve(job);
    };
  }
  qv::SendReport serve(const qv::EmailJob& job) {
    bool fail = false;
    {
      QMutexLocker lock(&m_mutex);
      m_started << job.cameraTitle;
      m_maxRunning = std::max(m_maxRunning, ++m_running);
      if (m_failNext > 0) {
        --m_failNext;
        fail = true;
      }
    }
    bool aborted = false;
    while (!m_release.tryAcquire(1, 5)) {
      if (!m_ignoreAbort && qv::networkAbortRequested()) {
        aborted = true;
        break;
      }
    }
    {
      QMutexLocker lock(&m_mutex);
      --m_running;
    }
    qv::SendReport r;
    r.outcome = (fail || aborted) ? qv::SendOutcome::Failed : qv::SendOutcome::Sent;
    if (r.outcome == qv::SendOutcome::Failed)
      r.logLines << QStringLiteral("ERROR: Could not send email to %1. %2")
                        .arg(job.settings.notification_SMTPRecipient,
                             aborted ? QStringLiteral("Aborted")
                                     : QStringLiteral("Connection refused"));
    return r;
  }
  void letOneEnd() { m_release.release(); }
  void failNext(int n) {
    QMutexLocker lock(&m_mutex);
    m_failNext = n;
  }
  void ignoreAbort() { m_ignoreAbort = true; }
  QStringList started() {
    QMutexLocker lock(&m_mutex);
    return m_started;
  }
  int maxRunning() {
    QMutexLocker lock(&m_mutex);
    return m_maxRunning;
  }

private:
  QMutex m_mutex;
  QStringList m_started;
  int m_running = 0, m_maxRunning = 0, m_failNext = 0;
  QSemaphore m_release;
  std::atomic<bool> m_ignoreAbort{false};
};

// Runs the GUI thread's queued calls (the sends' results) until `done` or a generous limit.
bool deliverUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 10000) return false;
    QCoreApplication::processEvents();
    QThread::msleep(2);
  }
  return true;
}

QString recipientOf(int i) { return QStringLiteral("owner%1@example.test").arg(i); }

struct MailQueueWorld {
  qvtest::RuntimeHarness h;
  qv::SharedMailer mailer;
  qv::BackgroundSends sends;
  std::shared_ptr<FakeMailServer> serverPtr = std::make_shared<FakeMailServer>();
  FakeMailServer& server = *serverPtr;
  std::unique_ptr<qv::ProgramAlerts> alerts = std::make_unique<qv::ProgramAlerts>(
      mailer, sends, [] { return QStringLiteral("Quorvex"); }, qv::SmsGatewayCalls(),
      server.send());
  std::vector<CameraRuntime*> cams;

  MailQueueWorld() { h.ctx.alerts = alerts.get(); }
  ~MailQueueWorld() {
    // Whatever a test left stalled ends now, before the world goes.
    for (int i = 0; i < 64; ++i) server.letOneEnd();
    sends.shutdown(std::chrono::milliseconds(10000));
  }

  // Cam01, Cam02, ... with an e-mail alert and no attachments: sent straight from the alarm.
  void addCameras(int n) {
    for (int i = 1; i <= n; ++i) {
      const int number = int(cams.size()) + 1;
      cams.push_back(&h.addCamera(QStringLiteral("Cam%1").arg(number, 2, 10, QLatin1Char('0')),
                                  [&](TCamera& c) {
                                    c.notification_SendToEmail = true;
                                    c.notification_SMTPFrom = QStringLiteral("camera@example.test");
                                    c.notification_SMTPRecipient = recipientOf(number);
                                    c.notification_SMTPHost = QStringLiteral("127.0.0.1");
                                  }));
    }
  }
  bool startedCount(int n) {
    return deliverUntil([&] { return server.started().size() >= n; });
  }
  int sendingLines() const { return h.logCount(QStringLiteral(": Sending email to ")); }
  int errorLines() const { return h.logCount(QStringLiteral("ERROR:")); }
};

QStringList camNames(int n) {
  QStringList names;
  for (int i = 1; i <= n; ++i) names << QStringLiteral("Cam%1").arg(i, 2, 10, QLatin1Char('0'));
  return names;
}

TEST(ProgramAlertsMailQueue, CamerasAlarmingDuringASendAreAllSentInOrderOneAtATime) {
  for (const int n : {2, 3}) {
    SCOPED_TRACE(n);
    MailQueueWorld w;
    w.addCameras(n);
    for (CameraRuntime* cam : w.cams) w.h.motion(*cam);  // all within one simulated instant
    ASSERT_TRUE(w.startedCount(1));
    EXPECT_EQ(w.sendingLines(), n);
    EXPECT_EQ(w.alerts->waitingAlertEmails(), n - 1);
    EXPECT_TRUE(w.mailer.isBusy());
    for (int sent = 1; sent < n; ++sent) {
      w.server.letOneEnd();
      ASSERT_TRUE(w.startedCount(sent + 1)) << w.server.started().join(',').toStdString();
    }
    w.server.letOneEnd();
    ASSERT_TRUE(deliverUntil([&] { return w.sends.running() == 0; }));
    EXPECT_EQ(w.server.started(), camNames(n));
    EXPECT_EQ(w.server.maxRunning(), 1);
    EXPECT_EQ(w.errorLines(), 0) << w.h.log.join('\n').toStdString();
    EXPECT_FALSE(w.mailer.isBusy());
    EXPECT_EQ(w.alerts->waitingAlertEmails(), 0);
  }
}

TEST(ProgramAlertsMailQueue, AFailedSendStillLetsTheWaitingOneGo) {
  MailQueueWorld w;
  w.addCameras(2);
  w.server.failNext(1);
  w.h.motion(*w.cams[0]);
  w.h.motion(*w.cams[1]);
  ASSERT_TRUE(w.startedCount(1));
  w.server.letOneEnd();
  ASSERT_TRUE(w.startedCount(2));
  w.server.letOneEnd();
  ASSERT_TRUE(deliverUntil([&] { return w.sends.running() == 0; }));
  EXPECT_EQ(w.server.started(), camNames(2));
  EXPECT_EQ(w.h.log.filter(QStringLiteral("ERROR:")),
            QStringList{QStringLiteral(
                "ERROR: Could not send email to owner1@example.test. Connection refused")});
  EXPECT_FALSE(w.mailer.isBusy());
}

TEST(ProgramAlertsMailQueue, ANewerAlarmJoinsItsCamerasWaitingAlert) {
  MailQueueWorld w;
  w.addCameras(2);
  w.h.motion(*w.cams[0]);
  w.h.motion(*w.cams[1]);
  // Cam02 alarms again after its minimum delay while its first alert still waits.
  w.cams[1]->camera().Email_NextMinTimeToSend = qv::TDateTime();
  w.h.motion(*w.cams[1]);
  EXPECT_EQ(w.sendingLines(), 3);
  EXPECT_EQ(w.alerts->waitingAlertEmails(), 1);
  ASSERT_TRUE(w.startedCount(1));
  w.server.letOneEnd();
  ASSERT_TRUE(w.startedCount(2));
  w.server.letOneEnd();
  ASSERT_TRUE(deliverUntil([&] { return w.sends.running() == 0; }));
  EXPECT_EQ(w.server.started(), camNames(2));
  EXPECT_EQ(w.errorLines(), 0);
}

TEST(ProgramAlertsMailQueue, AFullQueueLogsTheAlertAsNotSent) {
  const int cameras = qv::ProgramAlerts::kMaxWaitingAlertEmails + 2;  // one sending, one too many
  MailQueueWorld w;
  w.addCameras(cameras);
  for (CameraRuntime* cam : w.cams) w.h.motion(*cam);
  EXPECT_EQ(w.alerts->waitingAlertEmails(), qv::ProgramAlerts::kMaxWaitingAlertEmails);
  EXPECT_EQ(w.h.log.filter(QStringLiteral("ERROR:")),
            QStringList{QStringLiteral(
                            "ERROR: Could not send email to %1. Too many alert e-mails are waiting")
                            .arg(recipientOf(cameras))});
  for (int i = 0; i < cameras; ++i) w.server.letOneEnd();
  ASSERT_TRUE(deliverUntil(
      [&] { return w.server.started().size() == cameras - 1 && w.sends.running() == 0; }));
  EXPECT_EQ(w.server.started(), camNames(cameras - 1));
  EXPECT_EQ(w.server.maxRunning(), 1);
}

TEST(ProgramAlertsMailQueue, ClosingLogsEveryWaitingAlertAndStartsNone) {
  // The send in progress stops when told to (the usual case), or is stuck and abandoned.
  for (const bool stuck : {false, true}) {
    SCOPED_TRACE(stuck);
    MailQueueWorld w;
    w.addCameras(3);
    if (stuck) w.server.ignoreAbort();
    for (CameraRuntime* cam : w.cams) w.h.motion(*cam);
    ASSERT_TRUE(w.startedCount(1));
    w.h.state.IsClosing = true;
    // The program's service: it stops the sends, then logs the alerts still waiting, also
    // behind a send that had to be abandoned.
    qv::AlertSendsService(w.sends, w.alerts.get(),
                          stuck ? std::chrono::milliseconds(100) : qv::AlertSendsService::kStopWait)
        .stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.server.started(), QStringList{QStringLiteral("Cam01")});
    EXPECT_EQ(w.h.logCount(QStringLiteral("ERROR: Could not send email to owner1@example.test")),
              stuck ? 0 : 1);
    for (int i : {2, 3})
      EXPECT_EQ(
          w.h.logCount(QStringLiteral("ERROR: Could not send email to %1. ").arg(recipientOf(i))),
          1)
          << w.h.log.join('\n').toStdString();
    EXPECT_EQ(w.sends.running(), 0);
    if (!stuck) {
      EXPECT_FALSE(w.mailer.isBusy());
      EXPECT_EQ(w.alerts->waitingAlertEmails(), 0);
    }
  }
}

TEST(ProgramAlertsMailQueue, SmsSnapshotEmailKeepsItsBusyRuleAndAlertsWaitForIt) {
  MailQueueWorld w;
  w.addCameras(1);
  qv::EmailJob snapshot;
  snapshot.type = qv::TEmailType::etSnapshot;
  snapshot.settings.notification_SMTPRecipient = QStringLiteral("sms@example.test");
  snapshot.settings.notification_SMTPHost = QStringLiteral("127.0.0.1");
  snapshot.settings.notification_SMTPPort = 0;  // fails at once

  // An alert send holds the mailer: the snapshot e-mail is dropped without a line, as always.
  w.h.motion(*w.cams[0]);
  ASSERT_TRUE(w.startedCount(1));
  EXPECT_EQ(w.mailer.sendEmail(snapshot), qv::SendOutcome::SkippedBusy);
  EXPECT_EQ(w.errorLines(), 0);
  w.server.letOneEnd();
  ASSERT_TRUE(deliverUntil([&] { return w.sends.running() == 0 && !w.mailer.isBusy(); }));

  // A snapshot e-mail holds the mailer: the alert waits and goes once that send is over.
  QSemaphore listing, release;
  snapshot.listSnapshots = [&] {
    listing.release();
    release.acquire();
    return QStringList();
  };
  std::thread worker([&] { w.mailer.sendEmail(snapshot); });
  listing.acquire();
  w.cams[0]->camera().Email_NextMinTimeToSend = qv::TDateTime();
  w.h.motion(*w.cams[0]);
  EXPECT_EQ(w.alerts->waitingAlertEmails(), 1);
  EXPECT_EQ(w.server.started().size(), 1);
  release.release();
  worker.join();
  ASSERT_TRUE(w.startedCount(2));
  w.server.letOneEnd();
  ASSERT_TRUE(deliverUntil([&] { return w.sends.running() == 0; }));
  EXPECT_EQ(w.server.started(), (QStringList{QStringLiteral("Cam01"), QStringLiteral("Cam01")}));
  // The snapshot e-mail's own failure line, logged by it on its worker as before.
  EXPECT_EQ(w.h.logCount(QStringLiteral("ERROR: Could not send email to sms@example.test")), 1);
}

}  // namespace
