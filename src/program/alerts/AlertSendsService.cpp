#include "program/alerts/AlertSendsService.h"

#include "alerts/BackgroundSends.h"

namespace qv {

void AlertSendsService::stop() { m_sends.shutdown(m_stopWait); }

}  // namespace qv
