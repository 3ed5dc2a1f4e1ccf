/*
 * Stops the background sends with a bounded wait, then fails the alert e-mails still waiting.
 */
#include "program/alerts/AlertSendsService.h"

#include "alerts/BackgroundSends.h"
#include "camera/alerts/ProgramAlerts.h"

namespace qv {

void AlertSendsService::stop() {
  m_sends.shutdown(m_stopWait);
  if (m_alerts) m_alerts->dropWaitingAlertEmails();
}

}  // namespace qv
