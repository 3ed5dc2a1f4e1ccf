#pragma once
// The SMS command poll as a program service: started with the other services at the end of
// start-up, stopped (a running poll awaited) before the cameras are freed.
#include "alerts/SmsGatewayCalls.h"
#include "program/ProgramServices.h"

#include <QString>
#include <functional>
#include <memory>

namespace qv {

class RuntimeSmsCameraControl;
class SharedMailer;
class SmsCommandPoller;

class SmsCommandService final : public ProgramService {
public:
  SmsCommandService(SharedMailer& mailer, std::function<QString()> appTitle,
                    SmsGatewayCalls gateway = SmsGatewayCalls::real(), int intervalMs = 30000);
  ~SmsCommandService() override;

  void start(ProgramCore& program) override;
  void stop() override;

  SmsCommandPoller* poller() { return m_poller.get(); }

private:
  SharedMailer& m_mailer;
  std::function<QString()> m_appTitle;
  SmsGatewayCalls m_gateway;
  int m_intervalMs;
  std::unique_ptr<RuntimeSmsCameraControl> m_cameras;
  std::unique_ptr<SmsCommandPoller> m_poller;
};

}  // namespace qv
