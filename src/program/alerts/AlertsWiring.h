#pragma once
// Everything the program needs to send alerts and obey SMS commands, made once in main and
// installed into the program core: the shared mailer, the camera alert senders and the SMS
// command service. Declare it before the core: it must outlive the core's shutdown.
#include <QString>
#include <memory>

namespace qv {

class BackgroundSends;
class ProgramCore;

class AlertsWiring {
public:
  AlertsWiring();
  ~AlertsWiring();
  AlertsWiring(const AlertsWiring&) = delete;
  AlertsWiring& operator=(const AlertsWiring&) = delete;

  // setAlerts and addService.
  void installInto(ProgramCore& core);
  // Where the camera dialog's test e-mail and test SMS run (startTestEmail, startTestSms).
  BackgroundSends& sends();

private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// The application title of the branding values: the alert e-mails' sender display name.
QString alertSenderName();

}  // namespace qv
