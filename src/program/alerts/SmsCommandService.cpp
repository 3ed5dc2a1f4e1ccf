/*
 * Runs the SMS command poller as a program service: start builds the camera control and a poller
 * whose settings and closing checks read the core at each call, and stop aborts and waits for a
 * running poll before freeing both.
 */
#include "program/alerts/SmsCommandService.h"

#include "alerts/SharedMailer.h"
#include "alerts/SmsCommandPoller.h"
#include "program/alerts/ProgramAccess.h"
#include "camera/alerts/RuntimeSmsCameraControl.h"

namespace qv {

SmsCommandService::SmsCommandService(SharedMailer& mailer, std::function<QString()> appTitle,
                                     SmsGatewayCalls gateway, int intervalMs)
    : m_mailer(mailer), m_appTitle(std::move(appTitle)), m_gateway(std::move(gateway)),
      m_intervalMs(intervalMs) {}

// Stopping here as well means a service destroyed without a shutdown still waits for its poll
// before its members go.
SmsCommandService::~SmsCommandService() { stop(); }

void SmsCommandService::start(ProgramCore& program) {
  // A second start while a poller exists does nothing.
  if (m_poller) return;
  m_cameras = std::make_unique<RuntimeSmsCameraControl>(programCameras(program), m_appTitle);
  ProgramCore* core = &program;
  // Captures the core, not a snapshot, so each poll sees the current settings and a change made
  // later applies without a restart.
  auto settings = [core] {
    const SmsProgramSettings s = programSmsSettings(*core);
    SmsPollSettings p;
    p.SMS_ControlEnabled = s.SMS_ControlEnabled;
    p.SMS_Username = s.SMS_Username;
    p.SMS_APIKey = s.SMS_APIKey;
    p.words.SMS_Command_DisableDetection = s.SMS_Command_DisableDetection;
    p.words.SMS_Command_EnableDetection = s.SMS_Command_EnableDetection;
    p.words.SMS_Command_CheckStatus = s.SMS_Command_CheckStatus;
    p.words.SMS_Command_MakeSnapshot = s.SMS_Command_MakeSnapshot;
    return p;
  };
  auto closing = [core] { return programClosing(*core); };
  SharedMailer* mailer = &m_mailer;
  auto sendEmail = [mailer](const EmailJob& job) { mailer->sendEmail(job); };
  // The poller lives on the GUI thread; its worker reaches the cameras only through it.
  m_poller = std::make_unique<SmsCommandPoller>(*m_cameras, settings, closing, sendEmail, m_gateway);
  // The timer runs even while polling is off: a later switch-on takes effect at the next tick.
  m_poller->start(m_intervalMs);
}

void SmsCommandService::stop() {
  if (!m_poller) return;
  m_poller->abortPoll();
  m_poller->waitForPoll();
  // The poller goes before the camera control it was given.
  m_poller.reset();
  m_cameras.reset();
}

}  // namespace qv
