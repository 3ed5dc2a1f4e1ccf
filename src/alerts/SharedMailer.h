#pragma once
// The one set of mail objects that every camera shares (owned by the main window): one send at a
// time. The busy flag is tested and set in one step, since alert e-mails start on the GUI thread
// and snapshot e-mails on the SMS command worker. A snapshot e-mail that finds it busy is
// dropped. An alert e-mail takes the flag on the GUI thread and hands it, with the send, to a
// worker; alerts that find it busy wait in the camera alerts' queue, and the ending alert send
// passes the flag straight on to the next one, so a snapshot e-mail never slips in between.
#include "alerts/EmailSettings.h"
#include "alerts/SmtpTransport.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qv {

// Everything a camera's send needs, copied out of the camera when the send starts.
struct EmailJob {
  TEmailType type = TEmailType::etAlert;
  QString appTitle;
  QString cameraTitle;                    // CustomTitle
  EmailSettings settings;
  bool attachSnapshots = false;           // notification_AttachSnapshotsToEmail && recording_TakeSnapshots
  QStringList initialSnapshots;           // Email_InitialListOfSnapshots
  std::function<QStringList()> listSnapshots;  // UpdateListOfAvailableSnaphots
  QDateTime now;                          // invalid = the current time
};

enum class SendOutcome { SkippedBusy, Sent, Failed };

// What a send did and the event log lines it asks for, so that a worker can hand them back to
// the GUI thread.
struct SendReport {
  SendOutcome outcome = SendOutcome::Failed;
  QStringList logLines;
  LogLevel level = LogLevel::Info;  // of every line in logLines
};

// Holds the shared mailer's busy flag; it is cleared when the last copy goes, on any thread. The
// flag is shared, so a send abandoned at shutdown never writes into a freed mailer.
class MailerTicket {
public:
  explicit MailerTicket(std::shared_ptr<std::atomic<bool>> flag) : m_flag(std::move(flag)) {}
  ~MailerTicket() {
    if (m_flag) m_flag->store(false);
  }
  MailerTicket(MailerTicket&& other) noexcept = default;
  MailerTicket& operator=(MailerTicket&&) = delete;
  MailerTicket(const MailerTicket&) = delete;
  MailerTicket& operator=(const MailerTicket&) = delete;

private:
  std::shared_ptr<std::atomic<bool>> m_flag;
};

class SharedMailer {
public:
  explicit SharedMailer(SmtpTimeouts timeouts = {}) : m_timeouts(timeouts) {}

  // SendEmail: composes and sends, blocking the calling thread; the outcome goes to the log.
  // Dropped (SkippedBusy, nothing logged) while another send holds the mailer.
  SendOutcome sendEmail(const EmailJob& job);

  // Called on the sending thread each time sendEmail() has freed the mailer, so that alerts left
  // waiting behind it can go. Empty = none; replacing it waits for a call in progress.
  void setFreedHandler(std::function<void()> handler);

  // The busy flag, taken; nullopt when a send is in progress.
  std::optional<MailerTicket> tryAcquire();
  const SmtpTimeouts& timeouts() const { return m_timeouts; }

  bool isBusy() const { return m_busy->load(); }

private:
  std::shared_ptr<std::atomic<bool>> m_busy = std::make_shared<std::atomic<bool>>(false);
  SmtpTimeouts m_timeouts;
  std::mutex m_freedMutex;
  std::function<void()> m_freed;
};

// Composes and sends `job` while the caller holds the mailer's ticket; logs nothing itself.
// Any thread: it touches only the job's copies.
SendReport sendCameraEmail(const EmailJob& job, const SmtpTimeouts& timeouts);

}  // namespace qv
