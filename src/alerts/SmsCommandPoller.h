#pragma once
// The SMS command poll: every 30 s, when enabled and no poll is running, one worker thread
// fetches the received messages, acts on them through the GUI thread and sends the replies.
#include "alerts/SmsCommandInterpreter.h"
#include "alerts/SmsGatewayCalls.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace qv {

struct SmsPollSettings {
  bool SMS_ControlEnabled = false;
  QString SMS_Username;
  QString SMS_APIKey;
  SmsCommandWords words;
};

class SmsCommandPoller : public QObject {
  Q_OBJECT
public:
  // `cameras` is used on this object's (the GUI) thread only. `settings` and `isClosing` are read
  // on the GUI thread when a poll starts. `sendEmail` runs on the worker (SendEmail(etSnapshot)).
  SmsCommandPoller(SmsCameraControl& cameras, std::function<SmsPollSettings()> settings,
                   std::function<bool()> isClosing, SendEmailFn sendEmail,
                   SmsGatewayCalls gateway = SmsGatewayCalls::real(), QObject* parent = nullptr);
  ~SmsCommandPoller() override;

  // Starts the 30-second timer (SMSCommanderTimer); it keeps running while polling is disabled.
  void start(int intervalMs = 30000);
  // SMSCommanderTimerTimer: starts one poll unless disabled, no cameras, closing or still checking.
  bool onTimer();
  // CheckingSMSCommands.
  bool isChecking() const { return m_checking.load(); }
  // Waits for a running poll, serving its hand-offs meanwhile (shutdown and tests).
  void waitForPoll();
  // Tells a running poll's transfers to stop (shutdown): the poll then ends within about a second.
  void abortPoll();

private:
  void execute(const SmsPollSettings& settings);
  void poll(const SmsPollSettings& settings);

  SmsCameraControl& m_cameras;
  std::function<SmsPollSettings()> m_settings;
  std::function<bool()> m_isClosing;
  SendEmailFn m_sendEmail;
  SmsGatewayCalls m_gateway;
  QTimer m_timer;
  std::atomic<bool> m_checking{false};
  std::atomic<bool> m_abort{false};
  std::unique_ptr<QThread> m_worker;
};

}  // namespace qv
