#pragma once
// Where the alarm pipeline hands over the alert e-mail and the alert SMS. The runtime decides
// when (switches, minimum intervals, the e-mail's delay); the sender decides how.
//
// Busy marks: the runtime does not mark these two timers itself. It passes the timer's Tag and
// the closing flag; the sender tests and sets the Tag in one step while it copies what the send
// needs and hands it to a worker thread, then clears it. The send itself never runs on the GUI
// thread, and shutdown stops sends still in flight through the alert service.
#include <atomic>

namespace qv {

class TCamera;

class CameraAlerts {
public:
  virtual ~CameraAlerts() = default;
  // Email_Timer's tick, or the immediate send of an alert without attachments. Email_Timer is
  // already disabled. Email_InitialListOfSnapshots holds the snapshots that existed when the
  // e-mail was armed.
  virtual void EmailOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) = 0;
  // The alert SMS, sent at once.
  virtual void SMSOnTimer(TCamera& camera, std::atomic<bool>& timerTag, bool isClosing) = 0;
};

// Until the alerts are wired in: nothing is sent.
class NoCameraAlerts final : public CameraAlerts {
public:
  void EmailOnTimer(TCamera&, std::atomic<bool>&, bool) override {}
  void SMSOnTimer(TCamera&, std::atomic<bool>&, bool) override {}
};

}  // namespace qv
