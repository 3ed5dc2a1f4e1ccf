#include "camera/alerts/ProgramAlerts.h"

#include "alerts/BackgroundSends.h"
#include "alerts/EmailOnTimer.h"
#include "alerts/SharedMailer.h"
#include "alerts/SmsAlert.h"
#include "camera/alerts/CameraAlertValues.h"
#include "camera/alerts/CameraEmailJob.h"
#include "platform/Log.h"

namespace qv {

ProgramAlerts::ProgramAlerts(SharedMailer& mailer, BackgroundSends& sends, std::function<QString()> appTitle,
                             SmsGatewayCalls gateway)
    : m_mailer(mailer), m_sends(sends), m_appTitle(std::move(appTitle)), m_gateway(std::move(gateway)) {}

void ProgramAlerts::EmailOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) {
  const CameraAlertValues values = alertValuesOf(camera);
  EmailTimerState state;
  state.notification_SendToEmail = values.notification_SendToEmail;
  state.closing = isClosing;
  state.timerTag = &timerTag;
  qv::EmailOnTimer(state, m_mailer, [&] {
    // Taken here, so that a second camera alarming now finds the mailer busy, as it always did.
    std::optional<MailerTicket> ticket = m_mailer.tryAcquire();
    if (!ticket) return;
    EmailJob job = cameraEmailJob(values, TEmailType::etAlert, m_appTitle ? m_appTitle() : QString());
    if (job.attachSnapshots && job.listSnapshots) {
      const QStringList listing = job.listSnapshots();
      job.listSnapshots = [listing] { return listing; };
    }
    auto held = std::make_shared<MailerTicket>(std::move(*ticket));
    const SmtpTimeouts timeouts = m_mailer.timeouts();
    m_sends.start([held, job, timeouts]() mutable -> BackgroundSends::GuiPart {
      const SendReport report = sendCameraEmail(job, timeouts);
      held.reset();  // the send is over: the mailer is free again
      return [lines = report.logLines] {
        for (const QString& line : lines) logLine(line);
      };
    });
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
          if (!failure.isEmpty()) logLine(failure);
        };
      });
  if (!started) m_smsInFlight->erase(key);
}

}  // namespace qv
