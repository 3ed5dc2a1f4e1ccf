#pragma once
// The alert e-mail's one-shot timer handler, as rules over plain state so that the camera
// runtime's QTimer only has to call it.
#include <atomic>
#include <functional>

namespace qv {

struct EmailTimerState {
  bool notification_SendToEmail = false;
  bool closing = false;                 // the main window's closing flag
  std::atomic<bool>* timerTag = nullptr;  // Email_Timer's Tag: true while this handler sends
};

// Runs `sendAlert` (SendEmail(etAlert)) unless e-mail is off, this camera's handler is already
// sending, or the program is closing. A busy shared mailer is no reason to skip: `sendAlert`
// queues the alert behind the send in progress, since a dropped alert would be a lost alarm. The
// caller has disabled the one-shot timer. Returns whether `sendAlert` ran.
bool EmailOnTimer(const EmailTimerState& state, const std::function<void()>& sendAlert);

// Delay before the alert e-mail when snapshots are attached, so that one or two exist by then.
int alertEmailDelayMs(int recording_TakeSnapshotsInterval_sec);

}  // namespace qv
