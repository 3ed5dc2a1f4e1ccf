/*
 * Builds the mailer, sends, alerts and two services in one heap block and gives the core the
 * alerts and both services; the sends service is listed first, so the SMS command service is
 * stopped before it.
 */
#include "program/alerts/AlertsWiring.h"

#include "alerts/BackgroundSends.h"
#include "alerts/SharedMailer.h"
#include "program/alerts/AlertSendsService.h"
#include "program/alerts/ProgramAccess.h"
#include "camera/alerts/ProgramAlerts.h"
#include "program/alerts/SmsCommandService.h"
#include "core/startup/Branding.h"

namespace qv {

QString alertSenderName() { return branding().applicationTitle; }

// Members are built in declaration order, so the mailer and the sends exist before the alerts and
// services that hold references to them, and are destroyed after them.
struct AlertsWiring::Parts {
  SharedMailer mailer;
  BackgroundSends sends;
  ProgramAlerts alerts{mailer, sends, alertSenderName};
  SmsCommandService smsCommands{mailer, alertSenderName};
  AlertSendsService sendsService{sends, &alerts};
};

AlertsWiring::AlertsWiring() : m_parts(std::make_unique<Parts>()) {}
AlertsWiring::~AlertsWiring() = default;

void AlertsWiring::installInto(ProgramCore& core) {
  installAlertsInto(core, m_parts->alerts, {&m_parts->sendsService, &m_parts->smsCommands});
}

BackgroundSends& AlertsWiring::sends() { return m_parts->sends; }

}  // namespace qv
