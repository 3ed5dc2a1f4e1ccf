#pragma once
// The camera runtime's alert e-mail and alert SMS, sent with the alerts module: the e-mail through
// the one mailer every camera shares, the SMS through the SMS gateway. Both are handed to worker
// threads: the GUI thread that calls these owns every camera's timers and must not wait for a
// peer. What the worker needs is copied here first; it never touches a camera.
#include "alerts/SmsGatewayCalls.h"
#include "camera/runtime/CameraAlerts.h"

#include <QString>
#include <functional>
#include <memory>
#include <set>

namespace qv {

class BackgroundSends;
class SharedMailer;

class ProgramAlerts final : public CameraAlerts {
public:
  // `appTitle` is asked at each send (branding is settled during start-up, after this exists).
  ProgramAlerts(SharedMailer& mailer, BackgroundSends& sends, std::function<QString()> appTitle,
                SmsGatewayCalls gateway = SmsGatewayCalls::real());

  // The timer's Tag is held while the send is handed over; the send itself is then guarded by
  // the shared mailer's busy flag (e-mail) or by this camera's SMS still being on its way.
  void EmailOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) override;
  void SMSOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) override;

private:
  SharedMailer& m_mailer;
  BackgroundSends& m_sends;
  std::function<QString()> m_appTitle;
  SmsGatewayCalls m_gateway;
  // Cameras whose alert SMS is on its way; compared only, never followed (GUI thread).
  std::shared_ptr<std::set<const void*>> m_smsInFlight = std::make_shared<std::set<const void*>>();
};

}  // namespace qv
