#include "alerts/EmailOnTimer.h"

#include <QtGlobal>
#include <algorithm>

namespace qv {

bool EmailOnTimer(const EmailTimerState& state, const std::function<void()>& sendAlert) {
  if (!state.notification_SendToEmail || state.closing || !state.timerTag)
    return false;
  bool expected = false;
  if (!state.timerTag->compare_exchange_strong(expected, true)) return false;
  struct Reset {
    std::atomic<bool>* tag;
    ~Reset() { tag->store(false); }
  } reset{state.timerTag};
  if (sendAlert) sendAlert();
  return true;
}

int alertEmailDelayMs(int seconds) {
  const qint64 twice = qint64(seconds) * 2000 + 300;
  const qint64 once = qint64(seconds) * 1000 + 300;
  return int(std::min<qint64>(twice > 5000 ? once : twice, 24LL * 3600 * 1000));
}

}  // namespace qv
