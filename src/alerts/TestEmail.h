#pragma once
// The camera dialog's "Send Test Email": sends with the dialog's unsaved values on its own mail
// objects (not the cameras' shared set) and says what the dialog shows.
#include "alerts/EmailSettings.h"
#include "alerts/SmtpTransport.h"

#include <QString>
#include <atomic>
#include <functional>

namespace qv {

class BackgroundSends;

struct TestEmailResult {
  bool ok = false;
  QString message;          // the success text, or the error box's text
  bool showGmailHint = false;
  QString gmailHint;        // the warning box's text when showGmailHint
  QString gmailHintUrl;     // the page to open after the warning
  QString reason;           // the transport's reason on failure (for the log; no secrets)
};

// Google's page about sign-in from desktop mail programs.
QString gmailLessSecureAppsUrl();

// The process-wide "hint already shown in this run" flag.
std::atomic<bool>& gmailHintShownThisRun();

// Blocks until the server has answered or the time-outs have passed: for a worker thread.
TestEmailResult sendTestEmail(const EmailSettings& dialogValues, const QString& appTitle,
                              std::atomic<bool>& gmailHintShown = gmailHintShownThisRun(),
                              const SmtpTimeouts& timeouts = {});

// The test e-mail on a worker of `sends`; `done` gets the result on the GUI thread (the dialog
// shows its boxes there). False when the send could not be started (the program is closing).
// `gmailHintShown` must outlive the send.
bool startTestEmail(BackgroundSends& sends, const EmailSettings& dialogValues, const QString& appTitle,
                    std::function<void(const TestEmailResult&)> done,
                    std::atomic<bool>& gmailHintShown = gmailHintShownThisRun(), const SmtpTimeouts& timeouts = {});

}  // namespace qv
