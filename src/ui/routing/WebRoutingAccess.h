#pragma once
// The routing as the General settings dialog's web access page uses it: addresses, status, the
// wizard window and the port dialog on top of the program's WebRouting.
#include <QMetaObject>
#include <functional>

#include "ui/settings/GenSettingsContext.h"

namespace qv {

class WebRouting;

class WebRoutingAccess final : public RoutingAccess {
public:
  explicit WebRoutingAccess(WebRouting& routing);
  ~WebRoutingAccess() override;

  QString localAddress() const override;
  QString externalAddress() const override;
  QString statusText() const override;
  bool statusIsGood() const override;
  void refreshAddresses() override;
  void setChangedHandler(std::function<void()> changed) override;
  void runWizard(QWidget* parent) override;
  std::optional<int> changePort(QWidget* parent, int currentPort, bool internetTicked) override;
  void removeMappingIfMade() override;

  // How the user is told that the server could not start on the new port; default: error box.
  void setErrorBox(std::function<void(QWidget*, const QString&)> box) { m_errorBox = std::move(box); }
  // The port question; default: TWebAccessPortChanger::ask.
  void setPortQuestion(std::function<std::optional<int>(int, QWidget*)> ask) { m_ask = std::move(ask); }

private:
  WebRouting& m_routing;
  std::function<void()> m_changed;
  std::function<void(QWidget*, const QString&)> m_errorBox;
  std::function<std::optional<int>(int, QWidget*)> m_ask;
  QMetaObject::Connection m_addresses;
  QMetaObject::Connection m_state;
};

}  // namespace qv
