/*
 * Adapts WebRouting to the RoutingAccess interface of the settings page. Reads pass straight
 * through to the routing. Both the addressesChanged and stateChanged signals call the handler
 * given to setChangedHandler, when one is set. changePort asks for a port through a replaceable
 * question, applies it, reports a failed server start through a replaceable error box and may then
 * run the wizard.
 */
#include "ui/routing/WebRoutingAccess.h"

#include <QMessageBox>

#include "camera/runtime/RuntimeText.h"
#include "program/routing/WebRouting.h"
#include "ui/routing/TRoutingForm.h"
#include "ui/routing/TWebAccessPortChanger.h"

namespace qv {

WebRoutingAccess::WebRoutingAccess(WebRouting& routing)
    : m_routing(routing),
      m_errorBox([](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, QString(), text);
      }),
      m_ask(&TWebAccessPortChanger::ask) {
  auto notify = [this] {
    if (m_changed) m_changed();
  };
  // The context object is the routing, not this object, so these connections last until the
  // destructor breaks them.
  m_addresses = QObject::connect(&m_routing, &WebRouting::addressesChanged, &m_routing, notify);
  m_state = QObject::connect(&m_routing, &WebRouting::stateChanged, &m_routing, notify);
}

// The lambdas capture this, so they are disconnected here in case the routing outlives this
// object.
WebRoutingAccess::~WebRoutingAccess() {
  QObject::disconnect(m_addresses);
  QObject::disconnect(m_state);
}

QString WebRoutingAccess::localAddress() const { return m_routing.localAddress(); }
QString WebRoutingAccess::externalAddress() const { return m_routing.externalAddress(); }
QString WebRoutingAccess::statusText() const { return routingStatusText(m_routing.state()); }
bool WebRoutingAccess::statusIsGood() const { return routingStatusIsGood(m_routing.state()); }
void WebRoutingAccess::refreshAddresses() { m_routing.refreshAddresses(); }

void WebRoutingAccess::setChangedHandler(std::function<void()> changed) {
  m_changed = std::move(changed);
}

void WebRoutingAccess::runWizard(QWidget* parent) {
  TRoutingForm form(m_routing, parent);
  form.exec();
}

std::optional<int> WebRoutingAccess::changePort(QWidget* parent, int currentPort,
                                                bool internetTicked) {
  const std::optional<int> port = m_ask(currentPort, parent);
  // Cancel or an unchanged port changes nothing; for example, with current port 8099 and 8099
  // entered, the result is nullopt.
  if (!port || *port == currentPort) return std::nullopt;
  // The user hears about a server that did not come up before the wizard tests the port.
  if (!m_routing.changePort(*port, false))
    m_errorBox(parent, trFilled(QStringLiteral("The web server could not start on port %s."),
                                {QString::number(*port)}));
  // The wizard runs and the new port is returned even when the server failed to start on it.
  if (internetTicked) runWizard(parent);
  return port;
}

void WebRoutingAccess::removeMappingIfMade() { m_routing.removeMappingIfMade(); }

}  // namespace qv
