#pragma once
// A camera's alert SMS (its one-shot timer handler) and the camera dialog's test SMS.
#include "alerts/SmsGatewayCalls.h"

#include <QString>
#include <atomic>
#include <functional>

namespace qv {

class BackgroundSends;

struct SmsAlertState {
  bool notification_SendSMS = false;
  bool closing = false;
  QString notification_SMSUsername;
  QString notification_SMSAPIKey;
  QString notification_SMSMobilePhoneNumber;
  QString CustomTitle;
  std::atomic<bool>* timerTag = nullptr;  // SMS_Timer's Tag: true while sending
};

// One message for the gateway, copied so that any thread may send it.
struct SmsRequest {
  QString user;
  QString key;
  QString phone;
  QString text;
};

// "A movement has been detected by camera %s" to the camera's phone.
SmsRequest alertSmsRequest(const SmsAlertState& state);

// Sends `request` (blocking) and returns the event log line of a failure, "ERROR: Could not send
// sms to %s. " with the gateway's diagnostic; empty when the gateway took the message.
QString sendAlertSms(const SmsRequest& request, const SmsGatewayCalls& gateway);

// SMSOnTimer after the caller disabled its one-shot timer: sends "A movement has been detected
// by camera %s" unless SMS is off, this camera is already sending, or the program is closing.
// A failure is logged with the gateway's diagnostic. Returns whether the gateway was called.
// Blocks until the gateway answers: for a worker thread (the GUI thread hands it over).
bool SMSOnTimer(const SmsAlertState& state, const SmsGatewayCalls& gateway = SmsGatewayCalls::real());

struct TestSmsResult {
  bool ok = false;
  QString message;  // the success box's or the error box's text
};

TestSmsResult sendTestSms(const QString& user, const QString& apiKey, const QString& phone,
                          const QString& appTitle, const SmsGatewayCalls& gateway = SmsGatewayCalls::real());

// The test SMS on a worker of `sends`; `done` gets the result on the GUI thread. False when the
// send could not be started (the program is closing).
bool startTestSms(BackgroundSends& sends, const QString& user, const QString& apiKey, const QString& phone,
                  const QString& appTitle, std::function<void(const TestSmsResult&)> done,
                  const SmsGatewayCalls& gateway = SmsGatewayCalls::real());

}  // namespace qv
