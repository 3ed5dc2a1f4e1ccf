#include "alerts/TestEmail.h"

#include "alerts/AlertText.h"
#include "alerts/BackgroundSends.h"
#include "alerts/MailComposer.h"
#include "core/startup/Translation.h"

namespace qv {

QString gmailLessSecureAppsUrl() {
  return QStringLiteral("https://myaccount.google.com/lesssecureapps");
}

std::atomic<bool>& gmailHintShownThisRun() {
  static std::atomic<bool> shown{false};
  return shown;
}

TestEmailResult sendTestEmail(const EmailSettings& v, const QString& appTitle,
                              std::atomic<bool>& gmailHintShown, const SmtpTimeouts& timeouts) {
  TestEmailResult r;
  const MimeMessage message = composeTestEmail(appTitle, v.notification_SMTPFrom,
                                               v.notification_SMTPRecipient, QDateTime::currentDateTime());
  const SmtpResult sent = sendSmtp(v, message.recipients, renderMessage(message), timeouts);
  if (sent.ok) {
    r.ok = true;
    r.message = tr(QStringLiteral("Email has been sent successfully!"));
    return r;
  }
  r.reason = sent.reason;
  r.message = trFill(QStringLiteral("%s failed to send email to %s"), {appTitle, v.notification_SMTPRecipient}) +
              u'\n' + tr(QStringLiteral("Verify the SMTP settings."));
  if (v.notification_SMTPHost.toLower().contains(QLatin1String(".gmail."))) {
    bool expected = false;
    if (gmailHintShown.compare_exchange_strong(expected, true)) {
      r.showGmailHint = true;
      r.gmailHint = tr(QStringLiteral("It looks like Google is your email provider. By default, Google blocks "
                                      "access to email account from desktop applications.")) +
                    QStringLiteral("\n\n") +
                    tr(QStringLiteral("You have to login to your account, and \"Turn on\" access for \"less "
                                      "secure apps\"."));
      r.gmailHintUrl = gmailLessSecureAppsUrl();
    }
  }
  return r;
}

bool startTestEmail(BackgroundSends& sends, const EmailSettings& dialogValues, const QString& appTitle,
                    std::function<void(const TestEmailResult&)> done, std::atomic<bool>& gmailHintShown,
                    const SmtpTimeouts& timeouts) {
  std::atomic<bool>* hint = &gmailHintShown;
  return sends.start([=]() -> BackgroundSends::GuiPart {
    const TestEmailResult result = sendTestEmail(dialogValues, appTitle, *hint, timeouts);
    return [done, result] {
      if (done) done(result);
    };
  });
}

}  // namespace qv
