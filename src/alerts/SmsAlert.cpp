#include "alerts/SmsAlert.h"

#include "alerts/AlertText.h"
#include "alerts/BackgroundSends.h"
#include "alerts/SmsRelay.h"
#include "core/startup/Translation.h"
#include "platform/Log.h"

namespace qv {

namespace {
constexpr int kDiagnosticLength = 50;

struct Sent {
  bool ok;
  QString diagnostic;
};

Sent callSend(const SmsGatewayCalls& gateway, const QString& user, const QString& key,
              const QString& phone, const QString& text) {
  char16_t result[kDiagnosticLength] = {};
  const unsigned char ok =
      gateway.sendSms ? gateway.sendSms(reinterpret_cast<const char16_t*>(user.utf16()),
                                        reinterpret_cast<const char16_t*>(key.utf16()),
                                        reinterpret_cast<const char16_t*>(phone.utf16()),
                                        reinterpret_cast<const char16_t*>(text.utf16()), result, kDiagnosticLength)
                      : 0;
  result[kDiagnosticLength - 1] = 0;  // whatever the callee wrote, the text ends inside the buffer
  return {ok == 1, readNulTerminated(result)};
}
}  // namespace

SmsRequest alertSmsRequest(const SmsAlertState& s) {
  return {s.notification_SMSUsername, s.notification_SMSAPIKey, s.notification_SMSMobilePhoneNumber,
          trFill(QStringLiteral("A movement has been detected by camera %s"), {s.CustomTitle})};
}

QString sendAlertSms(const SmsRequest& r, const SmsGatewayCalls& gateway) {
  const Sent sent = callSend(gateway, r.user, r.key, r.phone, r.text);
  if (sent.ok) return {};
  return trFill(QStringLiteral("ERROR: Could not send sms to %s"), {r.phone}) + QStringLiteral(". ") + sent.diagnostic;
}

bool SMSOnTimer(const SmsAlertState& s, const SmsGatewayCalls& gateway) {
  if (!s.notification_SendSMS || s.closing || !s.timerTag) return false;
  bool expected = false;
  if (!s.timerTag->compare_exchange_strong(expected, true)) return false;
  const QString failure = sendAlertSms(alertSmsRequest(s), gateway);
  if (!failure.isEmpty()) logLine(LogLevel::Error, failure);
  s.timerTag->store(false);
  return true;
}

TestSmsResult sendTestSms(const QString& user, const QString& apiKey, const QString& phone,
                          const QString& appTitle, const SmsGatewayCalls& gateway) {
  const QString text = trFill(QStringLiteral("This is a test message sent from %s."), {appTitle});
  const Sent sent = callSend(gateway, user, apiKey, phone, text);
  if (sent.ok) return {true, tr(QStringLiteral("SMS has been sent successfully!"))};
  return {false, trFill(QStringLiteral("%s failed to send sms to %s."), {appTitle, phone}) + u' ' + sent.diagnostic};
}

bool startTestSms(BackgroundSends& sends, const QString& user, const QString& apiKey, const QString& phone,
                  const QString& appTitle, std::function<void(const TestSmsResult&)> done,
                  const SmsGatewayCalls& gateway) {
  return sends.start([=]() -> BackgroundSends::GuiPart {
    const TestSmsResult result = sendTestSms(user, apiKey, phone, appTitle, gateway);
    return [done, result] {
      if (done) done(result);
    };
  });
}

}  // namespace qv
