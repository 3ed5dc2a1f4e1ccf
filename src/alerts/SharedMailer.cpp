#include "alerts/SharedMailer.h"

#include "alerts/AlertText.h"
#include "alerts/MailComposer.h"
#include "platform/Log.h"

namespace qv {

std::optional<MailerTicket> SharedMailer::tryAcquire() {
  bool expected = false;
  if (!m_busy->compare_exchange_strong(expected, true)) return std::nullopt;
  return MailerTicket(m_busy);
}

SendOutcome SharedMailer::sendEmail(const EmailJob& job) {
  std::optional<MailerTicket> ticket = tryAcquire();
  if (!ticket) return SendOutcome::SkippedBusy;
  // Frees the mailer, then says so, on every way out of here.
  struct Release {
    SharedMailer& mailer;
    std::optional<MailerTicket> ticket;
    ~Release() {
      ticket.reset();
      std::lock_guard lock(mailer.m_freedMutex);
      if (mailer.m_freed) mailer.m_freed();
    }
  } release{*this, std::move(ticket)};
  const SendReport report = sendCameraEmail(job, m_timeouts);
  for (const QString& line : report.logLines) logLine(report.level, line);
  return report.outcome;
}

void SharedMailer::setFreedHandler(std::function<void()> handler) {
  std::lock_guard lock(m_freedMutex);
  m_freed = std::move(handler);
}

SendReport sendCameraEmail(const EmailJob& job, const SmtpTimeouts& timeouts) {
  SendReport report;
  const EmailSettings& s = job.settings;
  const QDateTime now = job.now.isValid() ? job.now : QDateTime::currentDateTime();
  AttachmentSet attachments;
  if ((job.attachSnapshots || job.type == TEmailType::etSnapshot) && job.listSnapshots)
    attachments = readAttachments(newSnapshotsNewestFirst(job.listSnapshots(), job.initialSnapshots));
  const bool attached = !attachments.files.isEmpty();

  const MimeMessage message = composeCameraEmail(job.type, job.appTitle, job.cameraTitle, s,
                                                 std::move(attachments.files), now, attachments.leftOut);
  const SmtpResult sent = sendSmtp(s, message.recipients, renderMessage(message), timeouts);
  if (!sent.ok) {
    QString line = trFill(QStringLiteral("ERROR: Could not send email to %s"), {s.notification_SMTPRecipient});
    if (!sent.reason.isEmpty()) line += QStringLiteral(". ") + sent.reason;
    report.logLines << line;
    report.level = LogLevel::Error;
    report.outcome = SendOutcome::Failed;
    return report;
  }
  if (job.type == TEmailType::etSnapshot) {
    report.logLines << (attached ? trFill(QStringLiteral("Email with snapshot has been sent to %s"),
                                          {s.notification_SMTPRecipient})
                                 : trFill(QStringLiteral("%s was not able to make a snapshot with camera %s"),
                                          {job.appTitle, job.cameraTitle}));
    if (!attached) report.level = LogLevel::Error;
  }
  report.outcome = SendOutcome::Sent;
  return report;
}

}  // namespace qv
