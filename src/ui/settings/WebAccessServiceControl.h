#pragma once
// The program's web server behind the dialog's WebServerControl.
#include "ui/settings/GenSettingsContext.h"

namespace qv {

class WebAccessService;

class WebAccessServiceControl final : public WebServerControl {
public:
  explicit WebAccessServiceControl(WebAccessService& service) : m_service(service) {}
  bool isRunning() const override;
  bool start(int port) override;
  void stop() override;
  QString urlScheme() const override;

private:
  WebAccessService& m_service;
};

}  // namespace qv
