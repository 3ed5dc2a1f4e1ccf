#include "camera/alerts/ProgramAlerts.h"

#include <QMetaObject>
#include <deque>
#include <optional>

#include "alerts/AlertText.h"
#include "alerts/BackgroundSends.h"
#include "alerts/EmailOnTimer.h"
#include "alerts/SmsAlert.h"
#include "camera/alerts/CameraAlertValues.h"
#include "camera/alerts/CameraEmailJob.h"
#include "platform/Log.h"

namespace qv {

namespace {

QString notSentLine(const EmailJob& job, const QString& reason) {
  return trFill(QStringLiteral("ERROR: Could not send email to %s"),
                {job.settings.notification_SMTPRecipient}) +
         QStringLiteral(". ") + reason;
}

const QString kQueueFull = QStringLiteral("Too many alert e-mails are waiting");
const QString kNotStarted = QStringLiteral("The send could not be started");
const QString kClosing = QStringLiteral("The program is closing");

}  // namespace

// GUI thread only. Whoever has `sending` set holds the mailer's ticket: a send in flight, or its
// GUI part on the way to start the next one.
struct ProgramAlerts::MailQueue {
  struct Waiting {
    const void* camera;  // compared only, never followed
    EmailJob job;
  };
  SharedMailer& mailer;
  BackgroundSends& sends;
  AlertMailSend send;
  std::deque<Waiting> waiting;
  bool sending = false;
  bool closed = false;

  MailQueue(SharedMailer& m, BackgroundSends& s, AlertMailSend f)
      : mailer(m), sends(s), send(std::move(f)) {}
};

namespace {

using MailQueue = ProgramAlerts::MailQueue;
void passOn(const std::shared_ptr<MailQueue>& q, std::shared_ptr<MailerTicket> ticket);

// Sends `job` on a worker under `ticket`; its GUI part logs the outcome and hands the ticket on.
bool startAlertSend(const std::shared_ptr<MailQueue>& q, EmailJob job,
                    std::shared_ptr<MailerTicket> ticket) {
  const SmtpTimeouts timeouts = q->mailer.timeouts();
  return q->sends.start([q, job = std::move(job), ticket, timeouts,
                         send = q->send]() mutable -> BackgroundSends::GuiPart {
    QStringList lines;
    LogLevel level = LogLevel::Error;
    try {
      const SendReport report = send(job, timeouts);
      lines = report.logLines;
      level = report.level;
    } catch (...) {
      lines = {trFill(QStringLiteral("ERROR: Could not send email to %s"),
                      {job.settings.notification_SMTPRecipient})};
    }
    // Moved out: an abandoned worker frees the mailer when its dropped GUI part goes.
    return [q, ticket = std::move(ticket), lines, level]() mutable {
      for (const QString& line : lines) logLine(level, line);
      passOn(q, std::move(ticket));
    };
  });
}

// The send holding `ticket` has ended: the next waiting alert goes under the same ticket, so no
// other send can take the mailer in between.
void passOn(const std::shared_ptr<MailQueue>& q, std::shared_ptr<MailerTicket> ticket) {
  while (!q->waiting.empty()) {
    MailQueue::Waiting next = std::move(q->waiting.front());
    q->waiting.pop_front();
    if (q->closed) {
      logLine(LogLevel::Error, notSentLine(next.job, kClosing));
      continue;
    }
    if (startAlertSend(q, next.job, ticket)) return;
    logLine(LogLevel::Error, notSentLine(next.job, kNotStarted));
  }
  q->sending = false;
}

// The mailer is free of a send that is not ours (the SMS command's snapshot e-mail).
void startWaiting(const std::shared_ptr<MailQueue>& q) {
  if (q->sending || q->waiting.empty()) return;
  std::optional<MailerTicket> ticket = q->mailer.tryAcquire();
  if (!ticket) return;
  q->sending = true;
  passOn(q, std::make_shared<MailerTicket>(std::move(*ticket)));
}

void queueAlertEmail(const std::shared_ptr<MailQueue>& q, const void* camera, EmailJob job) {
  if (q->closed) {
    logLine(LogLevel::Error, notSentLine(job, kClosing));
    return;
  }
  for (MailQueue::Waiting& w : q->waiting) {
    if (w.camera != camera) continue;
    // The camera's waiting alert takes in the newer alarm: one e-mail, with the settings as they
    // are now and the snapshots taken since the first of the two alarms.
    QStringList initial = std::move(w.job.initialSnapshots);
    w.job = std::move(job);
    w.job.initialSnapshots = std::move(initial);
    return;
  }
  if (!q->sending && q->waiting.empty()) {
    if (std::optional<MailerTicket> ticket = q->mailer.tryAcquire()) {
      q->sending = true;
      if (startAlertSend(q, job, std::make_shared<MailerTicket>(std::move(*ticket)))) return;
      q->sending = false;
      logLine(LogLevel::Error, notSentLine(job, kNotStarted));
      return;
    }
  }
  if (int(q->waiting.size()) >= ProgramAlerts::kMaxWaitingAlertEmails) {
    logLine(LogLevel::Error, notSentLine(job, kQueueFull));
    return;
  }
  q->waiting.push_back({camera, std::move(job)});
}

}  // namespace

ProgramAlerts::ProgramAlerts(SharedMailer& mailer, BackgroundSends& sends,
                             std::function<QString()> appTitle, SmsGatewayCalls gateway,
                             AlertMailSend mailSend)
    : m_mailer(mailer),
      m_sends(sends),
      m_appTitle(std::move(appTitle)),
      m_gateway(std::move(gateway)),
      m_mail(std::make_shared<MailQueue>(
          mailer, sends, mailSend ? std::move(mailSend) : AlertMailSend(sendCameraEmail))) {
  m_mailer.setFreedHandler(
      [receiver = m_freedReceiver.get(), weak = std::weak_ptr<MailQueue>(m_mail)] {
        QMetaObject::invokeMethod(
            receiver,
            [weak] {
              if (const std::shared_ptr<MailQueue> q = weak.lock()) startWaiting(q);
            },
            Qt::QueuedConnection);
      });
}

ProgramAlerts::~ProgramAlerts() {
  m_mailer.setFreedHandler({});
  dropWaitingAlertEmails();
}

void ProgramAlerts::dropWaitingAlertEmails() {
  m_mail->closed = true;
  std::deque<MailQueue::Waiting> dropped;
  dropped.swap(m_mail->waiting);
  for (const MailQueue::Waiting& w : dropped) logLine(LogLevel::Error, notSentLine(w.job, kClosing));
}

int ProgramAlerts::waitingAlertEmails() const { return int(m_mail->waiting.size()); }

void ProgramAlerts::EmailOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) {
  if (isClosing) dropWaitingAlertEmails();
  const CameraAlertValues values = alertValuesOf(camera);
  EmailTimerState state;
  state.notification_SendToEmail = values.notification_SendToEmail;
  state.closing = isClosing;
  state.timerTag = &timerTag;
  qv::EmailOnTimer(state, [&] {
    // Copied at the alarm, listing included: the camera may change or go while the alert waits.
    EmailJob job =
        cameraEmailJob(values, TEmailType::etAlert, m_appTitle ? m_appTitle() : QString());
    if (job.attachSnapshots && job.listSnapshots) {
      const QStringList listing = job.listSnapshots();
      job.listSnapshots = [listing] { return listing; };
    }
    queueAlertEmail(m_mail, &camera, std::move(job));
  });
}

void ProgramAlerts::SMSOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) {
  const CameraAlertValues c = alertValuesOf(camera);
  if (!c.notification_SendSMS || isClosing) return;
  bool expected = false;
  if (!timerTag.compare_exchange_strong(expected, true)) return;
  struct Reset {
    std::atomic<bool>& tag;
    ~Reset() { tag.store(false); }
  } reset{timerTag};
  const void* key = &camera;
  if (m_smsInFlight->count(key)) return;  // this camera's previous alert SMS is still on its way
  SmsAlertState state;
  state.notification_SMSUsername = c.notification_SMSUsername;
  state.notification_SMSAPIKey = c.notification_SMSAPIKey;
  state.notification_SMSMobilePhoneNumber = c.notification_SMSMobilePhoneNumber;
  state.CustomTitle = c.CustomTitle;
  const SmsRequest request = alertSmsRequest(state);
  m_smsInFlight->insert(key);
  const bool started = m_sends.start(
      [request, gateway = m_gateway, inFlight = m_smsInFlight, key]() -> BackgroundSends::GuiPart {
        const QString failure = sendAlertSms(request, gateway);
        return [failure, inFlight, key] {
          inFlight->erase(key);
          if (!failure.isEmpty()) logLine(LogLevel::Error, failure);
        };
      });
  if (!started) m_smsInFlight->erase(key);
}

}  // namespace qv
