#pragma once
// The camera runtime's alert e-mail and alert SMS, sent with the alerts module: the e-mail through
// the one mailer every camera shares, the SMS through the SMS gateway. Both are handed to worker
// threads: the GUI thread that calls these owns every camera's timers and must not wait for a
// peer. What the worker needs is copied here first; it never touches a camera.
//
// Alert e-mails go one at a time. One that finds the mailer busy waits (at most one per camera,
// at most kMaxWaitingAlertEmails in all) and goes as soon as the send before it ends; an alert
// that cannot go is logged as a failed send, never dropped in silence.
#include "alerts/SharedMailer.h"
#include "alerts/SmsGatewayCalls.h"
#include "camera/runtime/CameraAlerts.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <set>

namespace qv {

class BackgroundSends;

// Composes and sends one alert e-mail on a worker (sendCameraEmail, or a test's fake).
using AlertMailSend = std::function<SendReport(const EmailJob&, const SmtpTimeouts&)>;

class ProgramAlerts final : public CameraAlerts {
public:
  // `appTitle` is asked at each send (branding is settled during start-up, after this exists).
  // On the GUI thread; `mailer` and `sends` outlive this.
  ProgramAlerts(SharedMailer& mailer, BackgroundSends& sends, std::function<QString()> appTitle,
                SmsGatewayCalls gateway = SmsGatewayCalls::real(), AlertMailSend mailSend = sendCameraEmail);
  ~ProgramAlerts() override;  // logs the alert e-mails still waiting as failed
  ProgramAlerts(const ProgramAlerts&) = delete;
  ProgramAlerts& operator=(const ProgramAlerts&) = delete;

  // Enough for one waiting alert of every camera of a large installation.
  static constexpr int kMaxWaitingAlertEmails = 32;

  // The timer's Tag is held while the send is handed over; the send itself is then guarded by
  // the shared mailer's busy flag (e-mail) or by this camera's SMS still being on its way.
  void EmailOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) override;
  void SMSOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) override;

  // The program is closing: every waiting alert e-mail is logged as failed and none starts any
  // more. The send in progress is left to the shutdown of the background sends.
  void dropWaitingAlertEmails();
  int waitingAlertEmails() const;

  struct MailQueue;

private:
  SharedMailer& m_mailer;
  BackgroundSends& m_sends;
  std::function<QString()> m_appTitle;
  SmsGatewayCalls m_gateway;
  // Shared with the sends in flight, whose GUI parts start the next waiting alert.
  std::shared_ptr<MailQueue> m_mail;
  // Where the mailer's "freed" note from the SMS command worker lands (GUI thread).
  std::unique_ptr<QObject> m_freedReceiver = std::make_unique<QObject>();
  // Cameras whose alert SMS is on its way; compared only, never followed (GUI thread).
  std::shared_ptr<std::set<const void*>> m_smsInFlight = std::make_shared<std::set<const void*>>();
};

}  // namespace qv
