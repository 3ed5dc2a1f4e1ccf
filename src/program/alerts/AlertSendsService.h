#pragma once
// The alert sends as a program service, so that shutdown ends them: a send in flight is told to
// stop and waited for a short while, then abandoned (its result is dropped; it touches nothing
// the shutdown frees).
#include "program/ProgramServices.h"

#include <chrono>

namespace qv {

class BackgroundSends;
class ProgramAlerts;

class AlertSendsService final : public ProgramService {
public:
  // `alerts` (optional): its alert e-mails still waiting for the mailer are logged as failed
  // once the sends have stopped, while the event log still runs.
  explicit AlertSendsService(BackgroundSends& sends, ProgramAlerts* alerts = nullptr,
                             std::chrono::milliseconds stopWait = kStopWait)
      : m_sends(sends), m_alerts(alerts), m_stopWait(stopWait) {}

  void start(ProgramCore&) override {}
  void stop() override;

  // A stopped transfer ends within about a second; more is a send stuck where it cannot be
  // stopped (a name look-up), which is then left behind.
  static constexpr std::chrono::milliseconds kStopWait{3000};

private:
  BackgroundSends& m_sends;
  ProgramAlerts* m_alerts;
  std::chrono::milliseconds m_stopWait;
};

}  // namespace qv
