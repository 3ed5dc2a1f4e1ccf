#include "ui/settings/WebAccessServiceControl.h"

#include "program/web/WebAccessService.h"

namespace qv {

bool WebAccessServiceControl::isRunning() const { return m_service.isServerActive(); }
bool WebAccessServiceControl::start(int port) { return m_service.startServer(port); }
void WebAccessServiceControl::stop() { m_service.stopServer(); }

QString WebAccessServiceControl::urlScheme() const { return m_service.urlScheme(); }

}  // namespace qv
